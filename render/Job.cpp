// The angle's part of a job (the sine and cosine and the sample grid), and
// the size of the frame a job writes.
#include "render/Job.h"

#include "render/ExactSums.h"

#include "toolkit/ExtendedMath.h"
#include "toolkit/Trig.h"

using namespace tk;

namespace render {

void SetAngle(TRenderJob& Job, double Rad) {
  const double S = Sin(Rad);
  const double C = Cos(Rad);

  // The sample grid: 0, 0.333 and 0.666 pixel outwards on each axis of the
  // frame, taken into the picture by the inverse turn. The products depend
  // on i or on j alone: AC[i], AS[i] and BC[j], BS[j].
  double AC[3], AS[3], BC[3], BS[3];
  for (int k = 0; k < 3; ++k) {
    const double step = Dbl(Extended(k) * 0.333); // a for i = k, b for j = k
    AC[k] = BC[k] = Dbl(Extended(step) * C);
    AS[k] = BS[k] = Dbl(Extended(step) * S);
  }
  // Each offset is Dbl(Extended(a) + b) for doubles a and b, which
  // ExtendedSum forms in doubles: E - b is E + (-b), and -E - b is (-a) + (-b),
  // zeros' signs included.
  TSampleGrid& Grid = Job.Offsets;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int s = 3 * i + j;
      Grid[0][s] = {ExtendedSum(BC[j], AS[i]), ExtendedSum(AC[i], -BS[j])};
      Grid[1][s] = {ExtendedSum(AS[i], -BC[j]), ExtendedSum(AC[i], BS[j])};
      Grid[2][s] = {ExtendedSum(-BC[j], -AS[i]), ExtendedSum(BS[j], -AC[i])};
      Grid[3][s] = {ExtendedSum(BC[j], -AS[i]), ExtendedSum(-BS[j], -AC[i])};
    }
  }
  Job.S = S;
  Job.C = C;
}

int FrameSide(int W, int H) {
  const std::int64_t s = std::int64_t{W} * W + std::int64_t{H} * H;
  return static_cast<int>((Trunc(Sqrt(Extended(s))) + 2) | 1); // the integer square root: exact below 2^31
}

} // namespace render
