// SPDX-License-Identifier: MIT
#include "tools/knobstrip/Png.h"

#include "tools/knobstrip/Error.h"
#include "tools/knobstrip/Stb.h"

#include <zlib.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace strip {
namespace {

// Reads and writes PNG pictures held in memory. Decoding goes over the same bytes in three passes:
// WalkChunks checks the chunks and gathers the header, CheckImageData inflates the image data into
// a scratch buffer to measure it, and only then does stb_image decode the file from its beginning.
// The header holds views into the caller's bytes, so those bytes must stay in place while it is in
// use. Encoding shares none of this: it checks the sizes against what stb_image_write can count in
// an int, and collects the finished file through a callback.
constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk's length, as the format limits it.
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFFu;

std::uint32_t BigEndian(const std::uint8_t* At) {
  // Each byte is widened to unsigned before its shift, as a byte of 0x80 or more shifted by 24
  // would not fit a signed int. The bytes 00 00 01 02 give 258.
  return std::uint32_t{At[0]} << 24 | std::uint32_t{At[1]} << 16 | std::uint32_t{At[2]} << 8 | At[3];
}

bool IsLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes that are not letters become '?', so that a damaged type cannot put control characters into
// a message. Validity is therefore judged on the raw bytes, not on this text.
std::string TypeText(const std::uint8_t* At) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += IsLetter(At[i]) ? static_cast<char>(At[i]) : '?';
  return text;
}

const char* ColourTypeText(std::uint8_t Type) {
  switch (Type) {
  case 0:
    return "grey";
  case 2:
    return "RGB";
  case 3:
    return "palette";
  case 4:
    return "grey with alpha";
  case 6:
    return "RGBA";
  default:
    // Null marks a type the format does not define, such as 1 or 5, and WalkChunks refuses the
    // file on it.
    return nullptr;
  }
}

// The bit depths the format allows for each colour type.
bool DepthAllowed(std::uint8_t Type, std::uint8_t Depth) {
  switch (Type) {
  case 0:
    return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8 || Depth == 16;
  case 3:
    return Depth == 1 || Depth == 2 || Depth == 4 || Depth == 8;
  default:
    // An undefined type would land here too, so WalkChunks asks ColourTypeText first.
    return Depth == 8 || Depth == 16;
  }
}

// What the chunks say of the picture: its size, once the whole file has
// been walked and found sound.
struct THeader {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t Depth = 0, Colour = 0, Interlace = 0;
  // These are views into the file's bytes, not copies.
  std::vector<std::span<const std::uint8_t>> Data; // the IDAT chunks' data, in order
};

// The bytes that a picture's image data unpack to: every row of every pass
// (one pass, or Adam7's seven) with its filter byte.
std::uint64_t UnpackedSize(const THeader& Header) {
  const unsigned channels = Header.Colour == 2 ? 3 : Header.Colour == 4 ? 2 : Header.Colour == 6 ? 4 : 1;
  const std::uint64_t bits = std::uint64_t{channels} * Header.Depth;
  const auto rows = [&](std::uint64_t Width, std::uint64_t Height) {
    // A row is rounded up to whole bytes before its filter byte is added: 10 pixels of 1 bit take
    // (10 + 7) / 8 = 2 bytes, and 3 with the filter. A pass without columns or rows adds nothing,
    // not even filter bytes.
    return Width == 0 || Height == 0 ? 0 : Height * ((Width * bits + 7) / 8 + 1);
  };
  if (Header.Interlace == 0) return rows(Header.Width, Header.Height);
  // Each pass is given as first column, first row, column step and row step.
  constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t size = 0;
  for (const auto& [x0, y0, dx, dy] : passes) {
    // Counts the positions From, From + Step and so on that lie below N. For N = 10, From = 4,
    // Step = 8 that is (10 - 4 + 7) / 8 = 1, column 4 alone. The comparison keeps the unsigned
    // subtraction from wrapping when the picture ends before the pass begins.
    const auto span = [](std::uint64_t N, int From, int Step) {
      return N > static_cast<std::uint64_t>(From)
                 ? (N - static_cast<std::uint64_t>(From) + static_cast<std::uint64_t>(Step) - 1) /
                       static_cast<std::uint64_t>(Step)
                 : 0;
    };
    size += rows(span(Header.Width, x0, dx), span(Header.Height, y0, dy));
  }
  return size;
}

// Inflates the image data into nothing, only to learn that it is sound and
// unpacks to no more than the picture holds, before the decoder takes memory
// for what it unpacks (a small file may unpack to gigabytes).
void CheckImageData(const THeader& Header, const std::string& Name) {
  const std::uint64_t expected = UnpackedSize(Header);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw TError(ExitFile, Name + ": not enough memory to unpack the picture");
  // Releases zlib's state on the throws below as well as on the normal way out.
  struct TEnd {
    z_stream* Z;
    ~TEnd() { inflateEnd(Z); }
  } end{&z};
  std::array<std::uint8_t, 65536> scratch;
  std::uint64_t unpacked = 0;
  int result = Z_OK;
  // The IDAT chunks together carry one zlib stream that may be cut at any byte, so z lives across
  // the chunks and only its input is exchanged. An empty chunk passes through without a call to
  // inflate.
  for (std::size_t i = 0; i < Header.Data.size() && result != Z_STREAM_END; ++i) {
    z.next_in = const_cast<Bytef*>(Header.Data[i].data());
    z.avail_in = static_cast<uInt>(Header.Data[i].size());
    while (z.avail_in > 0 && result != Z_STREAM_END) {
      z.next_out = scratch.data();
      z.avail_out = static_cast<uInt>(scratch.size());
      result = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, so it is not taken for damage.
      // Whatever else is neither success nor the end of the stream is, including a request for a
      // preset dictionary.
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        throw TError(ExitFile, Name + ": damaged: its image data cannot be unpacked (" +
                                   (z.msg ? std::string(z.msg) : std::string("zlib error ") + std::to_string(result)) +
                                   ")");
      unpacked += scratch.size() - z.avail_out;
      // Tested after every piece of at most 64 KB, so a stream that unpacks to gigabytes is given
      // up soon after it passes the expected size.
      if (unpacked > expected)
        throw TError(ExitFile, Name + ": damaged: its image data unpack to more than its " +
                                   std::to_string(Header.Width) + " x " + std::to_string(Header.Height) +
                                   " pixels hold");
      if (result == Z_BUF_ERROR && z.avail_out != 0) break; // wants the next chunk
    }
  }
  // With the test in the loop, getting past this means that the stream has ended and gave exactly
  // the expected number of bytes.
  if (result != Z_STREAM_END || unpacked < expected)
    throw TError(ExitFile, Name + ": truncated: its image data end before the last row of its pixels");
}

// Walks the chunks from the signature to IEND: every chunk whole, its type
// four letters, its checksum right; IHDR first and sound, at least one IDAT.
// The size limits are checked as soon as IHDR has been read.
THeader WalkChunks(std::span<const std::uint8_t> Bytes, const std::string& Name, std::uint64_t MaxPixels,
                   std::int32_t MaxSide) {
  const auto fail = [&](const std::string& What) { return TError(ExitFile, Name + ": " + What); };
  const std::size_t size = Bytes.size();
  if (size == 0) throw fail("the file is empty, not a PNG picture");
  // Compares only as many bytes as there are, so that a file cut off after 89 50 4E 47 is reported
  // as truncated below and not as something other than PNG.
  if (std::memcmp(Bytes.data(), Signature.data(), size < 8 ? size : 8) != 0)
    throw fail("not a PNG picture (it does not begin with the PNG signature)");
  if (size < 8) throw fail("truncated: the file ends inside the PNG signature");

  THeader header;
  bool idat = false;
  std::size_t at = 8;
  for (int index = 0;; ++index) {
    // The subtraction cannot wrap: at moves on only past a chunk that was found to lie wholly
    // inside the file.
    if (size - at < 8)
      throw fail("truncated: the file ends after " + std::to_string(size) + " bytes, before its IEND chunk");
    const std::uint8_t* chunk = Bytes.data() + at;
    const std::uint32_t length = BigEndian(chunk);
    const std::string type = TypeText(chunk + 4);
    if (!IsLetter(chunk[4]) || !IsLetter(chunk[5]) || !IsLetter(chunk[6]) || !IsLetter(chunk[7]))
      throw fail("damaged: the chunk at byte " + std::to_string(at) + " has no valid type");
    if (length > MaxChunkLength)
      throw fail("damaged: the " + type + " chunk at byte " + std::to_string(at) + " is longer than PNG allows");
    // After the 8 bytes of length and type there must be room for the data and the 4 bytes of
    // checksum. This has to come before the checksum is computed, which reads all of them.
    if (size - at - 8 < std::uint64_t{length} + 4)
      throw fail("truncated: the file ends inside its " + type + " chunk (at byte " + std::to_string(at) + ")");
    const std::uint8_t* data = chunk + 8;
    // The checksum covers the type and the data but not the length, hence the start at chunk + 4
    // and the 4 extra bytes.
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), chunk + 4, length + 4));
    if (crc != BigEndian(data + length))
      throw fail("damaged: the checksum of its " + type + " chunk (at byte " + std::to_string(at) + ") is wrong");

    if (index == 0) {
      if (type != "IHDR" || length != 13) throw fail("damaged: it does not begin with a sound IHDR chunk");
      header.Width = BigEndian(data);
      header.Height = BigEndian(data + 4);
      const std::uint8_t depth = data[8];
      const std::uint8_t colour = data[9];
      header.Depth = depth;
      header.Colour = colour;
      header.Interlace = data[12];
      if (header.Width == 0 || header.Height == 0 || header.Width > 0x7FFFFFFFu || header.Height > 0x7FFFFFFFu)
        throw fail("damaged: its IHDR chunk gives a size of " + std::to_string(header.Width) + " x " +
                   std::to_string(header.Height) + " pixels");
      const char* colourText = ColourTypeText(colour);
      // The bytes at 10 and 11 are the compression and filter methods, of which PNG defines only
      // 0. The byte at 12 is 0 for no interlacing or 1 for Adam7. The null test comes first, so
      // colourText can be used safely in the message below.
      if (!colourText || !DepthAllowed(colour, depth) || data[10] != 0 || data[11] != 0 || data[12] > 1)
        throw fail("damaged: its IHDR chunk names no kind of PNG picture (colour type " + std::to_string(colour) +
                   ", " + std::to_string(depth) + " bits)");
      // 16 bits are valid PNG and pass DepthAllowed, so they get a message of their own instead of
      // being called damage.
      if (depth == 16)
        throw fail(std::string("a 16-bit ") + colourText +
                   " picture; knobstrip takes 8 bits per channel (save it as 8-bit RGBA)");
      if (header.Width > static_cast<std::uint32_t>(MaxSide) || header.Height > static_cast<std::uint32_t>(MaxSide))
        throw fail("the picture is " + std::to_string(header.Width) + " x " + std::to_string(header.Height) +
                   " pixels; knobstrip turns pictures of at most " + std::to_string(MaxSide) + " pixels a side");
      // Multiplied in 64 bits: 65536 x 65536 would come out as 0 in 32 bits and pass any limit.
      if (std::uint64_t{header.Width} * header.Height > MaxPixels)
        throw fail("the picture is " + std::to_string(header.Width) + " x " + std::to_string(header.Height) +
                   " pixels, more than the limit of " + std::to_string(MaxPixels) + " pixels (--max-pixels)");
    } else if (type == "IHDR") {
      throw fail("damaged: it has a second IHDR chunk");
    }
    if (type == "IDAT") {
      idat = true;
      header.Data.emplace_back(data, length);
    }
    // The 12 bytes are the length, the type and the checksum around the data.
    at += std::size_t{length} + 12;
    // Whatever follows IEND is not looked at.
    if (type == "IEND") break;
  }
  if (!idat) throw fail("damaged: it holds no image data (no IDAT chunk)");
  CheckImageData(header, Name);
  return header;
}

} // namespace

TPicture DecodePng(std::span<const std::uint8_t> Bytes, const std::string& Name, std::uint64_t MaxPixels,
                   std::int32_t MaxSide) {
  const THeader header = WalkChunks(Bytes, Name, MaxPixels, MaxSide);
  // stb_image takes the length of its input as an int.
  if (Bytes.size() > static_cast<std::size_t>(INT_MAX))
    throw TError(ExitFile, Name + ": the file is larger than the 2 GB that knobstrip reads");

  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, while channels receives the file's own
  // count and goes unused. The smart pointer frees the pixels even if the copy below throws.
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(Bytes.data(), static_cast<int>(Bytes.size()), &width, &height, &channels, 4),
      stbi_image_free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    // This wording depends on STBI_FAILURE_USERMSG, which Stb.cpp defines; without it stb_image
    // gives a terser text and the comparison would no longer match.
    if (reason && std::strcmp(reason, "Out of memory") == 0)
      throw TError(ExitFile, Name + ": not enough memory to unpack the picture");
    throw TError(ExitFile, Name + ": damaged: its image data cannot be unpacked (" +
                               (reason ? std::string(reason) : std::string("no reason given")) + ")");
  }
  // The copy below takes its length from the header, so the decoder's buffer must have that very
  // size.
  if (static_cast<std::uint32_t>(width) != header.Width || static_cast<std::uint32_t>(height) != header.Height)
    throw TError(ExitFile, Name + ": damaged: its image data do not match its size");

  TPicture picture;
  picture.Width = width;
  picture.Height = height;
  const std::size_t bytes = std::size_t{4} * header.Width * header.Height;
  picture.Pixels.assign(pixels.get(), pixels.get() + bytes);
  return picture;
}

std::vector<std::uint8_t> EncodePng(const std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height,
                                    std::ptrdiff_t Stride, int Level) {
  if ((std::uint64_t{4} * static_cast<std::uint64_t>(Width) + 1) * static_cast<std::uint64_t>(Height) >
          MaxEncodedRowBytes ||
      Stride > INT_MAX || Stride < INT_MIN)
    throw TError(ExitFile, "a picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
                               " pixels is larger than knobstrip writes");
  // The encoder hands over the whole file at once.
  struct TOut {
    std::vector<std::uint8_t> Png;
    bool Failed = false;
  } out;
  // Captures nothing, so that it converts to the plain function pointer stb_image_write expects;
  // out arrives through Context. An exception must not leave it, as it would unwind through the
  // encoder before that frees its buffer, so a failure is noted in Failed instead.
  const auto take = [](void* Context, void* Data, int Size) {
    auto* to = static_cast<TOut*>(Context);
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    try {
      to->Png.assign(bytes, bytes + Size);
    } catch (const std::bad_alloc&) {
      to->Failed = true;
    }
  };
  // A global variable of stb_image_write, shared by all calls, so it is set anew before each
  // encoding.
  stbi_write_png_compression_level = Level;
  // The encoder returns 0 for its own failures but knows nothing of one in the callback, so both
  // are tested.
  if (!stbi_write_png_to_func(take, &out, Width, Height, 4, Pixels, static_cast<int>(Stride)) || out.Failed)
    throw TError(ExitFile, "not enough memory to pack a picture of " + std::to_string(Width) + " x " +
                               std::to_string(Height) + " pixels");
  // A member of a local is not moved on return by itself; without the move the whole file would be
  // copied.
  return std::move(out.Png);
}

} // namespace strip
