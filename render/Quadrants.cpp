// One frame: the picture turned by Rad about its centre pixel, by inverse
// mapping with 3 x 3 supersampling and four-fold mirror symmetry.
//
// One pair of distances (d, t) from the frame's centre pixel names one pixel
// in each quadrant; the four share the products of d and t with the sine and
// cosine, and each pixel's sample grid reaches away from the centre, so that
// at angle 0 all nine samples of a pixel fall into one picture pixel.
#include "app/Unit1.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/Trig.h"

#include <cmath>
#include <cstdlib>

using namespace tk;

TSampleOffset SampleOffsets[4][9];

namespace {

struct TPrepared {
  std::uint32_t* SourceRow0;
  std::ptrdiff_t SourceStride;
  int HalfW;
  int HalfH;
  std::uint8_t FillR;
  std::uint8_t FillG;
  std::uint8_t FillB;
};

std::uint32_t* RowOf(std::uint32_t* Row0, std::ptrdiff_t Stride, int Y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(Row0) - Y * Stride);
}

// The average of the nine samples of the frame pixel that maps to (bx, by)
// from the picture's centre pixel, rounded down.
std::uint32_t Sample(const TPrepared& P, const TSampleOffset (&Offsets)[9], double bx, double by) {
  std::uint16_t r = 0;
  std::uint16_t g = 0;
  std::uint16_t b = 0;
  for (const TSampleOffset& o : Offsets) {
    // Truncated from the extended sum, see Trunc; the low 16 bits count.
    const auto dx = static_cast<std::int16_t>(Trunc(Extended(bx) + o.x));
    const auto dy = static_cast<std::int16_t>(Trunc(Extended(by) + o.y));
    if (std::abs(dx) > P.HalfW || std::abs(dy) > P.HalfH) {
      r = static_cast<std::uint16_t>(r + P.FillR);
      g = static_cast<std::uint16_t>(g + P.FillG);
      b = static_cast<std::uint16_t>(b + P.FillB);
    } else {
      const std::uint32_t px = RowOf(P.SourceRow0, P.SourceStride, P.HalfH + dy)[P.HalfW + dx];
      r = static_cast<std::uint16_t>(r + (px >> 16 & 0xFFu));
      g = static_cast<std::uint16_t>(g + (px >> 8 & 0xFFu));
      b = static_cast<std::uint16_t>(b + (px & 0xFFu));
    }
  }
  return std::uint32_t{r / 9u} << 16 | std::uint32_t{g / 9u} << 8 | b / 9u;
}

} // namespace

void TForm1::DoIt(double Rad) {
  const double S = Sin(Rad);
  const double C = Cos(Rad);

  // The sample grid: 0, 0.333 and 0.666 pixel outwards on each axis of the
  // frame, taken into the picture by the inverse turn.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double a = Dbl(Extended(i) * 0.333);
      const double b = Dbl(Extended(j) * 0.333);
      const double AC = Dbl(Extended(a) * C);
      const double AS = Dbl(Extended(a) * S);
      const double BC = Dbl(Extended(b) * C);
      const double BS = Dbl(Extended(b) * S);
      const int s = 3 * i + j;
      SampleOffsets[0][s] = {Dbl(Extended(BC) + AS), Dbl(Extended(AC) - BS)};
      SampleOffsets[1][s] = {Dbl(Extended(AS) - BC), Dbl(Extended(AC) + BS)};
      SampleOffsets[2][s] = {Dbl(-Extended(BC) - AS), Dbl(Extended(BS) - AC)};
      SampleOffsets[3][s] = {Dbl(Extended(BC) - AS), Dbl(-Extended(BS) - AC)};
    }
  }

  const TPrepared p{SourceRow0, SourceStride, HalfSourceW, HalfSourceH, FillRed, FillGreen, FillBlue};
  const int H = HalfTarget;
  for (int d = 0; d <= H; ++d) {
    const double DC = Dbl(Extended(d) * C);
    const double DS = Dbl(Extended(d) * S);
    std::uint32_t* below = RowOf(TargetRow0, TargetStride, H + d);
    std::uint32_t* above = RowOf(TargetRow0, TargetStride, H - d);
    for (int t = 0; t <= H; ++t) {
      const double TC = Dbl(Extended(t) * C);
      const double TS = Dbl(Extended(t) * S);
      // Quadrants 1 to 4 in this order: where two coincide, on the centre row
      // and column, the later write stands.
      below[H + t] = Sample(p, SampleOffsets[0], Dbl(Extended(TC) + DS), Dbl(Extended(DC) - TS));
      below[H - t] = Sample(p, SampleOffsets[1], Dbl(Extended(DS) - TC), Dbl(Extended(DC) + TS));
      above[H - t] = Sample(p, SampleOffsets[2], Dbl(-Extended(TC) - DS), Dbl(Extended(TS) - DC));
      above[H + t] = Sample(p, SampleOffsets[3], Dbl(Extended(TC) - DS), Dbl(-Extended(TS) - DC));
    }
  }
}
