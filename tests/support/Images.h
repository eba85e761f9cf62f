// Pictures in tests: copies of bitmaps and screens, exact comparison that
// names the first differing pixel and leaves both pictures behind as BMP.
#pragma once

#include "toolkit/Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace knobtest {

struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels; // 0x00RRGGBB, top row first

  std::uint32_t At(int X, int Y) const {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)];
  }
  std::uint32_t& At(int X, int Y) {
    return Pixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X)];
  }
  friend bool operator==(const Image&, const Image&) = default;
};

// A copy with the top byte of every pixel cleared.
Image Copy(const tk::TPixels& P);
Image Copy(tk::TBitmap& B);
Image Crop(const Image& I, int Left, int Top, int Width, int Height);

// I as a bitmap resource: a 40-byte info header and the rows, 24 bits a
// pixel, bottom-up (or top-down with TopDown), without the 14-byte file header.
std::vector<unsigned char> BitmapResource(const Image& I, bool TopDown = false);

// Writes I as a 24-bit bottom-up BMP file.
void WriteBmp(const Image& I, const std::string& Path);

// Equal in size and every pixel (top bytes ignored). On a mismatch, names the
// first differing pixel with both colours and writes <Name>-expected.bmp and
// <Name>-actual.bmp into the working directory.
::testing::AssertionResult SameImage(const Image& Expected, const Image& Actual, const std::string& Name);

} // namespace knobtest
