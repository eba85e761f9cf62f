// SPDX-License-Identifier: MIT
// The plain renderer's pixel loop, for any arithmetic with a 64-bit
// significand: the program's own Extended (render/Reference.cpp), and in the
// tests on x86-64 the processor's 80-bit format, an independent check of
// the same steps and a faster one. E converts from int and double, forms
// E + double, E - double, -E and E * double, and Dbl and Trunc (found
// beside E) round it to double and truncate it.
#pragma once

#include "render/Job.h"

#include <cstdint>
#include <cstdlib>

namespace render {

// The average of the nine samples of the frame pixel that maps to (bx, by)
// from the picture's centre pixel, rounded down.
template <class E>
std::uint32_t SampleWith(const TRenderJob& F, const TSampleOffset (&Offsets)[9], double bx, double by) {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  for (const TSampleOffset& o : Offsets) {
    // Truncated from the extended sum, see Trunc; the low 16 bits count.
    const auto dx = static_cast<std::int16_t>(Trunc(E(bx) + o.x));
    const auto dy = static_cast<std::int16_t>(Trunc(E(by) + o.y));
    if (std::abs(dx) > F.HalfSourceW || std::abs(dy) > F.HalfSourceH) {
      r = static_cast<std::uint16_t>(r + F.FillRed);
      g = static_cast<std::uint16_t>(g + F.FillGreen);
      b = static_cast<std::uint16_t>(b + F.FillBlue);
    } else {
      const std::uint32_t px = RowOf(F.SourceRow0, F.SourceStride, F.HalfSourceH + dy)[F.HalfSourceW + dx];
      r = static_cast<std::uint16_t>(r + (px >> 16 & 0xFFu));
      g = static_cast<std::uint16_t>(g + (px >> 8 & 0xFFu));
      b = static_cast<std::uint16_t>(b + (px & 0xFFu));
    }
  }
  return std::uint32_t{r / 9u} << 16 | std::uint32_t{g / 9u} << 8 | b / 9u;
}

template <class E> void RenderReferenceWith(const TRenderJob& F) {
  const double S = F.S;
  const double C = F.C;
  const int H = F.HalfTarget;
  for (int d = 0; d <= H; ++d) {
    const double DC = Dbl(E(d) * C);
    const double DS = Dbl(E(d) * S);
    std::uint32_t* below = RowOf(F.TargetRow0, F.TargetStride, H + d);
    std::uint32_t* above = RowOf(F.TargetRow0, F.TargetStride, H - d);
    for (int t = 0; t <= H; ++t) {
      const double TC = Dbl(E(t) * C);
      const double TS = Dbl(E(t) * S);
      // Quadrants 1 to 4 in this order: where two coincide, on the centre row
      // and column, the later write stands.
      below[H + t] = SampleWith<E>(F, F.Offsets[0], Dbl(E(TC) + DS), Dbl(E(DC) - TS));
      below[H - t] = SampleWith<E>(F, F.Offsets[1], Dbl(E(DS) - TC), Dbl(E(DC) + TS));
      above[H - t] = SampleWith<E>(F, F.Offsets[2], Dbl(-E(TC) - DS), Dbl(E(TS) - DC));
      above[H + t] = SampleWith<E>(F, F.Offsets[3], Dbl(E(TC) - DS), Dbl(-E(TS) - DC));
    }
  }
}

} // namespace render
