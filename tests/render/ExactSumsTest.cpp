// SPDX-License-Identifier: MIT
// The fast renderer's double arithmetic against the extended sums it stands
// in for: a pixel's base position (a sum rounded to 64 bits, then to double)
// and the side of a boundary on which a sample falls (the extended sum
// truncated). The operands are made to hit the rare cases: sums that need
// more than 64 bits and land halfway between two doubles, and samples whose
// double sum is exactly the boundary.
#include "render/ExactSums.h"
#include "toolkit/ExtendedMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using namespace tk;
using namespace render;

namespace {

class Operands {
public:
  explicit Operands(std::uint64_t Seed) : FRandom(Seed) {}
  std::uint64_t Bits() { return FRandom(); }
  // Uniform in [0, 1) with 53 random bits.
  double Unit() { return static_cast<double>(Bits() >> 11) * 0x1p-53; }
  int Below(int N) { return static_cast<int>(Bits() % static_cast<std::uint64_t>(N)); }
  double Sign() { return (Bits() & 1) != 0 ? -1.0 : 1.0; }
  // A full-precision double of magnitude about 2^Exponent.
  double Scaled(int Exponent) { return Sign() * std::ldexp(1 + Unit(), Exponent); }

private:
  std::mt19937_64 FRandom;
};

TEST(ExactSums, ExtendedSumRoundsLikeTheExtendedSum) {
  Operands r(20240611);
  int doubleRoundings = 0;
  for (int i = 0; i < 400000; ++i) {
    double a = r.Scaled(r.Below(16) - 8);
    double b;
    switch (i % 4) {
    case 0: // anything from equal magnitudes to far below a's last bit
      b = r.Scaled(r.Below(16) - 8 - r.Below(80));
      break;
    case 1: { // just about half a unit of a: the sum may need more than 64 bits
      const double half = std::ldexp(1.0, std::ilogb(a) - 53);
      b = r.Sign() * (half + r.Sign() * std::ldexp(r.Unit(), std::ilogb(a) - 64 - r.Below(3)));
      break;
    }
    case 2: { // half a unit and a tail far below it
      const double half = std::ldexp(1.0, std::ilogb(a) - 53);
      b = r.Sign() * half * (1 + r.Sign() * std::ldexp(1.0, -52 + r.Below(20)));
      break;
    }
    default: // whole numbers and tiny products, as in base positions near a quarter turn
      a = r.Sign() * r.Below(400);
      b = r.Scaled(-40 - r.Below(30));
    }
    const double expected = Dbl(Extended(a) + b);
    ASSERT_EQ(ExtendedSum(a, b), expected) << std::hexfloat << a << " + " << b;
    ASSERT_EQ(ExtendedSum(b, a), expected) << std::hexfloat << b << " + " << a;
    if (expected != a + b) ++doubleRoundings;
  }
  // The cases above must include sums where rounding twice differs.
  EXPECT_GT(doubleRoundings, 1000);
}

// The products of the distances with the sine and cosine, rounded to 64 bits
// and then to double, for every distance a frame has (up to 4095): of 4096
// and more the exact product needs up to 65 bits, and rounding it twice can
// differ from rounding it once.
TEST(ExactSums, ExtendedProductRoundsLikeTheExtendedProduct) {
  Operands r(4095);
  int doubleRoundings = 0;
  for (int i = 0; i < 400000; ++i) {
    int n = i % 4 == 0 ? r.Below(4096) : 2048 + r.Below(2048);
    double x;
    switch (i % 3) {
    case 0:
      x = r.Scaled(-r.Below(60));
      break;
    case 1: {
      // An exact product of 65 bits next to halfway between two doubles,
      // where rounding twice differs from rounding once: n x = (s + 1/2 -
      // 2^-12) u with s odd, or (s + 1/2 + 2^-12) u with s even, u the
      // product's double spacing. In units of x's last bit (x an odd 53-bit
      // integer, n odd and above 2048, so that n x >= 2^64): n x mod 4096 is
      // 2047 or 2049, and bit 12 of n x odd or even.
      n = 2049 + 2 * r.Below(1023);
      const bool below = (r.Bits() & 1) != 0;
      const unsigned rest = below ? 2047 : 2049;
      unsigned inverse = 1; // of n modulo 4096, by Newton's steps
      for (int k = 0; k < 4; ++k) inverse *= 2 - static_cast<unsigned>(n) * inverse;
      std::uint64_t m;
      do {
        m = (std::uint64_t{1} << 53) - (std::uint64_t{1} << 40) + (r.Bits() & ((std::uint64_t{1} << 40) - 1));
        m = (m & ~std::uint64_t{0xFFF}) | ((rest * inverse) & 0xFFFu);
      } while (((static_cast<unsigned>(n) * (m & 0x1FFF)) >> 12 & 1) != (below ? 1u : 0u));
      x = r.Sign() * std::ldexp(static_cast<double>(m), -53 - r.Below(30));
      break;
    }
    default: // tiny and subnormal sines and cosines
      x = r.Sign() * std::ldexp(1 + r.Unit(), -1000 - r.Below(70));
    }
    const double expected = Dbl(Extended(n) * x);
    ASSERT_EQ(ExtendedProduct(n, x), expected) << n << " x " << std::hexfloat << x;
    if (expected != n * x) ++doubleRoundings;
  }
  EXPECT_GT(doubleRoundings, 100000); // the constructed ones
}

// The products of the sample grid's steps (0.333, 0.666) and of any other
// doubles with the sine and cosine, rounded twice, including products next to
// halfway between two doubles and tiny ones, which the extended type takes.
TEST(ExactSums, ExtendedProductOfDoublesRoundsLikeTheExtendedProduct) {
  Operands r(333);
  const auto extended = [](double a, double b) { return Dbl(Extended(a) * b); };
  int doubleRoundings = 0;
  for (int i = 0; i < 400000; ++i) {
    const double a = i % 2 == 0 ? (i % 4 == 0 ? 0.333 : 0.666) : r.Scaled(-r.Below(40));
    double b;
    if (i % 3 == 0) { // next to halfway: the quotient of a midpoint by a
      const double p = r.Scaled(-r.Below(40));
      b = (p + std::ldexp(1.0, std::ilogb(p) - 53)) / a;
    } else {
      b = r.Scaled(i % 3 == 1 ? -r.Below(60) : -900 - r.Below(150));
    }
    const double expected = extended(a, b);
    ASSERT_EQ(ExtendedProduct(a, b, extended), expected) << std::hexfloat << a << " x " << b;
    if (expected != a * b) ++doubleRoundings;
  }
  EXPECT_GT(doubleRoundings, 20);
}

// Beyond(p, o, B) says whether the extended sum p + o reaches B (B > 0) or
// exceeds it (B < 0): whether its truncation is the larger of the columns
// on either side of B.
TEST(ExactSums, BeyondDecidesLikeTheExtendedSum) {
  Operands r(7);
  int ties = 0;
  for (int i = 0; i < 400000; ++i) {
    double B = (r.Below(2) != 0 ? 1.0 + r.Below(400) : std::ldexp(1.0, r.Below(12))) * r.Sign();
    double o;
    switch (i % 3) {
    case 0: // a tiny offset, as near the quarter turns
      o = r.Scaled(-50 - r.Below(20));
      break;
    case 1: // an ordinary one
      o = r.Sign() * r.Unit() * 0.95;
      break;
    default: // a tiny one far below any 64-bit unit of B
      o = r.Scaled(-70 - r.Below(30));
    }
    // p close to B - o, a few doubles either way, or B itself.
    double p = i % 5 == 0 ? B : B - o;
    for (int k = r.Below(7) - 3; k != 0; k += k > 0 ? -1 : 1) p = std::nextafter(p, k > 0 ? 1e9 : -1e9);
    const Extended e = Extended(p) + o;
    const bool expected = B > 0 ? e >= B : e > B;
    ASSERT_EQ(Beyond(p, o, B, HalfUlp64(B)), expected) << std::hexfloat << p << " + " << o << " against " << B;
    if (p + o == B) ++ties;
  }
  EXPECT_GT(ties, 10000); // the double sum is often exactly the boundary
}

TEST(ExactSums, HalfUlp64) {
  EXPECT_EQ(HalfUlp64(1.0), 0x1p-65);
  EXPECT_EQ(HalfUlp64(-1.0), 0x1p-65);
  EXPECT_EQ(HalfUlp64(3.0), 0x1p-63);
  EXPECT_EQ(HalfUlp64(79.0), 0x1p-58);
  EXPECT_EQ(HalfUlp64(-64.0), 0x1p-59);
  EXPECT_EQ(HalfUlp64(65.0), 0x1p-58);
}

} // namespace
