// SPDX-License-Identifier: MIT
// stb_image's PNG decoder and stb_image_write's PNG encoder, compiled once.
// Memory only (no stdio); the encoder's deflate is zlib's, which packs
// tighter than stb_image_write's own.
#include <zlib.h>

#include <climits>
#include <cstdlib>

namespace {

// stb_image_write's hook for compression: Size bytes at Data deflated at
// zlib level Level into memory from malloc (which it frees), or null.
unsigned char* Deflate(unsigned char* Data, int Size, int* OutSize, int Level) {
  const uLong bound = compressBound(static_cast<uLong>(Size));
  if (bound > static_cast<uLong>(INT_MAX)) return nullptr;
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (!out) return nullptr;
  uLongf size = bound;
  if (compress2(out, &size, Data, static_cast<uLong>(Size), Level) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *OutSize = static_cast<int>(size);
  return out;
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
