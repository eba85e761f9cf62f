// SPDX-License-Identifier: MIT
// The processor's own 80-bit extended format (long double on x86-64, with
// GCC, Clang and MinGW-w64), where it exists: the independent check of
// Extended's arithmetic, and in the renderer's tests the faster arithmetic
// for the plain renderer's loop (render/Reference.h). KNOB_X87 is defined
// where it exists; the program itself never uses it.
#pragma once

#include "toolkit/Extended.h"

#include <cfloat>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(_M_X64)) && LDBL_MANT_DIG == 64
#define KNOB_X87 1

namespace knobtest {

// Both store a sign bit and a 15-bit exponent above a 64-bit significand
// with its leading bit explicit, in the same order.
inline long double ToX87(tk::Extended x) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t significand = x.Significand();
  const std::uint16_t signExponent = x.SignExponent();
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
inline tk::Extended FromX87(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&signExponent, bytes + 8, 2);
  return tk::Extended::FromBits(signExponent, significand);
}

// long double with the operations the plain renderer's loop takes.
struct X87 {
  X87(double x) : V(x) {}
  X87(int n) : V(n) {}
  long double V;
  friend X87 operator+(X87 a, X87 b) { return X87(a.V + b.V, 0); }
  friend X87 operator-(X87 a, X87 b) { return X87(a.V - b.V, 0); }
  friend X87 operator*(X87 a, X87 b) { return X87(a.V * b.V, 0); }
  friend X87 operator-(X87 a) { return X87(-a.V, 0); }
  friend bool operator<(X87 a, X87 b) { return a.V < b.V; }
  friend bool operator>(X87 a, X87 b) { return a.V > b.V; }
  friend double Dbl(X87 x) { return static_cast<double>(x.V); }
  friend std::int64_t Trunc(X87 x) { return static_cast<std::int64_t>(x.V); }

private:
  X87(long double v, int) : V(v) {}
};

} // namespace knobtest

#endif
