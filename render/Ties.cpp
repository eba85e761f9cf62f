// SPDX-License-Identifier: MIT
// The tied samples of frames at and near a quarter turn (render/Ties.h).
#include "render/Ties.h"

#include "render/ExactSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace render {

TTies FindTies(const TRenderJob& J, const TPlan& Plan) {
  TTies ties;
  const bool sineTiny = std::fabs(J.S) < 0x1p-16, cosineTiny = std::fabs(J.C) < 0x1p-16;
  if (sineTiny == cosineTiny || std::max(J.FrameX.Last(), J.FrameY.Last()) < 1) return ties;
  for (int q = 0; q < 2; ++q)
    for (int axis = 0; axis < 2; ++axis) {
      TTiedAxis& a = ties.Axes[q][axis];
      int n = 0;
      for (int s = 0; s < 9; ++s) {
        const double o = axis == 0 ? J.Offsets[q][s].x : J.Offsets[q][s].y;
        if (std::fabs(o) >= 0x1p-8) continue;
        if (n == 3 || std::fabs(o) >= 0x1p-16) return TTies{}; // not three tied samples, or not tiny ones
        a.Tied |= 1u << s;
        a.Sample[n] = s;
        a.Offset[n++] = o;
      }
      if (n != 3) return TTies{};
      a.RowFactor = axis == 0 ? J.S : J.C;
      a.LaneFactor = axis == 0 ? LaneSignX[q] * J.C : LaneSignY[q] * J.S;
      a.RowInverse = a.RowFactor == 0 ? 0 : 1 / std::fabs(a.RowFactor);
      a.LaneInverse = a.LaneFactor == 0 ? 0 : 1 / std::fabs(a.LaneFactor);
      a.RowBoundary = axis == 0 ? cosineTiny : sineTiny; // the row's factor is the one near +-1
      a.Rule = axis == 0 ? Plan.Diagonals[q].RuleX : Plan.Diagonals[q].RuleY;
    }
  for (int q = 0; q < 2; ++q)
    for (int axis = 0; axis < 2; ++axis)
      for (int k = 0; k < 3; ++k) {
        TTiedAxis& a = ties.Axes[q][axis];
        const TTiedAxis& other = ties.Axes[q][1 - axis];
        a.Other[k] = -1;
        for (int j = 0; j < 3; ++j)
          if (other.Sample[j] == a.Sample[k]) a.Other[k] = j;
      }
  ties.Active = true;
  return ties;
}

TTieLimit TieLimit(double B, double O) {
  if (B < 0) {
    // Truncation is odd and rounding symmetric: beyond B < 0 is not beyond
    // -B for the negated sample, whose terms are -X and -Y: F + Y > -Xi'
    // where -F - Y >= Xi' (Open': >) would put it there.
    const TTieLimit negated = TieLimit(-B, -O);
    return {-negated.Xi, !negated.Open};
  }
  // B > 0. The sample lies beyond B where b + O >= B - h, h half a 64-bit
  // unit below B (a tie rounds to B, whose 64-bit significand is even). The
  // base position b = B + e lies on the grid of doubles about B: multiples
  // of g above B, of below under it (half of g where B is a power of two);
  // h is 2^-12 below. The least e on it with e + O >= -h (the reciprocals
  // of the powers of two g and below are exact):
  const auto exponent = static_cast<int>(std::bit_cast<std::uint64_t>(B) >> 52); // biased: B > 0
  const bool power = std::bit_cast<std::uint64_t>(B) << 12 == 0;
  const auto two = [](int Biased) { return std::bit_cast<double>(static_cast<std::uint64_t>(Biased) << 52); };
  const double g = two(exponent - 52), perG = two(2046 - (exponent - 52)); // exact: powers of two
  const double below = power ? g * 0.5 : g, perBelow = power ? perG * 2 : perG;
  const double h = below * 0x1p-12;
  double e;
  if (std::fabs(O) < h) { // within half a 64-bit unit (subnormal offsets among them, whose arithmetic is slow)
    e = 0;
  } else if (O < -h) { // the least multiple of g at or above -h - O > 0
    const double y = -O * perG, c = h * perG;
    const double m = CeilOf(y);
    e = (y - (m - 1) > c ? m : m - 1) * g;
  } else { // minus the greatest multiple of below at or under h + O >= 0
    const double w = O * perBelow, f = FloorOf(w);
    e = -(f + (w - f >= 1 - 0x1p-12 ? 1 : 0)) * below;
  }
  // Dbl(Extended(X + Y)) >= B + e (ExactSums.h, RoundTwice): where X + Y
  // reaches the midpoint below B + e, s (the spacing there) / 2 less, within
  // a 64-bit half unit s 2^-12 of it (the extended sum then lands on the
  // midpoint), and the tie goes to B + e where it is even; at or beyond
  // that, then. In X - B + Y = F + Y: at least e - s (1/2 + 2^-12) where B +
  // e is even, more than e - s (1/2 - 2^-12) where it is odd. Exact: e, s and
  // |O| < 2^-16 keep it within 53 bits.
  const double s = e > 0 ? g : below;
  const double perUnit = e >= 0 ? perG : perBelow; // of the spacing at B + e
  const bool odd = (static_cast<std::int64_t>(e * perUnit) & 1) != 0;
  return {e - s * (odd ? 0x1p-1 - 0x1p-12 : 0x1p-1 + 0x1p-12), odd};
}

} // namespace render
