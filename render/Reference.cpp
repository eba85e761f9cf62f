// The plain renderer: the supersampled quadrant rotation written out step by
// step, nine samples a pixel, each truncated from its extended-precision sum.
// It is the reference that the fast engines are tested against, pixel for
// pixel, and stays as simple as the rotation itself.
//
// One pair of distances (d, t) from the frame's centre pixel names one pixel
// in each quadrant; the four share the products of d and t with the sine and
// cosine, and each pixel's sample grid reaches away from the centre, so that
// at angle 0 all nine samples of a pixel fall into one picture pixel.
#include "render/Engines.h"

#include "toolkit/ExtendedMath.h"

#include <cstdlib>

using namespace tk;

namespace render {

namespace {

// The average of the nine samples of the frame pixel that maps to (bx, by)
// from the picture's centre pixel, rounded down.
std::uint32_t Sample(const TRenderJob& F, const TSampleOffset (&Offsets)[9], double bx, double by) {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  for (const TSampleOffset& o : Offsets) {
    // Truncated from the extended sum, see Trunc; the low 16 bits count.
    const auto dx = static_cast<std::int16_t>(Trunc(Extended(bx) + o.x));
    const auto dy = static_cast<std::int16_t>(Trunc(Extended(by) + o.y));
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

} // namespace

void RenderReference(const TRenderJob& F) {
  const double S = F.S;
  const double C = F.C;
  const int H = F.HalfTarget;
  for (int d = 0; d <= H; ++d) {
    const double DC = Dbl(Extended(d) * C);
    const double DS = Dbl(Extended(d) * S);
    std::uint32_t* below = RowOf(F.TargetRow0, F.TargetStride, H + d);
    std::uint32_t* above = RowOf(F.TargetRow0, F.TargetStride, H - d);
    for (int t = 0; t <= H; ++t) {
      const double TC = Dbl(Extended(t) * C);
      const double TS = Dbl(Extended(t) * S);
      // Quadrants 1 to 4 in this order: where two coincide, on the centre row
      // and column, the later write stands.
      below[H + t] = Sample(F, F.Offsets[0], Dbl(Extended(TC) + DS), Dbl(Extended(DC) - TS));
      below[H - t] = Sample(F, F.Offsets[1], Dbl(Extended(DS) - TC), Dbl(Extended(DC) + TS));
      above[H - t] = Sample(F, F.Offsets[2], Dbl(-Extended(TC) - DS), Dbl(Extended(TS) - DC));
      above[H + t] = Sample(F, F.Offsets[3], Dbl(Extended(TC) - DS), Dbl(-Extended(TS) - DC));
    }
  }
}

} // namespace render
