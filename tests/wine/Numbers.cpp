// SPDX-License-Identifier: MIT
// knob_numbers: every number of the program that decides a pixel, one per
// line, for comparing the builds (GCC, Clang, MinGW-w64 under Wine, other
// processors under an emulator): sines and cosines, the pointer geometry at
// every position around the knob, and a digest of the frame at many angles.
// Every build must print the same bytes, on either byte order.
#include "app/Unit1.h"
#include "render/Engines.h"
#include "toolkit/Resources.h"
#include "toolkit/SysUtils.h"
#include "toolkit/Trig.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

unsigned long long Bits(double X) { return std::bit_cast<std::uint64_t>(X); }

// A fixed sequence of doubles in [-Range, Range), the same on every platform.
class Doubles {
public:
  double Next(double Range) {
    FState ^= FState << 13;
    FState ^= FState >> 7;
    FState ^= FState << 17;
    return (static_cast<double>(FState >> 11) * 0x1p-53 * 2 - 1) * Range;
  }

private:
  std::uint64_t FState = 0x9E3779B97F4A7C15u;
};

// Near multiples of a quarter turn, where the sine or cosine is tiny; the
// neighbours on either side; and spread angles, small and large.
std::vector<double> Angles(int Spread) {
  std::vector<double> a;
  for (int k = -16; k <= 16; ++k) {
    double x = k * (std::numbers::pi / 2);
    for (int i = 0; i < 10; ++i) x = std::nextafter(x, -INFINITY);
    for (int i = 0; i <= 20; ++i, x = std::nextafter(x, INFINITY)) a.push_back(x);
  }
  for (double x : {1e-300, 1e-17, 1e-9, -1e-9, 0.5, -0.5, 1e6, -3e7, 1e22}) a.push_back(x);
  Doubles random;
  for (int i = 0; i < Spread; ++i) a.push_back(random.Next(20));
  return a;
}

void PrintTrig() {
  for (double x : Angles(20000))
    std::printf("sincos %016llx %016llx %016llx\n", Bits(x), Bits(tk::Sin(x)), Bits(tk::Cos(x)));
}

// The pointer geometry of the stored picture: radius 56 about (56, 56).
void PrintGeometry(TForm1& Form) {
  Radius = 56;
  CenterPoint = {56, 56};
  for (int y = -8; y <= 120; ++y)
    for (int x = -8; x <= 120; ++x) {
      if (!Form.drin(x, y)) continue;
      try {
        std::printf("angle %d %d %016llx\n", x, y, Bits(Form.Rechnen(x, y)));
      } catch (const tk::EMathError& e) {
        std::printf("angle %d %d %s\n", x, y, e.what());
      }
    }
}

// A 64-bit FNV-1a digest of the whole frame at angle A, by pixel value: each
// pixel's four bytes from the lowest (blue) up, whatever the processor's
// byte order.
std::uint64_t FrameDigest(TForm1& Form, double A) {
  Form.DoIt(A);
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (int y = 0; y < TargetImage->Height(); ++y) {
    const auto* row = static_cast<const std::uint32_t*>(TargetImage->ScanLine(y));
    for (int x = 0; x < TargetImage->Width(); ++x)
      for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((row[x] >> shift) & 0xFFu)) * 0x100000001B3u;
  }
  return hash;
}

// The knob picture as the executable carries it, turned: one digest of each
// whole frame.
void PrintFrames(TForm1& Form) {
  const auto dib = tk::FindEmbeddedResource("KNOPF", tk::ResourceType::Bitmap);
  if (!dib) throw tk::EResNotFound("no KNOPF");
  const unsigned char* d = dib->data();
  const auto u32 = [d](int At) {
    return std::uint32_t{d[At]} | std::uint32_t{d[At + 1]} << 8 | std::uint32_t{d[At + 2]} << 16 |
           std::uint32_t{d[At + 3]} << 24;
  };
  const int w = static_cast<int>(u32(4));
  const int h = static_cast<int>(u32(8));
  const unsigned char* bits = d + u32(0);
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  SourceImage->SetPixelFormat(tk::pf32bit);
  SourceImage->SetWidth(w);
  SourceImage->SetHeight(h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint32_t*>(SourceImage->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = bits + (h - 1 - y) * rowBytes + 3 * x;
      row[x] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
  }
  Form.Rotate(SourceImage, 0, 0xF0F0F0);
  // One digest a frame, from the fastest renderer; every other renderer this
  // processor can run must give the same frame, the plain one at a sample of
  // the angles (it is many times slower), and a line says where one does not.
  const std::vector<double> angles = Angles(500);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const double a = angles[i];
    render::SelectEngine(render::TEngine::Auto);
    const std::uint64_t digest = FrameDigest(Form, a);
    std::printf("frame %016llx %016llx\n", Bits(a), static_cast<unsigned long long>(digest));
    for (const render::TEngineEntry& entry : render::Engines()) {
      const render::TEngine engine = entry.Engine;
      if (engine == render::TEngine::Reference && i % 8 != 0) continue;
      if (!render::SelectEngine(engine)) continue;
      if (FrameDigest(Form, a) != digest)
        std::printf("frame %016llx differs with the %s renderer\n", Bits(a),
                    std::string(render::EngineName(engine)).c_str());
    }
  }
  render::SelectEngine(render::TEngine::Auto);
}

} // namespace

int main() {
  try {
    tk::platform::HeadlessPlatform platform;
    tk::platform::Install(&platform);
    SourceImage = new tk::TBitmap;
    TargetImage = new tk::TBitmap;
    {
      TForm1 form(nullptr);
      PrintTrig();
      PrintGeometry(form);
      PrintFrames(form);
    }
    delete SourceImage;
    delete TargetImage;
    tk::platform::Install(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "knob_numbers: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
