// SPDX-License-Identifier: MIT
// Pictures for a person to look at, and for the desktop: a window's or the
// headless screen's pixels written as a PNG file, and PNG files read back.
#pragma once

#include "tests/support/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace knobtest {

enum class PngChannels {
  Rgb,  // 0x00RRGGBB: the top byte is dropped
  Rgba, // 0xAARRGGBB: the top byte is the opacity
};

// Writes Width x Height pixels, top row first, as an 8-bit RGB or RGBA PNG.
// Returns false, leaving no file behind, when the sizes do not match the
// pixels or the file cannot be written.
bool WritePng(const std::string& Path, int Width, int Height, std::span<const std::uint32_t> Pixels,
              PngChannels Channels = PngChannels::Rgb);

// Reads an 8-bit RGB or RGBA PNG without interlacing, as pixels 0xAARRGGBB
// (opaque where the file has no alpha). Nothing when the file cannot be read,
// is no such PNG, or a checksum does not match.
std::optional<Image> ReadPng(const std::string& Path);

} // namespace knobtest
