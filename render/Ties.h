// SPDX-License-Identifier: MIT
// The tied samples of frames at and near a quarter turn: one way to decide
// them, for the vector engines, with the whole frame on the fast path.
//
// Within 2^-16 of a quarter turn one of the sine and cosine is tiny (T, |T|
// < 2^-16, 0 included) and the other near +-1. On each axis a base position
// is then X + Y, one term (X: d or t times the one near +-1) within 1/8 of an
// integer B, the boundary, the other (Y: t or d times T) tiny; and three of
// the nine samples have tiny offsets O on that axis (those whose grid step
// on it is 0: samples 0, 1, 2 or 0, 3, 6). Those three lie a hair from B,
// too close for fixed point to call; the other six lie a third of a pixel
// or more from it, which fixed point calls surely.
//
// Whether a tied sample lies beyond B is monotone in Y: in the base position
// b = Dbl(Extended(X) + Y) (rounded twice), and in the sample's extended sum
// b + O. So it lies beyond exactly where Y is at least the least double that
// puts it there, LeastTinyTerm, which inverts the two roundings exactly. And
// as Y = t x T or d x T (rounded as the plain renderer rounds it) is
// monotone in its coordinate, the lanes beyond are those on one side of a
// threshold: on the axis whose boundary follows the row (X = d x (+-1)), a
// threshold on t per row; on the other, a threshold on d per lane t.
#pragma once

#include "render/ExactSums.h"
#include "render/Job.h"
#include "render/Plan.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace render {

struct TTiedAxis {
  unsigned Tied = 0;        // bit s: sample s is tied
  int Sample[3] = {};       // the tied samples
  double Offset[3] = {};    // their offsets on this axis
  int Other[3] = {};        // where each is among the tied samples of the other axis, or -1
  bool RowBoundary = false; // X is the row's term (d x S or d x C); else the lane's
  double LaneFactor = 0;    // the lane's term is LaneFactor x t rounded (+-C or +-S) ...
  double RowFactor = 0;     // ... and the row's RowFactor x d (S or C)
  double LaneInverse = 0;   // 1 / |LaneFactor|, 1 / |RowFactor| (0 for 0), for first guesses
  double RowInverse = 0;
  TAxisRule Rule; // where a sample on the boundary 0 counts (render/Plan.h)
};

struct TTies {
  bool Active = false;
  TTiedAxis Axes[2][2]; // [diagonal][0: x, 1: y]
  // Of diagonal Q, the axis whose boundary follows the row, and the other.
  const TTiedAxis& ByRow(int Q) const { return Axes[Q][Axes[Q][0].RowBoundary ? 0 : 1]; }
  const TTiedAxis& ByLane(int Q) const { return Axes[Q][Axes[Q][0].RowBoundary ? 1 : 0]; }
};

// The tied samples of a frame within 2^-16 of a quarter turn, or inactive ties
// where the frame is not one (the exact counting then decides what fixed
// point leaves open).
TTies FindTies(const TRenderJob& J, const TPlan& Plan);

// Where the sample at offset O of a pixel whose base position is
// Dbl(Extended(X) + Y) lies beyond the integer boundary B (its extended sum
// at least B for B > 0, above B for B < 0: truncation toward zero): exactly
// where F + Y >= Xi (Open: > Xi), F = X - B. Xi depends on B only through its
// sign and binade and whether it is a power of two (TieClass), which fix the
// grid of doubles about B. Assumes 1 <= |B| < 2^13 and |O| < 2^-16.
struct TTieLimit {
  double Xi = 0;
  bool Open = false;
};
TTieLimit TieLimit(double B, double O);
// The same for the boundary 0 of a between axis, where X is +-0 (d or t is
// 0): the sample's extended sum is Y + O, beyond where it is positive, or 0
// with the sample on the + side.
inline TTieLimit ZeroTieLimit(double O, bool Plus) { return {-O, !Plus}; }
inline std::uint64_t TieClass(double B) {
  const auto bits = std::bit_cast<std::uint64_t>(B);
  return (bits >> 52) << 1 | (bits << 12 == 0 ? 1 : 0);
}

// The least double above X (X finite).
inline double NextUp(double X) {
  if (X == 0) return 0x1p-1074;
  const auto bits = std::bit_cast<std::uint64_t>(X);
  return std::bit_cast<double>(X > 0 ? bits + 1 : bits - 1);
}

// The least double Y for which the sample lies beyond B, for F = X - B
// exactly (|F|, |Y| <= 1/8): Xi - F rounded up to a double, or the double
// above it where that is Xi - F itself and the limit Open.
inline double LeastTinyTerm(const TTieLimit& Limit, double F) {
  const double d = Limit.Xi - F;
  const double r = TwoSumError(Limit.Xi, -F, d); // Xi - F = d + r exactly
  return (Limit.Open ? r >= 0 : r > 0) ? NextUp(d) : d;
}

// The boundary of a base position whose term X lies within 1/8 of an
// integer: that integer (the fixed-point counting finds the same, its middle
// of the samples' span a third of a pixel from X).
inline double BoundaryOf(double X) { return NearestOf(X); }

// Where Factor x n rounded as the plain renderer rounds it (ExtendedProduct)
// is at least Least, for n = 0 to H: exactly where Sign x n >= At, Sign +1
// where Factor >= 0 (the products rise with n), else -1. Inverse is 1 /
// |Factor| or about it (0 for Factor 0), for a first estimate, Guess the
// answer that is tried first.
struct TThreshold {
  int Sign = 1;
  int At = 0;
};
inline TThreshold ThresholdOn(double Least, double Factor, double Inverse, int H, TThreshold Guess) {
  // Factor x n rounded is odd in Factor: V(n) >= Least for Factor < 0 is
  // -W(n) >= Least, W(n) <= -Least for W the products with -Factor.
  const bool rising = !std::signbit(Factor);
  const double f = std::fabs(Factor), bound = rising ? Least : -Least;
  // Products of a subnormal factor, all below 2^-1009, against a bound that
  // is not that small: decided by its sign, without subnormal arithmetic.
  if (f < 0x1p-1022 && std::fabs(bound) >= 0x1p-1000) {
    const bool every = rising ? bound <= 0 : bound >= 0;
    return rising ? TThreshold{1, every ? 0 : H + 1} : TThreshold{-1, every ? -H : 1};
  }
  // The products with f rise with n from 0: those at least bound (rising),
  // or at most it, form a run from H down (rising) or from 0 up; n is the
  // first n in it (rising) or the first n after it. The guess first (the
  // threshold of the row or lane before, mostly the same), else the
  // estimate bound / f, then the neighbours.
  const auto in = [&](int N) {
    const double v = ExtendedProduct(N, f);
    return rising ? v >= bound : v <= bound;
  };
  int n = Guess.Sign > 0 ? Guess.At : 1 - Guess.At;
  const bool edge = Guess.Sign == (rising ? 1 : -1) && n >= 0 && n <= H + 1 && (n == 0 || in(n - 1) != rising) &&
                    (n > H || in(n) == rising);
  if (!edge) {
    const double estimate = bound * Inverse; // may be infinite or not a number: then any n will do
    n = estimate > 0 ? (estimate < H ? static_cast<int>(estimate) : H) : 0;
    if (rising) {
      while (n > 0 && in(n - 1)) --n;
      while (n <= H && !in(n)) ++n;
    } else {
      while (n <= H && in(n)) ++n;
      while (n > 0 && !in(n - 1)) --n;
    }
  }
  // Rising: beyond where t >= n (H + 1: nowhere); else where t <= n - 1,
  // that is -t >= 1 - n (1: nowhere).
  return rising ? TThreshold{1, n} : TThreshold{-1, 1 - n};
}

// The thresholds of one axis's tied samples, row by row (on t, where the
// axis's boundary follows the row) or lane by lane (on d, where it follows the
// lane), for the row's or lane's term X that lies near an integer: sample k
// lies beyond its boundary where Sign() x n >= At[k] for the other
// coordinate n. The limits of the last class of boundary are kept, and the
// last thresholds tried first: consecutive rows and lanes mostly share them.
class TTieThresholds {
public:
  TTieThresholds(const TTiedAxis& Axis, int H)
      : FAxis(Axis), FFactor(Axis.RowBoundary ? Axis.LaneFactor : Axis.RowFactor),
        FInverse(Axis.RowBoundary ? Axis.LaneInverse : Axis.RowInverse), FH(H) {}
  int Sign() const { return std::signbit(FFactor) ? -1 : 1; } // as ThresholdOn has it
  void At(double X, int (&At)[3]) {
    const double b = BoundaryOf(X);
    if (b == 0 && !FAxis.Rule.Between) { // every sample lies beyond 0 of a pixel axis: every n
      for (int& a : At) a = -FH - 1;
      return;
    }
    const bool known = TieClass(b) == FClass && X - b == FF; // at a quarter turn X - B is 0 all through
    if (TieClass(b) != FClass) {
      FClass = TieClass(b);
      for (int k = 0; k < 3; ++k)
        FLimit[k] = b == 0 ? ZeroTieLimit(FAxis.Offset[k], FAxis.Rule.Plus) : TieLimit(b, FAxis.Offset[k]);
    }
    FF = X - b;
    for (int k = 0; k < 3; ++k) {
      if (!known) FLast[k] = ThresholdOn(LeastTinyTerm(FLimit[k], FF), FFactor, FInverse, FH, FLast[k]);
      At[k] = FLast[k].At;
    }
  }

private:
  const TTiedAxis& FAxis;
  double FFactor, FInverse;
  int FH;
  std::uint64_t FClass = ~std::uint64_t{0};
  TTieLimit FLimit[3];
  double FF = 0; // the last X - B, for which FLast holds
  TThreshold FLast[3];
};

} // namespace render
