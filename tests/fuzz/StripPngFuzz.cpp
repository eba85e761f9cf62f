// SPDX-License-Identifier: MIT
// knobstrip's PNG reader on any bytes, as they come and with the checksum of
// every whole chunk made right (so that mutations reach the decoder rather
// than stop at the checksums): it refuses them with a message or gives a
// picture of the size its header names, which is written and read back
// unchanged.
#include "tools/knobstrip/Error.h"
#include "tools/knobstrip/Png.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Decode(const std::vector<std::uint8_t>& Bytes) {
  strip::TPicture picture;
  try {
    picture = strip::DecodePng(Bytes, "input", std::uint64_t{1} << 22, 8192);
  } catch (const strip::TError& error) {
    if (error.Code() != strip::ExitFile || error.what()[0] == '\0') __builtin_trap();
    return;
  }
  const std::size_t bytes =
      std::size_t{4} * static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height);
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Pixels.size() != bytes) __builtin_trap();
  const std::vector<std::uint8_t> png =
      strip::EncodePng(picture.Pixels.data(), picture.Width, picture.Height, 4 * std::ptrdiff_t{picture.Width}, 1);
  if (strip::DecodePng(png, "written", std::uint64_t{1} << 22, 8192).Pixels != picture.Pixels) __builtin_trap();
}

// The checksums of the whole chunks after the signature, set right.
std::vector<std::uint8_t> WithChecksums(std::vector<std::uint8_t> Bytes) {
  std::size_t at = 8;
  while (Bytes.size() >= at + 12) {
    const std::uint32_t length = std::uint32_t{Bytes[at]} << 24 | std::uint32_t{Bytes[at + 1]} << 16 |
                                 std::uint32_t{Bytes[at + 2]} << 8 | Bytes[at + 3];
    if (length > Bytes.size() - at - 12) break;
    const auto crc = static_cast<std::uint32_t>(crc32(0, Bytes.data() + at + 4, length + 4));
    for (int i = 0; i < 4; ++i)
      Bytes[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += std::size_t{length} + 12;
  }
  return Bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::vector<std::uint8_t> bytes(Data, Data + Size);
  Decode(bytes);
  Decode(WithChecksums(bytes));
  return 0;
}
