// SPDX-License-Identifier: MIT
// The pointer geometry for the stored picture: Radius 56, CenterPoint (56, 56).
#include "app/Unit1.h"
#include "tests/support/Window.h"
#include "toolkit/SysUtils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>

using namespace tk;

namespace {

// Checks how a pointer position becomes a knob angle, from one worked position up to every pixel
// inside the circle. The fixture sets the globals Radius and CenterPoint for each test; drin then
// says whether a position counts, Sektor picks the quadrant, and Rechnen leaves its steps in
// PointerPoint, PointerRadius, RefPoint and ChordLength before it returns the angle. The tests
// read these globals right after the call, because the next Rechnen overwrites them.
class Geometry : public ::testing::Test {
protected:
  Geometry() {
    // Form is a member, so it is already constructed here and these values stand whatever its
    // constructor assigns.
    Radius = 56;
    CenterPoint = {56, 56};
  }
  TForm1 Form{nullptr};
};

// Radius and chord are whole numbers, and the rounding shows in the angle. For (92, 20) the radius
// 50.9 becomes 51, so the reference point is 51 above the centre at (56, 5). The chord is 39 and
// the angle opposite it 0.784683, a little under pi / 4. Sector 1 negates that angle, sector 2
// keeps it, sector 3 adds pi and sector 4 adds pi / 2.
TEST_F(Geometry, EveryStepsValueAtPositionsRoundTheKnob) {
  struct Case {
    TPoint Pointer;
    int Sector;
    double PointerRadius;
    TPoint Ref;
    double Chord;
    double Result;
  } cases[] = {
      {{56, 1}, 1, 55, {56, 1}, 0, 0.0},          {{57, 1}, 2, 55, {56, 1}, 1, 0.018182},
      {{92, 20}, 2, 51, {56, 5}, 39, 0.784683},   {{102, 30}, 2, 53, {56, 3}, 53, 1.047198},
      {{111, 55}, 2, 55, {56, 1}, 77, 1.550795},  {{111, 56}, 4, 55, {111, 56}, 0, 1.570796},
      {{92, 92}, 4, 51, {107, 56}, 39, 2.355479}, {{56, 111}, 3, 55, {56, 111}, 0, 3.141593},
      {{20, 92}, 3, 51, {56, 107}, 39, 3.926275}, {{1, 56}, 3, 55, {56, 111}, 78, 4.718009},
      {{1, 55}, 1, 55, {56, 1}, 77, -1.550795},   {{1, 46}, 1, 56, {56, 0}, 72, -1.396445},
      {{20, 20}, 1, 51, {56, 5}, 39, -0.784683},  {{57, 56}, 4, 1, {57, 56}, 0, 1.570796},
      {{55, 56}, 3, 1, {56, 57}, 1, 4.188790},    {{57, 57}, 4, 1, {57, 56}, 1, 2.617994},
      {{55, 55}, 1, 1, {56, 55}, 1, -1.047198},   {{52, 56}, 3, 4, {56, 60}, 6, 4.837717},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.Pointer.X << ", " << c.Pointer.Y << ")");
    ASSERT_TRUE(Form.drin(c.Pointer.X, c.Pointer.Y));
    EXPECT_EQ(Form.Sektor(c.Pointer.X, c.Pointer.Y), c.Sector);
    const double result = Form.Rechnen(c.Pointer.X, c.Pointer.Y);
    EXPECT_EQ(PointerPoint, c.Pointer);
    EXPECT_EQ(PointerRadius, c.PointerRadius);
    EXPECT_EQ(RefPoint, c.Ref);
    EXPECT_EQ(ChordLength, c.Chord);
    EXPECT_NEAR(result, c.Result, knobtest::SixPlaces);
  }
}

// Over every position strictly inside the circle but the centre.
TEST_F(Geometry, RangeOfTheResults) {
  struct Extreme {
    double Value = 0;
    std::vector<TPoint> At;
  };
  // Indexed by the sector number, 1 to 4, hence five elements.
  Extreme low[5], high[5];
  for (int s = 1; s <= 4; ++s) low[s].Value = 1e9, high[s].Value = -1e9;
  int inside = 0;
  double nineLow = 1e9, nineHigh = -1e9;
  // The scan goes past the circle on every side, so a stray position that drin lets in there would
  // upset the count of 9841.
  for (int y = -5; y <= 117; ++y)
    for (int x = -5; x <= 117; ++x) {
      if (!Form.drin(x, y)) continue;
      ++inside;
      // Counted as inside but not measured: Rechnen raises at the centre.
      if (x == 56 && y == 56) continue;
      const int s = Form.Sektor(x, y);
      const double r = Form.Rechnen(x, y);
      // Sector 1 negates an angle of 0. Since -0 == 0 holds, only signbit can tell the two zeros
      // apart.
      if (x == 56 && y < 56) {
        EXPECT_TRUE(r == 0 && std::signbit(r)) << "12 o'clock gives -0 at y " << y;
      } else if (y == 56 && x > 56) {
        EXPECT_EQ(r, std::numbers::pi / 2) << "3 o'clock, x " << x;
      } else if (x == 56 && y > 56) {
        EXPECT_EQ(r, std::numbers::pi) << "6 o'clock, y " << y;
      }
      if (y == 56 && x < 56) nineLow = std::min(nineLow, r), nineHigh = std::max(nineHigh, r);
      // A clearly better value replaces the extreme and empties its list; the second test then
      // adds the position itself, its difference now being 0. Later ties within 1e-12 join the
      // list in scan order, row by row.
      for (auto [e, better] : {std::pair{&low[s], r < low[s].Value - 1e-12}, {&high[s], r > high[s].Value + 1e-12}}) {
        if (better) *e = {r, {}};
        if (std::abs(r - e->Value) <= 1e-12) e->At.push_back({x, y});
      }
    }
  EXPECT_EQ(inside, 9841);
  EXPECT_NEAR(low[1].Value, -1.563565, knobtest::SixPlaces);
  // Here the radius is 44 and the chord 61.5 rounds up to 62. The extremes at (100, 55) and (57,
  // 100) come from the same 62 and 44.
  EXPECT_EQ(low[1].At, (std::vector<TPoint>{{12, 55}}));
  EXPECT_EQ(high[1].Value, 0.0);
  EXPECT_EQ(high[1].At.size(), 55u); // (56, 1) to (56, 55)
  EXPECT_NEAR(low[2].Value, 0.018182, knobtest::SixPlaces);
  EXPECT_EQ(low[2].At, (std::vector<TPoint>{{57, 1}}));
  EXPECT_NEAR(high[2].Value, 1.563565, knobtest::SixPlaces);
  EXPECT_EQ(high[2].At, (std::vector<TPoint>{{100, 55}}));
  EXPECT_EQ(low[3].Value, std::numbers::pi);
  EXPECT_EQ(low[3].At.size(), 55u); // (56, 57) to (56, 111)
  EXPECT_NEAR(high[3].Value, 4.837717, knobtest::SixPlaces);
  // Two positions tie because only the ratio of chord to radius matters: 6 to 4 at (52, 56) and 3
  // to 2 at (54, 56).
  EXPECT_EQ(high[3].At, (std::vector<TPoint>{{52, 56}, {54, 56}}));
  EXPECT_EQ(low[4].Value, std::numbers::pi / 2);
  EXPECT_EQ(low[4].At.size(), 55u); // (57, 56) to (111, 56)
  EXPECT_NEAR(high[4].Value, 3.134361, knobtest::SixPlaces);
  EXPECT_EQ(high[4].At, (std::vector<TPoint>{{57, 100}}));
  EXPECT_NEAR(nineLow, 4.188790, knobtest::SixPlaces);
  EXPECT_NEAR(nineHigh, 4.837717, knobtest::SixPlaces);
  // 9 o'clock is measured from 6 o'clock over a rounded chord, so unlike the other three axes it
  // has no single value: its results lie on both sides of 3 pi / 2.
  EXPECT_LT(nineLow, 3 * std::numbers::pi / 2);
}

// Strictly inside: exactly on the circle is outside.
TEST_F(Geometry, Drin) {
  struct Case {
    int X, Y;
    bool Inside;
  } cases[] = {{56, 56, true},  {56, 0, false},   {0, 56, false},   {1, 56, true},         {111, 56, true},
               {111, 66, true}, {111, 67, false}, {112, 56, false}, {32767, 32767, false}, {-32768, 56, false}};
  for (const Case& c : cases) EXPECT_EQ(Form.drin(c.X, c.Y), c.Inside) << c.X << ", " << c.Y;

  int beyond = 0;
  for (int y = -1; y <= 113; ++y)
    for (int x = -1; x <= 113; ++x)
      if (Form.drin(x, y)) {
        EXPECT_TRUE(x > 0 && y > 0) << "column 0 and row 0 are outside";
        // 21 positions in column 111 and 21 in row 111; the corner (111, 111) is outside, so none
        // counts twice.
        beyond += x > 110 || y > 110;
      }
  EXPECT_EQ(beyond, 42); // (111, 46) to (111, 66) and (46, 111) to (66, 111)
}

TEST_F(Geometry, SektorDistanceAndAngleFromSides) {
  // The centre and its neighbours settle who owns the axes: straight up belongs to sector 1, right
  // to 4, and left, down and the centre itself to 3.
  for (auto [x, y, s] : {std::tuple{56, 55, 1}, {57, 55, 2}, {56, 56, 3}, {55, 56, 3}, {56, 57, 3}, {57, 56, 4}})
    EXPECT_EQ(Form.Sektor(x, y), s) << x << ", " << y;

  EXPECT_EQ(Form.Distance({0, 0}, {3, 4}), 5.0);
  EXPECT_EQ(Form.Distance({3, 4}, {0, 0}), 5.0);
  EXPECT_EQ(Form.Distance({-7, 2}, {-7, 2}), 0.0);

  EXPECT_NEAR(AngleFromSides(1, 1, 1), std::numbers::pi / 3, 1e-15);
  for (double p : {1.0, 7.0, 55.0}) {
    EXPECT_EQ(AngleFromSides(p, p, 0), 0.0) << p;
    EXPECT_EQ(AngleFromSides(p, p, 2 * p), std::numbers::pi) << p;
  }
  // The cosine is (a * a + b * b - c * c) / (2 * a * b): here 0 / 0, next -25 / 0, and for sides
  // 1, 1, 3 it is -3.5, which leaves a negative number under the square root.
  EXPECT_THROW(AngleFromSides(0, 0, 0), EInvalidOp);
  EXPECT_THROW(AngleFromSides(0, 0, 5), EZeroDivide);
  EXPECT_THROW(AngleFromSides(1, 1, 3), EInvalidOp); // no such triangle
}

// The squares are 32-bit: beyond 2^31 the sum wraps, as far up and left as
// (-32768, -32768), which then counts as inside; the distance there is the
// square root of a negative number, so Rechnen raises and the event ends.
TEST_F(Geometry, BeyondThe32BitLimit) {
  // Each difference is -32824 and its square 1077414976; twice that is 2154829952, which wraps to
  // -2140137344, less than the squared radius. At -32000 the sum is 2055174272 and still fits.
  EXPECT_TRUE(Form.drin(-32768, -32768));
  EXPECT_THROW(Form.Rechnen(-32768, -32768), EInvalidOp);
  EXPECT_FALSE(Form.drin(-32000, -32000));
}

// Across 9 o'clock the result jumps by 2 pi less the small clockwise step.
TEST_F(Geometry, NineOClockJump) {
  // Row 56 is sector 3 and gives 4.718009; row 55 is sector 1 and gives -1.550795, which is
  // 4.732390 after a full turn, 0.014381 further on.
  const double below = Form.Rechnen(1, 56);
  const double above = Form.Rechnen(1, 55);
  EXPECT_NEAR(below - above, 6.268804, knobtest::SixPlaces);
  EXPECT_NEAR(2 * std::numbers::pi - (below - above), 0.014381, knobtest::SixPlaces);
}

// The centre has no angle: Rechnen raises and leaves the centre's values.
TEST_F(Geometry, TheCentreHasNoAngle) {
  EXPECT_THROW(Form.Rechnen(56, 56), EInvalidOp);
  // The steps before the angle have already stored their results when the exception comes.
  EXPECT_EQ(PointerPoint, (TPoint{56, 56}));
  EXPECT_EQ(PointerRadius, 0.0);
  EXPECT_EQ(RefPoint, (TPoint{56, 56}));
  EXPECT_EQ(ChordLength, 0.0);
}

// Every step carries a 64-bit significand. The same steps in plain double
// arithmetic end in other last bits at thousands of positions; and nowhere
// by more than that.
TEST_F(Geometry, ResultsAreRoundedFromExtendedIntermediates) {
  // Takes the radius and chord that the last Rechnen left, so it must be called after Rechnen for
  // the same position.
  const auto plain = [&](int x, int y) {
    const double p = PointerRadius, c = ChordLength;
    const double q = (p * p + p * p - c * c) / (2 * p * p);
    // The arc cosine of q, written as an arc tangent.
    const double angle = std::atan2(std::sqrt((1 + q) * (1 - q)), q);
    switch (Form.Sektor(x, y)) {
    case 1:
      return -angle;
    case 2:
      return angle;
    case 3:
      return angle + std::numbers::pi;
    default:
      return angle + std::numbers::pi / 2;
    }
  };
  int differ = 0;
  for (int y = 0; y <= 111; ++y)
    for (int x = 0; x <= 111; ++x) {
      if (!Form.drin(x, y) || (x == 56 && y == 56)) continue;
      const double r = Form.Rechnen(x, y);
      const double d = plain(x, y);
      ASSERT_NEAR(r, d, 1e-14) << x << ", " << y;
      differ += r != d;
    }
  // If Rechnen rounded each step to double as plain does, the two would agree and this would fail.
  EXPECT_GT(differ, 1000);
}

} // namespace

namespace {

// Every position strictly inside the circle, against the angles recorded
// from the build whose intermediates were the processor's 80-bit format.
constexpr std::uint64_t NoAngle = ~std::uint64_t{0};
// The angle is kept as its bit pattern, so the comparison is exact and even tells -0 from 0.
// NoAngle, all bits set, is the pattern of a NaN and cannot be mistaken for an angle.
struct TRecorded {
  int X, Y;
  std::uint64_t Bits;
};
// The rows must be in the order of the scan below, by Y and then by X, with one for the centre
// too.
constexpr TRecorded Recorded[] = {
#include "tests/geometry/PointerAngles.inc"
};

TEST_F(Geometry, EveryPositionGivesTheRecordedAngle) {
  ASSERT_EQ(std::size(Recorded), 9841u);
  int inside = 0, differing = 0;
  for (int y = -8; y <= 120; ++y)
    for (int x = -8; x <= 120; ++x) {
      if (!Form.drin(x, y)) continue;
      // Stops before the index can run past the table if drin lets in more positions than were
      // recorded.
      ASSERT_LT(inside, 9841);
      const TRecorded& r = Recorded[inside++];
      ASSERT_EQ(r.X, x);
      ASSERT_EQ(r.Y, y);
      if (r.Bits == NoAngle) {
        EXPECT_THROW(Form.Rechnen(x, y), EInvalidOp) << "the centre";
        continue;
      }
      const double angle = Form.Rechnen(x, y);
      // Every difference is counted, but only the first ten are printed.
      if (std::bit_cast<std::uint64_t>(angle) != r.Bits && ++differing <= 10)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hexfloat << angle << ", recorded "
                      << std::bit_cast<double>(r.Bits);
    }
  EXPECT_EQ(inside, 9841);
  EXPECT_EQ(differing, 0);
}

} // namespace
