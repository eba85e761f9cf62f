// SPDX-License-Identifier: MIT
// A zlib stream of a PNG's filtered rows, deflated on every core: the data
// is cut into blocks of a fixed size, each block deflated on its own with
// the 32 KiB before it as its dictionary and ended on a byte boundary, and
// the blocks joined into one stream. The bytes depend on the data and the
// level only, not on the number of threads, so that every machine writes
// the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace strip {

// The size of the blocks.
inline constexpr std::size_t DeflateBlock = std::size_t{1} << 20;

// Size bytes at Data deflated at zlib level Level (0 to 9) into a zlib
// stream. Throws std::bad_alloc where the memory cannot be had.
std::vector<std::uint8_t> Deflate(const std::uint8_t* Data, std::size_t Size, int Level);

} // namespace strip
