// SPDX-License-Identifier: MIT
// The fast renderer in portable C++: diagonals, 2 x 2 blocks and the
// bordered picture of Plan.h, every sample decided exactly in double
// arithmetic (ExactSums.h). It runs wherever the vector engines cannot, and
// shows their method one pixel at a time.
#include "render/Engines.h"
#include "render/ExactSums.h"
#include "render/Plan.h"
#include "render/Rows.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// The average of the block at Block (two stacked entries) with weights
// w[row][column], each byte rounded down. Two bytes are summed side by side
// in one word: each sum stays below 9 x 255 = 2295, well clear of the
// other's bits.
std::uint32_t Mix(const std::uint64_t* Block, const unsigned (&w)[2][2]) {
  const auto top = [](std::uint64_t E) { return static_cast<std::uint32_t>(E); };
  const auto bottom = [](std::uint64_t E) { return static_cast<std::uint32_t>(E >> 32); };
  const std::uint32_t px[4] = {top(Block[0]), top(Block[1]), bottom(Block[0]), bottom(Block[1])};
  const unsigned weight[4] = {w[0][0], w[0][1], w[1][0], w[1][1]};
  std::uint32_t even = 0; // bytes 0 and 2
  std::uint32_t odd = 0;  // bytes 1 and 3
  for (int k = 0; k < 4; ++k) {
    even += weight[k] * (px[k] & 0xFF00FFu);
    odd += weight[k] * (px[k] >> 8 & 0xFF00FFu);
  }
  return (odd >> 16) / 9u << 24 | (even >> 16) / 9u << 16 | (odd & 0xFFFFu) / 9u << 8 | (even & 0xFFFFu) / 9u;
}

struct TScalarEngine {
  static constexpr int Chunk = 256;
  const TRenderJob& J;
  const TPicture& P;
  const TPlan& Plan;
  void Start(int, int) const {}
  void FillRun(std::uint32_t* Pixels, int Count) const { std::fill_n(Pixels, Count, P.Fill); }
  void Pairs(const TRowSpan& R) const {
    const TDiagonal& q = Plan.Diagonals[R.First ? 0 : 1];
    for (int t = R.Lo; t <= R.Hi; ++t) {
      const TBlock b = ExactBlock(P, q, R, ExtendedProduct(t, J.C), ExtendedProduct(t, J.S));
      if (R.Near && t <= R.NearLast) R.Near[R.NearRising ? t : -t] = Mix(P.At(b.Index), b.W);
      // The reflected block: its upper row and column take the lower ones' weights.
      const unsigned reversed[2][2] = {{b.W[1][1], b.W[1][0]}, {b.W[0][1], b.W[0][0]}};
      if (R.Far && t <= R.FarLast) R.Far[R.FarRising ? t : -t] = Mix(P.At(Mirror(P) - b.Index), reversed);
    }
  }
  void Row(const TRowSpan& A, const TRowSpan& B) const {
    Pairs(A);
    Pairs(B);
  }
};

} // namespace

void RenderScalar(const TRenderJob& J, const TPicture& P) {
  const TPlan plan = PreparePlan(J, P);
  TScalarEngine engine{J, P, plan};
  DriveRows(J, P, engine);
}

} // namespace render
