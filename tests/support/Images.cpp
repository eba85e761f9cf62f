// SPDX-License-Identifier: MIT
#include "tests/support/Images.h"

#include "tests/support/Png.h"

#include <cstdio>

namespace knobtest {

// Converts pictures between the toolkit's bitmaps, the test Image and bitmap resource bytes, and
// compares two of them exactly. The TBitmap form of Copy only works out how the rows lie in memory
// and hands a TPixels view to the other form, which clears each pixel's top byte. Encode does the
// work behind BitmapResource, and SameImage turns to WritePng once a pixel differs.
Image Copy(const tk::TPixels& P) {
  Image i{P.Width, P.Height, {}};
  i.Pixels.reserve(static_cast<std::size_t>(P.Width) * static_cast<std::size_t>(P.Height));
  for (int y = 0; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) i.Pixels.push_back(P.At(x, y) & 0xFFFFFFu);
  return i;
}

Image Copy(tk::TBitmap& B) {
  const auto* row0 = static_cast<std::uint32_t*>(B.ScanLine(0));
  // The stride is row 0's address minus row 1's, so it is positive when lower rows lie at lower
  // addresses. A bitmap of one row has no second row to measure against and gets 0.
  const auto stride = B.Height() > 1
                          ? reinterpret_cast<const std::byte*>(row0) - static_cast<const std::byte*>(B.ScanLine(1))
                          : std::ptrdiff_t{0};
  return Copy(tk::TPixels{const_cast<std::uint32_t*>(row0), stride, B.Width(), B.Height()});
}

// The rectangle must lie wholly inside I, because At does no bounds check.
Image Crop(const Image& I, int Left, int Top, int Width, int Height) {
  Image c{Width, Height, {}};
  for (int y = Top; y < Top + Height; ++y)
    for (int x = Left; x < Left + Width; ++x) c.Pixels.push_back(I.At(x, y));
  return c;
}

namespace {
std::vector<unsigned char> Encode(const Image& I, bool TopDown) {
  // Rows are padded to a multiple of four bytes: 111 pixels take 333 bytes and become 336.
  const auto rowBytes = static_cast<std::uint32_t>((I.Width * 3 + 3) / 4 * 4);
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(I.Height);
  std::vector<unsigned char> b;
  const auto put = [&](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
  };
  put(40, 4);
  put(static_cast<std::uint32_t>(I.Width), 4);
  // A negative height is how the info header marks rows stored top-down.
  put(static_cast<std::uint32_t>(TopDown ? -I.Height : I.Height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(imageBytes, 4);
  put(2834, 4);
  put(2834, 4);
  put(0, 4);
  put(0, 4);
  for (int row = 0; row < I.Height; ++row) {
    const int y = TopDown ? row : I.Height - 1 - row;
    // Low byte first puts 0x00RRGGBB down as blue, green, red, the order of 24-bit bitmaps.
    for (int x = 0; x < I.Width; ++x) put(I.At(x, y), 3);
    for (auto k = static_cast<std::uint32_t>(I.Width * 3); k < rowBytes; ++k) b.push_back(0);
  }
  return b;
}
} // namespace

std::vector<unsigned char> BitmapResource(const Image& I, bool TopDown) { return Encode(I, TopDown); }

::testing::AssertionResult SameImage(const Image& Expected, const Image& Actual, const std::string& Name) {
  // Sizes must agree before the loops, since both pictures are read at the same coordinates.
  if (Expected.Width != Actual.Width || Expected.Height != Actual.Height)
    return ::testing::AssertionFailure() << Name << ": expected " << Expected.Width << " x " << Expected.Height
                                         << ", got " << Actual.Width << " x " << Actual.Height;
  for (int y = 0; y < Expected.Height; ++y)
    for (int x = 0; x < Expected.Width; ++x)
      if (Expected.At(x, y) != Actual.At(x, y)) {
        const bool saved = WritePng(Name + "-expected.png", Expected.Width, Expected.Height, Expected.Pixels) &&
                           WritePng(Name + "-actual.png", Actual.Width, Actual.Height, Actual.Pixels);
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s: first difference at (%d, %d): expected %06X, got %06X", Name.c_str(),
                      x, y, Expected.At(x, y), Actual.At(x, y));
        return ::testing::AssertionFailure()
               << buffer << (saved ? " (both pictures written as " + Name + "-*.png)" : " (no pictures written)");
      }
  return ::testing::AssertionSuccess();
}

} // namespace knobtest
