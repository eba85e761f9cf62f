// SPDX-License-Identifier: MIT
// Extended: a binary floating-point number with a 64-bit significand, in
// software, so that every compiler and processor carries the program's
// intermediate results with the same bits.
//
// It rounds as IEEE 754 arithmetic does with a 64-bit significand and a
// 15-bit exponent, to nearest with ties to even: every operation gives the
// exact result of its operands rounded once. Subnormals, signed zeros,
// infinities and NaN behave as in that arithmetic (a NaN that an operation
// makes has the sign bit set and the significand 0xC000000000000000). A
// value is stored as that format stores it: a sign bit and a biased
// exponent (bias 16383) in 16 bits, and the 64-bit significand with its
// leading bit explicit (set for normal numbers, clear for subnormals).
//
// Doubles and integers convert exactly (integers of up to 64 bits), so that
// a step carried with a 64-bit significand reads Dbl(Extended(a) * b). The
// sums, differences and products and the conversions, the ones the renderer
// makes hundreds of thousands of times a frame, are inline here; the rest is
// in toolkit/Extended.cpp.
#pragma once

#include "toolkit/FloatMode.h"
#include "toolkit/Wide.h"

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace tk {

class Extended {
public:
  constexpr Extended() = default; // +0
  constexpr Extended(double x);   // exact
  template <std::integral I> constexpr Extended(I n);
  // Only doubles and integers convert; a float or a wider type would be
  // rounded on the way.
  template <std::floating_point F>
  requires(!std::same_as<F, double>) Extended(F)
  = delete;

  static constexpr Extended FromBits(std::uint16_t SignExponent, std::uint64_t Significand) {
    Extended e;
    e.FSignExponent = SignExponent;
    e.FSignificand = Significand;
    return e;
  }
  constexpr std::uint16_t SignExponent() const { return FSignExponent; }
  constexpr std::uint64_t Significand() const { return FSignificand; }

  friend constexpr Extended operator-(Extended a) {
    return FromBits(static_cast<std::uint16_t>(a.FSignExponent ^ 0x8000u), a.FSignificand);
  }
  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b) { return a + -b; }
  friend Extended operator*(Extended a, Extended b); // inline below

  friend Extended operator/(Extended a, Extended b);
  // Unordered when either is NaN; -0 == +0.
  friend std::partial_ordering operator<=>(Extended a, Extended b);
  friend bool operator==(Extended a, Extended b) { return (a <=> b) == 0; }

  static constexpr std::uint16_t SpecialExponent = 0x7FFF; // infinities and NaN
  static constexpr int Bias = 16383;

private:
  std::uint64_t FSignificand = 0;
  std::uint16_t FSignExponent = 0;
};

// The nearest double, ties to even (subnormal doubles, zeros and infinities
// included).
double Dbl(Extended x);

// Toward zero: Trunc(-0.9) = 0, Trunc(-1.2) = -1. The value is truncated as
// it stands, with its full 64-bit significand: a sum that lies a hair below
// an integer truncates to the integer below, even where rounding it to double
// first would have made it that integer. Assumes |x| < 2^63; beyond, and for
// NaN, the result is INT64_MIN.
std::int64_t Trunc(Extended x);

// Nearest integer, ties to even: Round(55.5) = 56, Round(54.5) = 54.
// Assumes |x| < 2^63; beyond, and for NaN, the result is INT64_MIN.
std::int64_t Round(Extended x);

// The square root, correctly rounded; -0 for -0, NaN below zero.
Extended Sqrt(Extended x);

// pi rounded to a 64-bit significand.
inline constexpr Extended Pi = Extended::FromBits(0x4000, 0xC90F'DAA2'2168'C235u);

namespace extended {

// The exact value (Hi 2^64 + Lo + t) 2^Exponent, for some t strictly between
// 0 and 1 where Sticky is set and t = 0 otherwise, rounded to Extended: the
// one rounding that every operation ends with. Hi and Lo need not be
// normalised; Hi = Lo = 0 with Sticky clear is zero.
Extended Rounded(bool Negative, std::int32_t Exponent, std::uint64_t Hi, std::uint64_t Lo, bool Sticky);

// A finite nonzero value as Significand 2^(Exponent - 63), the significand
// normalised (its top bit set) also for subnormals.
struct TUnpacked {
  std::uint64_t Significand;
  std::int32_t Exponent;
  bool Negative;
};
constexpr TUnpacked Unpack(Extended x) {
  const bool negative = (x.SignExponent() & 0x8000u) != 0;
  const int biased = x.SignExponent() & 0x7FFF;
  if (biased != 0) return {x.Significand(), biased - Extended::Bias, negative};
  const int shift = std::countl_zero(x.Significand());
  return {x.Significand() << shift, 1 - Extended::Bias - shift, negative};
}

constexpr bool IsZero(Extended x) { return (x.SignExponent() & 0x7FFF) == 0 && x.Significand() == 0; }
constexpr bool IsSpecial(Extended x) { return (x.SignExponent() & 0x7FFF) == Extended::SpecialExponent; }
constexpr bool IsNaN(Extended x) { return IsSpecial(x) && x.Significand() != std::uint64_t{1} << 63; }

Extended AddSpecial(Extended a, Extended b); // a sum with a zero, an infinity or a NaN
Extended Multiply(Extended a, Extended b);   // any product
Extended Overflowed(bool Negative);          // an infinity
double DblBeyondNormal(Extended x);          // Dbl where the double is not normal

// Neither zero nor special: the exact sum in 128 bits (the smaller aligned
// to the larger, the bits shifted out kept as a sticky bit), rounded once.
// The common case, both normal and so is the result, is rounded here; a
// subnormal operand or result, or an overflow, takes the general rounding.
//
// The sticky bit is ORed into the lowest bit, below 63 bits that the
// rounding to 64 bits looks at. In a sum that is exact. In a difference it
// makes the 128-bit result the exact one rounded to an odd last bit, and
// rounding that once more to 64 bits gives the exact one rounded to 64 bits;
// bits are lost only where the operands lie at least two binades apart, so
// that the difference moves up by at most one bit in normalising.
inline Extended AddFinite(Extended a, Extended b) {
  TUnpacked x = Unpack(a), y = Unpack(b);
  const bool subtract = x.Negative != y.Negative;
  if (x.Exponent < y.Exponent || (x.Exponent == y.Exponent && x.Significand < y.Significand)) std::swap(x, y);
  const auto d = static_cast<std::uint32_t>(x.Exponent - y.Exponent);
  const std::uint64_t sa = x.Significand, sb = y.Significand;
  std::uint64_t bHi = 0, bLo = 0;
  if (d == 0) {
    bHi = sb;
  } else if (d < 64) {
    bHi = sb >> d;
    bLo = sb << (64 - d);
  } else if (d < 128) {
    bLo = (sb >> (d - 64)) | (d > 64 && (sb << (128 - d)) != 0 ? 1 : 0);
  } else {
    bLo = 1;
  }
  std::int32_t e = x.Exponent + Extended::Bias; // biased, of the leading bit
  std::uint64_t hi = 0, lo = 0;
  if (!subtract) {
    hi = sa + bHi;
    lo = bLo;
    if (hi < sa) { // a carry out of the top bit
      lo = lo >> 1 | hi << 63 | (lo & 1);
      hi = hi >> 1 | std::uint64_t{1} << 63;
      ++e;
    }
  } else {
    lo = 0 - bLo;
    hi = sa - bHi - (bLo != 0 ? 1 : 0);
    if (hi == 0 && lo == 0) return Extended(); // x - x is +0
    if ((hi >> 63) == 0) {
      const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
      if (shift >= 64) {
        hi = lo << (shift - 64);
        lo = 0;
      } else {
        hi = hi << shift | lo >> 1 >> (63 - shift);
        lo <<= shift;
      }
      e -= shift;
    }
  }
  if (e <= 0 || e >= Extended::SpecialExponent) return Rounded(x.Negative, e - Extended::Bias - 127, hi, lo, false);
  const std::uint64_t half = std::uint64_t{1} << 63;
  if (lo > half || (lo == half && (hi & 1) != 0)) {
    if (++hi == 0) {
      hi = half;
      if (++e == Extended::SpecialExponent) return Overflowed(x.Negative);
    }
  }
  return Extended::FromBits(static_cast<std::uint16_t>((x.Negative ? 0x8000u : 0u) | static_cast<unsigned>(e)), hi);
}

} // namespace extended

constexpr Extended::Extended(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto sign = static_cast<std::uint16_t>(bits >> 48 & 0x8000u);
  const auto biased = static_cast<int>(bits >> 52 & 0x7FF);
  const std::uint64_t fraction = bits & 0x000F'FFFF'FFFF'FFFFu;
  if (biased == 0x7FF) { // infinity, or a NaN kept quiet with its payload
    FSignExponent = sign | SpecialExponent;
    FSignificand = std::uint64_t{1} << 63 | (fraction == 0 ? 0 : std::uint64_t{1} << 62 | fraction << 11);
  } else if (biased != 0) {
    FSignExponent = static_cast<std::uint16_t>(sign | (biased - 1023 + Bias));
    FSignificand = std::uint64_t{1} << 63 | fraction << 11;
  } else if (fraction != 0) { // subnormal doubles are normal numbers here
    const int shift = std::countl_zero(fraction);
    FSignExponent = static_cast<std::uint16_t>(sign | (Bias - 1011 - shift));
    FSignificand = fraction << shift;
  } else {
    FSignExponent = sign;
  }
}

template <std::integral I> constexpr Extended::Extended(I n) {
  if (n == 0) return;
  const bool negative = n < 0;
  std::uint64_t magnitude = static_cast<std::uint64_t>(n);
  if (negative) magnitude = ~magnitude + 1; // |n|, also for the most negative n
  const int shift = std::countl_zero(magnitude);
  FSignExponent = static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | static_cast<unsigned>(Bias + 63 - shift));
  FSignificand = magnitude << shift;
}

inline Extended operator+(Extended a, Extended b) {
  if (extended::IsZero(a) || extended::IsZero(b) || extended::IsSpecial(a) || extended::IsSpecial(b))
    return extended::AddSpecial(a, b);
  return extended::AddFinite(a, b);
}

// Normal doubles: the top 53 bits of the significand, rounded by the 11 below.
inline double Dbl(Extended x) {
  const int biased = (x.SignExponent() & 0x7FFF) - Extended::Bias + 1023;
  if (biased < 1 || biased > 2046) return extended::DblBeyondNormal(x);
  std::uint64_t m = x.Significand() >> 11;
  const std::uint64_t rest = x.Significand() & 0x7FF;
  auto e = static_cast<std::uint64_t>(biased);
  if (rest > 0x400 || (rest == 0x400 && (m & 1) != 0)) {
    if (++m == std::uint64_t{1} << 53) {
      m >>= 1;
      if (++e == 2047) return extended::DblBeyondNormal(x);
    }
  }
  const std::uint64_t sign = std::uint64_t{x.SignExponent() & 0x8000u} << 48;
  return std::bit_cast<double>(sign | e << 52 | (m & 0x000F'FFFF'FFFF'FFFFu));
}

inline std::int64_t Trunc(Extended x) {
  const int k = (x.SignExponent() & 0x7FFF) - Extended::Bias; // |x| in [2^k, 2^(k + 1)) when normal
  if (k < 0) return 0;
  if (k > 62) return INT64_MIN;
  const auto magnitude = static_cast<std::int64_t>(x.Significand() >> (63 - k));
  return (x.SignExponent() & 0x8000u) != 0 ? -magnitude : magnitude;
}

// Both normal, and so is the product: the exact 128-bit product of the
// significands rounded here; every other product out of line.
inline Extended operator*(Extended a, Extended b) {
  const unsigned ea = a.SignExponent() & 0x7FFFu, eb = b.SignExponent() & 0x7FFFu;
  if (ea - 1 >= 0x7FFEu || eb - 1 >= 0x7FFEu) return extended::Multiply(a, b);
  wide::TWide p = wide::MulWide(a.Significand(), b.Significand());
  auto e = static_cast<std::int32_t>(ea + eb) - Extended::Bias + 1; // biased, with the top bit at 2^127
  if ((p.Hi >> 63) == 0) {
    p.Hi = p.Hi << 1 | p.Lo >> 63;
    p.Lo <<= 1;
    --e;
  }
  if (e <= 0 || e >= Extended::SpecialExponent - 1) return extended::Multiply(a, b);
  const std::uint64_t half = std::uint64_t{1} << 63;
  if (p.Lo > half || (p.Lo == half && (p.Hi & 1) != 0)) {
    if (++p.Hi == 0) {
      p.Hi = half;
      ++e;
    }
  }
  const unsigned sign = (a.SignExponent() ^ b.SignExponent()) & 0x8000u;
  return Extended::FromBits(static_cast<std::uint16_t>(sign | static_cast<unsigned>(e)), p.Hi);
}

} // namespace tk
