// SPDX-License-Identifier: MIT
// Limits for the renderer's benchmarks, not peers: what no rotation of the
// knob into its 159 x 159 frame can go below. One read a pixel: every frame
// pixel copied from the picture pixel it shows, its index worked out before
// the timing (nearest neighbour at one angle, in a picture with a border of
// the window colour for the pixels outside), so that only the reads and the
// writes are timed. Writing the frame: every frame pixel set to the window
// colour. Neither frame is the program's.
#include "bench/Angles.h"
#include "bench/peers/Knob.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void Limit_OneReadAPixel(benchmark::State& State) {
  const bench::KnobPicture& knob = bench::Knob();
  // The picture with a border of one pixel of fill colour.
  const int w = knob.Width + 2, h = knob.Height + 2;
  std::vector<std::uint32_t> bordered(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), knob.Fill);
  for (int y = 0; y < knob.Height; ++y)
    std::copy_n(knob.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * knob.Width, knob.Width,
                bordered.begin() + static_cast<std::ptrdiff_t>(y + 1) * w + 1);
  const int side = knob.TargetSide;
  const double c = std::cos(bench::Angle(knob.CheckIndex)), s = std::sin(bench::Angle(knob.CheckIndex));
  std::vector<std::int32_t> index;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double u = x - knob.TargetCentre, v = y - knob.TargetCentre;
      const int px = std::clamp(static_cast<int>(std::lround(knob.CentreX + u * c + v * s)), -1, knob.Width);
      const int py = std::clamp(static_cast<int>(std::lround(knob.CentreY + v * c - u * s)), -1, knob.Height);
      index.push_back((py + 1) * w + px + 1);
    }
  std::vector<std::uint32_t> frame(index.size());
  for (auto _ : State) {
    for (std::size_t i = 0; i < index.size(); ++i) frame[i] = bordered[static_cast<std::size_t>(index[i])];
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel("a limit: one read a pixel, not the same frame");
}
BENCHMARK(Limit_OneReadAPixel)->Unit(benchmark::kMicrosecond);

void Limit_WriteTheFrame(benchmark::State& State) {
  const bench::KnobPicture& knob = bench::Knob();
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(knob.TargetSide) *
                                   static_cast<std::size_t>(knob.TargetSide));
  for (auto _ : State) {
    std::fill(frame.begin(), frame.end(), knob.Fill);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
  State.SetLabel("a limit: every pixel written once");
}
BENCHMARK(Limit_WriteTheFrame)->Unit(benchmark::kMicrosecond);

} // namespace
