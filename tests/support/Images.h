// SPDX-License-Identifier: MIT
// Pictures in tests: copies of bitmaps and screens, bitmap resources made
// from them, and exact comparison that names the first differing pixel and
// leaves both pictures behind as PNG.
#pragma once

#include "tests/support/Image.h"
#include "toolkit/Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace knobtest {

// A copy with the top byte of every pixel cleared.
Image Copy(const tk::TPixels& P);
Image Copy(tk::TBitmap& B);
Image Crop(const Image& I, int Left, int Top, int Width, int Height);

// I as a bitmap resource: a 40-byte info header and the rows, 24 bits a
// pixel, bottom-up (or top-down with TopDown), without the 14-byte file header.
std::vector<unsigned char> BitmapResource(const Image& I, bool TopDown = false);

// Equal in size and every pixel. On a mismatch, names the first differing
// pixel with both colours and writes <Name>-expected.png and
// <Name>-actual.png into the working directory.
::testing::AssertionResult SameImage(const Image& Expected, const Image& Actual, const std::string& Name);

} // namespace knobtest
