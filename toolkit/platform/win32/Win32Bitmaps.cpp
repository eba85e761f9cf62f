// SPDX-License-Identifier: MIT
// System bitmaps on Windows: every bitmap the toolkit stores is a 32-bit DIB
// section, bottom-up with rows of exactly 4 x width bytes, whose pixels the
// toolkit reads and writes in place. A bitmap that Windows made (the device
// bitmap that LoadBitmapW returns) is copied into one when a TBitmap takes
// it over.
#include "toolkit/Graphics.h"
#include "toolkit/SysUtils.h"

#include <map>
#include <new>
#include <string>

HINSTANCE HInstance = GetModuleHandleW(nullptr);

namespace tk::detail {

namespace {
struct TRecord {
  TSystemBitmapInfo Info;
  std::uint32_t* Bits = nullptr; // bottom row first; null for an empty bitmap
};

// Every system bitmap of the toolkit alive; never destroyed, so that bitmaps
// freed during shut-down still find it.
std::map<HBITMAP, TRecord>& Live() {
  static auto* live = new std::map<HBITMAP, TRecord>;
  return *live;
}

BITMAPINFO Header32(int Width, int Height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = Width;
  bi.bmiHeader.biHeight = Height; // positive: bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}
} // namespace

HBITMAP CreateSystemBitmap(int Width, int Height, bool DeviceIndependent) {
  if (Width < 0 || Height < 0 || Width > 65535 || Height > 65535 ||
      static_cast<std::int64_t>(Width) * Height > (std::int64_t{1} << 29))
    throw EInvalidGraphicOperation("Invalid bitmap size " + std::to_string(Width) + " x " + std::to_string(Height));
  // An empty bitmap still needs a handle of its own: it gets one pixel that
  // nobody sees.
  const bool empty = Width == 0 || Height == 0;
  const BITMAPINFO bi = Header32(empty ? 1 : Width, empty ? 1 : Height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    throw EOutOfMemory(BitmapOfSize(Width, Height));
  }
  try {
    Live()[bitmap] = {{Width, Height, DeviceIndependent}, empty ? nullptr : static_cast<std::uint32_t*>(bits)};
  } catch (const std::bad_alloc&) {
    ::DeleteObject(bitmap);
    throw EOutOfMemory(BitmapOfSize(Width, Height));
  }
  return bitmap;
}

TSystemBitmapInfo SystemBitmapInfo(HBITMAP Bitmap) {
  const auto it = Live().find(Bitmap);
  return it == Live().end() ? TSystemBitmapInfo{} : it->second.Info;
}

TPixels SystemBitmapPixels(HBITMAP Bitmap) {
  const auto it = Live().find(Bitmap);
  if (it == Live().end()) return {};
  const TRecord& r = it->second;
  if (!r.Bits) return {nullptr, 0, r.Info.Width, r.Info.Height};
  return {r.Bits + static_cast<std::size_t>(r.Info.Height - 1) * static_cast<std::size_t>(r.Info.Width),
          static_cast<std::ptrdiff_t>(r.Info.Width) * 4, r.Info.Width, r.Info.Height};
}

int LiveSystemBitmaps() { return static_cast<int>(Live().size()); }

HBITMAP AdoptSystemBitmap(HBITMAP Bitmap) {
  if (!Bitmap || Live().contains(Bitmap)) return Bitmap;
  BITMAP bm{};
  if (GetObjectW(Bitmap, sizeof bm, &bm) != sizeof bm) {
    ::DeleteObject(Bitmap);
    throw EInvalidGraphicOperation("Not a bitmap");
  }
  HBITMAP copy = nullptr;
  try {
    copy = CreateSystemBitmap(bm.bmWidth, bm.bmHeight, false);
  } catch (...) {
    ::DeleteObject(Bitmap);
    throw;
  }
  const TRecord& r = Live()[copy];
  if (r.Bits) {
    // On a true-colour display the device bitmap holds every pixel's exact
    // colour, and reading it as 32-bit rows keeps it.
    BITMAPINFO bi = Header32(bm.bmWidth, bm.bmHeight);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, Bitmap, 0, static_cast<UINT>(bm.bmHeight), r.Bits, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != bm.bmHeight) {
      ReleaseSystemBitmap(copy);
      ::DeleteObject(Bitmap);
      throw EInvalidGraphicOperation("The bitmap's pixels cannot be read");
    }
  }
  ::DeleteObject(Bitmap);
  return copy;
}

void ReleaseSystemBitmap(HBITMAP Bitmap) {
  if (!Bitmap) return;
  Live().erase(Bitmap);
  ::DeleteObject(Bitmap);
}

} // namespace tk::detail
