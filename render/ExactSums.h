// The renderer's extended-precision steps, reproduced exactly with doubles.
//
// The plain renderer forms two kinds of sum of two doubles with a 64-bit
// significand: the base position of a pixel, rounded to double afterwards
// (Dbl(Extended(a) + b)), and the position of a sample, truncated straight
// from the extended sum (Trunc(Extended(bx) + ox)). The fast engines get
// the same results from plain double arithmetic and the exact rounding error
// of a double sum (TwoSumError), without long double; the SIMD engines do
// the same steps lane by lane, and point here for why they are exact.
#pragma once

#include "toolkit/FloatMode.h" // double arithmetic that rounds every operation once

#include <bit>
#include <cmath>
#include <cstdint>

namespace render {

// With s = a + b rounded to double: a + b = s + TwoSumError(a, b, s) exactly
// (Knuth's two-sum; no condition on the order of magnitude of a and b).
inline double TwoSumError(double a, double b, double s) {
  const double bPart = s - a;
  const double aPart = s - bPart;
  return (a - aPart) + (b - bPart);
}

// The spacing of doubles at s: 2^(e - 52) for 2^e <= |s| < 2^(e + 1).
// Assumes s is a normal number.
inline double UlpOf(double s) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) & 0x7FF0'0000'0000'0000u) * 0x1p-52;
}

// Dbl(Extended(a) + b): a + b rounded to a 64-bit significand and then to
// double. That is a + b rounded once, s, except where the first rounding
// lands exactly halfway between two doubles and the tie then goes to the
// even one: s must be odd (its last significand bit set) and a + b within a
// 64-bit half unit (2^-12 of s's spacing u) of s + u/2 or s - u/2, the side
// the error r lies on. Then the result is the even neighbour s + u or s - u.
// Sums that fit into 64 bits (operands at most 2^10 apart in magnitude, or
// one of them 0) are always s. Assumes s is a normal number or r is 0.
inline double ExtendedSum(double a, double b) {
  const double s = a + b;
  const double r = TwoSumError(a, b, s);
  if (r == 0 || (std::bit_cast<std::uint64_t>(s) & 1u) == 0) return s;
  const double u = UlpOf(s);
  if (std::fabs(r) < u * (0x1p-1 - 0x1p-12)) return s; // exact: u is a power of two
  return s + (r > 0 ? u : -u);
}

// Half a unit of a 64-bit significand just inside the integer B, towards
// zero: 2^(k - 64) for 2^k < |B| < 2^(k + 1), and 2^(k - 65) for |B| = 2^k,
// where the spacing halves. Assumes B is an integer, 1 <= |B| < 2^62.
inline double HalfUlp64(double B) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(B) & 0x7FFF'FFFF'FFFF'FFFFu;
  const double power = std::bit_cast<double>(bits & 0x7FF0'0000'0000'0000u);
  return (bits & 0x000F'FFFF'FFFF'FFFFu) == 0 ? power * 0x1p-65 : power * 0x1p-64;
}

// Where a sample falls, relative to a boundary B between two neighbouring
// picture columns (or rows): whether Trunc(Extended(p) + o) is the larger of
// the two. Truncation goes toward zero, so a boundary B > 0 belongs to the
// column above it (the extended sum must reach B) and a boundary B < 0 to the
// column below it (the sum must exceed B). Hb is HalfUlp64(B).
//
// The double sum s decides wherever s != B, since rounding to double and to
// 64 bits are both monotone and B is representable in both: s > B puts the
// exact sum above B by at least half a double spacing, which no 64-bit
// rounding undoes, and s < B likewise below. When s == B, the exact sum is
// B + r, with r the rounding error of s; rounded to 64 bits it stays B, or
// moves off B if |r| exceeds half a 64-bit unit (a tie goes to B, which is
// even). Assumes 1 <= |B| < 2^62.
inline bool Beyond(double p, double o, double B, double Hb) {
  const double s = p + o;
  if (s != B) return s > B;
  const double r = TwoSumError(p, o, s);
  return B > 0 ? r >= -Hb : r > Hb;
}

} // namespace render
