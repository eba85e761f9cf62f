// SPDX-License-Identifier: MIT
// The plain renderer's pixel loop, for any arithmetic with a 64-bit
// significand: the program's own Extended (render/Reference.cpp), and in the
// tests on x86-64 the processor's 80-bit format, an independent check of
// the same steps and a faster one. E converts from int and double, forms
// E + double, E - double, -E and E * double and compares with E, and Dbl and
// Trunc (found beside E) round it to double and truncate it.
#pragma once

#include "render/Job.h"
#include "render/Picture.h"

#include <cstdint>
#include <cstdlib>

namespace render {

// The relative column (row) of the picture that a sample on axis A reads,
// and whether it lies inside the picture (render/Picture.h), from its
// position truncated toward zero, D (the low 16 bits of it), and the sign of
// the position (-1, 0 or 1; only a between axis asks for it). Plus: the
// sample's pixel lies on the + side of the frame's centre on this axis
// (quadrants 1 and 4 for x, 1 and 2 for y), where a sample exactly on a
// between axis's centre line counts.
inline bool SourceIndex(const TPictureAxis& A, int D, int Sign, bool Plus, int& Relative) {
  if (!A.Between) {
    Relative = D;
    return std::abs(D) <= A.Max;
  }
  Relative = Sign > 0 ? D : Sign < 0 ? D - 1 : (Plus ? 0 : -1);
  return Relative >= A.Min && Relative <= A.Max;
}

// The average of the nine samples of the frame pixel of quadrant Q + 1 that
// maps to (bx, by) from the picture's centre, each of its four bytes
// rounded down.
template <class E> std::uint32_t SampleWith(const TRenderJob& J, const TPicture& P, int Q, double bx, double by) {
  const bool plusX = Q == 0 || Q == 3, plusY = Q < 2;
  unsigned sums[4] = {};
  const bool pixelAxes = !P.X.Between && !P.Y.Between;
  const std::uint64_t* centre = P.At(P.Centre);
  for (const TSampleOffset& o : J.Offsets[Q]) {
    // Truncated from the extended sums, see Trunc; the low 16 bits count.
    const E sx = E(bx) + o.x, sy = E(by) + o.y;
    int rx = static_cast<std::int16_t>(Trunc(sx)), ry = static_cast<std::int16_t>(Trunc(sy));
    bool inside;
    if (pixelAxes) {
      inside = std::abs(rx) <= P.X.Max && std::abs(ry) <= P.Y.Max;
    } else {
      const int signX = P.X.Between ? (sx > E(0)) - (sx < E(0)) : 0;
      const int signY = P.Y.Between ? (sy > E(0)) - (sy < E(0)) : 0;
      const bool insideX = SourceIndex(P.X, rx, signX, plusX, rx);
      inside = SourceIndex(P.Y, ry, signY, plusY, ry) && insideX;
    }
    const std::uint32_t px = inside ? static_cast<std::uint32_t>(centre[std::ptrdiff_t{ry} * P.Width + rx]) : P.Fill;
    for (int k = 0; k < 4; ++k) sums[k] += px >> 8 * k & 0xFFu;
  }
  std::uint32_t average = 0;
  for (int k = 0; k < 4; ++k) average |= std::uint32_t{sums[k] / 9u} << 8 * k;
  return average;
}

template <class E> void RenderReferenceWith(const TRenderJob& J, const TPicture& P) {
  const double S = J.S;
  const double C = J.C;
  const TFrameAxis& X = J.FrameX;
  const TFrameAxis& Y = J.FrameY;
  for (int d = 0; d <= Y.Last(); ++d) {
    const double DC = Dbl(E(d) * C);
    const double DS = Dbl(E(d) * S);
    std::uint32_t* below = d <= Y.PlusLast ? RowOf(J.TargetRow0, J.TargetStride, Y.Plus + d) : nullptr;
    std::uint32_t* above = d <= Y.MinusLast ? RowOf(J.TargetRow0, J.TargetStride, Y.Minus - d) : nullptr;
    for (int t = 0; t <= X.Last(); ++t) {
      const double TC = Dbl(E(t) * C);
      const double TS = Dbl(E(t) * S);
      const bool right = t <= X.PlusLast, left = t <= X.MinusLast;
      // Quadrants 1 to 4 in this order: where two coincide, on the centre row
      // and column of pixel axes, the later write stands.
      if (below && right) below[X.Plus + t] = SampleWith<E>(J, P, 0, Dbl(E(TC) + DS), Dbl(E(DC) - TS));
      if (below && left) below[X.Minus - t] = SampleWith<E>(J, P, 1, Dbl(E(DS) - TC), Dbl(E(DC) + TS));
      if (above && left) above[X.Minus - t] = SampleWith<E>(J, P, 2, Dbl(-E(TC) - DS), Dbl(E(TS) - DC));
      if (above && right) above[X.Plus + t] = SampleWith<E>(J, P, 3, Dbl(E(TC) - DS), Dbl(-E(TS) - DC));
    }
  }
}

} // namespace render
