// SPDX-License-Identifier: MIT
// stb_image's PNG decoder and stb_image_write's PNG encoder, compiled once.
// Memory only (no stdio); the encoder's deflate is zlib's on every core
// (Deflate.h), which packs tighter and faster than stb_image_write's own.
#include "tools/knobstrip/Deflate.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// stb_image_write's hook for compression: Size bytes at Data deflated at
// zlib level Level into memory from malloc (which it frees), or null.
unsigned char* Deflate(unsigned char* Data, int Size, int* OutSize, int Level) {
  try {
    const std::vector<std::uint8_t> stream = strip::Deflate(Data, static_cast<std::size_t>(Size), Level);
    if (stream.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(stream.size()));
    if (!out) return nullptr;
    std::memcpy(out, stream.data(), stream.size());
    *OutSize = static_cast<int>(stream.size());
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

} // namespace

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS Deflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "tools/knobstrip/Stb.h"
