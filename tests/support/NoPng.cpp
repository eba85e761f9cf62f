// SPDX-License-Identifier: MIT
// Builds without zlib write no pictures: a mismatch is still reported, with
// its first differing pixel, but leaves no PNG behind.
#include "tests/support/Png.h"

namespace knobtest {

bool WritePng(const std::string&, int, int, std::span<const std::uint32_t>, PngChannels) { return false; }

} // namespace knobtest
