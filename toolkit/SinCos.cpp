// SPDX-License-Identifier: MIT
// Correctly rounded sine and cosine (see Trig.h), by Ziv's strategy: the
// function is evaluated together with a proven bound on the evaluation's
// error; if no rounding boundary (a midpoint between two adjacent doubles)
// lies within that bound of the value, the value's nearest double is the
// exact result's nearest double. Otherwise the evaluation is repeated at
// twice the precision.
//
// The numbers are fixed-point fractions in 64-bit limbs (toolkit/FixedPoint.h),
// u the unit in the last place of N limbs. No step depends on floating-point
// arithmetic: the argument is taken apart and the result put together bit
// by bit, so every compiler and platform gives the same bits.
//
// The steps, for all but tiny arguments (settled first, see Evaluate):
//  1. Reduction (Reduce): |x| = k pi/2 + r, |r| <= pi/4. Below 0.78125,
//     r = |x| exactly. Above, with |x| = m 2^e for a 53-bit integer m,
//     |x| 2/pi mod 4 is m times the bits of 2/pi from bit e - 1 on, mod 4:
//     the bits before contribute multiples of 4. The same N + 1 limbs of
//     2/pi serve every double from pi/4 to the largest. |r| is kept as
//     R 2^-s with R in [1/2, 1), so that it keeps its relative precision
//     where it is tiny, next to the multiples of pi/2.
//  2. Evaluation (SinOfR, CosOfR): sin r = r (1 - r^2 S(r^2)) and
//     cos r = 1 - r^2 C(r^2), S and C the Taylor series of (r - sin r)/r^3
//     and (1 - cos r)/r^2 in r^2, summed by Horner's rule and cut off where
//     the next term falls below u/4.
//  3. Rounding (RoundToDouble): the value's leading 53 bits, rounded by the
//     bits below them, if those lie farther from one half than the bound.
//
// Sin and Cos evaluate at 64 bits (N = 1); where that leaves the rounding
// open, at 128 bits (N = 2); and where that still leaves it open, at 256
// bits (N = 4, MaxLimbs), which is final. Its relative error stays below
// 2^-200 for every double: the evaluation contributes
// less than 2^-250, and the reduction's error, relative to r, grows as |r|
// shrinks but reaches only 2^-203 at |r| = 2^-61. No double lies closer to
// a multiple of pi/2 than that: the closest, 6381956970095103 * 2^797,
// lies 2^-60.9 from one (a continued-fraction search over all doubles,
// found in the literature on argument reduction). The published searches
// for the hardest-to-round cases of double-precision sine and cosine
// (Lefevre and Muller) show about 2^-120 of relative accuracy to settle
// every rounding they cover; beyond them, the chance that any of the 2^64
// doubles has a sine or cosine within 2^-200 of a midpoint is about 2^-80.
// No result is exactly a midpoint: sin x and cos x are transcendental for
// every double x other than 0.
//
// The 64-bit evaluation takes about 30 ns and settles about 31 arguments in
// 32 (its error bound, some 32 units of 2^-64, against the 11 bits below a
// result's 53); it also leaves open every argument whose reduction needs
// more than its limbs (very large ones, and those next to the multiples of
// pi/2). The 128-bit evaluation takes about 160 ns and leaves the rounding
// open for about one argument in 2^69 (its error bound, some 32 units of
// 2^-128, against the 75 bits below a result's 53), more only next to the
// multiples of pi/2; the 256-bit evaluation takes about a microsecond.
#include "toolkit/FixedPoint.h"
#include "toolkit/Trig.h"
#include "toolkit/TrigDetail.h"
#include "toolkit/Wide.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tk {
namespace {

using namespace fixed;

// 2/pi: bits 1 to 64 after the binary point in word 1, and so on; word 0
// holds the zero bits -63 to 0 in front, so that a window of bits may start
// before the binary point. Checked against MPFR by the tests.
constexpr std::array<uint64_t, 22> TwoOverPi = {
    0x0000000000000000, 0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561,
    0xb7246e3a424dd2e0, 0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484, 0xe99c7026b45f7e41,
    0x3991d639835339f4, 0x9c845f8bbdf9283b, 0x1ff897ffde05980f, 0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7,
    0x4f463f669e5fea2d, 0x7527bac7ebe5f17b, 0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab,
    0xf0cfbc209af4361d, 0xa9e391615ee61b08};

// pi/4, most significant word first, likewise checked.
constexpr std::array<uint64_t, 4> PiOver4 = {0xc90fdaa22168c234, 0xc4c6628b80dc1cd1, 0x29024e088a67cc74,
                                             0x020bbea63b139b22};

constexpr int MaxExponent = 2046 - 1075; // |x| = m 2^e, e at most this for finite x
// The last window (see Reduce, TwoOverPiBits) ends in the table's last word.
static_assert((MaxExponent - 2 + 64 + 64 * static_cast<int>(MaxLimbs)) / 64 + 1 ==
                  static_cast<int>(TwoOverPi.size()) - 1,
              "the bits of 2/pi must reach the largest doubles at the highest precision");
static_assert(MaxLimbs == PiOver4.size());

// floor(pi/4 2^(64 N)).
template <std::size_t N> constexpr Limbs<N> PiOver4Fixed() { return Leading<N>(PiOver4); }

// --- the series ---------------------------------------------------------------

// The number of Horner terms for N limbs: the smallest M whose first
// omitted term, at most 0.65^M / (2M + first)! for r^2 <= (pi/4)^2 < 0.65,
// lies below u/4, with a factor of 2 to spare for this estimate's own
// rounding. Then the alternating tail, whose terms decrease, is below u/4
// too. first = 3 for S (coefficients 1/(2n + 1)!), 2 for C (1/(2n)!).
constexpr int TermsFor(std::size_t limbs, int first) {
  double limit = 1;
  for (std::size_t i = 0; i < 64 * limbs + 2; ++i) limit *= 0.5; // exact: a power of two above 2^-1022
  for (int m = 1;; ++m) {
    double term = 1;
    for (int i = 0; i < m; ++i) term *= 0.65;
    for (int k = 2; k <= 2 * m + first; ++k) term /= k;
    if (term < limit / 2) return m;
  }
}

// floor(2^(64 N) / k!) for k = 0 to K, the truncated inverse factorials. Each
// comes from the one before by a truncating division by k, and
// floor(floor(a / b) / c) = floor(a / (b c)), so each is truncated once:
// the error lies in (-u, 0]. (0! and 1! = 1 do not fit; they stay zero and
// are not used.)
template <std::size_t N, int K> constexpr std::array<Limbs<N>, K + 1> InverseFactorials() {
  std::array<Limbs<N>, K + 1> f{};
  Limbs<N> current{};
  current[N - 1] = uint64_t{1} << 63; // 1/2!
  f[2] = current;
  for (int k = 3; k <= K; ++k) {
    current = DivSmall(current, static_cast<uint64_t>(k));
    f[static_cast<std::size_t>(k)] = current;
  }
  return f;
}

template <std::size_t N> struct TSeries {
  static constexpr int SineTerms = TermsFor(N, 3);
  static constexpr int CosineTerms = TermsFor(N, 2);
  static constexpr int MaxFactorial = 2 * (SineTerms > CosineTerms ? SineTerms : CosineTerms) + 1;
  static constexpr std::array<Limbs<N>, MaxFactorial + 1> InvFact = InverseFactorials<N, MaxFactorial>();
};

// The sum over n = From..To of (-rho)^(n - From) / (2n + First - 2)!, by
// Horner's rule with the coefficients of the Full-limb series: S(rho) for
// First = 3, C(rho) for First = 2. All numbers have the unit u of Full
// limbs; those below 2^(64 (N - Full)) fit in N limbs, and the terms from
// n = From on are, so this sum is formed in N limbs with rho's leading N
// limbs. Where the coefficients fall below 2^-64 of that, the rest of the
// sum is formed with one limb fewer: the small high-order terms need not
// be multiplied at full length.
//
// Each step c_n - rho S_(n+1) adds less than u of error (coefficient and
// product truncations, opposite in sign) to rho < 0.65 times the error
// before: below u / (1 - 0.65) < 2.9u in all. rho's dropped limbs, below
// 2^(-64 N), add under u S_(n+1) / 2^(64 (N - Full)) at a step; as the S
// decrease twentyfold from step to step, that is below 1.1u for each of
// the Full - 1 shorter lengths. No step wraps around: each partial sum lies
// in [0, c_n], as rho S_(n+1) < c_(n+1) <= c_n / 20.
template <std::size_t Full, std::size_t N, int From, int To, int First> Limbs<N> Horner(const Limbs<Full>& rho) {
  constexpr auto& c = TSeries<Full>::InvFact;
  constexpr auto index = [](int n) { return static_cast<std::size_t>(2 * n + First - 2); };
  // The first term whose coefficient fits in N - 1 limbs, if any.
  constexpr int Shorter = [&] {
    int n = From;
    while (N > 1 && n <= To && c[index(n)][N - 1] != 0) ++n;
    return N > 1 ? n : To + 1;
  }();
  const Limbs<N> rhoN = Top<N>(rho);
  Limbs<N> sum{};
  if constexpr (Shorter <= To) {
    sum = Low<N>(Horner<Full, N - 1, Shorter, To, First>(rho)); // the same unit: widened with a zero limb
  } else {
    sum = Low<N>(c[index(To)]);
  }
  for (int n = (Shorter <= To ? Shorter : To) - 1; n >= From; --n) sum = Sub(Low<N>(c[index(n)]), Mul(rhoN, sum));
  return sum;
}

// S(rho) for First = 3, C(rho) for First = 2, within 2.9u + 1.1u (Full - 1)
// <= 6.2u; below 1/2.
template <std::size_t N, int Terms, int First> Limbs<N> Series(const Limbs<N>& rho) {
  return Horner<N, N, 1, Terms, First>(rho);
}

// --- reduction ------------------------------------------------------------------

// |r| = R 2^-S, R in [1/2, 1), and |x| = k pi/2 + r with k = Quadrant mod 4.
// |r| is known to within ErrUlps u |r|.
template <std::size_t N> struct TReduced {
  Limbs<N> R;
  int S;
  unsigned Quadrant;
  bool Negative; // r < 0
  uint64_t ErrUlps;
};

// Bits p - 63 to p of 2/pi, bit 1 being the first after the binary point
// (and the bits from -63 to 0 zero). p >= 0.
uint64_t TwoOverPiBits(int p) {
  const auto j = static_cast<std::size_t>(p / 64);
  const int t = p % 64;
  return (TwoOverPi[j] << t) | (TwoOverPi[j + 1] >> 1 >> (63 - t));
}

// |x| = m 2^e at least 0.78125 (so e >= -53). Fails only where r is too small
// for the N limbs, which happens for no double (see the top of the file).
template <std::size_t N> bool Reduce(uint64_t m, int e, TReduced<N>& out) {
  // Z = frac(2^(e - 2) 2/pi), its bits from bit e - 1 on, in L = 64 (N + 1)
  // bits, truncated: then |x| 2/pi mod 4 = 4 frac(m Z), and m Z_L mod 2^L is
  // frac(m Z) 2^L less at most m < 2^53.
  constexpr int L = 64 * (static_cast<int>(N) + 1);
  Limbs<N + 1> z{};
  for (std::size_t i = 0; i <= N; ++i) z[N - i] = TwoOverPiBits(e - 2 + 64 + 64 * static_cast<int>(i));
  Limbs<N + 1> f{};
  uint64_t carry = 0;
  for (std::size_t i = 0; i <= N; ++i) {
    const wide::TWide t = wide::MulAdd(m, z[i], carry, 0);
    f[i] = t.Lo;
    carry = t.Hi;
  }
  // f = Y 2^(L - 2), Y = |x| 2/pi mod 4; k = Y rounded, D = Y - k.
  const uint64_t top = f[N];
  unsigned quadrant = static_cast<unsigned>(top >> 62);
  const bool negative = ((top >> 61) & 1) != 0;
  constexpr uint64_t Below2 = (uint64_t{1} << 62) - 1;
  f[N] &= Below2; // Y - floor(Y)
  if (negative) { // Y - k = -(1 - (Y - floor(Y))); 2^L - f, mod 2^(L - 2), is 2^(L - 2) - f
    ++quadrant;
    f = Neg(f);
    f[N] &= Below2;
  }
  const int b = BitLength(f); // |D| = f 2^-(L - 2), f < 2^b
  if (b == 0) return false;
  // R_D: f's leading 64 N bits, in [1/2, 1), relative error below 2u.
  const Limbs<N> rd = ShiftRight<N>(ShiftLeft(f, L - b), 64);
  // |r| = |D| pi/2 = R_D (pi/4) 2^(b - L + 3). The product lies in
  // [0.39, 0.79): its error below 2u, relative below 5.2u.
  Limbs<N> p = Mul(rd, PiOver4Fixed<N>());
  int s = L - 3 - b;
  if (!TopBitSet(p)) {
    p = ShiftLeft(p, 1);
    ++s;
  }
  // The truncation of 2/pi: less than 2^53 of |D|'s 2^(b - 1) and more
  // units, 2^(54 - b + 64 N) u relative.
  const int g = 54 - b + 64 * static_cast<int>(N);
  if (g > 56) return false;
  out = {p, s, quadrant & 3u, negative, 8 + (g > 0 ? uint64_t{1} << g : 1)};
  return true;
}

// |x| below 0.78125: r = |x| exactly.
template <std::size_t N> TReduced<N> Direct(uint64_t m, int e) {
  Limbs<N> r{};
  r[N - 1] = m << 11; // m / 2^53 in [1/2, 1)
  return {r, -(e + 53), 0, false, 0};
}

// --- evaluation and rounding -------------------------------------------------

// The error of the evaluation proper, relative, in units of u; the bounds
// derived below are 14u for the sine and 8u for the cosine.
constexpr uint64_t EvaluationErrUlps = 24;

// r^2 = R^2 2^-2S, truncated once: error in (-u, 0].
template <std::size_t N> Limbs<N> Square(const TReduced<N>& r) {
  const int shift = 64 * static_cast<int>(N) + 2 * r.S;
  return shift >= 128 * static_cast<int>(N) ? Limbs<N>{} : ShiftRight<N>(FullProduct(r.R, r.R), shift);
}

// sin |r| = |r| (1 - T), T = r^2 S(r^2) in [0, 0.11]. S's error (6.2u),
// times rho, plus T's truncation and the effect of rho's truncation on T
// (below u/6) leave T, and so 1 - T, within 5.2u. If T underflows to 0,
// 1 - u stands for 1 - T, still within that. Then R (1 - T) >= 0.448 is
// within 6.2u, 14u relative. An error of e relative in r makes one of at
// most e in sin r.
template <std::size_t N> TValue<N> SinOfR(const TReduced<N>& r) {
  const Limbs<N> rho = Square(r);
  const Limbs<N> t = Mul(rho, Series<N, TSeries<N>::SineTerms, 3>(rho));
  Limbs<N> w = Neg(t);
  if (IsZero(t)) w.fill(~uint64_t{0});
  Limbs<N> v = Mul(r.R, w);
  int e = -r.S;
  if (!TopBitSet(v)) {
    v = ShiftLeft(v, 1);
    --e;
  }
  return {v, e, r.ErrUlps + EvaluationErrUlps};
}

// cos r = 1 - U, U = r^2 C(r^2) in [0, 0.31]: within 6.2u rho + u + u/2
// (rho's truncation) < 5.5u, so 1 - U >= 0.69 within 8u relative; for U =
// 0, 1 - u stands for 1. An error of e relative in r makes one of at most
// r^2 e / cos r < e in cos r.
template <std::size_t N> TValue<N> CosOfR(const TReduced<N>& r) {
  const Limbs<N> rho = Square(r);
  const Limbs<N> uu = Mul(rho, Series<N, TSeries<N>::CosineTerms, 2>(rho));
  Limbs<N> v = Neg(uu);
  if (IsZero(uu)) v.fill(~uint64_t{0});
  return {v, 0, r.ErrUlps + EvaluationErrUlps};
}

// The double nearest to +-V 2^(E - 64 N). Certain when V's bits below the
// leading 53 lie farther than ErrUlps from one half of their unit, and the
// bound is below a quarter of that unit (a value just above a power of two
// might otherwise belong to the finer spacing below it).
template <std::size_t N> trig::TResult RoundToDouble(const TValue<N>& value, bool negative) {
  constexpr int RestBits = 64 * static_cast<int>(N) - 53;
  Limbs<N> rest = value.V;
  rest[N - 1] &= 0x7FF;
  Limbs<N> half{};
  half[N - 1] = 0x400;
  const bool up = !NotLess(half, rest); // rest > half
  const Limbs<N> distance = up ? Sub(rest, half) : Sub(half, rest);
  bool certain = distance[0] > value.ErrUlps;
  for (std::size_t i = 1; i < N; ++i) certain = certain || distance[i] != 0;
  if constexpr (RestBits - 2 < 64) {
    if (value.ErrUlps >= uint64_t{1} << (RestBits - 2)) certain = false;
  }

  uint64_t significand = (value.V[N - 1] >> 11) + (up ? 1 : 0); // in [2^52, 2^53]
  int exponent = value.E;                                       // result in [2^(exponent - 1), 2^exponent)
  if (significand == uint64_t{1} << 53) {
    significand >>= 1;
    ++exponent;
  }
  const int biased = exponent - 1 + 1023;
  if (biased < 1 || biased > 2046) return {std::numeric_limits<double>::quiet_NaN(), false}; // not for any double
  const uint64_t bits = (negative ? uint64_t{1} << 63 : 0) | static_cast<uint64_t>(biased) << 52 |
                        (significand & ((uint64_t{1} << 52) - 1));
  return {std::bit_cast<double>(bits), certain};
}

enum class TFunction { Sine, Cosine };

template <std::size_t N> trig::TResult Evaluate(TFunction function, double x) {
  const auto bits = std::bit_cast<uint64_t>(x);
  const bool negativeX = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0x7FF) return {x - x, true}; // NaN from infinities and NaN
  // Tiny arguments, subnormals and zeros included. For |x| < 2^-26,
  // x - sin x < x^3/6 lies below 2^-54.5 |x|, closer to x than any midpoint
  // next to x (2^-54 |x| away at least), so sin x rounds to x. For |x| <
  // 2^-27, 1 - cos x < x^2/2 < 2^-55 lies closer to 1 than the midpoint
  // 1 - 2^-54 below it, so cos x rounds to 1.
  if (function == TFunction::Sine && biased < 1023 - 26) return {x, true};
  if (function == TFunction::Cosine && biased < 1023 - 27) return {1.0, true};

  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int e = biased - 1075;
  TReduced<N> r{};
  if ((bits & ~(uint64_t{1} << 63)) < std::bit_cast<uint64_t>(0.78125)) {
    r = Direct<N>(m, e);
  } else if (!Reduce<N>(m, e, r)) {
    return {std::numeric_limits<double>::quiet_NaN(), false}; // not for any double
  }

  // sin(k pi/2 + r) for k = 0, 1, 2, 3: sin r, cos r, -sin r, -cos r;
  // cos(k pi/2 + r): cos r, -sin r, -cos r, sin r. sin is odd, cos even.
  const bool odd = (r.Quadrant & 1) != 0;
  const bool useSine = (function == TFunction::Sine) != odd;
  bool negative = function == TFunction::Sine ? negativeX != (r.Quadrant >= 2) : (r.Quadrant == 1 || r.Quadrant == 2);
  if (useSine && r.Negative) negative = !negative;
  return RoundToDouble(useSine ? SinOfR(r) : CosOfR(r), negative);
}

double Rounded(TFunction function, double x) {
  const trig::TResult fast = Evaluate<1>(function, x);
  if (fast.Certain) return fast.Value;
  const trig::TResult careful = Evaluate<2>(function, x);
  return careful.Certain ? careful.Value : Evaluate<MaxLimbs>(function, x).Value;
}

} // namespace

double Sin(double x) { return Rounded(TFunction::Sine, x); }
double Cos(double x) { return Rounded(TFunction::Cosine, x); }

namespace trig {

namespace {
TResult At(TFunction function, TPrecision precision, double x) {
  switch (precision) {
  case TPrecision::Bits64:
    return Evaluate<1>(function, x);
  case TPrecision::Bits128:
    return Evaluate<2>(function, x);
  case TPrecision::Bits256:
    return Evaluate<MaxLimbs>(function, x);
  }
  return {std::numeric_limits<double>::quiet_NaN(), false};
}
} // namespace

TResult SinAt(TPrecision precision, double x) { return At(TFunction::Sine, precision, x); }
TResult CosAt(TPrecision precision, double x) { return At(TFunction::Cosine, precision, x); }

std::span<const std::uint64_t> TwoOverPiWords() { return std::span(TwoOverPi).subspan(1); }
std::span<const std::uint64_t> PiOver4Words() { return PiOver4; }

} // namespace trig
} // namespace tk
