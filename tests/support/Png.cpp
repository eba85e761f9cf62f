// SPDX-License-Identifier: MIT
// A PNG writer for RGB and RGBA pictures: one IHDR, one IDAT holding every
// row with filter type 0 ("none"), deflated by zlib, and the IEND chunk. And
// a reader for 8-bit RGB and RGBA files with any of the five row filters.
#include "tests/support/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace knobtest {
namespace {

// Larger pictures are refused rather than unpacked: no picture of ours comes
// near this.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 24;

constexpr std::array<unsigned char, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::vector<unsigned char>& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(static_cast<unsigned char>(Value >> shift));
}

std::uint32_t BigEndian(const unsigned char* In) {
  return std::uint32_t{In[0]} << 24 | std::uint32_t{In[1]} << 16 | std::uint32_t{In[2]} << 8 | In[3];
}

std::uint32_t Crc(const unsigned char* Data, std::size_t Size) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), Data, static_cast<uInt>(Size)));
}

// A chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<unsigned char>& Out, const char (&Type)[5], const std::vector<unsigned char>& Data) {
  PutBigEndian(Out, static_cast<std::uint32_t>(Data.size()));
  const std::size_t typeAt = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  PutBigEndian(Out, Crc(Out.data() + typeAt, Out.size() - typeAt));
}

// The Paeth predictor of the PNG filters: whichever of left, above and upper
// left is nearest to left + above - upper left, in that order on ties.
int Paeth(int Left, int Above, int UpperLeft) {
  const int p = Left + Above - UpperLeft;
  const int pa = std::abs(p - Left);
  const int pb = std::abs(p - Above);
  const int pc = std::abs(p - UpperLeft);
  if (pa <= pb && pa <= pc) return Left;
  return pb <= pc ? Above : UpperLeft;
}

} // namespace

bool WritePng(const std::string& Path, int Width, int Height, std::span<const std::uint32_t> Pixels,
              PngChannels Channels) {
  if (Width <= 0 || Height <= 0 || Pixels.size() != static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))
    return false;

  const bool alpha = Channels == PngChannels::Rgba;
  const std::size_t rowBytes = 1 + (alpha ? 4 : 3) * static_cast<std::size_t>(Width); // filter byte, then the pixels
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
      if (alpha) raw.push_back(static_cast<unsigned char>(p >> 24));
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
  // 8 bits a channel, RGB or RGBA, deflate, adaptive filters, no interlace.
  header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});

  std::vector<unsigned char> file(Signature.begin(), Signature.end());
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

std::optional<Image> ReadPng(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() < Signature.size() || !std::equal(Signature.begin(), Signature.end(), file.begin())) return {};

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;
  bool ended = false;
  std::vector<unsigned char> packed;
  for (std::size_t at = Signature.size(); !ended;) {
    if (file.size() - at < 12) return {};
    const std::uint32_t length = BigEndian(&file[at]);
    if (length > file.size() - at - 12) return {};
    const unsigned char* type = &file[at + 4];
    const unsigned char* data = type + 4;
    if (BigEndian(data + length) != Crc(type, length + 4)) return {};
    const std::string name(type, type + 4);
    if (name == "IHDR") {
      if (length != 13) return {};
      width = BigEndian(data);
      height = BigEndian(data + 4);
      const bool supported =
          data[8] == 8 && (data[9] == 2 || data[9] == 6) && data[10] == 0 && data[11] == 0 && data[12] == 0;
      if (!supported || width == 0 || height == 0 || std::uint64_t{width} * height > MaxPixels) return {};
      channels = data[9] == 6 ? 4 : 3;
    } else if (name == "IDAT") {
      packed.insert(packed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (channels == 0) return {};

  const std::size_t stride = static_cast<std::size_t>(channels) * width;
  std::vector<unsigned char> raw((stride + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return {};

  // Undoes the row filters in place: each byte is predicted from the byte of
  // the same channel to its left, above it, or both.
  std::vector<unsigned char> previous(stride, 0);
  Image picture{static_cast<int>(width), static_cast<int>(height), {}};
  picture.Pixels.reserve(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    unsigned char* row = &raw[y * (stride + 1)];
    const unsigned char filter = row[0];
    unsigned char* bytes = row + 1;
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= static_cast<std::size_t>(channels) ? bytes[i - static_cast<std::size_t>(channels)] : 0;
      const int above = previous[i];
      const int upperLeft =
          i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
      int predicted = 0;
      switch (filter) {
      case 0:
        break;
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = above;
        break;
      case 3:
        predicted = (left + above) / 2;
        break;
      case 4:
        predicted = Paeth(left, above, upperLeft);
        break;
      default:
        return {};
      }
      bytes[i] = static_cast<unsigned char>(bytes[i] + predicted);
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = bytes + static_cast<std::size_t>(channels) * x;
      const std::uint32_t a = channels == 4 ? p[3] : 0xFF;
      picture.Pixels.push_back(a << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
    previous.assign(bytes, bytes + stride);
  }
  return picture;
}

} // namespace knobtest
