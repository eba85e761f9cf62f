// SPDX-License-Identifier: MIT
// The renderer's state, prepared once by Rotate: both images at 32 bits a
// pixel, the offset at which a frame is drawn, their sizes, centre pixels,
// row addresses and strides, the fill colour in bytes, and the picture as
// the library prepares it; every frame (DoIt) and every repaint (Zeigen)
// reuses it. The frames come from the library's renderer (render/Frame.h),
// through the call that its C interface makes.
#include "app/Unit1.h"
#include "render/Engines.h"
#include "render/Frame.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/SysUtils.h"

#include <string>

using namespace tk;

TBitmap* SourceImage = nullptr;
TBitmap* TargetImage = nullptr;
TPoint DrawOffset;
std::uint8_t FillRed = 0;
std::uint8_t FillGreen = 0;
std::uint8_t FillBlue = 0;
std::uint16_t HalfSourceW = 0;
std::uint16_t HalfSourceH = 0;
std::uint16_t HalfTarget = 0;
std::uint32_t* SourceRow0 = nullptr;
std::int32_t SourceStride = 0;
std::uint32_t* TargetRow0 = nullptr;
std::int32_t TargetStride = 0;
TRendererState Renderer;

void ResetRendererState() {
  SourceImage = nullptr;
  TargetImage = nullptr;
  DrawOffset = {};
  FillRed = FillGreen = FillBlue = 0;
  HalfSourceW = HalfSourceH = HalfTarget = 0;
  SourceRow0 = TargetRow0 = nullptr;
  SourceStride = TargetStride = 0;
  Renderer = {};
  render::SelectEngine(render::TEngine::Auto);
}

namespace {
// Row 0 minus row 1, in bytes; positive for images stored bottom-up.
std::int32_t StrideOf(const TBitmap* Image, std::uint32_t* Row0) {
  return static_cast<std::int32_t>(reinterpret_cast<std::byte*>(Row0) - static_cast<std::byte*>(Image->ScanLine(1)));
}

// The largest frame the renderer makes: 8192 x 8192 pixels, 256 MB. A square
// picture may be up to 5791 pixels a side.
constexpr std::int64_t MaxFrameSide = 8192;

// Refuses, before anything is allocated, a picture that the renderer cannot
// turn: fewer than 2 rows (it measures the stride from row 0 to row 1), or a
// frame beyond the limit.
void CheckPictureSize(std::int64_t w, std::int64_t h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w < 1 || h < 2) throw EInvalidGraphicOperation("the picture is " + size + "; it needs at least 1 x 2");
  const std::int64_t t = render::FrameSide(static_cast<int>(w), static_cast<int>(h));
  if (t > MaxFrameSide)
    throw EInvalidGraphicOperation("the picture is " + size + "; turned, it needs a frame of " + std::to_string(t) +
                                   " x " + std::to_string(t) + " pixels, more than the 8192 x 8192 (256 MB) allowed");
}
} // namespace

// Turns SourceImage into a 32-bit copy of gr and makes dm the square target
// that can hold the picture turned by any angle; returns the draw offset.
// A picture of fewer than 2 rows, or one whose frame would exceed 8192 x 8192
// pixels, raises EInvalidGraphicOperation before anything changes.
TPoint TForm1::Vorbereitung(TGraphic* gr, TBitmap* dm, TColor cl) {
  CheckPictureSize(gr->Width(), gr->Height());
  SourceImage->SetPixelFormat(pf32bit);
  SourceImage->SetWidth(gr->Width());
  SourceImage->SetHeight(gr->Height());
  SourceImage->Canvas()->Draw(0, 0, gr); // nothing changes when gr is SourceImage itself
  TargetImage = dm;
  dm->SetPixelFormat(pf32bit);
  TargetImage->Canvas()->Brush.Color = ColorToRGB(cl);

  const std::int32_t w = SourceImage->Width();
  const std::int32_t h = SourceImage->Height();
  HalfSourceW = static_cast<std::uint16_t>(static_cast<std::uint32_t>(w - 1) >> 1); // logical shift
  HalfSourceH = static_cast<std::uint16_t>(static_cast<std::uint32_t>(h - 1) >> 1);

  TargetImage->SetWidth(render::FrameSide(w, h)); // within the limit CheckPictureSize keeps
  TargetImage->SetHeight(TargetImage->Width());

  TPoint result;
  result.X =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(TargetImage->Width() - SourceImage->Width() + 1) >> 1);
  result.Y =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(TargetImage->Height() - SourceImage->Height() + 1) >> 1);
  HalfTarget = static_cast<std::uint16_t>(Trunc(Extended(TargetImage->Width()) / 2));

  SourceRow0 = static_cast<std::uint32_t*>(SourceImage->ScanLine(0));
  SourceStride = StrideOf(SourceImage, SourceRow0);
  TargetRow0 = static_cast<std::uint32_t*>(TargetImage->ScanLine(0));
  TargetStride = StrideOf(TargetImage, TargetRow0);

  // The picture never changes after this: the library's form of it is made
  // once, here, with the fill colour that Rotate has set, turned about its
  // centre pixel (HalfSourceW, HalfSourceH) into the frame of 2 HalfTarget +
  // 1 pixels square about the frame's.
  render::TSource source;
  source.Row0 = SourceRow0;
  source.Stride = -std::ptrdiff_t{SourceStride};
  source.Width = w;
  source.Height = h;
  source.Fill = std::uint32_t{FillRed} << 16 | std::uint32_t{FillGreen} << 8 | FillBlue;
  render::PreparePicture(Renderer.Picture, source);
  render::TFrame& frame = Renderer.Frame;
  frame.X = {HalfTarget, HalfTarget, HalfTarget, HalfTarget};
  frame.Y = frame.X;
  frame.Width = frame.Height = 2 * HalfTarget + 1;
  return result;
}

// cl is an RGB value 0x00BBGGRR; the fill bytes are taken from it unchanged.
void TForm1::Rotate(TGraphic* grphk, double Rad, TColor cl) {
  FillRed = static_cast<std::uint8_t>(cl);
  FillGreen = static_cast<std::uint8_t>(cl >> 8);
  FillBlue = static_cast<std::uint8_t>(cl >> 16);
  DrawOffset = Vorbereitung(grphk, TargetImage, cl);
  DoIt(Rad);
}

// One frame: the picture turned by Rad about its centre pixel, by inverse
// mapping with 3 x 3 supersampling and four-fold mirror symmetry, every pixel
// of TargetImage written, each engine to the same bytes.
void TForm1::DoIt(double Rad) {
  render::RenderFrame(Renderer.Picture, Renderer.Frame, Rad, TargetRow0, -std::ptrdiff_t{TargetStride});
}

// (X, Y) is where the unturned picture's top-left corner would be drawn; the
// frame's centre pixel then covers the picture's centre pixel.
void TForm1::Zeigen(TCanvas* cnv, int X, int Y) { cnv->Draw(X - DrawOffset.X, Y - DrawOffset.Y, TargetImage); }
