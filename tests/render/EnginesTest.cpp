// SPDX-License-Identifier: MIT
// The fast engines against the plain renderer, byte for byte: the knob, a
// picture of random pixels and pictures of other sizes, each with a fill
// colour unlike the picture's background, at the angles where the extended
// sums decide (next to the quarter turns, tiny and huge angles) and at
// 100,000 random ones. The target is scribbled over before every frame, so a
// pixel left unwritten or with a top byte other than 0 shows too.
//
// The engines are pure functions of their job and the prepared picture:
// these tests hand them jobs for pictures and frames in buffers of their own,
// prepared as the set-up prepares the program's (PreparePicture) and turned
// as DoIt turns its own (SetAngle), with no window and no platform.
//
// The plain renderer's loop in the processor's 80-bit format takes about a
// millisecond a frame on x86-64 (30 for the 640 x 480 picture), so each
// reference frame is rendered once and every engine compared with it; the
// random angles are split over ten batches that ctest can run side by side.
// Debug builds (the sanitizer preset, some ten times slower), and builds
// whose reference is the program's own plain renderer (ten times slower
// again, and slower still under an emulator), take a small sample of the
// same angles instead.
#include "render/Engines.h"
#include "render/Frame.h"
#include "render/Job.h"
#include "tests/render/Engines.h"
#include "tests/support/Images.h"
#include "tests/support/Renderer.h"
#include "tests/support/X87.h"
#include "toolkit/ExtendedMath.h"
#include "toolkit/Resources.h"
#include "toolkit/Trig.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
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
  // Within 2^-16 of a quarter turn, where neither the sine nor the cosine is
  // +-1, down to where one of them rounds to 1.
  for (int k = -4; k <= 4; ++k)
    for (double e : {1.4e-5, -7e-6, 3e-6, -1e-6, 1e-7, -3e-8, 1.2e-8})
      AddAround(a, Dbl(Extended(k) * Pi / 2 + e), N > 0 ? 1 : 0);
  return a;
}

double RandomAngle(std::mt19937_64& Random) { return static_cast<double>(Random() >> 11) * 0x1p-53 * 40 - 20; }

Image RandomPicture(int W, int H, std::uint64_t Seed) {
  std::mt19937_64 random(Seed);
  Image i{W, H, {}};
  for (int k = 0; k < W * H; ++k) i.Pixels.push_back(static_cast<std::uint32_t>(random()) & 0xFFFFFFu);
  return i;
}

// The knob picture as the program carries it, on its green key colour.
Image KnobPicture() {
  const auto dib = FindEmbeddedResource("KNOPF", ResourceType::Bitmap);
  if (!dib) throw std::runtime_error("the program carries no KNOPF");
  const auto u32 = [&](std::size_t At) {
    return std::uint32_t{(*dib)[At]} | std::uint32_t{(*dib)[At + 1]} << 8 | std::uint32_t{(*dib)[At + 2]} << 16 |
           std::uint32_t{(*dib)[At + 3]} << 24;
  };
  const int w = static_cast<int>(u32(4)), h = static_cast<int>(u32(8)); // 24 bits a pixel, bottom-up
  const std::size_t rowBytes = static_cast<std::size_t>(w * 3 + 3) / 4 * 4;
  Image i{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p =
          dib->data() + u32(0) + static_cast<std::size_t>(h - 1 - y) * rowBytes + 3 * static_cast<std::size_t>(x);
      i.Pixels.push_back(std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
    }
  return i;
}

// A picture and its frame in buffers of the test's own, the frame as large
// as the set-up makes it, and the job of an angle for them. Pitches are in
// pixels: positive for rows stored bottom-up, as the program's bitmaps are,
// negative for top-down rows; a pitch longer than the row leaves spare
// pixels after it.
class TRig {
public:
  TRig(const Image& Picture, TColor Fill, int SourcePitch = 0, int TargetPitch = 0)
      : FWidth(Picture.Width), FHeight(Picture.Height), FSide(render::FrameSide(Picture.Width, Picture.Height)),
        FSourcePitch(SourcePitch != 0 ? SourcePitch : Picture.Width),
        FTargetPitch(TargetPitch != 0 ? TargetPitch : FSide),
        FSource(static_cast<std::size_t>(std::abs(FSourcePitch)) * static_cast<std::size_t>(FHeight), 0xEEEEEEEEu),
        FTarget(static_cast<std::size_t>(std::abs(FTargetPitch)) * static_cast<std::size_t>(FSide), 0xA5A5A5A5u) {
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) SourceRow(y)[x] = Picture.At(x, y);
    FJob.TargetRow0 = TargetRow(0);
    FJob.TargetStride = std::ptrdiff_t{FTargetPitch} * 4;
    FJob.FrameX = {FSide / 2, FSide / 2, FSide / 2, FSide / 2};
    FJob.FrameY = FJob.FrameX;
    FFill = PixelFromColor(Fill);
    Prepare();
  }

  // Prepares the picture as it stands now, as the set-up does.
  void Prepare() {
    render::TSource source;
    source.Row0 = SourceRow(0);
    source.Stride = -std::ptrdiff_t{FSourcePitch} * 4;
    source.Width = FWidth;
    source.Height = FHeight;
    source.Fill = FFill;
    render::PreparePicture(FPicture, source);
  }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Side() const { return FSide; }
  std::uint32_t* SourceRow(int Y) { return Row(FSource, FSourcePitch, FHeight, Y); }
  std::uint32_t* TargetRow(int Y) { return Row(FTarget, FTargetPitch, FSide, Y); }
  std::vector<std::uint32_t>& TargetBuffer() { return FTarget; }
  const render::TPicture& Picture() const { return FPicture; }

  // Renders the frame at angle Rad with Engine.
  void Render(TEngine Engine, double Rad) {
    render::SetAngle(FJob, Rad);
    render::RendererOf(Engine)(FJob, FPicture);
  }
  // Renders the frame at angle Rad as the plain renderer defines it: its loop
  // in the processor's 80-bit format where there is one, else the program's
  // own plain renderer.
  void RenderOracle(double Rad) {
    render::SetAngle(FJob, Rad);
    knobtest::RenderOracle(FJob, FPicture);
  }
  // The frame, top bytes included.
  Image Frame() {
    Image i{FSide, FSide, {}};
    for (int y = 0; y < FSide; ++y) i.Pixels.insert(i.Pixels.end(), TargetRow(y), TargetRow(y) + FSide);
    return i;
  }

private:
  static std::uint32_t* Row(std::vector<std::uint32_t>& Pixels, int Pitch, int Rows, int Y) {
    const int stored = Pitch > 0 ? Rows - 1 - Y : Y;
    return Pixels.data() + static_cast<std::size_t>(stored) * static_cast<std::size_t>(std::abs(Pitch));
  }

  int FWidth, FHeight, FSide, FSourcePitch, FTargetPitch;
  std::uint32_t FFill = 0;
  std::vector<std::uint32_t> FSource, FTarget;
  render::TRenderJob FJob;
  render::TPicture FPicture;
};

std::string AngleText(double Rad) {
  char text[80];
  std::snprintf(text, sizeof text, "%.17g (%a)", Rad, Rad);
  return text;
}

class Exactness : public ::testing::Test {
protected:
  void Prepare(const Image& Picture, TColor Fill) { FRig.emplace(Picture, Fill); }

  // Sets random top bytes in the picture: no engine may read them.
  void ScribbleTopBytes(std::uint64_t Seed) {
    std::mt19937_64 random(Seed);
    for (int y = 0; y < FRig->Height(); ++y) {
      std::uint32_t* row = FRig->SourceRow(y);
      for (int x = 0; x < FRig->Width(); ++x)
        row[x] = (row[x] & 0xFFFFFFu) | static_cast<std::uint32_t>(random() << 24);
    }
    FRig->Prepare();
  }

  // Renders Rad with the plain renderer, then with each of Engines on a
  // target scribbled over, and expects the same bytes; reports the first
  // differing frame of each engine with both pictures and stops there.
  void Check(double Rad, std::span<const TEngine> Engines, const std::string& Name) {
    TRig& rig = *FRig;
    rig.RenderOracle(Rad);
    const Image reference = rig.Frame();
    const int side = rig.Side();
    for (TEngine e : Engines) {
      if (!render::EngineAvailable(e) || FFailed[static_cast<int>(e)]) continue;
      ++FScribble;
      for (int y = 0; y < side; ++y) {
        std::uint32_t* row = rig.TargetRow(y);
        for (int x = 0; x < side; ++x)
          row[x] = 0xA5000000u | ((static_cast<std::uint32_t>(x * 7919 + y * 104729) ^ FScribble) & 0xFFFFFFu);
      }
      rig.Render(e, Rad);
      bool same = true;
      for (int y = 0; y < side && same; ++y)
        same = std::memcmp(&reference.Pixels[static_cast<std::size_t>(y * side)], rig.TargetRow(y),
                           static_cast<std::size_t>(side) * 4) == 0;
      if (same) continue;
      FFailed[static_cast<int>(e)] = true;
      const std::string name = Name + "-" + std::string(render::EngineName(e));
      ADD_FAILURE() << render::EngineName(e) << " differs from the plain renderer at angle " << AngleText(Rad) << ": "
                    << knobtest::SameImage(reference, rig.Frame(), name).message();
    }
  }
  void CheckAll(const std::vector<double>& Angles, std::span<const TEngine> Engines, const std::string& Name) {
    for (double rad : Angles) Check(rad, Engines, Name);
  }

private:
  std::optional<TRig> FRig;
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
  } sizes[] = {{111, 111}, {110, 110}, {100, 50}, {3, 4}, {2, 2}, {1, 2}, {640, 480}, {1024, 1024}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.W << " x " << s.H);
    // The 640 x 480 picture takes 30 times as long a frame: one neighbour of
    // each special angle, and in a small sample four angles. The 1024 x 1024
    // one, whose frame the fast engines render in two chunks and for which
    // they fetch the picture ahead, takes 80 times as long: three angles.
    const bool large = s.W * s.H > 111 * 111, huge = s.W * s.H > 640 * 480;
    const std::vector<double> angles = huge     ? std::vector<double>{0.3, Dbl(Pi / 2), -2.0}
                                       : !large ? SpecialAngles(Neighbours)
                                       : Sample ? std::vector<double>{0.0, Dbl(Pi / 2), 1.0, -2.5}
                                                : SpecialAngles(1);
    Prepare(RandomPicture(s.W, s.H, static_cast<std::uint64_t>(s.W * 1000 + s.H)), ColorFromRGB(0x12, 0x34, 0x56));
    ScribbleTopBytes(static_cast<std::uint64_t>(s.W + s.H));
    CheckAll(angles, Engine(), "size-" + std::to_string(s.W) + "x" + std::to_string(s.H));
  }
}

// The engines address pixels by the strides they are given, whatever their
// sign and however far apart the rows lie: a top-down picture and a top-down
// target with spare pixels after each row give the bitmaps' frame, and the
// spare pixels stay as they were.
TEST_P(ExactnessOf, AnyStride) {
  const Image picture = RandomPicture(37, 23, 5);
  TRig bitmaps(picture, ColorFromRGB(1, 2, 3));
  TRig strided(picture, ColorFromRGB(1, 2, 3), -(picture.Width + 3), -(bitmaps.Side() + 5));
  for (double rad : {0.0, 0.3, Dbl(Pi / 2), -2.0, 7.7}) {
    bitmaps.RenderOracle(rad);
    strided.Render(GetParam(), rad);
    ASSERT_TRUE(knobtest::SameImage(bitmaps.Frame(), strided.Frame(), "stride")) << "at angle " << AngleText(rad);
    const std::vector<std::uint32_t>& target = strided.TargetBuffer();
    const std::size_t pitch = static_cast<std::size_t>(bitmaps.Side() + 5);
    for (std::size_t y = 0; y < static_cast<std::size_t>(bitmaps.Side()); ++y)
      for (std::size_t x = static_cast<std::size_t>(bitmaps.Side()); x < pitch; ++x)
        ASSERT_EQ(target[y * pitch + x], 0xA5A5A5A5u) << x << ", " << y;
  }
}

// The prepared picture is made once and only read by the frames: a frame
// rendered again after another comes out the same, and the prepared picture
// keeps every byte.
TEST_P(ExactnessOf, FramesLeaveThePreparedPictureAsItWas) {
  TRig rig(RandomPicture(61, 47, 11), ColorFromRGB(9, 8, 7));
  const render::TPicture before = rig.Picture();
  rig.Render(GetParam(), 0.7);
  const Image first = rig.Frame();
  rig.Render(GetParam(), Dbl(Pi / 2));
  rig.Render(GetParam(), 0.7);
  EXPECT_TRUE(knobtest::SameImage(first, rig.Frame(), "again"));
  const render::TPicture& after = rig.Picture();
  EXPECT_EQ(after.Entries, before.Entries);
  EXPECT_EQ(after.Reach, before.Reach);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Centre, before.Centre);
  EXPECT_EQ(after.Fill, before.Fill);
}

// --- the library's frames: every centre, frame and alpha form --------------

// A picture of W x H random pixels, prepared as the library prepares one:
// four bytes a pixel in memory, the fourth alpha (or padding), rows top-down
// Pitch pixels apart (negative: bottom-up). Premultiplied pictures have no
// colour above its alpha; the others random bytes throughout.
struct TLibraryPicture {
  TLibraryPicture(int W, int H, bool TrueCentre, render::TAlpha Alpha, std::uint64_t Seed) {
    std::mt19937_64 random(Seed);
    Pixels.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4);
    for (std::size_t i = 0; i < Pixels.size(); i += 4) {
      const auto a = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random());
      for (std::size_t k = 0; k < 3; ++k) {
        const auto c = static_cast<std::uint8_t>(random());
        Pixels[i + k] = Alpha == render::TAlpha::Premultiplied ? static_cast<std::uint8_t>(c * a / 255) : c;
      }
      Pixels[i + 3] = a;
    }
    const std::uint8_t mask[4] = {0, 0, 0, 0xFF}, fill[4] = {0x12, 0x34, 0x56, 0x78};
    render::TSource source;
    source.Row0 = Pixels.data();
    source.Stride = std::ptrdiff_t{W} * 4;
    source.Width = W;
    source.Height = H;
    source.TrueCentre = TrueCentre;
    source.Alpha = Alpha;
    std::memcpy(&source.AlphaMask, mask, 4);
    std::memcpy(&source.Fill, fill, 4);
    render::PreparePicture(Picture, source);
  }
  std::vector<std::uint8_t> Pixels;
  render::TPicture Picture;
};

// Renders Frame of P at Rad with Engine into a buffer scribbled over first,
// Pitch pixels a row (negative: bottom-up), and returns the frame's pixels
// top-down; a pixel left unwritten shows as the scribble.
std::vector<std::uint32_t> LibraryFrame(const render::TPicture& P, const render::TFrame& Frame, double Rad,
                                        render::TRenderer Engine, int Pitch, std::uint32_t Scribble) {
  const std::size_t rows = static_cast<std::size_t>(Frame.Height), pitch = static_cast<std::size_t>(std::abs(Pitch));
  std::vector<std::uint32_t> buffer(rows * pitch);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ Scribble;
  std::uint32_t* top = Pitch > 0 ? buffer.data() : buffer.data() + (rows - 1) * pitch;
  render::RenderFrame(P, Frame, Rad, top, std::ptrdiff_t{Pitch} * 4, Engine);
  std::vector<std::uint32_t> frame;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint32_t* row = Pitch > 0 ? top + y * pitch : top - y * pitch;
    frame.insert(frame.end(), row, row + Frame.Width);
  }
  return frame;
}

TEST_P(ExactnessOf, EveryCentreFrameAndAlphaForm) {
  struct Size {
    int W, H;
  } sizes[] = {{64, 64}, {63, 64}, {64, 63}, {31, 31}, {10, 4}, {2, 2}, {1, 1}, {1, 2}, {120, 50}};
  const std::vector<double> angles =
      Sample ? std::vector<double>{0.0, 0.3, Dbl(Pi / 2), -2.0, Dbl(Pi), 1e-300, 7.7} : SpecialAngles(1);
  const render::TRenderer engine = render::RendererOf(GetParam());
  std::uint32_t scribble = 0;
  for (const Size& size : sizes)
    for (bool trueCentre : {true, false})
      for (render::TAlpha alpha : {render::TAlpha::None, render::TAlpha::Straight, render::TAlpha::Premultiplied}) {
        const TLibraryPicture picture(size.W, size.H, trueCentre, alpha,
                                      static_cast<std::uint64_t>(size.W * 100 + size.H));
        for (render::TFrameKind kind : {render::TFrameKind::Whole, render::TFrameKind::Box}) {
          const render::TFrame frame = render::FrameOf(picture.Picture, kind);
          const std::string name = std::to_string(size.W) + "x" + std::to_string(size.H) +
                                   (trueCentre ? " true centre" : " centre pixel") + " alpha form " +
                                   std::to_string(static_cast<int>(alpha)) +
                                   (kind == render::TFrameKind::Box ? " box" : " whole frame");
          for (double rad : angles) {
            const auto reference = LibraryFrame(picture.Picture, frame, rad, knobtest::RenderOracle, frame.Width, 1);
            const int pitch = (++scribble % 2 != 0 ? -1 : 1) * (frame.Width + 3);
            const auto fast = LibraryFrame(picture.Picture, frame, rad, engine, pitch, scribble);
            if (fast == reference) continue;
            std::size_t i = 0;
            while (fast[i] == reference[i]) ++i;
            FAIL() << render::EngineName(GetParam()) << " differs from the plain renderer in the " << name
                   << " at angle " << AngleText(rad) << ", first at pixel ("
                   << i % static_cast<std::size_t>(frame.Width) << ", " << i / static_cast<std::size_t>(frame.Width)
                   << "): " << std::hex << fast[i] << " instead of " << reference[i];
          }
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Engine, ExactnessOf, ::testing::ValuesIn(knobtest::FastEngines()), knobtest::EngineTestName);

// --- random angles: every engine the processor has, against one reference ---

class RandomAngles : public Exactness, public ::testing::WithParamInterface<int> {};

TEST_P(RandomAngles, OnTheKnob) {
  std::mt19937_64 random(static_cast<std::uint64_t>(1000 + GetParam()));
  std::vector<double> angles;
  for (int i = 0; i < RandomAnglesPerTest; ++i) angles.push_back(RandomAngle(random));
  Prepare(KnobPicture(), ColorFromRGB(0x20, 0x40, 0x80));
  CheckAll(angles, knobtest::FastEngines(), "random-knob");
}

INSTANTIATE_TEST_SUITE_P(Batch, RandomAngles, ::testing::Range(0, 10));

TEST_F(Exactness, RandomAnglesOnARandomPicture) {
  std::mt19937_64 random(99);
  std::vector<double> angles;
  for (int i = 0; i < RandomPictureAngles; ++i) angles.push_back(RandomAngle(random));
  Prepare(RandomPicture(111, 111, 17), ColorFromRGB(0xFE, 0x01, 0x7F));
  ScribbleTopBytes(3);
  CheckAll(angles, knobtest::FastEngines(), "random-picture");
}

#ifdef KNOB_X87
// The frame's sample grid, each offset a sum of two products rounded to 64
// bits and then to double, against the same sums in the 80-bit format, bit
// for bit: the signs of zeros too, at angles whose sine is -0.
TEST(SampleGrid, TheOffsetsAreTheSumsOfTheirProductsInThe80BitFormat) {
  using knobtest::X87;
  std::vector<double> angles = SpecialAngles(1);
  std::mt19937_64 random(77);
  for (int i = 0; i < 2000; ++i) angles.push_back(RandomAngle(random));
  for (double rad : angles) {
    render::TRenderJob job;
    render::SetAngle(job, rad);
    const render::TSampleGrid& grid = job.Offsets;
    const double S = tk::Sin(rad), C = tk::Cos(rad);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(job.S), std::bit_cast<std::uint64_t>(S));
    ASSERT_EQ(std::bit_cast<std::uint64_t>(job.C), std::bit_cast<std::uint64_t>(C));
    double AC[3], AS[3];
    for (int k = 0; k < 3; ++k) {
      const double step = Dbl(X87(k) * 0.333);
      AC[k] = Dbl(X87(step) * C);
      AS[k] = Dbl(X87(step) * S);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double expected[4][2] = {{Dbl(X87(AC[j]) + AS[i]), Dbl(X87(AC[i]) - AS[j])},
                                       {Dbl(X87(AS[i]) - AC[j]), Dbl(X87(AC[i]) + AS[j])},
                                       {Dbl(-X87(AC[j]) - AS[i]), Dbl(X87(AS[j]) - AC[i])},
                                       {Dbl(X87(AC[j]) - AS[i]), Dbl(-X87(AS[j]) - AC[i])}};
        for (int q = 0; q < 4; ++q) {
          const render::TSampleOffset& o = grid[q][3 * i + j];
          ASSERT_EQ(std::bit_cast<std::uint64_t>(o.x), std::bit_cast<std::uint64_t>(expected[q][0]))
              << "quadrant " << q + 1 << ", sample " << 3 * i + j << ", at angle " << AngleText(rad);
          ASSERT_EQ(std::bit_cast<std::uint64_t>(o.y), std::bit_cast<std::uint64_t>(expected[q][1]))
              << "quadrant " << q + 1 << ", sample " << 3 * i + j << ", at angle " << AngleText(rad);
        }
      }
  }
}

// The program's plain renderer, in its own Extended, against the same loop in
// the processor's 80-bit format, the oracle of every test above. A frame of
// it takes a quarter of a second in the unoptimized build with the
// sanitizers: there, the special angles without their neighbours.
TEST_F(Exactness, ThePlainRendererMatchesTheLoopInThe80BitFormat) {
  std::vector<double> angles = SpecialAngles(Sample ? 0 : 1);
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

// Whether this processor can run AVX2 code, asked of the processor itself:
// AVX2 in its extended features, and YMM state saved by the system (OSXSAVE
// and XCR0 bits 1 and 2).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool ProcessorRunsAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 6) != 6) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
}
#endif

TEST(EngineChoice, AutoPicksTheWidestVectorEngineThisProcessorRuns) {
  ASSERT_TRUE(render::SelectEngine(TEngine::Auto));
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  EXPECT_EQ(render::SelectedEngine(), ProcessorRunsAvx2() ? TEngine::Avx2 : TEngine::Sse2);
  EXPECT_EQ(render::EngineAvailable(TEngine::Avx2), ProcessorRunsAvx2());
#elif defined(__SSE2__) // 32-bit x86, built with SSE2
  EXPECT_EQ(render::SelectedEngine(), TEngine::Sse2);
#elif defined(__aarch64__)
  EXPECT_EQ(render::SelectedEngine(), TEngine::Neon);
#else
  EXPECT_EQ(render::SelectedEngine(), TEngine::Scalar);
#endif
  EXPECT_TRUE(render::EngineAvailable(TEngine::Reference));
  EXPECT_TRUE(render::EngineAvailable(TEngine::Scalar));
  for (TEngine e : knobtest::AllEngines()) EXPECT_EQ(render::EngineFromName(render::EngineName(e)), e);
  EXPECT_EQ(render::EngineFromName("fast"), TEngine::Auto);
  EXPECT_EQ(render::EngineFromName("Avx2"), std::nullopt);
}

} // namespace
