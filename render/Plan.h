// SPDX-License-Identifier: MIT
// What every fast engine reads of a frame: its plan, made from the job at
// the start of the frame, the spans of pairs that may read the picture, and
// the exact classification of one pair (the portable engine's for every
// pair, the vector engines' for those fixed point leaves open). The row loop
// that hands an engine the spans is render/Rows.h.
//
// The fast renderer gives every pixel the same value as the plain one, from
// fewer and cheaper steps:
//
// - Point symmetry. Quadrant 3's base positions and sample offsets are
//   exactly the negatives of quadrant 1's, and quadrant 4's of quadrant 2's
//   (a rounded sum of negated operands is the negated rounded sum), and
//   truncation toward zero is odd, so quadrant 3's samples fall into the
//   picture pixels point-reflected about the centre from quadrant 1's (on a
//   between axis too, whose centre line counts to each quadrant's own side).
//   Quadrants 1 (lower right) and 3 (upper left) lie on one diagonal of the
//   frame, 2 (lower left) and 4 (upper right) on the other, and each pair
//   (d, t) is classified once per diagonal, twice instead of four times.
// - Two by two blocks. The nine samples of a pixel span 0.666 x (|C| + |S|)
//   <= 0.942 of a picture pixel on each axis, so on each axis they truncate
//   to at most two neighbouring columns (rows), those on either side of one
//   boundary B: the integer nearest the middle of the span, or on a pixel
//   axis +-1 where that is 0 (the column of 0 reaches from -1 to 1). A pixel
//   is then the
//   weighted sum of a 2 x 2 block of picture pixels with weights that count
//   its samples on each side of the boundaries and add up to 9. Quadrant 3's
//   block is the reflected block with the weights reversed.
// - The bordered picture (render/Picture.h): block positions are clamped
//   into its border of fill colour, so a block that reaches out of the
//   picture reads fill colour there without a test per sample.
// - Only what reaches the picture. A pair whose base position lies Max +
//   OutsideFrom (below) or further from the centre has all its samples
//   outside the picture, and one beyond the picture's reach for its row
//   (TPicture::Reach) only fill colour: its two pixels are plain fill colour.
// - Chunks of the frame. The row loop goes through the frame a chunk of t at
//   a time, all rows d within it, so that an engine's tables of its lanes'
//   products fit on the stack however large the frame.
//
// The plain renderer keeps the low 16 bits of a sample's column and row. The
// engines keep them whole, which decides the same: for every size the set-up
// takes, a sample lies less than 32,770 from the centre, half-sizes are at
// most 16,383, and a value that wraps (beyond +-32,767) lies outside the
// picture both before and after wrapping.
#pragma once

#include "render/ExactSums.h"
#include "render/Job.h"
#include "render/Picture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace render {

// How far a pixel's samples reach, in picture pixels, on each axis: 0.666 x
// (|C| + |S|) <= 0.666 x sqrt(2) = 0.9419 from the first to the last, and as
// far from the base position at most.
inline constexpr double SampleSpan = 0.942;
// A base position Max + OutsideFrom or further from the centre (Max of the axis,
// render/Picture.h) has all nine samples outside the picture: they lie
// Max + 1 or further out (the rest of OutsideFrom covers the rounding).
inline constexpr double OutsideFrom = 1 + SampleSpan + 0.008;
// sqrt(2), rounded up: how much nearer the centre truncation toward zero can
// bring a sample (one pixel on each axis).
inline constexpr double Sqrt2Up = 1.415;

// How one axis of the picture decides a sample (render/Picture.h), for the
// near pixel of a diagonal (quadrant 1 or 2): on a between axis every
// integer is a boundary, 0 among them, where a sample exactly on it counts
// to the near pixel's side (Plus: the + side); on a pixel axis 0 is none (the
// centre pixel's column reaches from -1 to 1).
struct TAxisRule {
  bool Between = false;
  bool Plus = true;
};

// One diagonal: quadrants 1 and 3 (Diagonals[0]) or 2 and 4 (Diagonals[1]).
struct TDiagonal {
  // The sample offsets of quadrant 1 (or 2); quadrant 3's (4's) are their
  // negatives.
  double X[9] = {};
  double Y[9] = {};
  // Halfway between the smallest and the largest offset on each axis: added
  // to a pixel's base position, the middle of its samples' span.
  double MidX = 0;
  double MidY = 0;
  // Quadrant 1 lies on the + side of both axes, quadrant 2 on the - side of
  // x and the + side of y.
  TAxisRule RuleX, RuleY;
};

// What the fast engines derive from a frame's job and picture once a frame.
struct TPlan {
  TDiagonal Diagonals[2];
};

inline TPlan PreparePlan(const TRenderJob& J, const TPicture& P) {
  TPlan p;
  for (int q = 0; q < 2; ++q) {
    TDiagonal& g = p.Diagonals[q];
    for (int s = 0; s < 9; ++s) {
      g.X[s] = J.Offsets[q][s].x;
      g.Y[s] = J.Offsets[q][s].y;
    }
    const auto [minX, maxX] = std::minmax_element(g.X, g.X + 9);
    const auto [minY, maxY] = std::minmax_element(g.Y, g.Y + 9);
    g.MidX = (*minX + *maxX) / 2;
    g.MidY = (*minY + *maxY) / 2;
    g.RuleX = {P.X.Between, q == 0};
    g.RuleY = {P.Y.Between, true};
  }
  return p;
}

// The boundary between the two columns (rows) that a pixel's samples reach,
// from the middle of their span (see the top of this file): the integer
// nearest it, on a pixel axis never 0. Low is the smaller of the two
// columns: B - 1, or B for B < 0 on a pixel axis (whose column 0 is two
// wide).
inline double BoundaryNear(double Mid, bool Between) {
  const double b = NearestOf(Mid);
  return b != 0 || Between ? b : (Mid < 0 ? -1.0 : 1.0);
}
inline int LowSide(double B, bool Between) { return static_cast<int>(B > 0 || Between ? B - 1 : B); }

// The binary exponent of |x| (floor of its base-2 logarithm) for normal x;
// below every normal exponent for subnormals, which only makes a row more
// careful than it needs to be.
inline int ExponentOf(double x) { return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FFu) - 1023; }

// Whether every sum of a and a nonzero product t x X (t = 1 to H), both taken
// as magnitudes, fits into 64 bits: the sum of two doubles whose exponents
// differ by at most 10 has at most 64 significant bits, so rounding it to 64
// bits first changes nothing (ExtendedSum is the double sum). Zero operands
// always fit. Smallest and Largest are |1 x X| and |H x X|.
inline bool FitsIn64Bits(double Smallest, double Largest, double a) {
  if (a == 0 || Largest == 0) return true;
  const int e = ExponentOf(a);
  return ExponentOf(Largest) - e <= 10 && e - ExponentOf(Smallest) <= 10;
}

// Where the nine samples of one pair (d, t) fall on one axis, for the pixel
// of quadrant 1 (or 2) whose base position is P.
struct TAxis {
  int Low = 0;       // the lower of the two columns (rows) the samples reach
  unsigned Bits = 0; // bit s: sample s lies in Low + 1
};

inline TAxis Classify(double P, const double (&Offsets)[9], double Mid, TAxisRule Rule) {
  const double b = BoundaryNear(P + Mid, Rule.Between);
  TAxis a;
  a.Low = LowSide(b, Rule.Between);
  if (b == 0) { // the centre line of a between axis: the double sum has the exact sum's sign, and is 0 only with it
    for (int s = 0; s < 9; ++s) {
      const double v = P + Offsets[s];
      a.Bits |= static_cast<unsigned>(v > 0 || (v == 0 && Rule.Plus)) << s;
    }
    return a;
  }
  const double hb = HalfUlp64(b);
  for (int s = 0; s < 9; ++s) {
    // Beyond, with the common case free of branches.
    const double v = P + Offsets[s];
    unsigned beyond = v > b;
    if (v == b) [[unlikely]]
      beyond = Beyond(P, Offsets[s], b, hb);
    a.Bits |= beyond << s;
  }
  return a;
}

// The weights of the block [row][column] from where the samples fall on
// each axis: how many lie in neither upper column nor row, in the upper
// column only, in the upper row only, in both.
inline void Weights(const TAxis& X, const TAxis& Y, unsigned (&W)[2][2]) {
  const auto cx = static_cast<unsigned>(std::popcount(X.Bits));
  const auto cy = static_cast<unsigned>(std::popcount(Y.Bits));
  const auto cxy = static_cast<unsigned>(std::popcount(X.Bits & Y.Bits));
  W[0][0] = 9 - cx - cy + cxy;
  W[0][1] = cx - cxy;
  W[1][0] = cy - cxy;
  W[1][1] = cxy;
}

// Dbl(Extended(a) + b), where Exact says the sum may need more than 64 bits.
inline double BaseSum(bool Exact, double a, double b) { return Exact ? ExtendedSum(a, b) : a + b; }

// The signs of the lane's terms t x C (x) and t x S (y) in the base position
// of diagonal Q's near pixel: quadrant 1 (Q = 0) has bx = DS + TC and by =
// DC - TS, quadrant 2 bx = DS - TC and by = DC + TS. (Quadrants 3 and 4 are
// their negatives.)
inline constexpr double LaneSignX[2] = {1, -1};
inline constexpr double LaneSignY[2] = {-1, 1};

// Narrows Lo to Hi to the t for which |A + B t| <= R may hold, widened by
// 0.01: a base position lies less than that from A + B t. InvB is 1 / B, or
// 0 where B is too small to matter (|B t| below 2^-500).
inline void Within(double A, double InvB, double R, int H, int& Lo, int& Hi) {
  R += 0.01;
  if (InvB == 0) {
    if (std::fabs(A) > R) Lo = H + 1, Hi = -1;
    return;
  }
  double a = (-R - A) * InvB, b = (R - A) * InvB;
  if (a > b) std::swap(a, b);
  a -= 1e-6; // the rounding of a and b themselves
  b += 1e-6;
  if (a > Lo) Lo = a > H ? H + 1 : static_cast<int>(CeilOf(a)); // 0 <= Lo < a
  if (b < Hi) Hi = b < 0 ? -1 : static_cast<int>(b);
}

inline double InverseOrZero(double B) { return std::fabs(B) < 0x1p-500 ? 0.0 : 1 / B; }

// The block of the near pixel of pair t (TC = t x C and TS = t x S as the
// plain renderer rounds them) of a span, and its weights, classified
// exactly: the portable engine's every pair, the vector engines' where fixed
// point leaves one open.
struct TRowSpan;
struct TBlock {
  std::ptrdiff_t Index = 0; // BlockIndex
  unsigned W[2][2] = {};
};
inline TBlock ExactBlock(const TPicture& P, const TDiagonal& Q, const TRowSpan& R, double TC, double TS);

// The pairs t = Lo to Hi of row d and one diagonal, within a chunk, which may
// read the picture; the pixels of the chunk's other pairs are filled already.
// Quadrant 1 rises along the row below (column X.Plus + t), 3 falls along
// the row above (X.Minus - t); 2 falls below, 4 rises above. The plain order
// is quadrants 1, 2, 3, 4; the fast engines write a whole diagonal first, so
// quadrant 2 comes after 3, and on the centre row of a pixel axis, where the
// two write the same pixels, quadrant 2 is left out: there Near is null. So
// is a row that the frame does not have on one side (a box one pixel longer
// below than above).
struct TRowSpan {
  int D = 0;
  bool First = true;      // quadrants 1 and 3; else 2 and 4
  double DC = 0, DS = 0;  // d x C and d x S as the plain renderer rounds them
  bool ExactSums = false; // the base positions' sums may need ExtendedSum (FitsIn64Bits)
  int Lo = 0, Hi = -1;
  // The pixel of t = 0 of the near pixels (quadrant 1 or 2, below) and of
  // their point reflections (3 or 4, above), whether pair t's pixel lies t
  // further right (Rising) or left, and the last t each row has.
  std::uint32_t* Near = nullptr;
  bool NearRising = true;
  int NearLast = -1;
  std::uint32_t* Far = nullptr;
  bool FarRising = false;
  int FarLast = -1;
  int BothLast = -1; // the last t of both rows, -1 where one of them is missing
};

inline TBlock ExactBlock(const TPicture& P, const TDiagonal& Q, const TRowSpan& R, double TC, double TS) {
  const int q = R.First ? 0 : 1;
  const double bx = BaseSum(R.ExactSums, R.DS, LaneSignX[q] * TC);
  const double by = BaseSum(R.ExactSums, R.DC, LaneSignY[q] * TS);
  const TAxis x = Classify(bx, Q.X, Q.MidX, Q.RuleX);
  const TAxis y = Classify(by, Q.Y, Q.MidY, Q.RuleY);
  TBlock b;
  Weights(x, y, b.W);
  b.Index = BlockIndex(P, x.Low, y.Low);
  return b;
}

} // namespace render
