// Correctly rounded sine and cosine (see Trig.h), by Ziv's strategy: the
// function is evaluated together with a proven bound on the evaluation's
// error; if no rounding boundary (a midpoint between two adjacent doubles)
// lies within that bound of the value, the value's nearest double is the
// exact result's nearest double. Otherwise the evaluation is repeated at
// twice the precision.
//
// Numbers are fixed-point fractions of N 64-bit limbs, least significant
// limb first: limbs L[0..N-1] stand for the sum of L[i] 2^(64 i - 64 N), a
// value in [0, 1); u = 2^(-64 N) is the unit in the last place. Products
// are exact integer products truncated once to N limbs. No step depends on
// floating-point arithmetic: the argument is taken apart and the result put
// together bit by bit, so every compiler and platform gives the same bits.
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
// Sin and Cos evaluate at 128 bits (N = 2) and, where the rounding stays
// open, at 256 bits (N = 4). The 256-bit evaluation is final. Its relative
// error stays below 2^-200 for every double: the evaluation contributes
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
// A call takes about 100 ns. The 128-bit evaluation leaves the rounding
// open for about one argument in 2^69 (its error bound, some 32 units of
// 2^-128, against the 75 bits below a result's 53), more only next to the
// multiples of pi/2; the 256-bit evaluation takes about a microsecond.
#include "toolkit/Trig.h"
#include "toolkit/ExtendedMath.h"
#include "toolkit/TrigDetail.h"
#include "toolkit/Wide.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tk {
namespace {

using std::uint64_t;

template <std::size_t N> using Limbs = std::array<uint64_t, N>;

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

constexpr std::size_t MaxLimbs = 4;
constexpr int MaxExponent = 2046 - 1075; // |x| = m 2^e, e at most this for finite x
// The last window (see Reduce, TwoOverPiBits) ends in the table's last word.
static_assert((MaxExponent - 2 + 64 + 64 * static_cast<int>(MaxLimbs)) / 64 + 1 ==
                  static_cast<int>(TwoOverPi.size()) - 1,
              "the bits of 2/pi must reach the largest doubles at the highest precision");
static_assert(MaxLimbs == PiOver4.size());

// --- fixed-point arithmetic -------------------------------------------------

template <std::size_t N> constexpr bool IsZero(const Limbs<N>& a) {
  for (const uint64_t limb : a)
    if (limb != 0) return false;
  return true;
}

// a - b mod 1 (mod 2^(64 N) in limbs).
template <std::size_t N> constexpr Limbs<N> Sub(const Limbs<N>& a, const Limbs<N>& b) {
  Limbs<N> d{};
  uint64_t borrow = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const uint64_t t = a[i] - b[i];
    const uint64_t outBorrow = a[i] < b[i] || t < borrow ? 1 : 0;
    d[i] = t - borrow;
    borrow = outBorrow;
  }
  return d;
}

template <std::size_t N> constexpr Limbs<N> Neg(const Limbs<N>& a) { return Sub(Limbs<N>{}, a); }

// a >= b.
template <std::size_t N> constexpr bool NotLess(const Limbs<N>& a, const Limbs<N>& b) {
  for (std::size_t i = N; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

// The exact 2N-limb product.
template <std::size_t N> constexpr Limbs<2 * N> FullProduct(const Limbs<N>& a, const Limbs<N>& b) {
  Limbs<2 * N> p{};
  for (std::size_t i = 0; i < N; ++i) {
    uint64_t carry = 0;
    for (std::size_t j = 0; j < N; ++j) {
      const wide::TWide t = wide::MulAdd(a[i], b[j], p[i + j], carry);
      p[i + j] = t.Lo;
      carry = t.Hi;
    }
    p[i + N] = carry;
  }
  return p;
}

// The low N limbs of a >> bits (bits >= 0; zero once everything is shifted out).
template <std::size_t N, std::size_t M> constexpr Limbs<N> ShiftRight(const Limbs<M>& a, int bits) {
  const auto limbShift = static_cast<std::size_t>(bits / 64);
  const int bitShift = bits % 64;
  Limbs<N> r{};
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t src = i + limbShift;
    const uint64_t lo = src < M ? a[src] : 0;
    const uint64_t hi = src + 1 < M ? a[src + 1] : 0;
    r[i] = (lo >> bitShift) | (hi << 1 << (63 - bitShift)); // two steps: no shift by 64
  }
  return r;
}

// a << bits, 0 <= bits < 64 N, the bits shifted out of the top dropped.
template <std::size_t N> constexpr Limbs<N> ShiftLeft(const Limbs<N>& a, int bits) {
  const auto limbShift = static_cast<std::size_t>(bits / 64);
  const int bitShift = bits % 64;
  Limbs<N> r{};
  for (std::size_t i = limbShift; i < N; ++i) {
    const uint64_t hi = a[i - limbShift];
    const uint64_t lo = i - limbShift >= 1 ? a[i - limbShift - 1] : 0;
    r[i] = (hi << bitShift) | (lo >> 1 >> (63 - bitShift));
  }
  return r;
}

// a b truncated to N limbs: the error lies in (-u, 0].
template <std::size_t N> constexpr Limbs<N> Mul(const Limbs<N>& a, const Limbs<N>& b) {
  return ShiftRight<N>(FullProduct(a, b), 64 * static_cast<int>(N));
}

// The number of significant bits; 0 for 0.
template <std::size_t N> constexpr int BitLength(const Limbs<N>& a) {
  for (std::size_t i = N; i-- > 0;)
    if (a[i] != 0) return 64 * static_cast<int>(i) + 64 - std::countl_zero(a[i]);
  return 0;
}

template <std::size_t N> constexpr bool TopBitSet(const Limbs<N>& a) { return (a[N - 1] >> 63) != 0; }

// a / d, truncated.
template <std::size_t N> constexpr Limbs<N> DivSmall(const Limbs<N>& a, uint64_t d) {
  Limbs<N> q{};
  uint64_t rem = 0;
  for (std::size_t i = N; i-- > 0;) {
    const wide::TQuotient t = wide::Divide(rem, a[i], d); // rem < d
    q[i] = t.Quotient;
    rem = t.Remainder;
  }
  return q;
}

// The leading N limbs of a fraction of 256 bits stored most significant
// word first: floor(c 2^(64 N)), the error in (-u, 0].
template <std::size_t N> constexpr Limbs<N> Leading(const std::array<uint64_t, MaxLimbs>& words) {
  Limbs<N> p{};
  for (std::size_t i = 0; i < N; ++i) p[N - 1 - i] = words[i];
  return p;
}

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

// The low N limbs of a (the rest zero or dropped), and its top N limbs.
template <std::size_t N, std::size_t M> constexpr Limbs<N> Low(const Limbs<M>& a) {
  Limbs<N> r{};
  for (std::size_t i = 0; i < N && i < M; ++i) r[i] = a[i];
  return r;
}
template <std::size_t N, std::size_t M> constexpr Limbs<N> Top(const Limbs<M>& a) {
  Limbs<N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = a[M - N + i];
  return r;
}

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

// |result| = V 2^(E - 64 N), V normalised (top bit set), known to within
// ErrUlps units of V's last place.
template <std::size_t N> struct TValue {
  Limbs<N> V;
  int E;
  uint64_t ErrUlps;
};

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
  const trig::TResult fast = Evaluate<2>(function, x);
  return fast.Certain ? fast.Value : Evaluate<MaxLimbs>(function, x).Value;
}

// --- the arc tangent --------------------------------------------------------------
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

template <std::size_t N> constexpr Limbs<N> Add(const Limbs<N>& a, const Limbs<N>& b) { return Sub(a, Neg(b)); }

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

// floor(num / den 2^(64 N)) for num < den, den nonzero, by long division in
// 64-bit digits (Knuth's algorithm D: an estimated digit is at most two too
// large); Exact tells whether the remainder is 0.
template <std::size_t N> Limbs<N> Fraction(Limbs<2> num, Limbs<2> den, bool& Exact) {
  Limbs<N> q{};
  if (den[1] == 0) {
    uint64_t r = num[0]; // num < den < 2^64
    for (std::size_t i = N; i-- > 0;) {
      const wide::TQuotient t = wide::Divide(r, 0, den[0]);
      q[i] = t.Quotient;
      r = t.Remainder;
    }
    Exact = r == 0;
    return q;
  }
  const int s = std::countl_zero(den[1]);
  const Limbs<2> d = ShiftLeft(den, s);
  Limbs<2> r = ShiftLeft(num, s); // nothing lost: num < den
  for (std::size_t i = N; i-- > 0;) {
    const Limbs<3> x = {0, r[0], r[1]}; // r 2^64
    uint64_t digit = r[1] >= d[1] ? ~uint64_t{0} : wide::Divide(r[1], r[0], d[1]).Quotient;
    const wide::TWide low = wide::MulWide(digit, d[0]);
    const wide::TWide high = wide::MulAdd(digit, d[1], low.Hi, 0);
    Limbs<3> product = {low.Lo, high.Lo, high.Hi};
    while (!NotLess(x, product)) { // product > x
      --digit;
      product = Sub(product, Limbs<3>{d[0], d[1], 0});
    }
    const Limbs<3> rest = Sub(x, product); // below d
    r = {rest[0], rest[1]};
    q[i] = digit;
  }
  Exact = IsZero(r);
  return q;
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

template <std::size_t N> TValue<N> Normalised(const Limbs<N>& fixed, uint64_t errUlps, int exponent) {
  const int shift = 64 * static_cast<int>(N) - BitLength(fixed);
  return {ShiftLeft(fixed, shift), exponent - shift, errUlps << shift};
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
    const Limbs<N> c = Leading<N>(ArcTanOfSixteenths[k]);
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
  const Limbs<N> piOver8 = ShiftRight<N>(PiOver4Fixed<N>(), 1);
  const Limbs<N> g =
      in.Swapped ? (in.XNegative ? Add(piOver8, quarter) : Sub(piOver8, quarter)) : Sub(PiOver4Fixed<N>(), quarter);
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

double Sin(double x) { return Rounded(TFunction::Sine, x); }
double Cos(double x) { return Rounded(TFunction::Cosine, x); }

Extended ArcTan2(Extended y, Extended x) {
  const trig::TExtendedResult fast = ArcTan2Evaluated<2>(y, x);
  return fast.Certain ? fast.Value : ArcTan2Evaluated<MaxLimbs>(y, x).Value;
}

namespace trig {

namespace {
TResult At(TFunction function, TPrecision precision, double x) {
  switch (precision) {
  case TPrecision::Bits64:
    return Evaluate<1>(function, x);
  case TPrecision::Bits128:
    return Evaluate<2>(function, x);
  case TPrecision::Bits256:
    return Evaluate<4>(function, x);
  }
  return {std::numeric_limits<double>::quiet_NaN(), false};
}
} // namespace

TResult SinAt(TPrecision precision, double x) { return At(TFunction::Sine, precision, x); }
TResult CosAt(TPrecision precision, double x) { return At(TFunction::Cosine, precision, x); }

TExtendedResult ArcTan2At(TPrecision precision, Extended y, Extended x) {
  return precision == TPrecision::Bits256 ? ArcTan2Evaluated<4>(y, x) : ArcTan2Evaluated<2>(y, x);
}

std::span<const std::uint64_t> TwoOverPiWords() { return std::span(TwoOverPi).subspan(1); }
std::span<const std::uint64_t> PiOver4Words() { return PiOver4; }
std::span<const std::uint64_t> ArcTanOfSixteenthWords(int k) { return ArcTanOfSixteenths[static_cast<std::size_t>(k)]; }

} // namespace trig
} // namespace tk
