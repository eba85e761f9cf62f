// SPDX-License-Identifier: MIT
// The bitmap reader on any bytes as the knob picture, and on what it reads,
// the key-colour replacement that FormCreate makes: the corner pixel's
// colour read back, the brush set, the four corner flood fills.
#include "toolkit/Graphics.h"
#include "toolkit/WinApi.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static tk::platform::HeadlessPlatform platform;
  tk::platform::Install(&platform);
  platform.OverrideResource("KNOPF", tk::ResourceType::Bitmap, std::vector<unsigned char>(Data, Data + Size));
  {
    tk::TBitmap picture;
    picture.SetHandle(LoadBitmapW(HInstance, L"knopf"));
    if (picture.Handle()) {
      const int w = picture.Width();
      const int h = picture.Height();
      if (w <= 0 || h <= 0) __builtin_trap(); // a bitmap the reader made has pixels
      tk::TCanvas& canvas = *picture.Canvas();
      const tk::TColor corner = canvas.Pixels(0, 0);
      canvas.Brush.Color = Size > 0 && (Data[Size - 1] & 1u) ? corner : 0xF0F0F0u; // sometimes the key colour itself
      canvas.FloodFill(0, 0, corner, tk::fsSurface);
      canvas.FloodFill(w - 1, 0, corner, tk::fsSurface);
      canvas.FloodFill(0, h - 1, corner, tk::fsSurface);
      canvas.FloodFill(w - 1, h - 1, corner, tk::fsSurface);
      picture.SetPixelFormat(tk::pf32bit);
      if (!picture.ScanLine(h - 1)) __builtin_trap();
    }
  }
  tk::platform::Install(nullptr);
  return 0;
}
