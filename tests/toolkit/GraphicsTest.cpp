// SPDX-License-Identifier: MIT
// Bitmaps, canvases and the bitmap resource: the behaviour the program's
// picture preparation and renderer rely on.
#include "toolkit/Graphics.h"
#include "tests/support/Images.h"
#include "toolkit/SysUtils.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tk;
using knobtest::Image;

namespace {

// Exercises bitmaps and canvases against a headless platform by writing known pixels, performing
// one operation and reading the result back. Tests that need known contents fill a bitmap through
// its scan lines, mostly from a position-dependent pattern, and compare pixels with a copied image
// or through the canvas. The flood-fill tests translate pictures to and from text instead.
// Platform must stay installed while a test runs: it is constructed before the fixture's
// constructor body installs it and destroyed only after the destructor body has withdrawn it.
class Graphics : public ::testing::Test {
protected:
  Graphics() { platform::Install(&Platform); }
  ~Graphics() override { platform::Install(nullptr); }

  // A 32-bit bitmap filled from F(x, y).
  template <class F> static void Fill(TBitmap& B, int W, int H, F f) {
    // The format comes first because the cast below needs four-byte pixels. ScanLine is asked
    // again for each row, since rows run downwards in memory and a pointer to row 0 cannot simply
    // be advanced.
    B.SetPixelFormat(pf32bit);
    B.SetWidth(W);
    B.SetHeight(H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) static_cast<std::uint32_t*>(B.ScanLine(y))[x] = f(x, y);
  }

  platform::HeadlessPlatform Platform;
};

// Gives every position in these small bitmaps its own value, so a shifted or swapped pixel shows
// up. Pattern(3, 2) is 0x030609 + 0x200000 + 7 = 0x230610. The mask keeps the top byte zero.
std::uint32_t Pattern(int x, int y) { return static_cast<std::uint32_t>(x * 0x010203 + y * 0x100000 + 7) & 0xFFFFFFu; }

TEST_F(Graphics, NewBitmapIsEmptyAndBecomes32BitBottomUp) {
  TBitmap b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);

  Fill(b, 7, 5, Pattern);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  // Byte pointers make the differences below count bytes: for width 7, row 1 lies 28 bytes below
  // row 0 and row 4 lies 112 below.
  const auto* row0 = static_cast<std::byte*>(b.ScanLine(0));
  for (int y = 1; y < 5; ++y) // rows of exactly 4 x width bytes, each below the one before
    EXPECT_EQ(row0 - static_cast<std::byte*>(b.ScanLine(y)), 4 * 7 * y);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(5), EInvalidGraphicOperation);
  // Pixels returns a TColor, whose red is in the low byte, while stored pixels have red in the
  // third byte; hence the conversion. The pixel 0x230610 reads as 0x100623.
  EXPECT_EQ(b.Canvas()->Pixels(3, 2), ColorFromPixel(Pattern(3, 2)));
}

// Setting the current size or format keeps the storage; any other size
// reallocates it, keeps the old pixels at the top-left and fills the rest with
// the brush colour.
TEST_F(Graphics, ResizeRules) {
  // The cases are: unchanged, wider, taller, smaller both ways, and the two mixtures in which one
  // side grows while the other shrinks.
  struct Case {
    int NewWidth;
    int NewHeight;
  } cases[] = {{6, 4}, {9, 4}, {6, 7}, {3, 2}, {10, 1}, {2, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.NewWidth << " x " << c.NewHeight);
    TBitmap b;
    Fill(b, 6, 4, Pattern);
    // Must be set before the resize, which fills the new area with the brush colour of that
    // moment. Fill has already overwritten whatever its own resizing left.
    b.Canvas()->Brush.Color = ColorFromRGB(0x12, 0x34, 0x56);
    void* before = b.ScanLine(0);
    b.SetWidth(6);
    b.SetHeight(4);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.ScanLine(0), before) << "same size or format must not reallocate";

    // Width and height change in two separate steps, so 2 x 9 passes through 2 x 4. Pixels inside
    // both the old and the new size must survive both steps.
    b.SetWidth(c.NewWidth);
    b.SetHeight(c.NewHeight);
    ASSERT_EQ(b.Width(), c.NewWidth);
    ASSERT_EQ(b.Height(), c.NewHeight);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    const Image got = knobtest::Copy(b);
    for (int y = 0; y < c.NewHeight; ++y)
      for (int x = 0; x < c.NewWidth; ++x)
        ASSERT_EQ(got.At(x, y), x < 6 && y < 4 ? Pattern(x, y) : 0x123456u) << x << ", " << y;
  }
}

TEST_F(Graphics, ResizeFillsWithSystemBrushColourResolved) {
  // Index 15 is the entry that clBtnFace refers to. The brush holds that reference rather than an
  // RGB value, so the fill has to look it up.
  Platform.SetSysColor(15, ColorFromRGB(1, 2, 3));
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.Canvas()->Brush.Color = clBtnFace;
  b.SetWidth(2);
  b.SetHeight(2);
  EXPECT_EQ(knobtest::Copy(b).At(1, 1), 0x010203u);
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorFromRGB(1, 2, 3));
  // A plain RGB colour passes through unchanged.
  EXPECT_EQ(ColorToRGB(0x00FF8000u), 0x00FF8000u);
}

TEST_F(Graphics, ConversionKeepsThePicture) {
  TBitmap b;
  b.SetWidth(5);
  b.SetHeight(3);
  // Set after sizing, so the bitmap still has its initial white when the fill starts; the fill
  // then turns it lime, up to the far corner checked at the end.
  b.Canvas()->Brush.Color = clLime;
  b.Canvas()->FloodFill(0, 0, clWhite, fsSurface);
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.Canvas()->Pixels(4, 2), clLime);
}

TEST_F(Graphics, AssignCopiesIntoStorageOfItsOwn) {
  TBitmap a;
  Fill(a, 4, 3, Pattern);
  TBitmap b;
  b.Assign(&a);
  EXPECT_TRUE(knobtest::SameImage(knobtest::Copy(a), knobtest::Copy(b), "assign"));
  EXPECT_NE(a.ScanLine(0), b.ScanLine(0));
  // Writing to the source after the copy shows that the two share no pixels, which differing
  // addresses for row 0 alone would not prove.
  static_cast<std::uint32_t*>(a.ScanLine(0))[0] = 0;
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), ColorFromPixel(Pattern(0, 0)));
}

TEST_F(Graphics, BitmapOwnsTheSystemBitmapItWasGiven) {
  // Counts are compared with this baseline, so bitmaps alive before the test do not matter.
  const int before = detail::LiveSystemBitmaps();
  {
    TBitmap b;
    // SetHandle takes ownership: the test never deletes the handle itself, and the count falls
    // back to the baseline when b goes out of scope.
    b.SetHandle(detail::CreateSystemBitmap(3, 2, false));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(detail::LiveSystemBitmaps(), before + 1);
    b.SetHandle(detail::CreateSystemBitmap(1, 1, false)); // the first one goes
    EXPECT_EQ(detail::LiveSystemBitmaps(), before + 1);
  }
  EXPECT_EQ(detail::LiveSystemBitmaps(), before);
  EXPECT_EQ(DeleteObject(nullptr), FALSE);
}

TEST_F(Graphics, PixelsAreRgbColoursAndInvalidOutside) {
  TBitmap b;
  Fill(b, 2, 2, [](int, int) { return 0xAB112233u; }); // top byte does not count
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), ColorFromRGB(0x11, 0x22, 0x33));
  // One position just past each of the four edges.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) EXPECT_EQ(b.Canvas()->Pixels(x, y), CLR_INVALID);
  TBitmap empty;
  EXPECT_EQ(empty.Canvas()->Pixels(0, 0), CLR_INVALID);
}

// Rows of a picture as text: '.' and '#' are two colours, 'x' a third.
Image Picture(std::initializer_list<const char*> Rows) {
  // The first row sets the width, so the list must not be empty and all rows must be equally long.
  // Pixels starts empty and is appended to from the top row down.
  Image i{static_cast<int>(std::strlen(*Rows.begin())), static_cast<int>(Rows.size()), {}};
  for (const char* r : Rows)
    for (const char* c = r; *c; ++c) i.Pixels.push_back(*c == '.' ? 0x00FF00u : *c == '#' ? 0x804020u : 0x00FE00u);
  return i;
}

// The reverse of Picture, with a newline after each row. Any colour outside Picture's three
// becomes 'o', so a fill shows up only if its brush uses none of them.
std::string Text(const Image& I) {
  std::string s;
  for (int y = 0; y < I.Height; ++y) {
    for (int x = 0; x < I.Width; ++x)
      s += I.At(x, y) == 0x00FF00u ? '.' : I.At(x, y) == 0x804020u ? '#' : I.At(x, y) == 0x00FE00u ? 'x' : 'o';
    s += '\n';
  }
  return s;
}

// fsSurface: exactly the given colour, 4-connected to the start.
TEST_F(Graphics, FloodFillSurface) {
  // Filled is the expected return value: false when the start pixel does not have the given
  // colour. In the first case the fill takes (1, 0) and (0, 1) but cannot pass diagonally between
  // the '#' pixels to (2, 1).
  struct Case {
    const char* Name;
    Image Before;
    int X;
    int Y;
    bool Filled;
    const char* After; // 'o': the brush colour
  } cases[] = {
      {"diagonal neighbours are not connected", Picture({"..#.", ".#..", "#..."}), 0, 0, true, "oo#.\no#..\n#...\n"},
      {"a near colour stops the fill", Picture({"..x.", "..x.", "xxx."}), 0, 0, true, "oox.\noox.\nxxx.\n"},
      {"fills round corners", Picture({"....", ".##.", "...#"}), 3, 0, true, "oooo\no##o\nooo#\n"},
      {"start pixel of another colour", Picture({"#...", "...."}), 0, 0, false, "#...\n....\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap b;
    Fill(b, c.Before.Width, c.Before.Height, [&](int x, int y) { return c.Before.At(x, y); });
    b.Canvas()->Brush.Color = ColorFromRGB(1, 1, 1);
    EXPECT_EQ(b.Canvas()->FloodFill(c.X, c.Y, clLime, fsSurface), c.Filled);
    EXPECT_EQ(Text(knobtest::Copy(b)), c.After);
  }
}

TEST_F(Graphics, FloodFillWithItsOwnColourOrOutsideChangesNothing) {
  TBitmap b;
  Fill(b, 3, 3, [](int, int) { return 0x00FF00u; });
  b.Canvas()->Brush.Color = clLime;
  // Filled pixels still match the surface colour here, so a fill that relied on the colour change
  // to mark visited pixels would never finish.
  EXPECT_TRUE(b.Canvas()->FloodFill(1, 1, clLime, fsSurface)); // terminates
  EXPECT_FALSE(b.Canvas()->FloodFill(3, 0, clLime, fsSurface));
  EXPECT_FALSE(b.Canvas()->FloodFill(-1, 0, clLime, fsSurface));
  EXPECT_EQ(Text(knobtest::Copy(b)), Text(Picture({"...", "...", "..."})));
}

// Drawing is an opaque one-to-one copy clipped to the canvas, at any
// position, negative ones included.
TEST_F(Graphics, DrawCopiesClipped) {
  // With a 5 x 4 source on an 8 x 6 canvas, (4, 3) leaves 4 x 3 pixels visible and (-3, -2) leaves
  // 2 x 2. The last four positions put the source wholly outside; (-5, 1) ends at column -1.
  for (auto [x, y] : {std::pair{0, 0}, {-3, -2}, {4, 3}, {-5, 1}, {6, -4}, {-9, 0}, {8, 0}}) {
    SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
    TBitmap src;
    // The top byte is set here but absent from the expected values, so it must not affect the
    // comparison.
    Fill(src, 5, 4, [](int px, int py) { return 0xFF000000u | Pattern(px, py); });
    TBitmap dst;
    Fill(dst, 8, 6, [](int, int) { return 0x445566u; });
    dst.Canvas()->Draw(x, y, &src);
    const Image got = knobtest::Copy(dst);
    for (int py = 0; py < 6; ++py)
      for (int px = 0; px < 8; ++px) {
        // At (-3, -2), canvas pixel (0, 0) takes source pixel (3, 2), while (2, 0) would need
        // source column 5 and keeps the background.
        const bool covered = px - x >= 0 && px - x < 5 && py - y >= 0 && py - y < 4;
        ASSERT_EQ(got.At(px, py), covered ? Pattern(px - x, py - y) : 0x445566u) << px << ", " << py;
      }
  }
}

TEST_F(Graphics, DrawOnItselfAndEmptyDraws) {
  TBitmap b;
  Fill(b, 4, 4, Pattern);
  const Image before = knobtest::Copy(b);
  b.Canvas()->Draw(0, 0, &b);
  EXPECT_TRUE(knobtest::SameImage(before, knobtest::Copy(b), "self-draw"));
  // Copying in place from the top-left would carry Pattern(0, 0) down the diagonal to (3, 3); the
  // expected value there is Pattern(2, 2).
  b.Canvas()->Draw(1, 1, &b); // overlapping: reads the picture as it was
  EXPECT_EQ(knobtest::Copy(b).At(3, 3), Pattern(2, 2));
  EXPECT_EQ(knobtest::Copy(b).At(1, 1), Pattern(0, 0));
  TBitmap empty;
  // An empty source and a null one both draw nothing.
  b.Canvas()->Draw(0, 0, &empty);
  b.Canvas()->Draw(0, 0, nullptr);
  EXPECT_EQ(knobtest::Copy(b).At(1, 1), Pattern(0, 0));
}

#ifndef _WIN32
TEST_F(Graphics, LoadBitmapReadsTheResourceByNameWithoutCase) {
  Image pic{3, 2, {0x010203u, 0x040506u, 0x070809u, 0x0A0B0Cu, 0x0D0E0Fu, 0x101112u}};
  Platform.OverrideResource("PIC", ResourceType::Bitmap, knobtest::BitmapResource(pic));
  Platform.OverrideResource("DOWN", ResourceType::Bitmap, knobtest::BitmapResource(pic, true));
  for (const wchar_t* name : {L"pic", L"PIC", L"Pic", L"down"}) {
    TBitmap b;
    // The bitmap owns the loaded handle and releases it at the end of each pass.
    b.SetHandle(LoadBitmapW(HInstance, name));
    ASSERT_NE(b.Handle(), nullptr);
    b.SetPixelFormat(pf32bit);
    EXPECT_TRUE(knobtest::SameImage(pic, knobtest::Copy(b), "loaded"));
  }
}

TEST_F(Graphics, LoadBitmapFailsOnMissingOrUnreadableResources) {
  // Each variant below changes one thing in this loadable resource. The offsets are those of a
  // BITMAPINFOHEADER: width at 4, bits per pixel at 14, compression at 16, all little-endian, so
  // clearing byte 4 turns width 2 into 0.
  auto good = knobtest::BitmapResource(Image{2, 2, {1, 2, 3, 4}});
  auto truncated = good;
  truncated.resize(truncated.size() - 1);
  auto compressed = good;
  compressed[16] = 1;
  auto eightBit = good;
  eightBit[14] = 8;
  auto noWidth = good;
  noWidth[4] = 0;
  const int before = detail::LiveSystemBitmaps();
  for (const auto& [name, bytes] : {std::pair{"truncated", truncated},
                                    {"compressed", compressed},
                                    {"eight-bit", eightBit},
                                    {"no width", noWidth},
                                    {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
                                    {"empty", std::vector<unsigned char>{}}}) {
    SCOPED_TRACE(name);
    Platform.OverrideResource("BAD", ResourceType::Bitmap, bytes);
    EXPECT_EQ(LoadBitmapW(HInstance, L"bad"), nullptr);
  }
  // With nullopt the name counts as having no resource at all.
  Platform.OverrideResource("BAD", ResourceType::Bitmap, std::nullopt);
  EXPECT_EQ(LoadBitmapW(HInstance, L"bad"), nullptr);
  EXPECT_EQ(LoadBitmapW(nullptr, L"knopf"), nullptr); // not this module
  // None of the failed loads may leave a system bitmap behind.
  EXPECT_EQ(detail::LiveSystemBitmaps(), before);
}
#else
// On Windows LoadBitmapW is the system's own, reading the executable's
// resource section (this test program carries the knob's resources): what
// it returns is a device bitmap, which a TBitmap copies into a DIB section
// of the toolkit's and releases.
TEST_F(Graphics, TakesOverTheSystemsBitmapWithEveryPixel) {
  const auto dib = FindEmbeddedResource("KNOPF", ResourceType::Bitmap);
  ASSERT_TRUE(dib);
  const auto* header = reinterpret_cast<const BITMAPINFO*>(dib->data());
  const int w = header->bmiHeader.biWidth;
  const int h = header->bmiHeader.biHeight;
  // The pixels follow the header directly, as a 24-bit bitmap without a colour table has them.
  const unsigned char* bits = dib->data() + header->bmiHeader.biSize;
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
  const std::size_t rowBytes = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  Image expected{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom first, so picture row 0 is the last one; each pixel's bytes are
      // blue, green, red.
      const unsigned char* p = bits + static_cast<std::size_t>(h - 1 - y) * rowBytes + 3 * static_cast<std::size_t>(x);
      expected.At(x, y) = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }

  const int before = detail::LiveSystemBitmaps();
  for (const wchar_t* name : {L"knopf", L"KNOPF"}) {
    HBITMAP loaded = LoadBitmapW(HInstance, name);
    ASSERT_NE(loaded, nullptr);
    BITMAP bm{};
    // A full-size result shows that the handle is alive here; the same call after SetHandle must
    // return 0, because the bitmap keeps its own copy and deletes this one.
    ASSERT_EQ(GetObjectW(loaded, sizeof bm, &bm), static_cast<int>(sizeof bm));
    {
      TBitmap b;
      b.SetHandle(loaded);
      EXPECT_EQ(GetObjectW(loaded, sizeof bm, &bm), 0) << "the device bitmap was not released";
      EXPECT_EQ(detail::LiveSystemBitmaps(), before + 1);
      EXPECT_EQ(b.PixelFormat(), pfDevice);
      EXPECT_EQ(b.Canvas()->Pixels(0, 0), 0x00FF00u); // green, as a TColor
      b.SetPixelFormat(pf32bit);
      EXPECT_TRUE(knobtest::SameImage(expected, knobtest::Copy(b), "knopf"));
    }
    EXPECT_EQ(detail::LiveSystemBitmaps(), before);
  }
  EXPECT_EQ(LoadBitmapW(HInstance, L"missing"), nullptr);
}
#endif

// An icon with a 1-bit mask and no alpha: the mask makes pixels transparent.
TEST_F(Graphics, DecodeIconTakesTransparencyFromTheMask) {
  // A 6-byte directory and one 16-byte entry: 2 x 2 pixels, 1 plane, 32 bits, and the image at
  // offset 22, right after them. The entry's size field stays zero.
  std::vector<unsigned char> ico{0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
  // Appends the n low bytes of v, lowest first, as the format stores its numbers.
  const auto put = [&](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) ico.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  // The 40-byte bitmap header. Its height is 4 for a 2-pixel-high icon because it counts the
  // colour rows and the mask rows together.
  put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4),
      put(0, 4);
  put(0x00000011, 4), put(0x00000022, 4); // bottom row
  put(0x00000033, 4), put(0x00000044, 4); // top row
  // The highest bit belongs to the leftmost pixel, so 0x40 marks the second one. Each mask row is
  // padded to four bytes.
  put(0x40, 4);                           // bottom mask row, first byte: the right pixel is transparent
  put(0x80, 4);                           // top mask row: the left pixel
  const auto icon = DecodeIcon(ico);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width, 2);
  // The result runs from the top row down. Unmasked pixels gain alpha 0xFF; masked ones keep their
  // colour with alpha 0.
  EXPECT_EQ(icon->Pixels, (std::vector<std::uint32_t>{0x00000033u, 0xFF000044u, 0xFF000011u, 0x00000022u}));
  // Even the loss of one padding byte from the last mask row makes the icon unreadable.
  ico.resize(ico.size() - 1);
  EXPECT_FALSE(DecodeIcon(ico));
}

} // namespace
