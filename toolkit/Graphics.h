// SPDX-License-Identifier: MIT
// Bitmaps and drawing surfaces: 32-bit pixel storage with row access, pixel
// reads, the brush, surface flood fill and opaque, clipped drawing.
#pragma once

#include "toolkit/Resources.h"
#include "toolkit/Types.h"
#include "toolkit/WinApi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk {

// Colour of a system colour index (COLOR_BTNFACE is 15) as the running
// platform defines it; an RGB value passes unchanged.
TColor ColorToRGB(TColor Color);

// Returned by TCanvas::Pixels outside the surface (Windows defines it as
// the same value).
#ifndef CLR_INVALID
inline constexpr TColor CLR_INVALID = 0xFFFFFFFFu;
#endif

// A view of 32-bit pixels 0x00RRGGBB: pixel (x, y), y counted from the top,
// is the word at Row0 - y * Stride + 4 * x, Stride in bytes and signed.
struct TPixels {
  std::uint32_t* Row0 = nullptr;
  std::ptrdiff_t Stride = 0;
  int Width = 0;
  int Height = 0;

  std::uint32_t* Row(int y) const {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(Row0) - y * Stride);
  }
  std::uint32_t& At(int x, int y) const { return Row(y)[x]; }
};

enum TPixelFormat : std::uint8_t { pfDevice, pf32bit };
enum TFillStyle : std::uint8_t { fsSurface };

struct TBrush {
  TColor Color = clWhite;
};

class TCanvas;

class TGraphic : public TObject {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;

protected:
  friend class TCanvas;
  // The pixels to copy when the graphic is drawn; empty for an empty graphic.
  virtual TPixels Source() const = 0;
};

class TCanvas : public TObject {
public:
  TBrush Brush;

  // The colour of the pixel at (X, Y) as an RGB value; CLR_INVALID outside.
  TColor Pixels(int X, int Y);

  // fsSurface: every pixel of exactly Color (red, green and blue; the top
  // byte does not count) that is 4-connected to (X, Y) through such pixels
  // takes the brush colour. Returns false and changes nothing when (X, Y)
  // has another colour or lies outside the surface.
  bool FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);

  // Copies every pixel of Graphic with its top-left corner at (X, Y),
  // opaque and one to one, clipped to the canvas. An empty graphic draws
  // nothing; drawing an image on its own canvas at (0, 0) changes nothing.
  void Draw(int X, int Y, const TGraphic* Graphic);

protected:
  struct TSurface {
    TPixels Pixels;
    TPoint Origin; // where the canvas's (0, 0) lies in Pixels
    TRect Clip;    // in Pixels' coordinates
  };
  // The surface that drawing reaches at this moment.
  virtual TSurface Surface() = 0;
  // Called after a drawing operation changed Rect of the surface.
  virtual void Changed(const TRect& Rect) = 0;
};

// The toolkit's system bitmap (HBITMAP): owner of the pixel storage, 32 bits
// a pixel, rows bottom-up of exactly 4 x width bytes.
struct TSystemBitmapInfo {
  int Width = 0;
  int Height = 0;
  bool DeviceIndependent = false;
};

class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;

  int Width() const override;
  int Height() const override;
  // Setting the current value does nothing. Any other value reallocates the
  // storage at the new size; the old pixels stay at the top-left and the
  // added area takes the canvas's brush colour.
  void SetWidth(int Value);
  void SetHeight(int Value);

  TPixelFormat PixelFormat() const;
  // Converts to the given format, keeping size and picture; pf32bit makes a
  // device-independent image whose rows can be addressed. Setting the
  // current format does nothing.
  void SetPixelFormat(TPixelFormat Value);

  // Address of row Row, counted from the top, of a pf32bit image. Rows are
  // stored bottom-up, so row 0 lies highest. A row outside 0 to Height - 1,
  // or a bitmap that is not pf32bit, raises EInvalidGraphicOperation.
  void* ScanLine(int Row) const;

  // Becomes a copy of Source with storage of its own.
  void Assign(const TBitmap* Source);

  HBITMAP Handle() const;
  // Takes over a system bitmap (the bitmap releases it when freed or given
  // another); null makes the bitmap empty.
  void SetHandle(HBITMAP Value);

  TCanvas* Canvas();

protected:
  TPixels Source() const override;

private:
  class TBitmapCanvas;
  void Reallocate(int NewWidth, int NewHeight, bool DeviceIndependent);

  HBITMAP FHandle = nullptr;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

// System bitmaps, for the toolkit and its platforms.
namespace detail {
// Raises EOutOfMemory, naming the bitmap's size, when its pixels cannot be
// had.
HBITMAP CreateSystemBitmap(int Width, int Height, bool DeviceIndependent);
// "a bitmap of 5791 x 5791 pixels (128 MB)", for EOutOfMemory.
std::string BitmapOfSize(int Width, int Height);
TSystemBitmapInfo SystemBitmapInfo(HBITMAP Bitmap);
TPixels SystemBitmapPixels(HBITMAP Bitmap);
// How many system bitmaps exist now.
int LiveSystemBitmaps();
// Takes over a bitmap that the window system made (LoadBitmapW) and returns
// the system bitmap that now holds its pixels: the same one where the
// toolkit made it, a copy in the toolkit's storage otherwise (the original
// is released). Null stays null.
HBITMAP AdoptSystemBitmap(HBITMAP Bitmap);
// Releases a system bitmap; null does nothing.
void ReleaseSystemBitmap(HBITMAP Bitmap);
} // namespace detail

// A decoded icon image: Width x Height pixels 0xAARRGGBB, top row first,
// alpha 0 where the mask makes the icon transparent and 255 elsewhere.
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Decodes the first image of an icon file (32 bits a pixel with a 1-bit
// mask); nothing when the bytes are not such an icon.
std::optional<TIconImage> DecodeIcon(TBytes Bytes);

} // namespace tk
