// SPDX-License-Identifier: MIT
// A picture held in tests and tools: Width x Height 32-bit pixels, top row
// first; 0x00RRGGBB for screens and bitmaps, 0xAARRGGBB for icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace knobtest {

struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  std::uint32_t At(int X, int Y) const { return Pixels[Index(X, Y)]; }
  std::uint32_t& At(int X, int Y) { return Pixels[Index(X, Y)]; }
  friend bool operator==(const Image&, const Image&) = default;

private:
  std::size_t Index(int X, int Y) const {
    return static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(X);
  }
};

} // namespace knobtest
