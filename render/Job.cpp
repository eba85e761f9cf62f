// The angle's part of a job (the sine and cosine and the sample grid), and
// the size of the frame a job writes.
#include "render/Job.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/Trig.h"

using namespace tk;

namespace render {

void SetAngle(TRenderJob& Job, double Rad, TSampleGrid& Grid) {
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
      Grid[0][s] = {Dbl(Extended(BC) + AS), Dbl(Extended(AC) - BS)};
      Grid[1][s] = {Dbl(Extended(AS) - BC), Dbl(Extended(AC) + BS)};
      Grid[2][s] = {Dbl(-Extended(BC) - AS), Dbl(Extended(BS) - AC)};
      Grid[3][s] = {Dbl(Extended(BC) - AS), Dbl(-Extended(BS) - AC)};
    }
  }
  Job.S = S;
  Job.C = C;
  Job.Offsets = Grid;
}

int FrameSide(int W, int H) {
  const std::int64_t s = std::int64_t{W} * W + std::int64_t{H} * H;
  return static_cast<int>((Trunc(Sqrt(Extended(s))) + 2) | 1); // the integer square root: exact below 2^31
}

} // namespace render
