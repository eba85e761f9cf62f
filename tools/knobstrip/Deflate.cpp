// SPDX-License-Identifier: MIT
#include "tools/knobstrip/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace strip {
namespace {

// Block I of the data as raw deflate (no header), ended with a sync flush,
// or finished where it is the last.
std::vector<std::uint8_t> DeflateBlockOf(const std::uint8_t* Data, std::size_t Size, std::size_t I, int Level) {
  const std::size_t from = I * DeflateBlock;
  const std::size_t length = std::min(DeflateBlock, Size - from);
  const bool last = from + length == Size;
  // The negative window bits make zlib leave out its own header and checksum; Deflate writes one
  // of each around the joined blocks.
  z_stream z{};
  if (deflateInit2(&z, Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  // Frees zlib's state on the throws below as well as on the return.
  struct TEnd {
    z_stream* Z;
    ~TEnd() { deflateEnd(Z); }
  } end{&z};
  if (from > 0) {
    // A decoder still has these bytes in its window when it reaches the block, so matches may
    // reach back across the cut. Block 1 starts at 1048576 and is given 1015808 to 1048575.
    const std::size_t window = std::min<std::size_t>(from, 32768);
    deflateSetDictionary(&z, Data + from - window, static_cast<uInt>(window));
  }
  // deflate is called once, so the output must fit whole; the extra bytes leave room for the empty
  // stored block of a sync flush.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(length)) + 16);
  z.next_in = const_cast<Bytef*>(Data + from);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) || z.avail_in != 0) throw std::bad_alloc();
  out.resize(out.size() - z.avail_out);
  return out;
}

} // namespace

std::vector<std::uint8_t> Deflate(const std::uint8_t* Data, std::size_t Size, int Level) {
  // Empty data still takes one block, which finishes the stream. 2500000 bytes make 3.
  const std::size_t blocks = Size == 0 ? 1 : (Size + DeflateBlock - 1) / DeflateBlock;
  std::vector<std::vector<std::uint8_t>> parts(blocks);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    // The counter hands out each index once, so no two threads write the same part, and the parts
    // stay in data order whichever thread is done first.
    for (std::size_t i; (i = next++) < blocks && !failed;) {
      // An exception that left a helper's function would end the program; the flag carries it to
      // the calling thread.
      try {
        parts[i] = DeflateBlockOf(Data, Size, i, Level);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
    }
  };
  // hardware_concurrency may return 0. The calling thread works too, so the helpers are one fewer.
  const std::size_t threads = std::min<std::size_t>(blocks, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failed) throw std::bad_alloc();

  // The zlib header (deflate, a 32 KiB window, the level's class), the
  // blocks, and the Adler-32 of the data.
  std::vector<std::uint8_t> stream;
  std::size_t total = 6;
  for (const auto& part : parts) total += part.size();
  stream.reserve(total);
  const unsigned levelClass = Level < 2 ? 0 : Level < 6 ? 1 : Level == 6 ? 2 : 3;
  const unsigned header = 0x7800u | levelClass << 6;
  stream.push_back(0x78);
  // The two header bytes, read as one big-endian number, must be a multiple of 31. Level 6 gives
  // 0x7880, remainder 3, so 28 is added: 0x789C.
  stream.push_back(static_cast<std::uint8_t>((header + 31 - header % 31) & 0xFF));
  for (const auto& part : parts) stream.insert(stream.end(), part.begin(), part.end());
  uLong adler = adler32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < Size; at += DeflateBlock)
    adler = adler32(adler, Data + at, static_cast<uInt>(std::min(DeflateBlock, Size - at)));
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}

} // namespace strip
