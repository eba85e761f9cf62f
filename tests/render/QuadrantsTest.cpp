// SPDX-License-Identifier: MIT
// One frame of the supersampled quadrant rotation, exactly, with each engine
// behind DoIt.
#include "tests/render/Engines.h"
#include "tests/support/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <utility>

using namespace tk;
using knobtest::Image;

namespace {

using Quadrants = knobtest::EngineTest;
using Lit = std::map<std::pair<int, int>, int>;

// A white pixel on black, with black fill: what lights up, by offset from
// the frame's centre pixel. Nine samples give 255, one of nine 28, two 56...
TEST_P(Quadrants, WhitePixelCases) {
  const double twoPi = 2 * std::numbers::pi;
  struct Case {
    const char* Name;
    int U, V;
    double Rad;
    Lit Expected;
  } cases[] = {
      {"angle 0 is a copy", 20, 0, 0.0, {{{20, 0}, 255}}},
      {"a positive angle turns clockwise",
       20,
       0,
       0.5,
       {{{17, 9}, 28}, {{18, 9}, 198}, {{17, 10}, 141}, {{18, 10}, 113}}},
      {"a negative angle mirrors about the centre row",
       20,
       0,
       -0.5,
       {{{17, -9}, 28}, {{18, -9}, 198}, {{17, -10}, 141}, {{18, -10}, 113}}},
      {"the later quadrant write stands",
       0,
       0,
       0.5,
       {{{0, 0}, 255}, {{1, 0}, 56}, {{-1, 0}, 28}, {{0, -1}, 28}, {{0, 1}, 28}}},
      {"the centre at angle 0", 0, 0, 0.0, {{{0, 0}, 255}}},
      {"2 pi is not 0: its sine is a tiny negative number", 20, 0, twoPi, {{{20, 0}, 255}, {{20, -1}, 85}}},
      {"the centre at 2 pi", 0, 0, twoPi, {{{0, 0}, 255}, {{-1, 0}, 56}, {{0, -1}, 56}, {{0, 1}, 56}}},
      // The cosine of the double nearest pi/2 is a tiny positive number: the
      // extended sums land a hair inside a pixel edge that a double sum would
      // reach exactly.
      {"pi/2 needs the extended sums", 20, 0, std::numbers::pi / 2, {{{0, 20}, 198}, {{1, 20}, 85}, {{0, 21}, 56}}},
      {"the last sampled column is inside", 55, 0, 0.0, {{{55, 0}, 255}}},
      {"the first sampled row is inside", 0, -55, 0.0, {{{0, -55}, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Prepare(knobtest::WhitePixel(c.U, c.V), clBlack, c.Rad);
    EXPECT_EQ(knobtest::Lit(Frame()), c.Expected);
  }
}

// At angle 0 the frame holds the picture unchanged where it covers it and
// the fill colour around it, on both sides of the centre.
TEST_P(Quadrants, AngleZeroCopiesThePictureIntoAFrameOfFillColour) {
  Image picture{111, 111, {}};
  for (int i = 0; i < 111 * 111; ++i) picture.Pixels.push_back((static_cast<std::uint32_t>(i) * 40503u) & 0xFFFFFFu);
  Prepare(picture, ColorFromRGB(1, 2, 3));
  const Image frame = Frame();
  EXPECT_TRUE(knobtest::SameImage(picture, knobtest::Crop(frame, 24, 24, 111, 111), "copy"));
  for (int y = 0; y < 159; ++y)
    for (int x = 0; x < 159; ++x)
      if (x < 24 || x > 134 || y < 24 || y > 134) {
        ASSERT_EQ(frame.At(x, y), 0x010203u) << x << ", " << y;
      }
}

// Every call rewrites every pixel, with a top byte of 0.
TEST_P(Quadrants, EveryPixelIsWritten) {
  Prepare(knobtest::WhitePixel(0, 0), clBlack);
  for (int y = 0; y < 159; ++y)
    for (int x = 0; x < 159; ++x) static_cast<std::uint32_t*>(TargetImage->ScanLine(y))[x] = 0xFF808080u;
  Form.DoIt(0.0);
  for (int y = 0; y < 159; ++y)
    for (int x = 0; x < 159; ++x)
      ASSERT_EQ(static_cast<std::uint32_t*>(TargetImage->ScanLine(y))[x], x == 79 && y == 79 ? 0xFFFFFFu : 0u)
          << x << ", " << y;
}

// Nine samples of one colour give that colour: a picture in the fill colour
// shows no edge at any angle.
TEST_P(Quadrants, OneColourStaysOneColourAtAnyAngle) {
  const Image plain{111, 111, std::vector<std::uint32_t>(111 * 111, 0xF0E0D0u)};
  for (double rad : {0.0, 0.4, 1.0, 2.2, -3.0, 100.0}) {
    Prepare(plain, ColorFromRGB(0xF0, 0xE0, 0xD0), rad);
    const Image frame = Frame();
    ASSERT_EQ(std::ranges::count(frame.Pixels, 0xF0E0D0u), 159 * 159) << rad;
  }
}

// Eight samples of 255 and one of 254 average to 254, rounded down.
TEST_P(Quadrants, AveragesAreRoundedDown) {
  Image picture{111, 111, std::vector<std::uint32_t>(111 * 111, 0xFFFFFFu)};
  picture.At(55 + 20, 55) = 0xFEFEFEu;
  Prepare(picture, clWhite, 0.5);
  const Image frame = Frame();
  // (17, 9) gets one sample of the darker pixel, (18, 9) seven: 254 both.
  EXPECT_EQ(frame.At(79 + 17, 79 + 9), 0xFEFEFEu);
  EXPECT_EQ(frame.At(79 + 18, 79 + 9), 0xFEFEFEu);
  EXPECT_EQ(std::ranges::count(frame.Pixels, 0xFFFFFFu), 159 * 159 - 4);
}

TEST_P(Quadrants, SameAngleSameFrame) {
  Prepare(knobtest::WhitePixel(7, -13), clBlack, 0.91);
  const Image first = Frame();
  Form.DoIt(-2.0);
  Form.DoIt(0.91);
  EXPECT_TRUE(knobtest::SameImage(first, Frame(), "repeat"));
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, Quadrants, ::testing::ValuesIn(knobtest::AllEngines()), knobtest::EngineTestName);

} // namespace
