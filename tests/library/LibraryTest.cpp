// SPDX-License-Identifier: MIT
// The library's C interface (knob.h): what it refuses and says, the frames'
// sizes, the alpha forms and their one rounding rule, and the unturned
// frames of every centre.
#include "knob.h"
#include "render/Alpha.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Drives the C interface with pictures of seeded random bytes and compares statuses, sizes and
// frame bytes with values listed or computed here. RandomPixels makes tightly packed pixels of
// four bytes, the fourth 255 if Opaque; a seed gives the same bytes on every run. Picture turns
// them into a handle it owns, and its Frame asks for the size, allocates and renders in that
// order. Refusals and in-place alpha conversions call the interface directly. The tests share no
// state, so they can run in any order.
std::vector<std::uint8_t> RandomPixels(int W, int H, std::uint64_t Seed, bool Opaque = false) {
  std::mt19937_64 random(Seed);
  std::vector<std::uint8_t> p(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = Opaque && i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
  return p;
}

// Owns one library picture for a scope, so a test that returns early at a failed ASSERT still
// destroys it.
struct Picture {
  knob_picture* P = nullptr;
  Picture(const std::vector<std::uint8_t>& Pixels, int W, int H, knob_alpha Alpha, const std::uint8_t* Fill,
          knob_centre Centre) {
    // EXPECT, not ASSERT: the fatal macros return from the function, which a constructor does not
    // allow. A failed creation is therefore reported and the test goes on.
    EXPECT_EQ(knob_picture_create(Pixels.data(), W, H, 4 * W, Alpha, Fill, Centre, &P), KNOB_OK) << knob_last_error();
  }
  ~Picture() { knob_picture_destroy(P); }
  // A copy would hold the same handle, and both destructors would destroy it.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  std::vector<std::uint8_t> Frame(double Angle, knob_frame Kind, std::int32_t* W = nullptr) const {
    std::int32_t w = 0, h = 0;
    knob_frame_size(P, Kind, &w, &h, nullptr, nullptr);
    // The buffer has exactly the frame's size, with rows packed top-down. The 0xA5 filling makes a
    // pixel that the renderer leaves unwritten likely to show in a comparison.
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xA5);
    EXPECT_EQ(knob_render(P, Angle, Kind, f.data(), 4 * w), KNOB_OK) << knob_last_error();
    if (W) *W = w;
    return f;
  }
};

TEST(Library, RefusesWhatItCannotTakeWithAStatusAndAMessage) {
  const std::vector<std::uint8_t> pixels = RandomPixels(8, 8, 1);
  knob_picture* p = nullptr;
  const std::uint8_t fill[4] = {};
  // Got is filled while the array is being built, so all the calls have run, in the order listed,
  // before the loop below checks the first. The pixels are only 8 x 8: the cases that claim 5792
  // or 9000 columns rely on being refused before any pixel is read.
  struct Case {
    const char* What;
    knob_status Status;
    knob_status Got;
  } cases[] = {
      {"no place for the picture", KNOB_ERROR_ARGUMENT,
       knob_picture_create(pixels.data(), 8, 8, 32, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, nullptr)},
      {"no pixels", KNOB_ERROR_ARGUMENT,
       knob_picture_create(nullptr, 8, 8, 32, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p)},
      {"an unknown alpha form", KNOB_ERROR_ARGUMENT,
       knob_picture_create(pixels.data(), 8, 8, 32, static_cast<knob_alpha>(3), fill, KNOB_CENTRE_TRUE, &p)},
      {"no columns", KNOB_ERROR_SIZE,
       knob_picture_create(pixels.data(), 0, 8, 32, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p)},
      {"a stride shorter than a row", KNOB_ERROR_ARGUMENT,
       knob_picture_create(pixels.data(), 8, 8, -31, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p)},
      {"a frame beyond 8192 pixels", KNOB_ERROR_SIZE,
       knob_picture_create(pixels.data(), 5792, 5792, 4 * 5792, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p)},
      {"a picture wider than a frame", KNOB_ERROR_SIZE,
       knob_picture_create(pixels.data(), 9000, 1, 4 * 9000, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p)},
      {"no picture to render", KNOB_ERROR_ARGUMENT, knob_render(nullptr, 0.0, KNOB_FRAME_WHOLE, &p, 4)},
      {"no picture to measure", KNOB_ERROR_ARGUMENT,
       knob_frame_size(nullptr, KNOB_FRAME_BOX, nullptr, nullptr, nullptr, nullptr)},
      {"no drag", KNOB_ERROR_ARGUMENT, knob_drag_create(56, 0.0, nullptr)},
      {"an angle that is no number", KNOB_ERROR_ARGUMENT, knob_drag_create(56, std::nan(""), nullptr)},
      {"no place for the angle", KNOB_ERROR_ARGUMENT, knob_pointer_angle(56, 1, 1, nullptr)},
      {"premultiplying no pixels", KNOB_ERROR_ARGUMENT, knob_premultiply(nullptr, 1, 1, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Got, c.Status) << c.What;
    EXPECT_STRNE(knob_status_text(c.Got), "") << c.What;
  }
  // Every refused creation that was given &p has left it null, so there is nothing to destroy.
  EXPECT_EQ(p, nullptr);
  // The message names what was wrong.
  knob_picture_create(pixels.data(), 5792, 5792, 4 * 5792, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE, &p);
  // The refused call is repeated just above because later calls in the table failed too, and the
  // text read here must belong to this one.
  EXPECT_NE(std::string(knob_last_error()).find("5792 x 5792 pixels"), std::string::npos) << knob_last_error();

  const Picture picture(pixels, 8, 8, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE);
  std::vector<std::uint8_t> frame(14 * 14 * 4);
  EXPECT_EQ(knob_render(picture.P, 0.0, KNOB_FRAME_WHOLE, frame.data(), 4 * 13), KNOB_ERROR_ARGUMENT); // 14 wide
  // The stride is now the full 56 bytes, which leaves the infinite angle as the only thing to
  // refuse.
  EXPECT_EQ(knob_render(picture.P, INFINITY, KNOB_FRAME_WHOLE, frame.data(), 4 * 14), KNOB_ERROR_ARGUMENT);
  EXPECT_NE(std::string(knob_last_error()).find("finite"), std::string::npos) << knob_last_error();
  // The pointer names the top row, stored last: it starts at byte 13 * 56 = 728, and thirteen
  // steps of -56 end at byte 0, so the frame fills the buffer exactly.
  EXPECT_EQ(knob_render(picture.P, 0.0, KNOB_FRAME_WHOLE, frame.data() + 13 * 14 * 4, -4 * 14), KNOB_OK); // bottom-up
}

// Per axis the parity of its centre: odd about the centre pixel, even about
// the true centre of an even size.
TEST(Library, FrameSizesAndOffsets) {
  struct Case {
    int W, H;
    knob_centre Centre;
    // The offsets place the unturned picture in the whole frame. About the true centre the margins
    // are equal: (92 - 64) / 2 = 14. About the centre pixel, column 31 of 64 falls on column 46 of
    // 93, which gives 46 - 31 = 15 on the left and 14 on the right.
    int WholeW, WholeH, OffsetX, OffsetY;
  } cases[] = {
      {111, 111, KNOB_CENTRE_PIXEL, 159, 159, 24, 24},
      {111, 111, KNOB_CENTRE_TRUE, 159, 159, 24, 24},
      {110, 110, KNOB_CENTRE_PIXEL, 157, 157, 24, 24},
      {64, 64, KNOB_CENTRE_TRUE, 92, 92, 14, 14},
      {64, 64, KNOB_CENTRE_PIXEL, 93, 93, 15, 15},
      {63, 64, KNOB_CENTRE_TRUE, 91, 92, 14, 14},
      {100, 50, KNOB_CENTRE_TRUE, 114, 114, 7, 32},
      {1, 1, KNOB_CENTRE_TRUE, 3, 3, 1, 1},
      {2, 2, KNOB_CENTRE_TRUE, 4, 4, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << (c.Centre == KNOB_CENTRE_TRUE ? " true" : " pixel"));
    const Picture p(RandomPixels(c.W, c.H, 2), c.W, c.H, KNOB_ALPHA_NONE, nullptr, c.Centre);
    // The offsets start at -1, a value no case expects, so one left unwritten fails.
    std::int32_t w = 0, h = 0, ox = -1, oy = -1;
    ASSERT_EQ(knob_frame_size(p.P, KNOB_FRAME_WHOLE, &w, &h, &ox, &oy), KNOB_OK);
    EXPECT_EQ(w, c.WholeW);
    EXPECT_EQ(h, c.WholeH);
    EXPECT_EQ(ox, c.OffsetX);
    EXPECT_EQ(oy, c.OffsetY);
    // ox and oy still hold the whole frame's offsets, at least 1 in every case, so the zeros below
    // must come from this call.
    ASSERT_EQ(knob_frame_size(p.P, KNOB_FRAME_BOX, &w, &h, &ox, &oy), KNOB_OK);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
  }
}

// Unturned, a box is the picture itself, but for the last column and row of
// an even size turned about its centre pixel, which are never read.
TEST(Library, UnturnedBoxesAreThePicture) {
  const std::uint8_t fill[4] = {1, 2, 3, 4};
  for (auto [w, h] : {std::pair{64, 64}, {63, 64}, {7, 4}, {1, 1}, {2, 3}})
    for (knob_centre centre : {KNOB_CENTRE_TRUE, KNOB_CENTRE_PIXEL}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << (centre == KNOB_CENTRE_TRUE ? " true" : " pixel"));
      // Random bytes can put a colour above its alpha, which proper premultiplied pixels never
      // have; unturned, they must still come back unchanged.
      const std::vector<std::uint8_t> pixels = RandomPixels(w, h, 3);
      const Picture p(pixels, w, h, KNOB_ALPHA_PREMULTIPLIED, fill, centre);
      const std::vector<std::uint8_t> box = p.Frame(0.0, KNOB_FRAME_BOX);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // For 64 x 64 this is column 63 and row 63, for 7 x 4 only row 3, and for 1 x 1 nothing.
          const bool unread = centre == KNOB_CENTRE_PIXEL && ((w % 2 == 0 && x == w - 1) || (h % 2 == 0 && y == h - 1));
          const std::size_t i = 4 * static_cast<std::size_t>(y * w + x);
          ASSERT_EQ(std::memcmp(&box[i], unread ? fill : &pixels[i], 4), 0) << x << ", " << y;
        }
    }
}

// An opaque picture on an opaque fill gives the same colour in every alpha
// form, and alpha 255; straight frames are the premultiplied frames divided
// back.
TEST(Library, AlphaForms) {
  const std::vector<std::uint8_t> opaque = RandomPixels(37, 30, 4, true);
  const std::uint8_t fill[4] = {9, 99, 199, 255};
  const Picture none(opaque, 37, 30, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_TRUE);
  for (knob_alpha alpha : {KNOB_ALPHA_STRAIGHT, KNOB_ALPHA_PREMULTIPLIED}) {
    const Picture p(opaque, 37, 30, alpha, fill, KNOB_CENTRE_TRUE);
    for (double angle : {0.0, 0.4, -2.2}) {
      const std::vector<std::uint8_t> a = none.Frame(angle, KNOB_FRAME_WHOLE), b = p.Frame(angle, KNOB_FRAME_WHOLE);
      for (std::size_t i = 0; i < a.size(); i += 4) {
        // Without an alpha form the fourth byte comes out 0, although picture and fill both hold
        // 255 there, so only the three colour bytes are compared below.
        ASSERT_EQ(a[i + 3], 0);
        ASSERT_EQ(b[i + 3], 255);
        ASSERT_EQ(std::memcmp(&a[i], &b[i], 3), 0) << "pixel " << i / 4 << " at angle " << angle;
      }
    }
  }
  // Declarators are initialised from left to right, so the copy is taken from finished pixels and
  // then premultiplied in place.
  std::vector<std::uint8_t> straight = RandomPixels(40, 40, 5), premultiplied = straight;
  ASSERT_EQ(knob_premultiply(premultiplied.data(), 40, 40, 160), KNOB_OK);
  const Picture s(straight, 40, 40, KNOB_ALPHA_STRAIGHT, nullptr, KNOB_CENTRE_TRUE);
  const Picture m(premultiplied, 40, 40, KNOB_ALPHA_PREMULTIPLIED, nullptr, KNOB_CENTRE_TRUE);
  for (double angle : {0.0, 0.9, 3.0}) {
    std::int32_t w = 0;
    std::vector<std::uint8_t> frame = m.Frame(angle, KNOB_FRAME_BOX, &w);
    // w also serves as the height, because the box of a 40 x 40 picture is square.
    ASSERT_EQ(knob_unpremultiply(frame.data(), w, w, 4 * w), KNOB_OK);
    EXPECT_TRUE(frame == s.Frame(angle, KNOB_FRAME_BOX)) << "at angle " << angle;
  }
}

// The rule, for every colour and alpha: knob_premultiply rounds c a / 255 to
// the nearest, knob_unpremultiply c 255 / a with halves up (0 for a = 0, at
// most 255), both keep the alpha; and an opaque pixel keeps its colour.
TEST(Library, TheRoundingRuleForEveryColourAndAlpha) {
  std::vector<std::uint8_t> pixels;
  // One pixel for each pair: alpha a is the row and colour c the column of a 256 x 256 picture.
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned c = 0; c < 256; ++c)
      pixels.insert(pixels.end(), {std::uint8_t(c), std::uint8_t(255 - c), 0, std::uint8_t(a)});
  std::vector<std::uint8_t> pre = pixels, back = pixels;
  ASSERT_EQ(knob_premultiply(pre.data(), 256, 256, 4 * 256), KNOB_OK);
  ASSERT_EQ(knob_unpremultiply(back.data(), 256, 256, 4 * 256), KNOB_OK);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const unsigned c = pixels[i], a = pixels[i + 3];
    // Adding 127 before dividing by 255 rounds to the nearest; 255 is odd, so no exact half
    // occurs. For c = 3 and a = 128, 384 / 255 is about 1.51, and (384 + 127) / 255 gives 2.
    ASSERT_EQ(pre[i], (c * a + 127) / 255) << c << ", " << a;
    ASSERT_EQ(pre[i + 3], a);
    // Alpha 0 is taken first to avoid dividing by it. For c = 1 and a = 2, 127.5 becomes (255 + 1)
    // / 2 = 128; for c = 200 and a = 100 the quotient 510 is cut to 255.
    const unsigned straight = a == 0 ? 0 : std::min(255u, (255 * c + a / 2) / a);
    ASSERT_EQ(back[i], straight) << c << ", " << a;
    // Ties the renderer's own helper to the same rule, so a change to either one alone fails here.
    ASSERT_EQ(back[i], render::StraightChannel(c, a));
    ASSERT_EQ(back[i + 3], a);
    if (a == 255) {
      ASSERT_EQ(pre[i], c);
    }
  }
}

} // namespace
