// SPDX-License-Identifier: MIT
#include "tests/support/Renderer.h"

#include "render/Engines.h"
#include "render/Reference.h"
#include "tests/support/X87.h"
#include "toolkit/Trig.h"
#include "toolkit/WinApi.h"

namespace knobtest {

// Gives each test its own platform, window and pair of bitmaps, and supplies the pictures and
// oracle to judge frames by. The constructor resets the program's state before it installs the
// platform and allocates the globals; the destructor undoes this while Platform and Form still
// exist. Prepare must run before a frame means anything, as it fills SourceImage and calls Rotate.
RendererTest::RendererTest() {
  ResetUnit1();
  tk::platform::Install(&Platform);
  SourceImage = new tk::TBitmap;
  TargetImage = new tk::TBitmap;
}

RendererTest::~RendererTest() {
  delete SourceImage;
  SourceImage = nullptr;
  delete TargetImage;
  tk::platform::Install(nullptr);
  ResetUnit1();
}

void RendererTest::Prepare(const Image& Picture, tk::TColor Fill, double Rad) {
#ifdef _WIN32
  // LoadBitmapW is the system's own here: the picture becomes the same kind
  // of device bitmap, made by the system from the same resource bytes.
  const std::vector<unsigned char> dib = BitmapResource(Picture);
  // The header's own size leads to the pixels, as a 24-bit bitmap has no colour table between
  // them.
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap =
      CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, dib.data() + info->bmiHeader.biSize, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  SourceImage->SetHandle(bitmap);
#else
  Platform.OverrideResource("TESTPICTURE", tk::ResourceType::Bitmap, BitmapResource(Picture));
  SourceImage->SetHandle(LoadBitmapW(HInstance, L"TESTPICTURE"));
#endif
  // On failure this leaves Prepare, so Rotate never sees a null bitmap.
  ASSERT_NE(SourceImage->Handle(), nullptr);
  Form.Rotate(SourceImage, Rad, Fill);
}

void RenderOracle(const render::TRenderJob& Job, const render::TPicture& Picture) {
#ifdef KNOB_X87
  render::RenderReferenceWith<X87>(Job, Picture);
#else
  render::RenderReference(Job, Picture);
#endif
}

Image WhitePixel(int U, int V) {
  Image i{111, 111, std::vector<std::uint32_t>(111 * 111, 0)};
  // U and V must each lie in -55 to 55 to stay inside the picture.
  i.At(55 + U, 55 + V) = 0xFFFFFFu;
  return i;
}

std::map<std::pair<int, int>, int> Lit(const Image& Frame) {
  std::map<std::pair<int, int>, int> lit;
  // Half the width serves both axes, so the frame has to be square; at 111 pixels the centre is
  // 55.
  const int h = Frame.Width / 2;
  for (int y = 0; y < Frame.Height; ++y)
    for (int x = 0; x < Frame.Width; ++x)
      if (const std::uint32_t p = Frame.At(x, y); p != 0) {
        const int r = static_cast<int>(p >> 16);
        const int g = static_cast<int>(p >> 8 & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        lit[{x - h, y - h}] = r == g && g == b ? r : -1;
      }
  return lit;
}

} // namespace knobtest
