// SPDX-License-Identifier: MIT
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
  // (ExtendedProduct is the extended product rounded to double, in
  // doubles; tiny sines and cosines take the extended type itself.)
  const auto extended = [](double a, double b) { return Dbl(Extended(a) * b); };
  double AC[3], AS[3], BC[3], BS[3];
  for (int k = 0; k < 3; ++k) {
    const double step = k * 0.333; // a for i = k, b for j = k: exact in 64 bits, so rounded once
    AC[k] = BC[k] = ExtendedProduct(step, C, extended);
    AS[k] = BS[k] = ExtendedProduct(step, S, extended);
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
