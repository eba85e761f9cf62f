// SPDX-License-Identifier: MIT
// The toolkit's own system bitmaps and bitmap resources, standing in for the
// window system's where it has none: 32-bit pixel storage with rows stored
// bottom-up, exactly 4 x width bytes each.
#include "toolkit/WinApi.h"

#include "toolkit/Graphics.h"
#include "toolkit/Resources.h"
#include "toolkit/SysUtils.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

struct HBITMAP__ {
  tk::TSystemBitmapInfo Info;
  std::vector<std::uint32_t> Bits; // bottom row first
};

struct HINSTANCE__ {};

namespace {
HINSTANCE__ ThisModule;

// Every system bitmap alive; never destroyed, so that bitmaps freed during
// shut-down still find it.
std::set<HBITMAP>& LiveBitmaps() {
  static auto* live = new std::set<HBITMAP>;
  return *live;
}

std::uint32_t ReadU32(tk::TBytes b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t ReadU16(tk::TBytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// A bitmap resource: a BITMAPINFOHEADER (or a larger header that begins
// with one), an optional colour table, then the rows. Only uncompressed
// 24- and 32-bit pictures are read.
HBITMAP DecodeBitmapResource(tk::TBytes b) {
  if (b.size() < 40) return nullptr;
  const std::uint32_t headerSize = ReadU32(b, 0);
  const auto width = static_cast<std::int32_t>(ReadU32(b, 4));
  const auto height = static_cast<std::int32_t>(ReadU32(b, 8));
  const std::uint16_t planes = ReadU16(b, 12);
  const std::uint16_t bits = ReadU16(b, 14);
  const std::uint32_t compression = ReadU32(b, 16);
  const std::uint32_t coloursUsed = ReadU32(b, 32);
  if (headerSize < 40 || headerSize > b.size() || planes != 1 || (bits != 24 && bits != 32) || compression != 0)
    return nullptr;
  if (width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767 || coloursUsed > 256)
    return nullptr;
  const int rows = height > 0 ? height : -height;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t offset = headerSize + 4u * coloursUsed;
  if (offset > b.size() || (b.size() - offset) / rowBytes < static_cast<std::size_t>(rows)) return nullptr;

  HBITMAP bitmap = tk::detail::CreateSystemBitmap(width, rows, false);
  const tk::TPixels pixels = tk::detail::SystemBitmapPixels(bitmap);
  const std::size_t step = bits / 8u;
  for (int stored = 0; stored < rows; ++stored) {
    const int y = height > 0 ? rows - 1 - stored : stored; // bottom-up unless the height is negative
    const unsigned char* in = b.data() + offset + static_cast<std::size_t>(stored) * rowBytes;
    std::uint32_t* out = pixels.Row(y);
    for (int x = 0; x < width; ++x, in += step) out[x] = std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
  }
  return bitmap;
}
} // namespace

HINSTANCE HInstance = &ThisModule;

HBITMAP LoadBitmapW(HINSTANCE Instance, const wchar_t* Name) {
  if (Instance != HInstance || Name == nullptr) return nullptr;
  std::string narrow;
  for (const wchar_t* c = Name; *c != 0; ++c) {
    if (*c < 0x20 || *c > 0x7E) return nullptr; // resource names of this program are plain ASCII
    narrow += static_cast<char>(*c);
  }
  const auto bytes = tk::FindProgramResource(narrow, tk::ResourceType::Bitmap);
  return bytes ? DecodeBitmapResource(*bytes) : nullptr;
}

BOOL DeleteObject(HBITMAP Object) {
  if (LiveBitmaps().erase(Object) == 0) return FALSE;
  delete Object;
  return TRUE;
}

namespace tk::detail {

HBITMAP CreateSystemBitmap(int Width, int Height, bool DeviceIndependent) {
  if (Width < 0 || Height < 0 || Width > 65535 || Height > 65535 ||
      static_cast<std::int64_t>(Width) * Height > (std::int64_t{1} << 29))
    throw EInvalidGraphicOperation("Invalid bitmap size " + std::to_string(Width) + " x " + std::to_string(Height));
  try {
    auto bitmap = std::make_unique<HBITMAP__>(
        HBITMAP__{{Width, Height, DeviceIndependent},
                  std::vector<std::uint32_t>(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))});
    LiveBitmaps().insert(bitmap.get());
    return bitmap.release();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(BitmapOfSize(Width, Height));
  }
}

TSystemBitmapInfo SystemBitmapInfo(HBITMAP Bitmap) { return Bitmap ? Bitmap->Info : TSystemBitmapInfo{}; }

TPixels SystemBitmapPixels(HBITMAP Bitmap) {
  if (!Bitmap || Bitmap->Bits.empty())
    return {nullptr, 0, Bitmap ? Bitmap->Info.Width : 0, Bitmap ? Bitmap->Info.Height : 0};
  const TSystemBitmapInfo& i = Bitmap->Info;
  // Row 0 is the top row, stored last; the row below it lies 4 x width bytes lower.
  return {Bitmap->Bits.data() + static_cast<std::size_t>(i.Height - 1) * static_cast<std::size_t>(i.Width),
          static_cast<std::ptrdiff_t>(i.Width) * 4, i.Width, i.Height};
}

int LiveSystemBitmaps() { return static_cast<int>(LiveBitmaps().size()); }

HBITMAP AdoptSystemBitmap(HBITMAP Bitmap) { return Bitmap; } // every system bitmap here is the toolkit's

void ReleaseSystemBitmap(HBITMAP Bitmap) { DeleteObject(Bitmap); }

} // namespace tk::detail
