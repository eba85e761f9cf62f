// SPDX-License-Identifier: MIT
// The library's one rounding rule between straight and premultiplied alpha,
// for 8-bit channels c and alpha a:
//   premultiplied  c -> (c a + 127) div 255, which is c a / 255 rounded to
//                  the nearest integer (255 being odd, never a tie);
//   straight       c -> (255 c + a div 2) div a, c 255 / a rounded with
//                  halves up; 0 where a is 0, and at most 255 (a colour above
//                  its alpha, which no premultiplied pixel has, gives 255).
// Opaque pixels (a = 255) keep their colour both ways.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace render {

constexpr unsigned PremultipliedChannel(unsigned C, unsigned A) { return (C * A + 127) / 255; }
constexpr unsigned StraightChannel(unsigned C, unsigned A) {
  if (A == 0) return 0;
  const unsigned c = (255 * C + A / 2) / A;
  return c > 255 ? 255 : c;
}

// Pixels are 4 bytes, the alpha in the byte AlphaByte (0 to 3) and colour in
// the others; Count pixels at Pixels, in place.
void Premultiply(std::uint8_t* Pixels, std::size_t Count, int AlphaByte);
void Unpremultiply(std::uint8_t* Pixels, std::size_t Count, int AlphaByte);

// The same for one pixel word, its alpha in the byte that AlphaMask covers.
std::uint32_t PremultipliedPixel(std::uint32_t Pixel, std::uint32_t AlphaMask);

} // namespace render
