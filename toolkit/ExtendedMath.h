// The program's rounding rules, written once.
//
// Every intermediate result is carried with a 64-bit significand (Extended)
// and rounded to double where it is stored or passed as a double; write such
// a step as Dbl(Extended(a) * b). Integer results come from Round (nearest,
// ties to even) and Trunc (toward zero), both 64-bit; callers keep the low
// 32 or 16 bits they need with a static_cast.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tk {

// long double is the x87 extended format on x86-64 with GCC, Clang and
// MinGW-w64. Elsewhere it is another format, and the truncated sample sums of
// the renderer would come out differently, so the build stops.
static_assert(std::numeric_limits<long double>::digits == 64 && LDBL_MANT_DIG == 64,
              "This program needs long double with a 64-bit significand (x87 extended precision)");
using Extended = long double;

// Rounds an extended intermediate to double, round to nearest.
constexpr double Dbl(Extended x) { return static_cast<double>(x); }

// Nearest integer, ties to even: Round(55.5) = 56, Round(54.5) = 54.
// Assumes |x| < 2^62.
inline std::int64_t Round(Extended x) {
  const Extended below = std::floor(x);
  const Extended fraction = x - below; // exact: both share x's binade or less
  auto n = static_cast<std::int64_t>(below);
  if (fraction > 0.5L || (fraction == 0.5L && (n & 1) != 0)) ++n;
  return n;
}

// Toward zero: Trunc(-0.9) = 0, Trunc(-1.2) = -1. The value is truncated as
// it stands, with its full 64-bit significand: a sum that lies a hair below
// an integer truncates to the integer below, even where rounding it to double
// first would have made it that integer. Assumes |x| < 2^62.
inline std::int64_t Trunc(Extended x) { return static_cast<std::int64_t>(x); }

// Square root and arc tangent with extended results; invalid arguments are
// the caller's to rule out.
inline Extended Sqrt(Extended x) { return std::sqrt(x); }
inline Extended ArcTan2(Extended y, Extended x) { return std::atan2(y, x); }

// pi with a 64-bit significand.
inline constexpr Extended Pi = 3.14159265358979323846264338327950288L;

} // namespace tk
