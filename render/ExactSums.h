// SPDX-License-Identifier: MIT
// The renderer's extended-precision steps, reproduced exactly with doubles.
//
// The plain renderer forms products and sums of doubles with a 64-bit
// significand: the products of the distances d and t with the sine and
// cosine and the base position of a pixel, each rounded to double afterwards
// (Dbl(Extended(t) * C), Dbl(Extended(a) + b)), and the position of a
// sample, truncated straight from the extended sum (Trunc(Extended(bx) +
// ox)). The fast engines get the same results from plain double arithmetic
// and the exact rounding error of a double sum or product, without long
// double; they point here for why they are exact.
#pragma once

#include "toolkit/FloatMode.h" // double arithmetic that rounds every operation once

#include <bit>
#include <cmath>
#include <cstdint>

namespace render {

// The renderer's roundings of doubles to integers, as doubles, for |X| <
// 2^52 (the library functions may be calls): to the nearest integer with
// halves away from zero (of X + 0.5, so that a double just below a half may
// round up too: every caller allows for that), rounded down, rounded up.
inline std::int64_t NearestInteger(double X) { return static_cast<std::int64_t>(X + (X < 0 ? -0.5 : 0.5)); }
inline double NearestOf(double X) { return static_cast<double>(NearestInteger(X)); }
inline double FloorOf(double X) {
  const auto whole = static_cast<double>(static_cast<std::int64_t>(X)); // toward zero
  return whole > X ? whole - 1 : whole;
}
inline double CeilOf(double X) { return -FloorOf(-X); }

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

// Dbl(Extended(v)) for a real v given as s + r, s the double nearest v and r
// the rest, exactly: v rounded to a 64-bit significand and then to double.
// That is s, except where the first rounding lands exactly halfway between
// two doubles and the tie then goes to the even one: s must be odd (its
// last significand bit set) and v within a 64-bit half unit (2^-12 of s's
// spacing u) of s + u/2 or s - u/2, the side r lies on. Then the result is
// the even neighbour s + u or s - u. This is the one place where the
// program's extended-precision rounding of stored values is reproduced in
// doubles. Assumes s is a normal number or r is 0.
inline double RoundTwice(double s, double r) {
  if (r == 0 || (std::bit_cast<std::uint64_t>(s) & 1u) == 0) return s;
  const double u = UlpOf(s);
  if (std::fabs(r) < u * (0x1p-1 - 0x1p-12)) return s; // exact: u is a power of two
  return s + (r > 0 ? u : -u);
}

// Dbl(Extended(a) + b). Sums that fit into 64 bits (operands at most 2^10
// apart in magnitude, or one of them 0) are always a + b.
inline double ExtendedSum(double a, double b) {
  const double s = a + b;
  return RoundTwice(s, TwoSumError(a, b, s));
}

// Dbl(Extended(N) * x) for 0 <= N < 2^12: the product rounded to 64 bits and
// then to double. Below 2^11, and for subnormal x, the exact product has at
// most 64 significant bits and the plain product is the answer; otherwise
// the exact rest of the plain product (Dekker's product, x split into two
// halves of 26 bits) settles the second rounding.
inline double ExtendedProduct(int N, double x) {
  const double n = N;
  const double p = n * x;
  if (N < 2048 || std::fabs(x) < 0x1p-1022) return p;
  const double split = x * 134217729.0; // 2^27 + 1
  const double high = split - (split - x);
  const double low = x - high;
  return RoundTwice(p, (n * high - p) + n * low); // both products exact, their difference too
}

// Dbl(Extended(a) * b) for doubles a and b (magnitudes at most 1) whose
// product is 2^-960 or more: the product rounded to 64 bits and then to
// double, from the exact rest of the plain product (Dekker's product, both
// split into halves of 26 bits; the rest's last bit, the product of the
// operands' last bits, lies above 2^-1074). Smaller products are left to
// Fallback.
template <class TFallback> double ExtendedProduct(double a, double b, TFallback Fallback) {
  const double p = a * b;
  if (!(std::fabs(p) >= 0x1p-960)) return Fallback(a, b);
  const auto split = [](double x, double& High, double& Low) {
    const double c = x * 134217729.0; // 2^27 + 1
    High = c - (c - x);
    Low = x - High;
  };
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return RoundTwice(p, ((ah * bh - p) + ah * bl + al * bh) + al * bl);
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
