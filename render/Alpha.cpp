// SPDX-License-Identifier: MIT
// Straight and premultiplied alpha (render/Alpha.h).
#include "render/Alpha.h"

#include <bit>
#include <cstring>

namespace render {

namespace {

// (255 c + a div 2) div a as a product and a shift, exact for every c and a
// of 8 bits: with m = ceil(2^32 / a), N m / 2^32 exceeds N / a by less than
// N / 2^32 < 1 / a for every N = 255 c + a div 2 < 2^16, too little to reach
// the next integer.
constexpr std::array<std::uint64_t, 256> Reciprocals = [] {
  std::array<std::uint64_t, 256> r{};
  for (std::size_t a = 1; a < 256; ++a) r[a] = ((std::uint64_t{1} << 32) + a - 1) / a;
  return r;
}();

inline unsigned Straight(unsigned C, unsigned A) {
  const unsigned c = static_cast<unsigned>(((255 * C + A / 2) * Reciprocals[A]) >> 32);
  return c > 255 ? 255 : c;
}

} // namespace

void Premultiply(std::uint8_t* Pixels, std::size_t Count, int AlphaByte) {
  for (std::size_t i = 0; i < Count; ++i) {
    std::uint8_t* p = Pixels + 4 * i;
    const unsigned a = p[AlphaByte];
    if (a == 255) continue;
    for (int k = 0; k < 4; ++k)
      if (k != AlphaByte) p[k] = static_cast<std::uint8_t>(PremultipliedChannel(p[k], a));
  }
}

// StraightChannel for every colour and alpha: [a][c].
const std::array<std::array<std::uint8_t, 256>, 256>& StraightTable() {
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 256>, 256> t{};
    for (unsigned a = 0; a < 256; ++a)
      for (unsigned c = 0; c < 256; ++c) t[a][c] = static_cast<std::uint8_t>(a == 0 ? 0 : Straight(c, a));
    return t;
  }();
  return table;
}

void Unpremultiply(std::uint8_t* Pixels, std::size_t Count, int AlphaByte) {
  // Opaque pixels, and transparent ones without colour, stay as they are:
  // eight at a time are passed over where all do, as most of a frame's
  // pixels do.
  std::uint8_t maskBytes[4] = {};
  maskBytes[AlphaByte] = 0xFF;
  std::uint32_t mask;
  std::memcpy(&mask, maskBytes, 4);
  const auto& table = StraightTable();
  const auto convert = [&](std::uint8_t* P) {
    const std::uint8_t a = P[AlphaByte];
    const std::array<std::uint8_t, 256>& row = table[a];
    for (int c = 0; c < 4; ++c) P[c] = row[P[c]];
    P[AlphaByte] = a;
  };
  constexpr std::size_t group = 8;
  std::size_t i = 0;
  for (; i + group <= Count; i += group) {
    unsigned moves = 0;
    for (std::size_t k = 0; k < group; ++k) {
      std::uint32_t v;
      std::memcpy(&v, Pixels + 4 * (i + k), 4);
      moves |= static_cast<unsigned>(v != 0) & static_cast<unsigned>((v & mask) != mask);
    }
    if (moves == 0) continue;
    for (std::size_t k = i; k < i + group; ++k) convert(Pixels + 4 * k); // the others stay as they are here too
  }
  for (; i < Count; ++i) convert(Pixels + 4 * i);
}

std::uint32_t PremultipliedPixel(std::uint32_t Pixel, std::uint32_t AlphaMask) {
  const int shift = std::countr_zero(AlphaMask);
  const unsigned a = Pixel >> shift & 0xFFu;
  std::uint32_t out = Pixel & AlphaMask;
  for (int k = 0; k < 32; k += 8)
    if (k != shift) out |= std::uint32_t{PremultipliedChannel(Pixel >> k & 0xFFu, a)} << k;
  return out;
}

} // namespace render
