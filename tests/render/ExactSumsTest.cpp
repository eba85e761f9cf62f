// The fast renderer's double arithmetic against the extended sums it stands
// in for: a pixel's base position (a sum rounded to 64 bits, then to double)
// and the side of a boundary on which a sample falls (the extended sum
// truncated). The operands are made to hit the rare cases: sums that need
// more than 64 bits and land halfway between two doubles, and samples whose
// double sum is exactly the boundary.
#include "render/ExactSums.h"
#include "toolkit/ExtendedMath.h"

#include <gtest/gtest.h>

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
