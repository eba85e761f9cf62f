// The fast engines against the plain renderer, byte for byte: the knob, a
// picture of random pixels and pictures of other sizes, each with a fill
// colour unlike the picture's background, at the angles where the extended
// sums decide (next to the quarter turns, tiny and huge angles) and at
// 100,000 random ones. The target is scribbled over before every frame, so a
// pixel left unwritten or with a top byte other than 0 shows too.
//
// The plain renderer's loop in the processor's 80-bit format takes about a
// millisecond a frame on x86-64 (30 for the 640 x 480 picture), so each
// reference frame is rendered once and every engine compared with it; the
// random angles are split over ten tests that ctest can run side by side.
// Debug builds (the sanitizer preset, some ten times slower), and builds
// whose reference is the program's own plain renderer (ten times slower
// again, and slower still under an emulator), take a small sample of the
// same angles instead.
#include "render/Engines.h"
#include "render/Frame.h"
#include "tests/render/Engines.h"
#include "tests/support/Renderer.h"
#include "tests/support/X87.h"
#include "toolkit/ExtendedMath.h"
#include "toolkit/Trig.h"
#include "toolkit/WinApi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace tk;
using knobtest::Image;
using render::TEngine;

namespace {

#if defined(NDEBUG) && defined(KNOB_X87)
constexpr bool Sample = false;
constexpr int RandomAnglesPerTest = 10000; // x 10 tests
constexpr int RandomPictureAngles = 2000;
constexpr int Neighbours = 10; // doubles next to each special angle, on each side
#else
constexpr bool Sample = true;
constexpr int RandomAnglesPerTest = 20;
constexpr int RandomPictureAngles = 20;
constexpr int Neighbours = 1;
#endif

void AddAround(std::vector<double>& Angles, double X, int N) {
  double below = X, above = X;
  Angles.push_back(X);
  for (int i = 0; i < N; ++i) {
    below = std::nextafter(below, -INFINITY);
    above = std::nextafter(above, INFINITY);
    Angles.push_back(below);
    Angles.push_back(above);
  }
}

// The doubles nearest k pi/2 for k = -8 to 8 (0 among them, with the
// subnormals next to it), the thirds and sixths of a turn, tiny and huge
// angles, each with N neighbours on either side.
std::vector<double> SpecialAngles(int N) {
  std::vector<double> a{-0.0};
  for (int k = -8; k <= 8; ++k) AddAround(a, Dbl(Extended(k) * Pi / 2), N);
  for (Extended x : {Pi / 3, -Pi / 3, 5 * Pi / 6, 4 * Pi / 3}) AddAround(a, Dbl(x), N);
  for (double x : {1e6, -3e7, 1e-300, -1e-300, 1e-17, 1e-9, -1e-9, 5e-324}) AddAround(a, x, N > 0 ? 2 : 0);
  return a;
}

double RandomAngle(std::mt19937_64& Random) { return static_cast<double>(Random() >> 11) * 0x1p-53 * 40 - 20; }

Image RandomPicture(int W, int H, std::uint64_t Seed) {
  std::mt19937_64 random(Seed);
  Image i{W, H, {}};
  for (int k = 0; k < W * H; ++k) i.Pixels.push_back(static_cast<std::uint32_t>(random()) & 0xFFFFFFu);
  return i;
}

// The knob picture as stored, on its green key colour.
Image KnobPicture() {
  TBitmap b;
  b.SetHandle(LoadBitmapW(HInstance, L"KNOPF"));
  b.SetPixelFormat(pf32bit);
  return knobtest::Copy(b);
}

std::string AngleText(double Rad) {
  char text[80];
  std::snprintf(text, sizeof text, "%.17g (%a)", Rad, Rad);
  return text;
}

class Exactness : public knobtest::RendererTest {
protected:
  void TearDown() override { render::SelectEngine(TEngine::Auto); }

  // Sets random top bytes in the prepared picture: no engine may read them.
  static void ScribbleTopBytes(std::uint64_t Seed) {
    std::mt19937_64 random(Seed);
    for (int y = 0; y < SourceImage->Height(); ++y) {
      auto* row = static_cast<std::uint32_t*>(SourceImage->ScanLine(y));
      for (int x = 0; x < SourceImage->Width(); ++x)
        row[x] = (row[x] & 0xFFFFFFu) | static_cast<std::uint32_t>(random() << 24);
    }
  }

  // Renders Rad with the plain renderer, then with each of Engines on a
  // target scribbled over, and expects the same bytes; reports the first
  // differing frame of each engine with both pictures and stops there.
  void Check(double Rad, std::span<const TEngine> Engines, const std::string& Name) {
    knobtest::RenderOracle(Form, Rad);
    const int side = TargetImage->Width();
    const auto rowBytes = static_cast<std::size_t>(side) * 4;
    FReference.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) std::memcpy(&FReference[static_cast<std::size_t>(y * side)], Row(y), rowBytes);
    for (TEngine e : Engines) {
      if (!render::EngineAvailable(e) || FFailed[static_cast<int>(e)]) continue;
      render::SelectEngine(e);
      ++FScribble;
      for (int y = 0; y < side; ++y) {
        std::uint32_t* row = Row(y);
        for (int x = 0; x < side; ++x)
          row[x] = 0xA5000000u | ((static_cast<std::uint32_t>(x * 7919 + y * 104729) ^ FScribble) & 0xFFFFFFu);
      }
      Form.DoIt(Rad);
      bool same = true;
      for (int y = 0; y < side && same; ++y)
        same = std::memcmp(&FReference[static_cast<std::size_t>(y * side)], Row(y), rowBytes) == 0;
      if (same) continue;
      FFailed[static_cast<int>(e)] = true;
      Image expected{side, side, FReference};
      const std::string name = Name + "-" + std::string(render::EngineName(e));
      Image actual{side, side, {}};
      for (int y = 0; y < side; ++y) actual.Pixels.insert(actual.Pixels.end(), Row(y), Row(y) + side);
      ADD_FAILURE() << render::EngineName(e) << " differs from the plain renderer at angle " << AngleText(Rad) << ": "
                    << knobtest::SameImage(expected, actual, name).message();
    }
  }
  void CheckAll(const std::vector<double>& Angles, std::span<const TEngine> Engines, const std::string& Name) {
    for (double rad : Angles) Check(rad, Engines, Name);
  }

  static std::uint32_t* Row(int Y) { return static_cast<std::uint32_t*>(TargetImage->ScanLine(Y)); }

private:
  std::vector<std::uint32_t> FReference;
  std::uint32_t FScribble = 0;
  bool FFailed[8] = {};
};

// --- every engine on its own, skipped where the processor lacks it -----------

class ExactnessOf : public Exactness, public ::testing::WithParamInterface<TEngine> {
protected:
  void SetUp() override {
    if (!render::EngineAvailable(GetParam()))
      GTEST_SKIP() << "the " << render::EngineName(GetParam()) << " engine cannot run on this processor";
  }
  std::span<const TEngine> Engine() const { return {&GetParam(), 1}; }
};

TEST_P(ExactnessOf, SpecialAnglesOnTheKnob) {
  const std::vector<double> angles = SpecialAngles(Neighbours);
  // On a fill colour unlike its green background, and as the program has it:
  // the background made the fill colour.
  Prepare(KnobPicture(), ColorFromRGB(0x20, 0x40, 0x80));
  CheckAll(angles, Engine(), "knob");
  Image program = KnobPicture();
  for (std::uint32_t& p : program.Pixels)
    if (p == 0x00FF00u) p = 0xF0F0F0u;
  Prepare(program, ColorFromRGB(0xF0, 0xF0, 0xF0));
  CheckAll(angles, Engine(), "knob-on-window");
}

// Odd and even, square and not, down to the smallest picture the set-up
// takes; random pixels with random top bytes.
TEST_P(ExactnessOf, SpecialAnglesOnOtherSizes) {
  struct Size {
    int W, H;
  } sizes[] = {{111, 111}, {110, 110}, {100, 50}, {3, 4}, {2, 2}, {1, 2}, {640, 480}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.W << " x " << s.H);
    // The 640 x 480 picture takes 30 times as long a frame: one neighbour of
    // each special angle, and in a small sample four angles.
    const bool large = s.W * s.H > 111 * 111;
    const std::vector<double> angles = !large   ? SpecialAngles(Neighbours)
                                       : Sample ? std::vector<double>{0.0, Dbl(Pi / 2), 1.0, -2.5}
                                                : SpecialAngles(1);
    Prepare(RandomPicture(s.W, s.H, static_cast<std::uint64_t>(s.W * 1000 + s.H)), ColorFromRGB(0x12, 0x34, 0x56));
    ScribbleTopBytes(static_cast<std::uint64_t>(s.W + s.H));
    CheckAll(angles, Engine(), "size-" + std::to_string(s.W) + "x" + std::to_string(s.H));
  }
}

// The engines address pixels by the strides they are given, whatever their
// sign and however far apart the rows lie: a top-down picture and a top-down
// target with spare bytes after each row give the bitmaps' frame.
TEST_P(ExactnessOf, AnyStride) {
  const Image picture = RandomPicture(37, 23, 5);
  Prepare(picture, ColorFromRGB(1, 2, 3));
  const int side = TargetImage->Width();
  const int sourcePitch = picture.Width + 3; // in pixels
  const int targetPitch = side + 5;
  std::vector<std::uint32_t> source(static_cast<std::size_t>(sourcePitch * picture.Height), 0xEEEEEEEEu);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) source[static_cast<std::size_t>(y * sourcePitch + x)] = picture.At(x, y);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(targetPitch * side));
  for (double rad : {0.0, 0.3, Dbl(Pi / 2), -2.0, 7.7}) {
    render::SelectEngine(TEngine::Reference);
    Form.DoIt(rad);
    const Image expected = Frame();
    render::TFrame f;
    f.S = Sin(rad);
    f.C = Cos(rad);
    f.Offsets = SampleOffsets;
    f.SourceRow0 = source.data();
    f.SourceStride = -std::ptrdiff_t{sourcePitch} * 4;
    f.HalfSourceW = HalfSourceW;
    f.HalfSourceH = HalfSourceH;
    f.TargetRow0 = target.data();
    f.TargetStride = -std::ptrdiff_t{targetPitch} * 4;
    f.HalfTarget = HalfTarget;
    f.FillRed = 1;
    f.FillGreen = 2;
    f.FillBlue = 3;
    std::fill(target.begin(), target.end(), 0xA5A5A5A5u);
    render::RendererOf(GetParam())(f);
    Image actual{side, side, {}};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) actual.Pixels.push_back(target[static_cast<std::size_t>(y * targetPitch + x)]);
    ASSERT_TRUE(knobtest::SameImage(expected, actual, "stride")) << "at angle " << AngleText(rad);
    for (int y = 0; y < side; ++y) // the spare bytes stay as they were
      for (int x = side; x < targetPitch; ++x)
        ASSERT_EQ(target[static_cast<std::size_t>(y * targetPitch + x)], 0xA5A5A5A5u) << x << ", " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, ExactnessOf, ::testing::ValuesIn(knobtest::FastEngines), knobtest::EngineTestName);

// --- random angles: every engine the processor has, against one reference ---

class RandomAngles : public Exactness, public ::testing::WithParamInterface<int> {};

TEST_P(RandomAngles, OnTheKnob) {
  std::mt19937_64 random(static_cast<std::uint64_t>(1000 + GetParam()));
  std::vector<double> angles;
  for (int i = 0; i < RandomAnglesPerTest; ++i) angles.push_back(RandomAngle(random));
  Prepare(KnobPicture(), ColorFromRGB(0x20, 0x40, 0x80));
  CheckAll(angles, knobtest::FastEngines, "random-knob");
}

INSTANTIATE_TEST_SUITE_P(Part, RandomAngles, ::testing::Range(0, 10));

TEST_F(Exactness, RandomAnglesOnARandomPicture) {
  std::mt19937_64 random(99);
  std::vector<double> angles;
  for (int i = 0; i < RandomPictureAngles; ++i) angles.push_back(RandomAngle(random));
  Prepare(RandomPicture(111, 111, 17), ColorFromRGB(0xFE, 0x01, 0x7F));
  ScribbleTopBytes(3);
  CheckAll(angles, knobtest::FastEngines, "random-picture");
}

#ifdef KNOB_X87
// The program's plain renderer, in its own Extended, against the same loop in
// the processor's 80-bit format, the oracle of every test above.
TEST_F(Exactness, ThePlainRendererMatchesTheLoopInThe80BitFormat) {
  std::vector<double> angles = SpecialAngles(1);
  std::mt19937_64 random(4242);
  for (int i = 0; i < (Sample ? 20 : 200); ++i) angles.push_back(RandomAngle(random));
  const TEngine reference[] = {TEngine::Reference};
  Prepare(KnobPicture(), ColorFromRGB(0x20, 0x40, 0x80));
  CheckAll(angles, reference, "plain-knob");
  Prepare(RandomPicture(100, 50, 8), ColorFromRGB(0xFE, 0x01, 0x7F));
  CheckAll(angles, reference, "plain-random");
}
#endif

// --- the choice of engine ----------------------------------------------------

TEST(EngineChoice, TheDefaultIsTheFastestAvailable) {
  ASSERT_TRUE(render::SelectEngine(TEngine::Auto));
  const TEngine expected = render::EngineAvailable(TEngine::Avx2)   ? TEngine::Avx2
                           : render::EngineAvailable(TEngine::Sse2) ? TEngine::Sse2
                                                                    : TEngine::Scalar;
  EXPECT_EQ(render::SelectedEngine(), expected);
  EXPECT_TRUE(render::EngineAvailable(TEngine::Reference));
  EXPECT_TRUE(render::EngineAvailable(TEngine::Scalar));
  for (TEngine e : knobtest::AllEngines) EXPECT_EQ(render::EngineFromName(render::EngineName(e)), e);
  EXPECT_EQ(render::EngineFromName("fast"), TEngine::Auto);
  EXPECT_EQ(render::EngineFromName("Avx2"), std::nullopt);
}

} // namespace
