// A PNG writer for RGB pictures: one IHDR, one IDAT holding every row with
// filter type 0 ("none"), deflated by zlib, and the IEND chunk.
#include "tests/support/Png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace knobtest {
namespace {

void PutBigEndian(std::vector<unsigned char>& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(static_cast<unsigned char>(Value >> shift));
}

// A chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<unsigned char>& Out, const char (&Type)[5], const std::vector<unsigned char>& Data) {
  PutBigEndian(Out, static_cast<std::uint32_t>(Data.size()));
  const std::size_t typeAt = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), Out.data() + typeAt, static_cast<uInt>(Out.size() - typeAt));
  PutBigEndian(Out, static_cast<std::uint32_t>(crc));
}

} // namespace

bool WritePng(const std::string& Path, int Width, int Height, std::span<const std::uint32_t> Pixels) {
  if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))
    return false;

  const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(Width); // filter byte, then R, G, B
  std::vector<unsigned char> raw;
  raw.reserve(rowBytes * static_cast<std::size_t>(Height));
  for (int y = 0; y < Height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < Width; ++x) {
      const std::uint32_t p =
          Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
      raw.push_back(static_cast<unsigned char>(p >> 16));
      raw.push_back(static_cast<unsigned char>(p >> 8));
      raw.push_back(static_cast<unsigned char>(p));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  PutBigEndian(header, static_cast<std::uint32_t>(Width));
  PutBigEndian(header, static_cast<std::uint32_t>(Height));
  header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits a channel, RGB, deflate, adaptive filters, no interlace

  std::vector<unsigned char> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::FILE* out = std::fopen(Path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::remove(Path.c_str());
    return false;
  }
  return true;
}

} // namespace knobtest
