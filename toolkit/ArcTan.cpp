// SPDX-License-Identifier: MIT
// The arc tangent of two arguments (see Trig.h), correctly rounded to a
// 64-bit significand by the same strategy as the sine and cosine
// (toolkit/SinCos.cpp): an evaluation at 128 bits with a proven error bound,
// repeated at 256 bits where the bound leaves the rounding open. The numbers
// are fixed-point fractions in 64-bit limbs (toolkit/FixedPoint.h), u the
// unit in the last place of N limbs; no step depends on floating-point
// arithmetic.
//
// ArcTan2(y, x) from the magnitudes a <= b of y and x (swapped where |y| >
// |x|): atan(a/b) in [0, pi/4], which the signs and the swap turn into the
// result: pi/2 - atan(a/b) where swapped, pi - it or pi/2 + it for x < 0,
// negated for y < 0. With k = round(16 a/b), atan(a/b) = atan(k/16) +
// atan(u) for u = (16a - kb) / (16b + ka), |u| <= 1/31, whose series
// u (1 - u^2 P(u^2)), P(rho) = 1/3 - rho/5 + rho^2/7 - ..., converges by a
// factor of 2^-9.9 a term. For k = 0, u = a/b itself, kept with its
// exponent so that tiny quotients keep their relative precision.
//
// Errors, in units u of the last place of N limbs, each operation truncating
// once: the quotient U (below u), rho = U^2 (1.07u), P(rho) by Horner's rule
// with coefficients truncated once (2.4u, and under u/4 for the omitted
// terms), T = rho P (1.4u), U T (1.06u): atan|u| within 2.1u, and with the
// table's atan(k/16), atan(a/b) within 3.1u, at least 0.031 there. For k = 0
// the quotient R (a fraction in [1/2, 1)) is within u, 1 - T within 2.4u,
// R (1 - T) within 4.4u, 8.8u once normalised. The bounds used below are
// about twice these.
//
// No result but those of zero arguments is a midpoint between two 64-bit
// numbers or such a number itself: atan q is transcendental for every
// rational q other than 0, and so are pi/2 - atan q and pi - atan q. Below
// 2^-71, though, atan q = q - q^3/3 + ... lies closer to q than any exact
// q's distance from a midpoint or a 64-bit number (q = A / B with B < 2^65 is
// at least 2^-129 of itself from them, q^2/3 < 2^-142), so it rounds as q
// would, but with q exactly a 64-bit number or a midpoint rounding to the one
// below it in magnitude: there the quotient decides, exactly.
#include "toolkit/FixedPoint.h"
#include "toolkit/Trig.h"
#include "toolkit/TrigDetail.h"
#include "toolkit/Wide.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tk {
namespace {

using namespace fixed;

// atan(k/16) for k = 0 to 16, 256 bits after the binary point, most
// significant word first; checked against MPFR by the tests.
constexpr std::array<std::array<uint64_t, MaxLimbs>, 17> ArcTanOfSixteenths = {{
    {0x0000000000000000, 0x0000000000000000, 0x0000000000000000, 0x0000000000000000},
    {0x0ffaaddb967ef4e3, 0x6cb2792dc0e2e0d5, 0x1319c12cf59d4b2d, 0xc387a9f803c4b8ae},
    {0x1fd5ba9aac2f6dc6, 0x5912f313e7d111de, 0xf1672afb2bb35b24, 0x5d926aefbf6d82ed},
    {0x2f72f6979cb6044d, 0x1ec2d3e207271d21, 0xe4eb4035a0e28aca, 0xbc169a93c79f5cb4},
    {0x3eb6ebf25901bac5, 0x5b71e7bd7de885f9, 0x6a9fea40e22ce0da, 0xde8e9d9f251269d9},
    {0x4d89dcdc1faf2f34, 0xe2d5da4c693d7994, 0x045247c28597aaff, 0xfad2c806098263d7},
    {0x5bd86507937bc239, 0xc55190916e7f2241, 0x9ec21cbbd72a2ae6, 0x2399f2e519a48470},
    {0x6993bb0f308ff2db, 0x213e4af4800f389b, 0x3700206e90b0d39e, 0x1333bfc789eebf14},
    {0x76b19c1586ed3da2, 0xb7f222f65e1d4681, 0xb70a0ac3930e6f80, 0x71678b7374b12384},
    {0x832bf4a6d9867e2a, 0x4b6a09cb61a515c0, 0xf1155cd8774ddfbc, 0x55c6bdcf1e5b65d0},
    {0x8f005d5ef7f59f9b, 0x5c835e1665c43747, 0x918a67e0652b375c, 0xf53da46d13389eb2},
    {0x9a2f80e671bdda20, 0x4226f8e2204ff3bc, 0xdae46f0617489d5c, 0x77874d1e753afee4},
    {0xa4bc7d1934f70924, 0x19a87f2a457dac9e, 0xe3f08689eeb2b9e7, 0x214866658cc4ef3a},
    {0xaeac4c38b4d8c080, 0x14725e2f3e52070a, 0x03742b4643effe26, 0x04407947c44fdd30},
    {0xb8053e2bc2319e73, 0xcb2da55210a4443d, 0x3d7aecc114c79a80, 0xa012155f64cae530},
    {0xc0ce85b8ac526640, 0x89dd62c46e92fa24, 0xd58ee867aef436f6, 0x37081467a10b2d25},
    {0xc90fdaa22168c234, 0xc4c6628b80dc1cd1, 0x29024e088a67cc74, 0x020bbea63b139b22},
}};

// The number of terms after the first of P for N limbs: the first omitted
// one, rho^M / (2M + 3) with rho <= (1/31)^2, below u/4 with a factor of 2
// to spare.
constexpr int ArcTanTermsFor(std::size_t limbs) {
  double limit = 1;
  for (std::size_t i = 0; i < 64 * limbs + 3; ++i) limit *= 0.5;
  double power = 1;
  for (int m = 1;; ++m) {
    power /= 31.0 * 31.0;
    if (power / (2 * m + 3) < limit) return m;
  }
}

// floor(2^(64 N) / (2n + 3)) for n = 0 to Terms: 1/3, 1/5, ..., each
// truncated once ((2n + 3) does not divide 2^(64 N), so dividing 2^(64 N) -
// 1 gives the same quotient).
template <std::size_t N> struct TArcTanSeries {
  static constexpr int Terms = ArcTanTermsFor(N);
  static constexpr std::array<Limbs<N>, Terms + 1> Coefficients = [] {
    std::array<Limbs<N>, Terms + 1> c{};
    Limbs<N> one{};
    one.fill(~uint64_t{0});
    for (int n = 0; n <= Terms; ++n) c[static_cast<std::size_t>(n)] = DivSmall(one, static_cast<uint64_t>(2 * n + 3));
    return c;
  }();
};

// P(rho) by Horner's rule; every partial sum lies in [0, 1/3].
template <std::size_t N> Limbs<N> ArcTanSeries(const Limbs<N>& rho) {
  constexpr auto& c = TArcTanSeries<N>::Coefficients;
  Limbs<N> sum = c.back();
  for (std::size_t n = c.size() - 1; n-- > 0;) sum = Sub(c[n], Mul(rho, sum));
  return sum;
}

// What decides ArcTan2 apart from the magnitudes: a = A 2^(e - 63), b = B
// 2^(e + D - 63), A and B normalised, a <= b; or a = 0.
struct TArcTanArgs {
  uint64_t A;
  uint64_t B;
  int D;
  bool Zero;      // a = 0
  bool Swapped;   // a is |x|, b is |y|
  bool XNegative; // x < 0 (or -0)
  bool Negative;  // y < 0
};

// The result V 2^(E - 64 N) rounded to 64 bits, the bits below V's lowest
// two limbs folded into the sticky bit. Certain when those bits lie farther
// than ErrUlps from one half of the 64-bit unit.
template <std::size_t N> trig::TExtendedResult RoundTo64(const TValue<N>& value, bool negative) {
  Limbs<N - 1> rest{};
  for (std::size_t i = 0; i + 1 < N; ++i) rest[i] = value.V[i];
  Limbs<N - 1> half{};
  half[N - 2] = uint64_t{1} << 63;
  const Limbs<N - 1> distance = NotLess(rest, half) ? Sub(rest, half) : Sub(half, rest);
  bool certain = distance[0] > value.ErrUlps;
  for (std::size_t i = 1; i + 1 < N; ++i) certain = certain || distance[i] != 0;
  bool sticky = false;
  for (std::size_t i = 0; i + 2 < N; ++i) sticky = sticky || value.V[i] != 0;
  return {extended::Rounded(negative, value.E - 128, value.V[N - 1], value.V[N - 2], sticky), certain};
}

template <std::size_t N> trig::TExtendedResult ArcTan2Of(const TArcTanArgs& in) {
  // atan(a/b): fixed, in [0, pi/4], within FixedErr; or floating, as
  // Floating 2^(FloatingE - 64 N) within its ErrUlps, for k = 0.
  constexpr uint64_t FixedErr = 8;
  Limbs<N> fixed{};
  bool isFloating = false;
  TValue<N> floating{};
  const uint64_t a53 = in.A >> 11, b53 = in.B >> 11;
  const uint64_t k = in.Zero || in.D > 6 ? 0 : (32 * a53 + (b53 << in.D)) / (b53 << (in.D + 1));
  if (in.Zero) {
    // atan 0 = 0
  } else if (k > 0) {
    const Limbs<2> b = ShiftLeft(Limbs<2>{in.B, 0}, in.D); // b / a's unit, below 2^70
    const wide::TWide kb = wide::MulAdd(k, b[0], 0, 0);
    const Limbs<2> kB = {kb.Lo, kb.Hi + k * b[1]};
    const Limbs<2> a16 = {in.A << 4, in.A >> 60};
    const Limbs<2> b16 = ShiftLeft(b, 4);
    const wide::TWide ka = wide::MulWide(k, in.A);
    const bool uNegative = !NotLess(a16, kB);
    const Limbs<2> num = uNegative ? Sub(kB, a16) : Sub(a16, kB);
    const Limbs<2> den = Add(b16, Limbs<2>{ka.Lo, ka.Hi});
    bool exact = false;
    const Limbs<N> u = Fraction<N>(num, den, exact);
    const Limbs<N> rho = Mul(u, u);
    const Limbs<N> atanU = Sub(u, Mul(u, Mul(rho, ArcTanSeries(rho))));
    const Limbs<N> c = Leading<N>(ArcTanOfSixteenths[static_cast<std::size_t>(k)]); // k <= 16
    fixed = uNegative ? Sub(c, atanU) : Add(c, atanU);
  } else {
    // a/b = R 2^(-64 N - S), R normalised: A/B for A < B, else A/(2B).
    const bool below = in.A < in.B;
    const int s = below ? in.D : in.D - 1;
    bool exact = false;
    Limbs<N> r =
        below ? Fraction<N>({in.A, 0}, {in.B, 0}, exact) : Fraction<N>({in.A, 0}, {in.B << 1, in.B >> 63}, exact);
    if (s >= 71) { // atan(a/b) just below a/b: see the top of this part
      if (!in.Swapped && !in.XNegative) {
        if (exact) r = Sub(r, Limbs<N>{1}); // a hair below a/b, itself exactly a 64-bit number or a midpoint
        bool sticky = true;
        return {extended::Rounded(in.Negative, -128 - s, r[N - 1], r[N - 2], sticky), true};
      }
      floating = {r, -s, 2};
    } else {
      const int shift = 64 * static_cast<int>(N) + 2 * s;
      const Limbs<N> rho = shift >= 128 * static_cast<int>(N) ? Limbs<N>{} : ShiftRight<N>(FullProduct(r, r), shift);
      const Limbs<N> t = Mul(rho, ArcTanSeries(rho));
      Limbs<N> w = Neg(t); // 1 - t
      if (IsZero(t)) w.fill(~uint64_t{0});
      Limbs<N> v = Mul(r, w);
      int e = -s;
      if (!TopBitSet(v)) {
        v = ShiftLeft(v, 1);
        --e;
      }
      floating = {v, e, 16};
    }
    isFloating = true;
  }

  if (!in.Swapped && !in.XNegative) {
    if (in.Zero) return {extended::Rounded(in.Negative, 0, 0, 0, false), true};
    return RoundTo64(isFloating ? floating : Normalised(fixed, FixedErr, 0), in.Negative);
  }
  // The result over 4, in [pi/16, 1): pi/8 - atan, pi/4 - atan or pi/8 + atan, atan/4 within 5u.
  Limbs<N> quarter{};
  if (isFloating) {
    const int shift = 2 - floating.E;
    if (shift < 64 * static_cast<int>(N)) quarter = ShiftRight<N>(floating.V, shift);
  } else {
    quarter = ShiftRight<N>(fixed, 2);
  }
  const Limbs<N> piOver4 = Leading<N>(ArcTanOfSixteenths[16]); // atan 1
  const Limbs<N> piOver8 = ShiftRight<N>(piOver4, 1);
  const Limbs<N> g =
      in.Swapped ? (in.XNegative ? Add(piOver8, quarter) : Sub(piOver8, quarter)) : Sub(piOver4, quarter);
  return RoundTo64(Normalised(g, 8, 2), in.Negative);
}

template <std::size_t N> trig::TExtendedResult ArcTan2Evaluated(Extended y, Extended x) {
  using extended::IsNaN;
  using extended::IsSpecial;
  using extended::IsZero;
  if (IsNaN(y) || IsNaN(x)) return {Extended::FromBits(0xFFFF, uint64_t{3} << 62), true};
  TArcTanArgs in{};
  in.Negative = (y.SignExponent() & 0x8000u) != 0;
  in.XNegative = (x.SignExponent() & 0x8000u) != 0;
  const bool yInfinite = IsSpecial(y), xInfinite = IsSpecial(x);
  if (IsZero(y) || (xInfinite && !yInfinite)) { // 0 or pi
    in.Zero = true;
  } else if (IsZero(x) || (yInfinite && !xInfinite)) { // pi/2
    in.Zero = true;
    in.Swapped = true;
  } else if (yInfinite) { // both infinite: a/b = 1, pi/4 or 3 pi/4
    in.A = in.B = uint64_t{1} << 63;
  } else {
    const extended::TUnpacked uy = extended::Unpack(y), ux = extended::Unpack(x);
    in.Swapped = uy.Exponent > ux.Exponent || (uy.Exponent == ux.Exponent && uy.Significand > ux.Significand);
    const extended::TUnpacked& a = in.Swapped ? ux : uy;
    const extended::TUnpacked& b = in.Swapped ? uy : ux;
    in.A = a.Significand;
    in.B = b.Significand;
    in.D = b.Exponent - a.Exponent;
  }
  return ArcTan2Of<N>(in);
}

} // namespace

Extended ArcTan2(Extended y, Extended x) {
  const trig::TExtendedResult fast = ArcTan2Evaluated<2>(y, x);
  return fast.Certain ? fast.Value : ArcTan2Evaluated<MaxLimbs>(y, x).Value;
}

namespace trig {

TExtendedResult ArcTan2At(TPrecision precision, Extended y, Extended x) {
  return precision == TPrecision::Bits256 ? ArcTan2Evaluated<MaxLimbs>(y, x) : ArcTan2Evaluated<2>(y, x);
}

std::span<const std::uint64_t> ArcTanOfSixteenthWords(int k) { return ArcTanOfSixteenths[static_cast<std::size_t>(k)]; }

} // namespace trig
} // namespace tk
