// Pictures for a person to look at: a window's or the headless screen's
// pixels written as a PNG file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace knobtest {

// Writes Width x Height pixels 0x00RRGGBB, top row first, as an 8-bit RGB
// PNG (the top byte is dropped). Returns false, leaving no file behind, when
// the sizes do not match the pixels or the file cannot be written.
bool WritePng(const std::string& Path, int Width, int Height, std::span<const std::uint32_t> Pixels);

} // namespace knobtest
