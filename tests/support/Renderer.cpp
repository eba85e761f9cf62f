#include "tests/support/Renderer.h"

#include "toolkit/WinApi.h"

namespace knobtest {

RendererTest::RendererTest() {
  tk::platform::Install(&Platform);
  SourceImage = new tk::TBitmap;
  TargetImage = new tk::TBitmap;
}

RendererTest::~RendererTest() {
  delete SourceImage;
  SourceImage = nullptr;
  delete TargetImage;
  TargetImage = nullptr;
  tk::platform::Install(nullptr);
}

void RendererTest::Prepare(const Image& Picture, tk::TColor Fill, double Rad) {
  Platform.OverrideResource("TESTPICTURE", tk::ResourceType::Bitmap, BitmapResource(Picture));
  SourceImage->SetHandle(LoadBitmapW(HInstance, L"TESTPICTURE"));
  ASSERT_NE(SourceImage->Handle(), nullptr);
  Form.Rotate(SourceImage, Rad, Fill);
}

Image WhitePixel(int U, int V) {
  Image i{111, 111, std::vector<std::uint32_t>(111 * 111, 0)};
  i.At(55 + U, 55 + V) = 0xFFFFFFu;
  return i;
}

std::map<std::pair<int, int>, int> Lit(const Image& Frame) {
  std::map<std::pair<int, int>, int> lit;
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
