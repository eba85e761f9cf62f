// SPDX-License-Identifier: MIT
// Fixed-point arithmetic in 64-bit limbs: the numbers under the sine, cosine
// and arc tangent (toolkit/SinCos.cpp, toolkit/ArcTan.cpp).
//
// Numbers are fixed-point fractions of N 64-bit limbs, least significant
// limb first: limbs L[0..N-1] stand for the sum of L[i] 2^(64 i - 64 N), a
// value in [0, 1); u = 2^(-64 N) is the unit in the last place. Products
// are exact integer products truncated once to N limbs. No step depends on
// floating-point arithmetic, so every compiler and platform gives the same
// bits.
#pragma once

#include "toolkit/Wide.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tk::fixed {

using std::uint64_t;

template <std::size_t N> using Limbs = std::array<uint64_t, N>;

// The longest numbers: 256 bits, the final precision of every evaluation.
constexpr std::size_t MaxLimbs = 4;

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

// a + b mod 1.
template <std::size_t N> constexpr Limbs<N> Add(const Limbs<N>& a, const Limbs<N>& b) { return Sub(a, Neg(b)); }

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

// The leading N limbs of a fraction stored most significant word first:
// floor(c 2^(64 N)), the error in (-u, 0].
template <std::size_t N, std::size_t M> constexpr Limbs<N> Leading(const std::array<uint64_t, M>& words) {
  static_assert(N <= M);
  Limbs<N> p{};
  for (std::size_t i = 0; i < N; ++i) p[N - 1 - i] = words[i];
  return p;
}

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

// |result| = V 2^(E - 64 N), V normalised (top bit set), known to within
// ErrUlps units of V's last place.
template <std::size_t N> struct TValue {
  Limbs<N> V;
  int E;
  uint64_t ErrUlps;
};

// fixed 2^(exponent - 64 N), fixed nonzero and known to within errUlps u, as a TValue.
template <std::size_t N> TValue<N> Normalised(const Limbs<N>& fixed, uint64_t errUlps, int exponent) {
  const int shift = 64 * static_cast<int>(N) - BitLength(fixed);
  return {ShiftLeft(fixed, shift), exponent - shift, errUlps << shift};
}

} // namespace tk::fixed
