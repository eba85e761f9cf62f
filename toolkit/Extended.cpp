// SPDX-License-Identifier: MIT
// The parts of Extended (toolkit/Extended.h) off the renderer's path: the
// general rounding, products, quotients, square roots, comparisons, and the
// conversions of values that are not normal doubles. Each operation forms
// its exact result, or enough of it with a sticky bit for what lies below,
// in 128-bit integers (toolkit/Wide.h) and rounds once.
#include "toolkit/Extended.h"

#include <cmath>

namespace tk {

using extended::IsNaN;
using extended::IsSpecial;
using extended::IsZero;
using extended::TUnpacked;
using extended::Unpack;
using wide::TWide;

namespace {

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr std::uint16_t SignBit = 0x8000;

constexpr Extended Zero(bool Negative) { return Extended::FromBits(Negative ? SignBit : 0, 0); }
constexpr Extended Infinity(bool Negative) {
  return Extended::FromBits(static_cast<std::uint16_t>((Negative ? SignBit : 0) | Extended::SpecialExponent), Top);
}
// The NaN that an invalid operation makes.
constexpr Extended NaN() { return Extended::FromBits(SignBit | Extended::SpecialExponent, Top | Top >> 1); }

constexpr bool IsNegative(Extended x) { return (x.SignExponent() & SignBit) != 0; }
constexpr bool IsInfinite(Extended x) { return IsSpecial(x) && x.Significand() == Top; }

// a < b for 128-bit numbers.
constexpr bool Less(TWide a, TWide b) { return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo; }

} // namespace

namespace extended {

Extended Overflowed(bool Negative) { return Infinity(Negative); }

// Normalised to a top bit at 2^127, the value rounds at bit 64 when its
// biased exponent is at least 1; below that, as a subnormal, at bit 64 + (1
// - biased), which makes a coarser grid of the same spacing as the smallest
// normal numbers.
Extended Rounded(bool Negative, std::int32_t Exponent, std::uint64_t Hi, std::uint64_t Lo, bool Sticky) {
  if (Hi == 0 && Lo == 0) return Zero(Negative); // Assumes Sticky is clear then.
  const int shift = Hi != 0 ? std::countl_zero(Hi) : 64 + std::countl_zero(Lo);
  if (shift >= 64) {
    Hi = Lo << (shift - 64);
    Lo = 0;
  } else if (shift > 0) {
    Hi = Hi << shift | Lo >> (64 - shift);
    Lo <<= shift;
  }
  // Sticky stands for less than one unit of the unshifted last bit; it is
  // set only with Hi's top bit set or the one below (see the callers), so it
  // stays below the bits that decide the rounding.
  const std::int64_t biased = std::int64_t{Exponent} - shift + 127 + Extended::Bias;
  const std::uint16_t sign = Negative ? SignBit : 0;
  if (biased >= 1) {
    std::uint64_t m = Hi;
    std::int64_t e = biased;
    if (Lo > Top || (Lo == Top && (Sticky || (m & 1) != 0))) {
      if (++m == 0) {
        m = Top;
        ++e;
      }
    }
    if (e >= Extended::SpecialExponent) return Infinity(Negative);
    return Extended::FromBits(static_cast<std::uint16_t>(sign | e), m);
  }
  // Subnormal: the 128-bit value shifted right by 64 + s, s >= 1.
  const std::int64_t s = 1 - biased;
  if (s > 64) return Zero(Negative); // below half the smallest subnormal
  std::uint64_t m = 0;
  bool above = false, tie = false; // the bits shifted out against one half
  if (s == 64) {
    above = Hi > Top || (Hi == Top && (Lo != 0 || Sticky));
    tie = Hi == Top && Lo == 0 && !Sticky;
  } else {
    m = Hi >> s;
    const std::uint64_t restHi = Hi & ((std::uint64_t{1} << s) - 1); // with Lo below it
    const std::uint64_t halfHi = std::uint64_t{1} << (s - 1);
    above = restHi > halfHi || (restHi == halfHi && (Lo != 0 || Sticky));
    tie = restHi == halfHi && Lo == 0 && !Sticky;
  }
  if (above || (tie && (m & 1) != 0)) ++m; // 2^63 is the smallest normal number
  return Extended::FromBits(static_cast<std::uint16_t>(sign | ((m & Top) != 0 ? 1 : 0)), m);
}

Extended AddSpecial(Extended a, Extended b) {
  if (IsNaN(a) || IsNaN(b)) return NaN();
  if (IsInfinite(a) || IsInfinite(b)) {
    if (IsInfinite(a) && IsInfinite(b) && IsNegative(a) != IsNegative(b)) return NaN(); // inf - inf
    return IsInfinite(a) ? a : b;
  }
  if (IsZero(a) && IsZero(b)) return Zero(IsNegative(a) && IsNegative(b)); // -0 only for -0 + -0
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  return AddFinite(a, b);
}

double DblBeyondNormal(Extended x) {
  const std::uint64_t sign = IsNegative(x) ? std::uint64_t{1} << 63 : 0;
  constexpr std::uint64_t Exponents = std::uint64_t{0x7FF} << 52;
  if (IsZero(x)) return std::bit_cast<double>(sign);
  if (IsInfinite(x)) return std::bit_cast<double>(sign | Exponents);
  if (IsNaN(x)) // quiet, with the payload's leading bits
    return std::bit_cast<double>(sign | Exponents | std::uint64_t{1} << 51 |
                                 (x.Significand() >> 11 & 0x000F'FFFF'FFFF'FFFFu));
  const TUnpacked u = Unpack(x); // |x| = m 2^(k - 63)
  if (u.Exponent >= 1024) return std::bit_cast<double>(sign | Exponents);
  if (u.Exponent >= -1022) { // a normal double, or one that rounds up out of the largest binade
    std::uint64_t m = u.Significand >> 11;
    std::uint64_t e = static_cast<std::uint64_t>(u.Exponent + 1023);
    const std::uint64_t rest = u.Significand & 0x7FF;
    if (rest > 0x400 || (rest == 0x400 && (m & 1) != 0)) {
      if (++m == std::uint64_t{1} << 53) {
        m >>= 1;
        ++e;
      }
    }
    if (e >= 2047) return std::bit_cast<double>(sign | Exponents);
    return std::bit_cast<double>(sign | e << 52 | (m & 0x000F'FFFF'FFFF'FFFFu));
  }
  // A subnormal double: units of 2^-1074, |x| = m 2^-shift of them.
  const int shift = -u.Exponent - 1011; // at least 12
  if (shift > 64) return std::bit_cast<double>(sign);
  std::uint64_t m = shift == 64 ? 0 : u.Significand >> shift;
  const std::uint64_t rest = shift == 64 ? u.Significand : u.Significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (m & 1) != 0)) ++m; // 2^52 is the smallest normal double
  return std::bit_cast<double>(sign | m);
}

} // namespace extended

Extended extended::Multiply(Extended a, Extended b) {
  const bool negative = IsNegative(a) != IsNegative(b);
  if (IsNaN(a) || IsNaN(b)) return NaN();
  if (IsInfinite(a) || IsInfinite(b)) return IsZero(a) || IsZero(b) ? NaN() : Infinity(negative);
  if (IsZero(a) || IsZero(b)) return Zero(negative);
  const TUnpacked x = Unpack(a), y = Unpack(b);
  const TWide p = wide::MulWide(x.Significand, y.Significand); // exact
  return extended::Rounded(negative, x.Exponent + y.Exponent - 126, p.Hi, p.Lo, false);
}

// The quotient of the significands to 128 bits, in two 64-bit digits of long
// division, the remainder's being nonzero the sticky bit; at least 2^127,
// so normalised.
Extended operator/(Extended a, Extended b) {
  const bool negative = IsNegative(a) != IsNegative(b);
  if (IsNaN(a) || IsNaN(b)) return NaN();
  if (IsInfinite(a)) return IsInfinite(b) ? NaN() : Infinity(negative);
  if (IsInfinite(b)) return Zero(negative);
  if (IsZero(b)) return IsZero(a) ? NaN() : Infinity(negative);
  if (IsZero(a)) return Zero(negative);
  const TUnpacked x = Unpack(a), y = Unpack(b);
  // sa / sb in (1/2, 2): sa 2^128 / sb below sb, or sa 2^127 / sb at or above.
  const bool below = x.Significand < y.Significand;
  const wide::TQuotient q1 = below ? wide::Divide(x.Significand, 0, y.Significand)
                                   : wide::Divide(x.Significand >> 1, x.Significand << 63, y.Significand);
  const wide::TQuotient q2 = wide::Divide(q1.Remainder, 0, y.Significand);
  return extended::Rounded(negative, x.Exponent - y.Exponent - (below ? 128 : 127), q1.Quotient, q2.Quotient,
                           q2.Remainder != 0);
}

std::partial_ordering operator<=>(Extended a, Extended b) {
  if (IsNaN(a) || IsNaN(b)) return std::partial_ordering::unordered;
  if (IsZero(a) && IsZero(b)) return std::partial_ordering::equivalent;
  const bool na = IsNegative(a), nb = IsNegative(b);
  if (na != nb) return na ? std::partial_ordering::less : std::partial_ordering::greater;
  // The same sign: by magnitude, exponent first (subnormals have 0).
  const TWide ma{a.SignExponent() & 0x7FFFu, a.Significand()}, mb{b.SignExponent() & 0x7FFFu, b.Significand()};
  if (ma.Hi == mb.Hi && ma.Lo == mb.Lo) return std::partial_ordering::equivalent;
  return Less(ma, mb) != na ? std::partial_ordering::less : std::partial_ordering::greater;
}

std::int64_t Round(Extended x) {
  if (IsSpecial(x)) return INT64_MIN;
  const int k = (x.SignExponent() & 0x7FFF) - Extended::Bias; // |x| in [2^k, 2^(k + 1)) when normal
  if (k < -1) return 0;                                       // below one half, zero and subnormals included
  if (k > 62) return INT64_MIN;
  const std::uint64_t m = x.Significand();
  std::uint64_t n = k == -1 ? 0 : m >> (63 - k);
  const std::uint64_t rest = k == -1 ? m : m << (k + 1); // the fraction, from its top bit
  if (rest > Top || (rest == Top && (n & 1) != 0)) ++n;
  if (n > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MIN; // 2^63: only -2^63 is an integer of 64 bits
  const auto magnitude = static_cast<std::int64_t>(n);
  return IsNegative(x) ? -magnitude : magnitude;
}

namespace {

// floor(sqrt(Hi 2^64 + Lo)) for Hi >= 2^62, as a root in [2^63, 2^64). The
// leading 32 bits come from the root of Hi, the rest from one step of long
// division (the estimate is the root or one above, Zimmermann's square root
// by halves), and integer checks make it exact, so that the double square
// root that starts it may be off by a unit or two without effect.
std::uint64_t SquareRootFloor(std::uint64_t Hi, std::uint64_t Lo) {
  constexpr std::uint64_t Max32 = 0xFFFF'FFFFu;
  std::uint64_t s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(Hi)));
  while (s > Max32 || s * s > Hi) --s;
  while (s < Max32 && (s + 1) * (s + 1) <= Hi) ++s;
  const std::uint64_t remainder = Hi - s * s;                         // at most 2 s, below 2^33
  const TWide numerator{remainder >> 32, remainder << 32 | Lo >> 32}; // the remainder and the next 32 bits
  const std::uint64_t q = wide::Divide(numerator.Hi, numerator.Lo, 2 * s).Quotient;
  std::uint64_t r = s << 32;
  r = q > ~r ? ~std::uint64_t{0} : r + q;
  const TWide n{Hi, Lo};
  while (Less(n, wide::MulWide(r, r))) --r;
  while (r != ~std::uint64_t{0} && !Less(n, wide::MulWide(r + 1, r + 1))) ++r;
  return r;
}

} // namespace

// |x| = m 2^(k - 63): for even k the root of m 2^63 times 2^(k/2 - 63), for
// odd k that of m 2^64 times 2^((k - 1)/2 - 63). With r the integer root
// and R = N - r^2 <= 2r the remainder of the radicand N, the exact root lies
// above r + 1/2 exactly when R > r (N is an integer, (r + 1/2)^2 is not), so
// no root is ever a tie.
Extended Sqrt(Extended x) {
  if (IsNaN(x)) return NaN();
  if (IsZero(x)) return x;
  if (IsNegative(x)) return NaN();
  if (IsInfinite(x)) return x;
  const TUnpacked u = Unpack(x);
  const bool odd = (u.Exponent & 1) != 0;
  const TWide n = odd ? TWide{u.Significand, 0} : TWide{u.Significand >> 1, u.Significand << 63};
  const std::uint64_t r = SquareRootFloor(n.Hi, n.Lo);
  const TWide square = wide::MulWide(r, r);
  const TWide remainder{n.Hi - square.Hi - (n.Lo < square.Lo ? 1 : 0), n.Lo - square.Lo};
  const bool exact = remainder.Hi == 0 && remainder.Lo == 0;
  const bool upperHalf = remainder.Hi != 0 || remainder.Lo > r;
  const std::int32_t half = (u.Exponent - (odd ? 1 : 0)) / 2; // exact: even
  return extended::Rounded(false, half - 63 - 64, r, upperHalf ? Top : 0, !exact);
}

} // namespace tk
