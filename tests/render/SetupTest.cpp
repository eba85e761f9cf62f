// SPDX-License-Identifier: MIT
// The renderer's one-time set-up: sizes, centre pixels, offsets, strides
// and the fill colour, for the knob and for other picture sizes.
#include "render/Engines.h"
#include "tests/support/Renderer.h"

#include <gtest/gtest.h>

using namespace tk;
using knobtest::Image;

namespace {

using Preparation = knobtest::RendererTest;

Image Plain(int W, int H, std::uint32_t P = 0x336699u) {
  return Image{W, H, std::vector<std::uint32_t>(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), P)};
}

TEST_F(Preparation, SizesOffsetsAndStridesForKnownPictures) {
  struct Case {
    int W, H, T, Half, HalfW, HalfH;
    TPoint Offset;
    int SourceStride, TargetStride;
  } cases[] = {
      {111, 111, 159, 79, 55, 55, {24, 24}, 444, 636},
      {110, 110, 157, 78, 54, 54, {24, 24}, 440, 628},
      {100, 50, 113, 56, 49, 24, {7, 32}, 400, 452},
      {640, 480, 803, 401, 319, 239, {82, 162}, 2560, 3212},
      {3, 4, 7, 3, 1, 1, {2, 2}, 12, 28},
      {2, 2, 5, 2, 0, 0, {2, 2}, 8, 20},
      {1, 2, 5, 2, 0, 0, {2, 2}, 4, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    Prepare(Plain(c.W, c.H), clBlack);
    EXPECT_EQ(TargetImage->Width(), c.T);
    EXPECT_EQ(TargetImage->Height(), c.T);
    EXPECT_EQ(HalfTarget, c.Half);
    EXPECT_EQ(HalfSourceW, c.HalfW);
    EXPECT_EQ(HalfSourceH, c.HalfH);
    EXPECT_EQ(DrawOffset, c.Offset);
    EXPECT_EQ(SourceStride, c.SourceStride);
    EXPECT_EQ(TargetStride, c.TargetStride);
    EXPECT_EQ(SourceImage->PixelFormat(), pf32bit);
    EXPECT_EQ(TargetImage->PixelFormat(), pf32bit);
    EXPECT_EQ(SourceRow0, SourceImage->ScanLine(0));
    EXPECT_EQ(TargetRow0, TargetImage->ScanLine(0));
  }
}

// For every size: the side is odd, the centre pixels line up when the frame
// is drawn at the offset, and the turned picture always fits.
TEST_F(Preparation, InvariantsForManySizes) {
  for (int w = 1; w <= 33; ++w)
    for (int h = 2; h <= 33; ++h) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      Prepare(Plain(w, h), clBlack);
      const int t = TargetImage->Width();
      ASSERT_EQ(t % 2, 1);
      ASSERT_EQ(t, 2 * HalfTarget + 1);
      ASSERT_GE(t, std::max(w, h) + 2);
      ASSERT_EQ(DrawOffset, (TPoint{(t - w + 1) / 2, (t - h + 1) / 2}));
      ASSERT_EQ(HalfTarget - DrawOffset.X, HalfSourceW);
      ASSERT_EQ(HalfTarget - DrawOffset.Y, HalfSourceH);
      ASSERT_GT(HalfTarget * HalfTarget, HalfSourceW * HalfSourceW + HalfSourceH * HalfSourceH);
    }
}

TEST_F(Preparation, FillBytesAreTakenLowestByteFirst) {
  Prepare(Plain(4, 4), 0xFF8000u);
  EXPECT_EQ(FillRed, 0);
  EXPECT_EQ(FillGreen, 128);
  EXPECT_EQ(FillBlue, 255);
}

// At start-up the picture is its own source: only the storage changes.
TEST_F(Preparation, OwnPictureKeepsEveryPixelAndRepeatsReuseTheStorage) {
  Image picture = Plain(111, 111);
  for (int i = 0; i < 111 * 111; ++i)
    picture.Pixels[static_cast<std::size_t>(i)] = (static_cast<std::uint32_t>(i) * 2654435761u) & 0xFFFFFFu;
  Prepare(picture, clBlack);
  EXPECT_TRUE(knobtest::SameImage(picture, knobtest::Copy(*SourceImage), "source"));
  const std::uint32_t* const source = SourceRow0;
  std::uint32_t* const target = TargetRow0;
  Form.Rotate(SourceImage, 1.0, clBlack);
  EXPECT_EQ(SourceRow0, source);
  EXPECT_EQ(TargetRow0, target);
  EXPECT_EQ(DrawOffset, (TPoint{24, 24}));
  EXPECT_TRUE(knobtest::SameImage(picture, knobtest::Copy(*SourceImage), "source after a second turn"));
}

// A second set-up with another picture and fill colour prepares the picture
// afresh: the fast engines read the new one (and the old one's storage goes,
// which the sanitizer build checks).
TEST_F(Preparation, ASecondSetUpPreparesThePictureAfresh) {
  Prepare(Plain(111, 111), clBlack);
  Image picture = Plain(40, 30, 0x102030u);
  picture.At(19, 14) = 0xFFEEDDu; // the centre pixel
  Prepare(picture, 0x00C0B0A0u, 0.4);
  const render::TPicture& p = Renderer.Picture;
  EXPECT_EQ(p.X.Max, 19);
  EXPECT_EQ(p.Y.Max, 14);
  EXPECT_EQ(p.Width, 2 * 19 + 5);
  EXPECT_EQ(p.Fill, 0xA0B0C0u);
  EXPECT_GE(p.Reach.size(), static_cast<std::size_t>(HalfTarget) + 1);
  EXPECT_EQ(static_cast<std::uint32_t>(*p.At(p.Centre)), 0xFFEEDDu);
  const Image fast = Frame();
  render::SelectEngine(render::TEngine::Reference);
  Form.DoIt(0.4);
  render::SelectEngine(render::TEngine::Auto);
  EXPECT_TRUE(knobtest::SameImage(Frame(), fast, "second-set-up"));
}

// Only columns 0 to 2 x HalfSourceW and rows 0 to 2 x HalfSourceH are read:
// of an even-sized picture, never its last column or row.
TEST_F(Preparation, EvenSizesNeverReadTheirLastColumnOrRow) {
  for (auto [w, h] : {std::pair{2, 2}, {6, 5}, {5, 6}, {10, 10}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Image picture = Plain(w, h, 0xFFFFFFu);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((w % 2 == 0 && x == w - 1) || (h % 2 == 0 && y == h - 1)) picture.At(x, y) = 0xFF0000u;
    for (double rad : {0.0, 0.3, 1.1, 2.5, 3.2, -0.7, 6.0}) {
      Prepare(picture, clBlack, rad);
      for (const auto& [at, value] : knobtest::Lit(Frame())) ASSERT_NE(value, -1) << "red read at angle " << rad;
    }
  }
}

} // namespace
