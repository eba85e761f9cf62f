// SPDX-License-Identifier: MIT
// PNG in and out. Reading takes 8-bit (and lower) grey, grey with alpha, RGB,
// RGBA and palette pictures, interlaced or not, and gives straight RGBA; it
// walks the file's chunks first (signature, IHDR, lengths and checksums) and
// unpacks the image data once into nothing, so that a file that is no PNG, is
// cut short, is damaged, has 16-bit samples or unpacks to more than its size
// is refused with a message that says so, and a picture's size is checked
// before any pixel memory is taken. The samples are then decoded by
// stb_image. Writing gives 8-bit RGBA with straight alpha, rows filtered by
// stb_image_write and deflated by zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace strip {

// A picture: Width x Height pixels of 4 bytes, red, green, blue, alpha
// (straight), rows 4 x Width bytes apart, top row first.
struct TPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Pixels;
};

// Decodes the PNG file held in Bytes. Name stands for the file in messages.
// Refuses pictures wider or higher than MaxSide or of more than MaxPixels
// pixels before it takes memory for them. Throws TError (ExitFile) with a
// message "<Name>: <what is wrong>".
TPicture DecodePng(std::span<const std::uint8_t> Bytes, const std::string& Name, std::uint64_t MaxPixels,
                   std::int32_t MaxSide);

// The largest number of bytes of filtered rows that EncodePng takes, (4 x
// Width + 1) x Height: the encoder's sizes are int.
inline constexpr std::uint64_t MaxEncodedRowBytes = 0x7FFF0000u;

// Encodes Width x Height RGBA pixels (straight alpha, rows Stride bytes
// apart) as a PNG file in memory, deflated at zlib level Level (0 to 9).
// Throws TError (ExitFile) where the memory cannot be had.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height,
                                    std::ptrdiff_t Stride, int Level);

} // namespace strip
