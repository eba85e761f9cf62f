// What the fast engines share: a plan prepared once per frame from the job
// that DoIt hands over, and the way they split the work.
//
// The fast renderer gives every pixel the same value as the plain one, from
// fewer and cheaper steps:
//
// - Point symmetry. Quadrant 3's base positions and sample offsets are
//   exactly the negatives of quadrant 1's, and quadrant 4's of quadrant 2's
//   (a rounded sum of negated operands is the negated rounded sum), and
//   truncation toward zero is odd, so quadrant 3's samples fall into the
//   picture pixels point-reflected about the centre pixel from quadrant 1's.
//   Quadrants 1 (lower right) and 3 (upper left) lie on one diagonal of the
//   frame, 2 (lower left) and 4 (upper right) on the other, and each pair
//   (d, t) is classified once per diagonal, twice instead of four times.
// - Two by two blocks. The nine samples of a pixel span 0.666 x (|C| + |S|)
//   <= 0.942 of a picture pixel on each axis, so on each axis they truncate
//   to at most two neighbouring columns (rows), those on either side of one
//   boundary B: the integer nearest the middle of the span, or +-1 where that
//   is 0 (the column of 0 reaches from -1 to 1). A pixel is then the
//   weighted sum of a 2 x 2 block of picture pixels with weights that count
//   its samples on each side of the boundaries and add up to 9. Quadrant 3's
//   block is the reflected block with the weights reversed.
// - A border of fill colour. The picture is copied into the middle of an
//   image two pixels larger on each side, whose border holds the fill
//   colour; block positions are clamped into it, so a block that reaches out
//   of the picture reads fill colour there without a test per sample.
// - Only what reaches the picture. A pair whose base position lies HalfW +
//   1.95 (or HalfH + 1.95) or further from the centre has all its samples
//   outside the picture: its two pixels are plain fill colour (Within, and
//   the row loop of FastRows.h).
//
// The SIMD engines (FastSse2.cpp, FastAvx2.cpp) count a pixel's samples in
// two steps. First in single precision, several pixels at a time: the base
// position summed in floats, its distance D from the boundary, and per sample
// the thresholds of TDiagonal, which decide every sample lying further than
// TFastPlan::Tolerance (about 2e-5 for the knob) from the boundary. Where
// some sample of a pixel that reads the picture lies closer, only those
// samples are decided again, in doubles from the exact base positions, as the
// portable engine decides every sample (ExactSums.h): the double sum decides
// unless it is the boundary itself, and then the sign of its rounding error
// and whether that survives rounding to 64 bits. Near the quarter turns and
// at tiny angles most pixels have such samples; there the second step is
// taken for every group of pixels from the start (NearQuarterTurn).
//
// The plain renderer keeps the low 16 bits of a sample's column and row. The
// engines keep them whole, which decides the same: for every size the set-up
// takes, a sample lies less than 32,770 from the centre, half-sizes are at
// most 16,383, and a value that wraps (beyond +-32,767) lies outside the
// picture both before and after wrapping.
#pragma once

#include "render/Job.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace render {

// One axis of a diagonal as the AVX2 engine classifies it, in 16.16 fixed
// point. A pixel's base position b plus MidHalf (the middle of its samples'
// span, and one half), times 2^16 and rounded, is V = B 2^16 + g with 0 <=
// g < 2^16: B is the boundary, an integer within 0.971 of every sample, and
// g tells where b lies from it. Summed from rounded products, V lies within
// 1 + 2^-20 of the exact value, so sample s (at offset o) is surely beyond
// the boundary if g >= Ghi, surely not if g <= Glo, where Ghi and Glo are
// the integers next to 2^16 (MidHalf - o) with a margin of 1 + 2^-8 on
// either side; in between it is undecided, and the exact counting decides.
// For signed 16-bit compares every value is stored less 2^15.
struct TFixedAxis {
  double MidHalf = 0;
  // Ghi - 1 - 2^15: g - 2^15 > Sure[s] exactly if g >= Ghi of sample s.
  std::int16_t Sure[9] = {};
  // With n samples surely beyond (those with the n smallest Ghi), one of the
  // others is undecided exactly if g - 2^15 > Next[n], the least Glo - 2^15
  // among them (for n = 9 the largest value: none). Next's low and high
  // bytes, for n = 0 to 9, as a 16-byte table lookup wants them.
  std::uint8_t NextLow[16] = {};
  std::uint8_t NextHigh[16] = {};
};

// One axis of a diagonal in a frame whose sine or cosine is exactly +-1, a
// quarter turn from the picture's own axes or at a tiny angle. There every
// base position on the axis is an integer B (+-t or +-d) plus a tiny term e
// (d or t times the tiny cosine or sine): the pixel's three samples whose
// offsets are tiny too lie on the boundary B or a hair beside it, the others
// a third of a pixel or more away. Whether a tied sample lies beyond B
// depends only on whether e moves the base position off B (rounded to
// double, it stays B exactly while |e| keeps within half a double spacing of
// B, with the extended sum's double rounding) and, where it stays, on whether
// the sample's own tiny offset stays within half a 64-bit unit of B. Both
// depend on B's magnitude only by its class (ClassOf): its binade, and
// whether it is a power of two, where the spacing below it halves.
struct TAxisTies {
  // The tiny term is the row's (d x S or d x C; B is +-t), else the lane's.
  bool FromRow = false;
  // The tied samples stand one in each grid row (samples 0, 3 and 6: bit i
  // for grid row i), else all three in grid row 0 (samples 0, 1 and 2).
  bool Spread = false;
  // Per class of |B|: the largest coordinate (d where FromRow, else t) whose
  // tiny term keeps the base position on B, and the tied samples beyond B, as
  // three bits, where it does (Kept) and where it does not (Moved). Class 0
  // is B's coordinate 0, where all samples lie in column 0.
  std::uint8_t Limit[16] = {};
  std::uint8_t Kept[16] = {};
  std::uint8_t Moved[16] = {};
};

// One axis of a diagonal in a frame within 2^-16 of a quarter turn whose
// sine and cosine are not exactly +-1 (TFastPlan::NearAxis). There too the
// axis's three samples with tiny offsets lie a hair beside the boundary B,
// an integer: a base position b is B + e, e = frac(A) + frac(L) for its two
// terms A (the row's, d x S or d x C) and L (the lane's, +-t x C or +-t x
// S), frac(v) = v - round(v), within a double spacing of b. The tied sample
// at offset o lies beyond B exactly where e + o > Hb (B > 0: >= -Hb), Hb
// half a 64-bit unit at B. In units of 2^-m, with m chosen for the frame so
// that every e and o is below 2^14 units: q = round(frac(A) 2^m) +
// round(frac(L) 2^m) lies within 1.01 units of e 2^m, so the sample is
// surely beyond where q > Beyond (floor(1.01 - o 2^m)), surely not where
// q < NotBeyond (ceil(-1.01 - o 2^m)), and left to the exact counting in
// between.
struct TNearTies {
  bool Spread = false; // as in TAxisTies: the tied samples one in each grid row, else all in row 0
  std::int16_t Beyond[3] = {};
  std::int16_t NotBeyond[3] = {};
};

// The class of |B| = N in TAxisTies: 0 for 0; else 1 + 2k for N = 2^k, 2 + 2k
// for 2^k < N < 2^(k + 1). Below 128 it is at most 14.
inline int ClassOf(int N) {
  if (N == 0) return 0;
  int k = 0;
  while (N >> (k + 1)) ++k;
  return 1 + 2 * k + ((N & (N - 1)) != 0 ? 1 : 0);
}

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
  // For the SIMD engines, which first place pixels in single precision: a
  // pixel whose base position lies D from the boundary, D in floats within
  // TFastPlan::Tolerance of the exact distance, has sample s surely beyond
  // the boundary if D > AboveX[s], surely not if D <= BelowX[s], and may lie
  // on either side in between.
  float AboveX[9] = {};
  float BelowX[9] = {};
  float AboveY[9] = {};
  float BelowY[9] = {};
  // For the AVX2 engine, which first places pixels in fixed point; in a
  // frame a quarter turn from the picture's axes (TFastPlan::AxisFrame) the
  // tied samples leave the fixed-point counting to TiesX and TiesY.
  TFixedAxis FixedX;
  TFixedAxis FixedY;
  TAxisTies TiesX;
  TAxisTies TiesY;
  // Likewise in a frame near a quarter turn (TFastPlan::NearAxis).
  TNearTies NearX;
  TNearTies NearY;
};

struct TFastPlan {
  int H = 0;     // HalfTarget
  int HalfW = 0; // HalfSourceW, HalfSourceH
  int HalfH = 0;
  // t x C and t x S as the plain renderer rounds them, for t = 0 to H, and 0
  // beyond, up to Padded entries.
  const double* TC = nullptr;
  const double* TS = nullptr;
  int Padded = 0;
  // The same rounded to float, and how far a base position summed from them
  // in floats, less a boundary, can lie from the exact distance, at most.
  const float* TCf = nullptr;
  const float* TSf = nullptr;
  double Tolerance = 0;
  // t x C and t x S times 2^16, rounded, for t = 0 to H, and 0 beyond, up
  // to Padded entries: the fixed-point classification of TFixedAxis; and
  // whether the frame is small enough for it (every base position, in 16.16
  // fixed point, well within 32 bits).
  const std::int32_t* FixedTC = nullptr;
  const std::int32_t* FixedTS = nullptr;
  bool FixedPoint = false;
  // Whether the sine or the cosine is exactly +-1 (TAxisTies), and for t = 0
  // to Padded - 1 ClassOf(t) in the low byte of a word whose other bytes are
  // 0x80 (a byte table lookup's index that reads nothing there).
  bool AxisFrame = false;
  const std::uint32_t* LaneClass = nullptr;
  // Whether the frame lies within 2^-16 of a quarter turn without its sine
  // or cosine being +-1 (TNearTies); then per row d round(frac(d x S) 2^m)
  // and round(frac(d x C) 2^m), and per t, up to Padded entries, round(frac(t
  // x C) 2^m) and round(frac(t x S) 2^m), with each axis's own m.
  bool NearAxis = false;
  const std::int16_t* NearRowX = nullptr;
  const std::int16_t* NearRowY = nullptr;
  const std::int16_t* NearLaneX = nullptr;
  const std::int16_t* NearLaneY = nullptr;
  // Where a term is 0 exactly, the values of q that decide its lanes
  // (NearDecision): on axis NearRowTinyAxis (0: x, 1: y) at d = 0, per
  // diagonal and t, times the lane's sign there (quadrant 1: + for x, - for
  // y; quadrant 2 the other way); on the other axis at t = 0, per diagonal
  // and d.
  int NearRowTinyAxis = 0;
  const std::int16_t* NearZeroRow[2] = {};
  const std::int16_t* NearZeroLane[2] = {};
  // Per row d: whether the base positions' sums need ExtendedSum, or are
  // plain double sums (all operands of the row at most 2^10 apart).
  const std::uint8_t* ExactSums = nullptr;
  // The bordered picture, top row first: column HalfW + 2 + x and row HalfH
  // + 2 + y hold picture pixel (HalfW + x, HalfH + y) for |x| <= HalfW and
  // |y| <= HalfH, every other pixel the fill colour (two on each side).
  // Null unless asked for; its sizes and indices below are always set.
  const std::uint32_t* Bordered = nullptr;
  int BorderedWidth = 0;
  // Index in Bordered of the block whose top-left pixel is (x, y) from the
  // centre: Centre + y * BorderedWidth + x, after clamping x to [-HalfW - 2,
  // HalfW + 1] and y likewise. The point-reflected block starts at Mirror
  // minus that index.
  std::ptrdiff_t Centre = 0;
  std::ptrdiff_t Mirror = 0;
  std::uint32_t Fill = 0; // the fill colour as a pixel 0x00RRGGBB
  TDiagonal Diagonals[2];
};

// Prepares the plan of a job in buffers of the fast renderer, which grow with
// the largest picture seen and are reused by every later call (no allocation
// while the sizes stay), the bordered picture only if Bordered. Valid until
// the next call.
const TFastPlan& PrepareFastPlan(const TRenderJob& J, bool Bordered = true);
// Releases those buffers; the next plan allocates them afresh.
void ReleaseFastPlanBuffers();

// The boundary between the two columns (rows) that a pixel's samples reach,
// from the middle of their span (see the top of this file); an integer,
// never 0. Low is the smaller of the two columns: B - 1 for B > 0, B for B < 0.
inline double BoundaryNear(double Mid) {
  const double b = static_cast<double>(static_cast<std::int64_t>(Mid + (Mid < 0 ? -0.5 : 0.5)));
  return b != 0 ? b : (Mid < 0 ? -1.0 : 1.0);
}
inline int LowSide(double B) { return static_cast<int>(B > 0 ? B - 1 : B); }

// The bordered picture's block index for the block whose lower column and
// row are Lx and Ly (from the centre pixel), clamped into the border.
inline std::ptrdiff_t BlockIndex(const TFastPlan& P, int Lx, int Ly) {
  const int x = Lx < -P.HalfW - 2 ? -P.HalfW - 2 : (Lx > P.HalfW + 1 ? P.HalfW + 1 : Lx);
  const int y = Ly < -P.HalfH - 2 ? -P.HalfH - 2 : (Ly > P.HalfH + 1 ? P.HalfH + 1 : Ly);
  return P.Centre + std::ptrdiff_t{y} * P.BorderedWidth + x;
}

// Narrows Lo to Hi to the t for which |A + B t| <= R may hold, widened by
// 0.01: a base position in floats lies less than that from A + B t. InvB is
// 1 / B, or 0 where B is too small to matter (|B t| below 2^-500).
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
  if (a > Lo) Lo = a > H ? H + 1 : static_cast<int>(std::ceil(a));
  if (b < Hi) Hi = b < 0 ? -1 : static_cast<int>(b);
}

// Within 2^-16 of a quarter turn, and at tiny angles, t x C or t x S lies
// below about 2e-5 for every t of the knob, and most pixels have samples
// closer to an edge than the float or the fixed-point step resolves: the
// SSE2 engine decides those in doubles for every group from the start; the
// AVX2 engine has the samples next to the edges worked out once a frame
// (TAxisTies, TNearTies).
inline bool NearQuarterTurn(const TRenderJob& J) { return std::fabs(J.C) < 0x1p-16 || std::fabs(J.S) < 0x1p-16; }

// X in 16.16 fixed point: X 2^16 rounded to an integer (halves away from
// zero), for |X| < 2^15.
inline std::int32_t Fixed16(double X) {
  const double scaled = X * 0x1p16;
  return static_cast<std::int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
}

inline double InverseOrZero(double B) { return std::fabs(B) < 0x1p-500 ? 0.0 : 1 / B; }

} // namespace render
