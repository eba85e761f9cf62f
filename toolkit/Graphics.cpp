// SPDX-License-Identifier: MIT
#include "toolkit/Graphics.h"

#include "toolkit/SysUtils.h"
#include "toolkit/platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace tk {

// Reads, fills and copies 32-bit pixels through canvases, manages the storage behind a bitmap, and
// decodes icon bytes into pixels. Canvas operations ask Surface() for pixels, origin and clip,
// shift their coordinates by the origin and stay inside the clip; those that write then report the
// altered rectangle through Changed(). A bitmap's canvas looks its pixels up through the bitmap on
// each request, so it follows when the storage is replaced. Changes of size or format go through
// Reallocate(), which fills a new system bitmap and hands it to SetHandle(), where the old one is
// released.
TColor ColorToRGB(TColor Color) {
  if ((Color & 0x80000000u) != 0) return platform::Current().SysColor(static_cast<int>(Color & 0xFFu));
  return Color;
}

// --- canvas ------------------------------------------------------------------

TColor TCanvas::Pixels(int X, int Y) {
  const TSurface s = Surface();
  const int x = s.Origin.X + X;
  const int y = s.Origin.Y + Y;
  if (!s.Clip.Contains(x, y)) return CLR_INVALID;
  // The top byte of a stored word is no part of the colour, so it is masked off before the
  // conversion.
  return ColorFromPixel(s.Pixels.At(x, y) & 0xFFFFFFu);
}

bool TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle) {
  const TSurface s = Surface();
  const int startX = s.Origin.X + X;
  const int startY = s.Origin.Y + Y;
  if (!s.Clip.Contains(startX, startY)) return false;
  const std::uint32_t key = PixelFromColor(ColorToRGB(Color));
  const std::uint32_t fill = PixelFromColor(ColorToRGB(Brush.Color));
  const auto qualifies = [&](std::uint32_t p) { return (p & 0xFFFFFFu) == key; };
  if (!qualifies(s.Pixels.At(startX, startY))) return false;

  // 4-connected, over the pixels that had the colour before the fill began: a
  // visited mark per pixel keeps a fill in the key colour itself finite.
  const TRect& clip = s.Clip;
  // Counts from the clip's corner, which need not be (0, 0): with Left 10, Top 5 and a width of
  // 20, pixel (12, 6) has index 1 * 20 + 2 = 22.
  const auto index = [&](int x, int y) {
    return static_cast<std::size_t>(y - clip.Top) * static_cast<std::size_t>(clip.Width()) +
           static_cast<std::size_t>(x - clip.Left);
  };
  std::vector<bool> seen(static_cast<std::size_t>(clip.Width()) * static_cast<std::size_t>(clip.Height()));
  std::vector<TPoint> todo{{startX, startY}};
  seen[index(startX, startY)] = true;
  TRect changed{startX, startY, startX + 1, startY + 1};
  while (!todo.empty()) {
    const TPoint p = todo.back();
    todo.pop_back();
    s.Pixels.At(p.X, p.Y) = fill;
    // Right and Bottom are exclusive, hence the + 1: a single filled pixel gives a rectangle of 1
    // x 1.
    changed = {std::min(changed.Left, p.X), std::min(changed.Top, p.Y), std::max(changed.Right, p.X + 1),
               std::max(changed.Bottom, p.Y + 1)};
    for (const TPoint n : {TPoint{p.X - 1, p.Y}, TPoint{p.X + 1, p.Y}, TPoint{p.X, p.Y - 1}, TPoint{p.X, p.Y + 1}}) {
      if (!clip.Contains(n.X, n.Y) || seen[index(n.X, n.Y)]) continue;
      // Marked when first met, not when taken off the stack, so a pixel is pushed at most once and
      // the stack cannot outgrow the clip area. Pixels of another colour are marked too and tested
      // only once.
      seen[index(n.X, n.Y)] = true;
      if (qualifies(s.Pixels.At(n.X, n.Y))) todo.push_back(n);
    }
  }
  Changed(changed);
  return true;
}

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
  if (!Graphic) return;
  const TPixels src = Graphic->Source();
  if (!src.Row0 || src.Width <= 0 || src.Height <= 0) return;
  const TSurface s = Surface();
  const int left = s.Origin.X + X;
  const int top = s.Origin.Y + Y;
  const TRect dest = Intersect({left, top, left + src.Width, top + src.Height}, s.Clip);
  if (dest.IsEmpty()) return;

  // Drawing an image on itself: copy through a buffer so that no row is read
  // after it was written.
  std::vector<std::uint32_t> own;
  TPixels from = src;
  if (src.Row0 == s.Pixels.Row0) {
    // Each row would be copied onto itself, and memcpy does not allow overlapping ranges.
    if (left == 0 && top == 0) return;
    own.resize(static_cast<std::size_t>(src.Width) * static_cast<std::size_t>(src.Height));
    for (int y = 0; y < src.Height; ++y)
      std::memcpy(&own[static_cast<std::size_t>(y) * static_cast<std::size_t>(src.Width)], src.Row(y),
                  static_cast<std::size_t>(src.Width) * 4);
    // The buffer holds the top row first. Row() subtracts y * Stride, so the stride must be
    // negative for addresses to rise with y.
    from = {own.data(), -static_cast<std::ptrdiff_t>(src.Width) * 4, src.Width, src.Height};
  }
  const auto count = static_cast<std::size_t>(dest.Width()) * 4;
  // Subtracting left and top turns surface positions back into image positions: a 10-pixel-wide
  // image at left = -3, clipped at 0, starts with its column 3.
  for (int y = dest.Top; y < dest.Bottom; ++y)
    std::memcpy(&s.Pixels.At(dest.Left, y), &from.At(dest.Left - left, y - top), count);
  Changed(dest);
}

// --- bitmap ------------------------------------------------------------------

std::string detail::BitmapOfSize(int Width, int Height) {
  // Computed in 64 bits because the product can exceed an int. Adding half a megabyte rounds to
  // the nearest: 5791 x 5791 needs 134142724 bytes, which the shift alone would report as 127 MB
  // instead of 128.
  const std::int64_t bytes = std::int64_t{4} * Width * Height;
  return "a bitmap of " + std::to_string(Width) + " x " + std::to_string(Height) + " pixels (" +
         std::to_string((bytes + (1 << 19)) >> 20) + " MB)";
}

class TBitmap::TBitmapCanvas final : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap& Owner) : FOwner(Owner) {}

protected:
  TSurface Surface() override {
    const TPixels p = FOwner.Source();
    return {p, {0, 0}, p.Row0 ? TRect{0, 0, p.Width, p.Height} : TRect{}};
  }
  // Drawing has already written into the bitmap's own storage, so there is nothing left to pass
  // on.
  void Changed(const TRect&) override {}

private:
  TBitmap& FOwner;
};

TBitmap::TBitmap() : FCanvas(std::make_unique<TBitmapCanvas>(*this)) {}

TBitmap::~TBitmap() { detail::ReleaseSystemBitmap(FHandle); }

int TBitmap::Width() const { return detail::SystemBitmapInfo(FHandle).Width; }
int TBitmap::Height() const { return detail::SystemBitmapInfo(FHandle).Height; }

void TBitmap::SetWidth(int Value) {
  if (Value != Width()) Reallocate(Value, Height(), PixelFormat() == pf32bit);
}

void TBitmap::SetHeight(int Value) {
  if (Value != Height()) Reallocate(Width(), Value, PixelFormat() == pf32bit);
}

TPixelFormat TBitmap::PixelFormat() const {
  return detail::SystemBitmapInfo(FHandle).DeviceIndependent ? pf32bit : pfDevice;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value != PixelFormat()) Reallocate(Width(), Height(), Value == pf32bit);
}

// The address points into the current storage and dangles once a change of size, format or handle
// replaces it.
void* TBitmap::ScanLine(int Row) const {
  if (PixelFormat() != pf32bit || Row < 0 || Row >= Height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return Source().Row(Row);
}

void TBitmap::Assign(const TBitmap* Source) {
  if (Source == this) return;
  if (!Source || !Source->FHandle) {
    SetHandle(nullptr);
    return;
  }
  const TSystemBitmapInfo info = detail::SystemBitmapInfo(Source->FHandle);
  // The copy is complete before SetHandle() releases the old storage, so a failed allocation
  // leaves this bitmap as it was. It keeps the source's format as well as its size.
  HBITMAP copy = detail::CreateSystemBitmap(info.Width, info.Height, info.DeviceIndependent);
  const TPixels from = Source->Source();
  const TPixels to = detail::SystemBitmapPixels(copy);
  for (int y = 0; y < info.Height && from.Row0; ++y)
    std::memcpy(to.Row(y), from.Row(y), static_cast<std::size_t>(info.Width) * 4);
  SetHandle(copy);
}

HBITMAP TBitmap::Handle() const { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  detail::ReleaseSystemBitmap(FHandle);
  // Cleared first so that an exception from AdoptSystemBitmap() cannot leave the released handle
  // here for the destructor to release again.
  FHandle = nullptr;
  FHandle = detail::AdoptSystemBitmap(Value);
}

TCanvas* TBitmap::Canvas() { return FCanvas.get(); }

TPixels TBitmap::Source() const { return detail::SystemBitmapPixels(FHandle); }

void TBitmap::Reallocate(int NewWidth, int NewHeight, bool DeviceIndependent) {
  HBITMAP fresh = detail::CreateSystemBitmap(NewWidth, NewHeight, DeviceIndependent);
  const TPixels to = detail::SystemBitmapPixels(fresh);
  const TPixels from = Source();
  const std::uint32_t background = PixelFromColor(ColorToRGB(FCanvas->Brush.Color));
  const int keepWidth = from.Row0 ? std::min(from.Width, NewWidth) : 0;
  const int keepHeight = from.Row0 ? std::min(from.Height, NewHeight) : 0;
  for (int y = 0; y < NewHeight && to.Row0; ++y) {
    std::uint32_t* row = to.Row(y);
    // Growing from 4 x 2 to 6 x 3 copies 4 pixels and fills 2 in rows 0 and 1, then fills all 6 in
    // row 2, where nothing is kept.
    const int kept = y < keepHeight ? keepWidth : 0;
    if (kept > 0) std::memcpy(row, from.Row(y), static_cast<std::size_t>(kept) * 4);
    std::fill(row + kept, row + NewWidth, background);
  }
  SetHandle(fresh);
}

// --- icons -------------------------------------------------------------------

std::optional<TIconImage> DecodeIcon(TBytes b) {
  // Low byte first, whatever the machine's own order. Neither reader checks bounds, so the size
  // tests below must come before the reads they cover.
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b.size() < 6 + 16 || u16(0) != 0 || u16(2) != 1 || u16(4) < 1) return std::nullopt;
  const std::size_t offset = u32(6 + 12);
  // The first test keeps the unsigned subtraction in the second from wrapping round.
  if (offset > b.size() || b.size() - offset < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(u32(offset + 4));
  const auto height = static_cast<std::int32_t>(u32(offset + 8));
  // The stored height counts the colour rows and the mask rows together, so a 32 x 32 icon says
  // 64. The limit of 256 is tested before 2 * width, which therefore cannot overflow.
  if (u32(offset) < 40 || u16(offset + 14) != 32 || u32(offset + 16) != 0 || width <= 0 || width > 256 ||
      height != 2 * width)
    return std::nullopt;
  const int size = width;
  const std::size_t colours = offset + u32(offset);
  // Mask rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 48 take 8.
  const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  const std::size_t mask = colours + static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4;
  if (mask > b.size() || b.size() - mask < maskRow * static_cast<std::size_t>(size)) return std::nullopt;

  TIconImage icon{size, size,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size))};
  bool anyAlpha = false;
  // If no pixel has a non-zero alpha byte, the alpha channel is taken as unused and the mask
  // decides; otherwise the stored alpha wins and the mask is ignored.
  for (std::size_t i = 0; i < icon.Pixels.size(); ++i) anyAlpha = anyAlpha || b[colours + 4 * i + 3] != 0;
  for (int y = 0; y < size; ++y) {
    const std::size_t stored = static_cast<std::size_t>(size - 1 - y); // bottom row first
    for (int x = 0; x < size; ++x) {
      const unsigned char* p =
          &b[colours + (stored * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      // The highest bit is the leftmost pixel: x = 10 reads byte 1 of the row, shifted right by 5.
      const bool transparent = (b[mask + stored * maskRow + static_cast<std::size_t>(x) / 8] >> (7 - x % 8) & 1) != 0;
      const std::uint32_t alpha = anyAlpha ? p[3] : (transparent ? 0u : 255u);
      icon.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
          alpha << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
  }
  return icon;
}

} // namespace tk
