// SPDX-License-Identifier: MIT
// Frames through the library's C interface (knob.h): the program's knob as
// the program turns it, beside DoIt_Fast (KnobBench.cpp) in the same run, and
// what the true centre, alpha and the box cost a frame against the program's
// turning of the same picture.
#include "bench/Angles.h"
#include "bench/peers/Knob.h"

#include "knob.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture in knob.h's form: 4 bytes a pixel, top row first.
struct TLibraryPicture {
  knob_picture* Picture = nullptr;
  std::vector<std::uint8_t> Frame;
  std::int32_t Width = 0;
  TLibraryPicture(const std::vector<std::uint32_t>& Words, int Side, knob_alpha Alpha, const std::uint8_t Fill[4],
                  knob_centre Centre, knob_frame Kind) {
    std::vector<std::uint8_t> bytes(Words.size() * 4);
    std::memcpy(bytes.data(), Words.data(), bytes.size()); // bytes blue, green, red and the fourth
    if (knob_picture_create(bytes.data(), Side, Side, 4 * Side, Alpha, Fill, Centre, &Picture) != KNOB_OK) return;
    std::int32_t height = 0;
    knob_frame_size(Picture, Kind, &Width, &height, nullptr, nullptr);
    Frame.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(height) * 4);
  }
  ~TLibraryPicture() { knob_picture_destroy(Picture); }
  TLibraryPicture(const TLibraryPicture&) = delete;
  TLibraryPicture& operator=(const TLibraryPicture&) = delete;
};

void Frames(benchmark::State& State, TLibraryPicture& P, knob_frame Kind) {
  if (!P.Picture) {
    State.SkipWithError(knob_last_error());
    return;
  }
  int i = 0;
  for (auto _ : State) {
    if (knob_render(P.Picture, bench::Angle(i++), Kind, P.Frame.data(), 4 * P.Width) != KNOB_OK) {
      State.SkipWithError(knob_last_error());
      return;
    }
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}

// The program's knob, 111 x 111 and opaque, on the window colour, turned
// about its centre pixel into the whole frame: the program's frames.
void Library_Knob(benchmark::State& State) {
  const bench::KnobPicture& k = bench::Knob();
  std::uint8_t fill[4];
  std::memcpy(fill, &k.Fill, 4);
  TLibraryPicture p(k.Pixels, k.Width, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_PIXEL, KNOB_FRAME_WHOLE);
  Frames(State, p, KNOB_FRAME_WHOLE);
}
BENCHMARK(Library_Knob)->Unit(benchmark::kMicrosecond);

// The knob scaled to 112 x 112, an even size, its corners transparent where
// a picture has alpha (opaque, on the fill colour, where it has none): the
// program's turning (centre pixel, no alpha, whole frame) and the library's
// other forms, one at a time.
void Library_Modes(benchmark::State& State) {
  const auto centre = static_cast<knob_centre>(State.range(0));
  const auto alpha = static_cast<knob_alpha>(State.range(1));
  const auto kind = static_cast<knob_frame>(State.range(2));
  const bench::TScaledKnob k = bench::ScaledKnob(112);
  const std::uint32_t corner = k.Pixels[0];
  std::vector<std::uint32_t> words = k.Pixels;
  for (std::uint32_t& w : words) w = w == corner ? (alpha == KNOB_ALPHA_NONE ? w : 0u) : w | 0xFF000000u;
  std::uint8_t fill[4] = {};
  if (alpha == KNOB_ALPHA_NONE) std::memcpy(fill, &corner, 4);
  TLibraryPicture p(words, k.Side, alpha, fill, centre, kind);
  Frames(State, p, kind);
  State.SetLabel(std::string(centre == KNOB_CENTRE_TRUE ? "true centre" : "centre pixel") + ", " +
                 (alpha == KNOB_ALPHA_NONE       ? "no alpha"
                  : alpha == KNOB_ALPHA_STRAIGHT ? "straight"
                                                 : "premultiplied") +
                 ", " + (kind == KNOB_FRAME_BOX ? "box" : "whole frame"));
}
BENCHMARK(Library_Modes)
    ->ArgNames({"centre", "alpha", "frame"})
    ->Args({KNOB_CENTRE_PIXEL, KNOB_ALPHA_NONE, KNOB_FRAME_WHOLE})
    ->Args({KNOB_CENTRE_TRUE, KNOB_ALPHA_NONE, KNOB_FRAME_WHOLE})
    ->Args({KNOB_CENTRE_PIXEL, KNOB_ALPHA_PREMULTIPLIED, KNOB_FRAME_WHOLE})
    ->Args({KNOB_CENTRE_PIXEL, KNOB_ALPHA_STRAIGHT, KNOB_FRAME_WHOLE})
    ->Args({KNOB_CENTRE_TRUE, KNOB_ALPHA_STRAIGHT, KNOB_FRAME_WHOLE})
    ->Args({KNOB_CENTRE_TRUE, KNOB_ALPHA_STRAIGHT, KNOB_FRAME_BOX})
    ->Unit(benchmark::kMicrosecond);

} // namespace
