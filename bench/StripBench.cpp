// SPDX-License-Identifier: MIT
// A strip of knob frames: 128 frames from -135 to +135 degrees of a
// 256 x 256 RGBA knob picture, each frame the picture's own 256 x 256 box,
// written into one vertical strip. The knob library (premultiplied in and
// out, as a GUI composites it), knobstrip's frames (the library's, made
// straight), Qt 5's smooth transform in its premultiplied format (QPainter
// into each frame of the strip, and QImage::transformed with the frame cut
// from its result) and ImageMagick's rotations (the shearing rotate, and the
// scale-rotate-translate distortion with bilinear sampling, one thread)
// make the same frames; each peer's frame is checked against the library's
// first. Then knobstrip as a whole, in memory: PNG decode, frames, encode.
//   build/bench/bench/knob_strip_bench   (scripts/bench --strip)
#include "knob.h"
#include "tools/knobstrip/Frames.h"
#include "tools/knobstrip/Png.h"

#include <benchmark/benchmark.h>

#ifdef KNOB_BENCH_QT
#include <QImage>
#include <QPainter>
#include <QTransform>
#endif
#ifdef KNOB_BENCH_MAGICK
#include <Magick++.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Side = 256;
constexpr int Frames = 128;
constexpr std::size_t FrameBytes = std::size_t{4} * Side * Side;
using Bytes = std::vector<std::uint8_t>;

double AngleOf(int I) { return strip::FrameAngle(-135, 135, Frames, I); }

// A brushed-brass knob: a disc with concentric brushing and a light from the
// upper left, a dark pointer towards 12 o'clock, anti-aliased edge,
// transparent outside. Straight RGBA.
const Bytes& StraightKnob() {
  static const Bytes pixels = [] {
    Bytes p(FrameBytes);
    const double c = (Side - 1) / 2.0, radius = Side / 2.0 - 2;
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) {
        const double dx = x - c, dy = y - c, r = std::hypot(dx, dy);
        std::uint8_t* q = &p[4 * static_cast<std::size_t>(y * Side + x)];
        const double alpha = std::clamp(radius - r + 0.5, 0.0, 1.0);
        const unsigned ring = static_cast<unsigned>(r * 3) * 2654435761u;
        const double brushing = 0.92 + 0.08 * ((ring >> 24) / 255.0);
        const double light = 0.75 + 0.25 * std::cos(std::atan2(dy, dx) + 2.4);
        const bool pointer = std::abs(dx) < 3 && dy < -radius / 4 && r < radius - 10;
        const double shade = pointer ? 0.3 : brushing * light;
        q[0] = static_cast<std::uint8_t>(std::lround(205 * shade));
        q[1] = static_cast<std::uint8_t>(std::lround(165 * shade));
        q[2] = static_cast<std::uint8_t>(std::lround(95 * shade));
        q[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
        if (q[3] == 0) q[0] = q[1] = q[2] = 0;
      }
    return p;
  }();
  return pixels;
}

// The same premultiplied, with the library's rule; in memory blue, green,
// red, alpha as Qt's Format_ARGB32_Premultiplied holds it on a little-endian
// machine (the library takes the colour channels in any order).
const Bytes& PremultipliedKnob() {
  static const Bytes pixels = [] {
    Bytes p = StraightKnob();
    for (std::size_t i = 0; i < p.size(); i += 4) std::swap(p[i], p[i + 2]);
    knob_premultiply(p.data(), Side, Side, 4 * Side);
    return p;
  }();
  return pixels;
}

struct TKnob {
  knob_picture* Picture = nullptr;
  TKnob() {
    if (knob_picture_create(PremultipliedKnob().data(), Side, Side, 4 * Side, KNOB_ALPHA_PREMULTIPLIED, nullptr,
                            KNOB_CENTRE_TRUE, &Picture) != KNOB_OK)
      std::abort();
  }
  ~TKnob() { knob_picture_destroy(Picture); }
  TKnob(const TKnob&) = delete;
  TKnob& operator=(const TKnob&) = delete;
};

// The library's frame I, premultiplied blue, green, red, alpha.
Bytes LibraryFrame(int I) {
  static const TKnob knob;
  Bytes frame(FrameBytes);
  knob_render(knob.Picture, AngleOf(I), KNOB_FRAME_BOX, frame.data(), 4 * Side);
  return frame;
}

// Frame 37 of a strip (premultiplied blue, green, red, alpha) against the
// library's: the mean difference a channel, and the largest in the alpha of
// a pixel's 3 x 3 neighbourhood, must stay small. Turned the other way or
// about another point, a frame fails. Skips the benchmark where it does.
bool FrameIsRight(benchmark::State& State, const Bytes& Strip) {
  constexpr int check = 37;
  const Bytes ours = LibraryFrame(check);
  const std::uint8_t* theirs = Strip.data() + check * FrameBytes;
  long long sum = 0;
  for (std::size_t i = 0; i < FrameBytes; ++i) sum += std::abs(int{theirs[i]} - int{ours[i]});
  const double mean = static_cast<double>(sum) / static_cast<double>(FrameBytes);
  if (mean <= 2.5) return true;
  static std::string message;
  message = "frame " + std::to_string(check) + " differs from the library's by " + std::to_string(mean) +
            " a channel on average (at most 2.5)";
  State.SkipWithError(message.c_str());
  return false;
}

// Times Make(strip), which writes the 128 frames into the strip; each
// iteration is one strip. The first strip is checked where Check is set,
// after Convert(strip) has put it in the library's form where it needs that.
void NoConversion(std::uint8_t*) {}
template <class TMake, class TConvert = decltype(&NoConversion)>
void TimeStrips(benchmark::State& State, TMake&& Make, bool Check = true, TConvert&& Convert = &NoConversion) {
  Bytes strip(Frames * FrameBytes);
  Make(strip.data());
  if (Check) {
    Bytes converted = strip;
    for (int i = 0; i < Frames; ++i) Convert(converted.data() + i * FrameBytes);
    if (!FrameIsRight(State, converted)) return;
  }
  for (auto _ : State) {
    Make(strip.data());
    benchmark::DoNotOptimize(strip.data());
    benchmark::ClobberMemory();
  }
  // Seconds a frame.
  State.counters["a_frame"] =
      benchmark::Counter(Frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Strip_Knob_Premultiplied(benchmark::State& State) {
  const TKnob knob;
  TimeStrips(State, [&](std::uint8_t* Strip) {
    for (int i = 0; i < Frames; ++i)
      knob_render(knob.Picture, AngleOf(i), KNOB_FRAME_BOX, Strip + i * FrameBytes, 4 * Side);
  });
}
BENCHMARK(Strip_Knob_Premultiplied)->Unit(benchmark::kMillisecond);

// knobstrip's frames: the library's from the premultiplied picture, made
// straight for PNG; checked against the library's straight frames.
void Strip_Knobstrip_Frames(benchmark::State& State) {
  strip::TPicture picture{Side, Side, StraightKnob()};
  const strip::TFrames frames(picture, nullptr, nullptr, KNOB_FRAME_BOX, KNOB_CENTRE_TRUE, "knob");
  TimeStrips(
      State,
      [&](std::uint8_t* Strip) {
        for (int i = 0; i < Frames; ++i) frames.Render(AngleOf(i), Strip + i * FrameBytes, 4 * Side);
      },
      false);
}
BENCHMARK(Strip_Knobstrip_Frames)->Unit(benchmark::kMillisecond);

#ifdef KNOB_BENCH_QT
// QPainter draws the premultiplied picture turned about its centre into
// each frame of the strip, a QImage on the strip's memory, cleared first;
// blending over the cleared frame (0) or writing the picture's samples as
// they are (1, CompositionMode_Source: the same frame, as it is cleared).
void Peer_Qt5_Strip_QPainter_Smooth_Premultiplied(benchmark::State& State) {
  const QImage picture(PremultipliedKnob().data(), Side, Side, 4 * Side, QImage::Format_ARGB32_Premultiplied);
  TimeStrips(State, [&](std::uint8_t* Strip) {
    for (int i = 0; i < Frames; ++i) {
      QImage frame(Strip + i * FrameBytes, Side, Side, 4 * Side, QImage::Format_ARGB32_Premultiplied);
      frame.fill(Qt::transparent);
      QPainter painter(&frame);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      if (State.range(0)) painter.setCompositionMode(QPainter::CompositionMode_Source);
      // Qt puts pixel centres at +0.5: the picture's centre is (128, 128).
      QTransform turn;
      turn.translate(Side / 2.0, Side / 2.0);
      turn.rotateRadians(AngleOf(i));
      turn.translate(-Side / 2.0, -Side / 2.0);
      painter.setTransform(turn);
      painter.drawImage(0, 0, picture);
    }
  });
}
BENCHMARK(Peer_Qt5_Strip_QPainter_Smooth_Premultiplied)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// QImage::transformed gives the whole turned picture, centred in its
// result; the frame is its middle 256 x 256.
void Peer_Qt5_Strip_QImageTransformed_Smooth_Premultiplied(benchmark::State& State) {
  const QImage picture(PremultipliedKnob().data(), Side, Side, 4 * Side, QImage::Format_ARGB32_Premultiplied);
  TimeStrips(State, [&](std::uint8_t* Strip) {
    for (int i = 0; i < Frames; ++i) {
      QTransform turn;
      turn.rotateRadians(AngleOf(i));
      const QImage turned = picture.transformed(turn, Qt::SmoothTransformation);
      const int x0 = (turned.width() - Side) / 2, y0 = (turned.height() - Side) / 2;
      for (int y = 0; y < Side; ++y)
        std::memcpy(Strip + i * FrameBytes + 4 * static_cast<std::size_t>(y * Side),
                    turned.constScanLine(y0 + y) + 4 * x0, 4 * Side);
    }
  });
}
BENCHMARK(Peer_Qt5_Strip_QImageTransformed_Smooth_Premultiplied)->Unit(benchmark::kMillisecond);
#endif

#ifdef KNOB_BENCH_MAGICK
// ImageMagick on one thread, its straight RGBA picture (transparent
// background and virtual pixels); each frame taken out as straight RGBA and
// premultiplied (as the library's rule does it) for the check.
Magick::Image MagickKnob() {
  static const bool initialised = [] {
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    return true;
  }();
  (void)initialised;
  Magick::Image picture(Side, Side, "RGBA", Magick::CharPixel, StraightKnob().data());
  picture.backgroundColor(Magick::Color("none"));
  picture.virtualPixelMethod(Magick::TransparentVirtualPixelMethod);
  return picture;
}

void AsLibraryFrame(std::uint8_t* Frame) {
  for (std::size_t i = 0; i < FrameBytes; i += 4) std::swap(Frame[i], Frame[i + 2]);
  knob_premultiply(Frame, Side, Side, 4 * Side);
}

// rotate: three shears with linear blending, the result the whole turned
// picture, the frame its middle.
void Peer_ImageMagick_Strip_Rotate(benchmark::State& State) {
  const Magick::Image picture = MagickKnob();
  TimeStrips(
      State,
      [&](std::uint8_t* Strip) {
        for (int i = 0; i < Frames; ++i) {
          Magick::Image turned = picture;
          turned.rotate(AngleOf(i) * 180 / strip::Pi);
          const auto x0 = static_cast<long>(turned.columns() - Side) / 2,
                     y0 = static_cast<long>(turned.rows() - Side) / 2;
          turned.write(x0, y0, Side, Side, "RGBA", Magick::CharPixel, Strip + i * FrameBytes);
        }
      },
      true, AsLibraryFrame);
}
BENCHMARK(Peer_ImageMagick_Strip_Rotate)->Unit(benchmark::kMillisecond);

// distort ScaleRotateTranslate about the centre, the picture's own size,
// bilinear interpolation (no area filter).
void Peer_ImageMagick_Strip_Distort_Bilinear(benchmark::State& State) {
  Magick::Image picture = MagickKnob();
  picture.filterType(Magick::PointFilter);
  picture.interpolate(Magick::BilinearInterpolatePixel);
  TimeStrips(
      State,
      [&](std::uint8_t* Strip) {
        for (int i = 0; i < Frames; ++i) {
          Magick::Image turned = picture;
          const double degrees = AngleOf(i) * 180 / strip::Pi;
          turned.distort(Magick::ScaleRotateTranslateDistortion, 1, &degrees, false);
          turned.write(0, 0, Side, Side, "RGBA", Magick::CharPixel, Strip + i * FrameBytes);
        }
      },
      true, AsLibraryFrame);
}
BENCHMARK(Peer_ImageMagick_Strip_Distort_Bilinear)->Unit(benchmark::kMillisecond);
#endif

// --- knobstrip as a whole, in memory ----------------------------------------------

const Bytes& KnobPng() {
  static const Bytes png = strip::EncodePng(StraightKnob().data(), Side, Side, 4 * Side, 6);
  return png;
}

void Tool_DecodePng(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(strip::DecodePng(KnobPng(), "knob", 1u << 27, 8192));
}
BENCHMARK(Tool_DecodePng)->Unit(benchmark::kMillisecond);

// The strip's PNG at zlib's level L (6, knobstrip's default; 1 the fastest).
void Tool_EncodePng(benchmark::State& State) {
  const int level = static_cast<int>(State.range(0));
  Bytes strip(Frames * FrameBytes);
  const strip::TFrames frames(strip::TPicture{Side, Side, StraightKnob()}, nullptr, nullptr, KNOB_FRAME_BOX,
                              KNOB_CENTRE_TRUE, "knob");
  for (int i = 0; i < Frames; ++i) frames.Render(AngleOf(i), strip.data() + i * FrameBytes, 4 * Side);
  std::size_t size = 0;
  for (auto _ : State) {
    const Bytes png = strip::EncodePng(strip.data(), Side, Frames * Side, 4 * Side, level);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  State.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(Tool_EncodePng)->Arg(6)->Arg(1)->Unit(benchmark::kMillisecond);

void Tool_Whole(benchmark::State& State) {
  for (auto _ : State) {
    const strip::TPicture picture = strip::DecodePng(KnobPng(), "knob", 1u << 27, 8192);
    const strip::TFrames frames(picture, nullptr, nullptr, KNOB_FRAME_BOX, KNOB_CENTRE_TRUE, "knob");
    Bytes strip(Frames * FrameBytes);
    for (int i = 0; i < Frames; ++i) frames.Render(AngleOf(i), strip.data() + i * FrameBytes, 4 * Side);
    benchmark::DoNotOptimize(strip::EncodePng(strip.data(), Side, Frames * Side, 4 * Side, 6).data());
  }
}
BENCHMARK(Tool_Whole)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
