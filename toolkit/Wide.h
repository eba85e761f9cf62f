// SPDX-License-Identifier: MIT
// Unsigned 128-bit products and quotients from 64-bit halves, in portable
// C++: the exact arithmetic under Extended (toolkit/Extended.cpp) and the
// fixed-point numbers of the sine, cosine and arc tangent
// (toolkit/FixedPoint.h). Every compiler gives the same bits, with no
// 128-bit integer type of its own.
#pragma once

#include <bit>
#include <cstdint>

namespace tk::wide {

// Hi 2^64 + Lo.
struct TWide {
  std::uint64_t Hi;
  std::uint64_t Lo;
};

// a b exactly.
constexpr TWide MulWide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t Low32 = 0xFFFF'FFFFu;
  const std::uint64_t a0 = a & Low32, a1 = a >> 32, b0 = b & Low32, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & Low32) + (p10 & Low32); // < 3 2^32
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & Low32)};
}

// a b + c + d exactly: below 2^128 for any 64-bit a, b, c and d.
constexpr TWide MulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  TWide p = MulWide(a, b);
  p.Lo += c;
  p.Hi += p.Lo < c ? 1 : 0;
  p.Lo += d;
  p.Hi += p.Lo < d ? 1 : 0;
  return p;
}

struct TQuotient {
  std::uint64_t Quotient;
  std::uint64_t Remainder;
};

// (Hi 2^64 + Lo) / d and the remainder. Assumes Hi < d (so that the
// quotient fits in 64 bits), which implies d > 0. Long division in base
// 2^32 with a normalised divisor: each estimated digit is at most two too
// large and corrected (Knuth's algorithm D).
constexpr TQuotient Divide(std::uint64_t Hi, std::uint64_t Lo, std::uint64_t d) {
  constexpr std::uint64_t Base = std::uint64_t{1} << 32;
  const int s = std::countl_zero(d);
  d <<= s;
  const std::uint64_t dHigh = d >> 32, dLow = d & (Base - 1);
  const std::uint64_t top = s == 0 ? Hi : (Hi << s) | (Lo >> (64 - s)); // < d: Hi < d before the shift
  const std::uint64_t low = Lo << s;
  const std::uint64_t low1 = low >> 32, low0 = low & (Base - 1);

  std::uint64_t q1 = top / dHigh;
  std::uint64_t r = top - q1 * dHigh;
  while (q1 >= Base || q1 * dLow > (r << 32 | low1)) {
    --q1;
    r += dHigh;
    if (r >= Base) break;
  }
  const std::uint64_t middle = (top << 32 | low1) - q1 * d; // < d: the true partial remainder, mod 2^64
  std::uint64_t q0 = middle / dHigh;
  r = middle - q0 * dHigh;
  while (q0 >= Base || q0 * dLow > (r << 32 | low0)) {
    --q0;
    r += dHigh;
    if (r >= Base) break;
  }
  const std::uint64_t remainder = (middle << 32 | low0) - q0 * d;
  return {q1 << 32 | q0, remainder >> s};
}

} // namespace tk::wide
