// SPDX-License-Identifier: MIT
// The knob picture as the program prepares it, for the benchmarks that turn
// it with other graphics libraries, and a check of what such a library makes
// of it against the program's own frame.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct KnobPicture {
  int Width = 0;  // 111
  int Height = 0; // 111
  // Top row first, each pixel the word 0x00RRGGBB (bytes blue, green, red, 0).
  std::vector<std::uint32_t> Pixels;
  std::uint32_t Fill = 0; // the window colour as 0x00RRGGBB
  int CentreX = 0;        // the picture's centre pixel, (55, 55)
  int CentreY = 0;
  int TargetSide = 0;   // the frame's side, 159
  int TargetCentre = 0; // the frame's centre pixel on both axes, 79
  int CheckIndex = 0;   // which of the benchmarks' angles the check uses
  // The program's frame at bench::Angle(CheckIndex), top row first, 0x00RRGGBB.
  std::vector<std::uint32_t> Frame;
};

// Starts the program on the headless platform once, takes the picture, the
// fill colour and one frame, and shuts it down again.
const KnobPicture& Knob();

// Where a library's frame is, top row first, and how far apart its rows are
// in bytes; each pixel is read as the word 0x??RRGGBB, the top byte ignored.
struct FrameView {
  const void* Row0 = nullptr;
  std::ptrdiff_t Stride = 0;
  int Width = 0;
  int Height = 0;
};

// Compares a library's frame at bench::Angle(Knob().CheckIndex) with the
// program's. Returns what is wrong, or an empty string: the size, the corner
// pixels (the fill colour), the centre pixel, and the whole frame, which must
// stay close to the program's. Turned the other way, about another point or
// filled with another colour, a frame fails.
std::string CheckFrame(const FrameView& Frame);

// The knob picture scaled to Side x Side (each pixel the nearest of the
// knob's), for timing pictures of other sizes, and the frame that holds it.
struct TScaledKnob {
  int Side = 0;
  int Centre = 0;                    // the centre pixel on both axes, (Side - 1) / 2
  int FrameSide = 0;                 // as the program's set-up makes it
  std::vector<std::uint32_t> Pixels; // top row first, 0x00RRGGBB
};
TScaledKnob ScaledKnob(int Side);

// The sides of the pictures of the sweeps, from 28 to 4096 pixels, as
// arguments of a benchmark (its Apply).
void SweepSides(benchmark::internal::Benchmark* B);

} // namespace bench
