#include "render/FastPlan.h"

#include "toolkit/ExtendedMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

using namespace tk;

namespace render {

namespace {

struct TBuffers {
  std::vector<double> TC;
  std::vector<double> TS;
  std::vector<float> TCf;
  std::vector<float> TSf;
  std::vector<std::int32_t> FixedTC;
  std::vector<std::int32_t> FixedTS;
  std::vector<std::uint32_t> LaneClass;
  std::vector<std::int16_t> NearRowX, NearRowY, NearLaneX, NearLaneY, NearZeroRow[2], NearZeroLane[2];
  std::vector<std::uint8_t> ExactSums;
  std::vector<std::uint32_t> Bordered;
  TFastPlan Plan;
};

TBuffers& Buffers() {
  static TBuffers buffers;
  return buffers;
}

template <typename T> T* Grown(std::vector<T>& V, std::size_t Size) {
  if (V.size() < Size) V.resize(Size);
  return V.data();
}

// The binary exponent of |x| (floor of its base-2 logarithm) for normal x;
// below every normal exponent for subnormals, which only makes a row more
// careful than it needs to be.
int ExponentOf(double x) { return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FFu) - 1023; }

// Whether every sum of a nonzero entry of the one table (for t = 1 to H)
// and a, both taken as magnitudes, fits into 64 bits: the sum of two doubles
// whose exponents differ by at most 10 has at most 64 significant bits, so
// rounding it to 64 bits first changes nothing. Zero operands always fit.
bool FitsIn64Bits(double Smallest, double Largest, double a) {
  if (a == 0 || Largest == 0) return true;
  const int e = ExponentOf(a);
  return ExponentOf(Largest) - e <= 10 && e - ExponentOf(Smallest) <= 10;
}

// The float thresholds of one axis: a sample at offset o is surely beyond
// the boundary when the float distance D exceeds -o + Tolerance, surely not
// when D is at most -o - Tolerance; rounded outwards to float.
void PrepareAxis(const double (&Offsets)[9], double Tolerance, float (&Above)[9], float (&Below)[9]) {
  for (int s = 0; s < 9; ++s) {
    // Widened by more than float rounding can take back (2^-24 of the value).
    const double above = -Offsets[s] + Tolerance, below = -Offsets[s] - Tolerance;
    Above[s] = static_cast<float>(above + std::fabs(above) * 0x1p-22 + 0x1p-60);
    Below[s] = static_cast<float>(below - std::fabs(below) * 0x1p-22 - 0x1p-60);
  }
}

// Sorts nine values in ascending order, without branches (the order changes
// with every angle): the 25 exchanges of an optimal sorting network.
void SortNine(std::int64_t (&V)[9]) {
  std::int64_t v0 = V[0], v1 = V[1], v2 = V[2], v3 = V[3], v4 = V[4], v5 = V[5], v6 = V[6], v7 = V[7], v8 = V[8];
  const auto exchange = [](std::int64_t& a, std::int64_t& b) {
    const std::int64_t low = std::min(a, b);
    b = std::max(a, b);
    a = low;
  };
  exchange(v0, v3), exchange(v1, v7), exchange(v2, v5), exchange(v4, v8), exchange(v0, v7);
  exchange(v2, v4), exchange(v3, v8), exchange(v5, v6), exchange(v0, v2), exchange(v1, v3);
  exchange(v4, v5), exchange(v7, v8), exchange(v1, v4), exchange(v3, v6), exchange(v5, v7);
  exchange(v0, v1), exchange(v2, v4), exchange(v3, v5), exchange(v6, v8), exchange(v2, v3);
  exchange(v4, v5), exchange(v6, v7), exchange(v1, v2), exchange(v3, v4), exchange(v5, v6);
  V[0] = v0, V[1] = v1, V[2] = v2, V[3] = v3, V[4] = v4, V[5] = v5, V[6] = v6, V[7] = v7, V[8] = v8;
}

// The fixed-point thresholds of one axis (see TFixedAxis); the samples of
// Tied (bit s for sample s) are never counted beyond.
void PrepareFixedAxis(const double (&Offsets)[9], double Mid, unsigned Tied, TFixedAxis& A) {
  constexpr double margin = 1 + 0x1p-8;
  A.MidHalf = Mid + 0.5;
  int high[9], low[9];
  for (int s = 0; s < 9; ++s) {
    // 2^16 (MidHalf - o) lies in [0.029, 0.971] 2^16: the samples span 0.942
    // at most, and Mid is the middle of their span.
    const double g = 0x1p16 * (A.MidHalf - Offsets[s]);
    const double up = g + margin, down = g - margin;              // both positive
    high[s] = static_cast<int>(up) + (static_cast<int>(up) < up); // ceil
    low[s] = static_cast<int>(down);                              // floor
    if (Tied >> s & 1) high[s] = low[s] = 0x10000;                // beyond g's range: last in rank
    A.Sure[s] = static_cast<std::int16_t>(std::min(high[s] - 1, 0xFFFF) - 0x8000);
  }
  // Ranked by Ghi (the key's high half), the least Glo from each rank on.
  std::int64_t ranked[9];
  for (int s = 0; s < 9; ++s) ranked[s] = std::int64_t{high[s]} << 32 | low[s];
  SortNine(ranked);
  int next = 0xFFFF; // biased: the largest value, 0x7FFF
  for (int n = 9; n >= 0; --n) {
    if (n < 9) next = std::min(next, static_cast<int>(ranked[n] & 0xFFFFFFFF));
    const auto biased = static_cast<std::uint16_t>(next - 0x8000);
    A.NextLow[n] = static_cast<std::uint8_t>(biased);
    A.NextHigh[n] = static_cast<std::uint8_t>(biased >> 8);
  }
}

void PrepareDiagonal(TDiagonal& P, const TSampleOffset (&Offsets)[9], double Tolerance, unsigned TiedX,
                     unsigned TiedY) {
  for (int s = 0; s < 9; ++s) {
    P.X[s] = Offsets[s].x;
    P.Y[s] = Offsets[s].y;
  }
  const auto [minX, maxX] = std::minmax_element(P.X, P.X + 9);
  const auto [minY, maxY] = std::minmax_element(P.Y, P.Y + 9);
  P.MidX = (*minX + *maxX) / 2;
  P.MidY = (*minY + *maxY) / 2;
  PrepareAxis(P.X, Tolerance, P.AboveX, P.BelowX);
  PrepareAxis(P.Y, Tolerance, P.AboveY, P.BelowY);
  PrepareFixedAxis(P.X, P.MidX, TiedX, P.FixedX);
  PrepareFixedAxis(P.Y, P.MidY, TiedY, P.FixedY);
}

// The tied samples of one axis of a diagonal, in a frame at or near a
// quarter turn: those with offsets below 2^-8 (the others lie a third of a
// pixel out or more), as the whole of grid row 0 (Spread false) or one in
// each grid row; Tied gets them (bit s for sample s), Offsets theirs in grid
// row order (Spread) or in row 0's order. False where they are neither.
bool FindTiedSamples(const TRenderJob& F, int Diagonal, bool XAxis, unsigned& Tied, bool& Spread,
                     double (&Offsets)[3]) {
  const auto offset = [&](int S) { return XAxis ? F.Offsets[Diagonal][S].x : F.Offsets[Diagonal][S].y; };
  Tied = 0;
  for (int s = 0; s < 9; ++s)
    if (std::fabs(offset(s)) < 0x1p-8) Tied |= 1u << s;
  if (Tied == 0b000000111u) Spread = false;
  else if (Tied == 0b001001001u) Spread = true;
  else return false;
  for (int k = 0; k < 3; ++k) Offsets[k] = offset(Spread ? 3 * k : k);
  return true;
}

// One axis of one diagonal of a frame whose sine or cosine is exactly +-1:
// the tied samples and their TAxisTies, or false where the frame is not one
// TAxisTies cannot describe (the generic counting takes it then).
bool PrepareAxisTies(const TRenderJob& F, const TFastPlan& P, int Diagonal, bool XAxis, unsigned& Tied, TAxisTies& T) {
  const int H = P.H;
  const bool cosineAxis = std::fabs(F.C) == 1.0;
  // The axis's terms: x sums DS with +TC (quadrant 1) or -TC (quadrant 2), y
  // sums DC with -TS or +TS. The integer one is the cosine's where the
  // cosine is +-1, else the sine's.
  const double* rowTerm = XAxis ? P.TS : P.TC;
  const double* laneTerm = XAxis ? P.TC : P.TS;
  const double laneSign = XAxis == (Diagonal == 0) ? 1.0 : -1.0;
  const bool laneInteger = XAxis == cosineAxis;
  T.FromRow = laneInteger;
  const auto tiny = [&](int Coordinate) { return laneInteger ? rowTerm[Coordinate] : laneSign * laneTerm[Coordinate]; };
  const double integer = laneInteger ? laneSign * laneTerm[1] : rowTerm[1];
  const int beta = integer > 0 ? 1 : -1;
  const double e1 = tiny(1);
  const int eta = e1 > 0 ? 1 : e1 < 0 ? -1 : 0;

  double offsets[3];
  if (!FindTiedSamples(F, Diagonal, XAxis, Tied, T.Spread, offsets)) return false;
  for (int i = 0; i < 3; ++i) // the offset and the tiny term share their sign, or are 0
    if ((offsets[i] > 0 && eta <= 0) || (offsets[i] < 0 && eta >= 0)) return false;

  // A tiny term of B's own sign (or none) moves the sample away from 0 or
  // not at all: beyond a boundary above 0, which holds its column, never
  // beyond one below 0. One of the other sign moves the base position off B,
  // toward 0, unless it lies within half a double spacing of B (with the
  // extended sum's double rounding: 1 + 2^-11 of it); on B, a tied sample
  // stays at B where its offset lies within half a 64-bit unit of B.
  const bool inward = eta != 0 && eta != beta;
  const std::uint8_t all = beta > 0 ? 7 : 0;
  T.Limit[0] = 255;
  T.Kept[0] = T.Moved[0] = 7; // coordinate 0: every sample in column 0, counted beyond the boundary 0
  for (int c = 1; c < 16; ++c) {
    const int k = (c - 1) / 2;
    const bool power = (c - 1) % 2 == 0;
    const double half = std::ldexp(1.0, k - 53 - (power ? 1 : 0)) * (1 + 0x1p-11);
    const double hb = std::ldexp(1.0, k - 64 - (power ? 1 : 0));
    std::uint8_t stays = 0;
    for (int i = 0; i < 3; ++i) stays = static_cast<std::uint8_t>(stays | (std::fabs(offsets[i]) <= hb) << i);
    // |tiny(n)| grows with n: the last n from 0 to H within half a spacing.
    int limit = 0, beyond = H + 1;
    while (beyond - limit > 1) {
      const int middle = (limit + beyond) / 2;
      (std::fabs(tiny(middle)) <= half ? limit : beyond) = middle;
    }
    T.Limit[c] = static_cast<std::uint8_t>(limit);
    T.Kept[c] = inward ? static_cast<std::uint8_t>(beta > 0 ? stays : 7 & ~stays) : all;
    T.Moved[c] = inward ? static_cast<std::uint8_t>(beta > 0 ? 0 : 7) : all;
  }
  return true;
}

// Whether the frame's sine or cosine is exactly +-1, with TAxisTies for
// every axis of both diagonals; Tied gets their tied samples. Frames less
// than 2 or more than 250 pixels across, and ones that fixed point cannot
// take, are left to the generic counting.
bool PrepareTies(const TRenderJob& F, TFastPlan& P, unsigned (&Tied)[2][2]) {
  if ((std::fabs(F.C) != 1.0 && std::fabs(F.S) != 1.0) || P.H < 1 || P.H > 125 || !P.FixedPoint) return false;
  for (int q = 0; q < 2; ++q)
    if (!PrepareAxisTies(F, P, q, true, Tied[q][0], P.Diagonals[q].TiesX) ||
        !PrepareAxisTies(F, P, q, false, Tied[q][1], P.Diagonals[q].TiesY)) {
      Tied[0][0] = Tied[0][1] = Tied[1][0] = Tied[1][1] = 0;
      return false;
    }
  return true;
}

// V rounded to an integer, halves to even, for |V| < 2^51: in doubles of
// magnitude 2^52 to 2^53 the spacing is 1. (Inline, where std::nearbyint
// is a library call.)
inline double RoundEven(double V) {
  constexpr double shift = 0x1.8p52;
  return (V + shift) - shift;
}

// The tied samples of one axis of a diagonal near a quarter turn
// (TNearTies, FindTiedSamples) and their thresholds at the scale Scale, into
// T and Offsets.
bool PrepareNearAxisTies(const TRenderJob& F, int Diagonal, bool XAxis, double Scale, unsigned& Tied, TNearTies& T,
                         double (&Offsets)[3]) {
  if (!FindTiedSamples(F, Diagonal, XAxis, Tied, T.Spread, Offsets)) return false;
  for (int k = 0; k < 3; ++k) {
    const double at = -Offsets[k] * Scale; // exact: a power of two
    T.Beyond[k] = static_cast<std::int16_t>(std::floor(at + 1.01));
    T.NotBeyond[k] = static_cast<std::int16_t>(std::ceil(at - 1.01));
  }
  return true;
}

// The fractions of a table's entries, frac(v) = v - round(v), at the scale
// Scale and rounded, into To; First to Last of From.
void NearFractions(const double* From, int First, int Last, double Scale, std::int16_t* To) {
  for (int i = First; i <= Last; ++i)
    To[i] = static_cast<std::int16_t>(RoundEven((From[i] - RoundEven(From[i])) * Scale));
}

// The largest |frac(v)| of From[0] to From[Last].
double LargestFraction(const double* From, int Last) {
  double largest = 0;
  for (int i = 0; i <= Last; ++i) largest = std::max(largest, std::fabs(From[i] - RoundEven(From[i])));
  return largest;
}

// Where a tied offset's term is 0 exactly (its row's at d = 0, or its
// lane's at t = 0) the base b is the other term alone, B + e with e tiny, and
// the tied sample at offset 0 lies too near B for the units of TNearTies. It
// lies beyond B exactly where e > 0, or e = 0 and B > 0 (Beyond in
// ExactSums.h, o = 0); the other two tied samples, where |e| is below half
// their offsets, lie on the side that their offsets' signs say. Q[i] gets the
// value of q that gives those decisions for the base Sign x Bases[i], i = 0
// to Last (0 where B is 0: every sample beyond, which the counting sees to);
// false where the offsets or the bases are not so.
bool NearDecisions(const double* Bases, int Last, double Sign, const double (&Offsets)[3], const TNearTies& T,
                   std::int16_t* Q) {
  if (Offsets[0] != 0) return false;
  const int beyondQ = T.Beyond[0] + 1, notQ = T.NotBeyond[0] - 1;
  for (int k = 1; k < 3; ++k)
    for (const int q : {beyondQ, notQ})
      if (Offsets[k] > 0 ? !(q > T.Beyond[k]) : !(q < T.NotBeyond[k])) return false;
  const double limit = std::min(std::fabs(Offsets[1]), std::fabs(Offsets[2])) / 2;
  for (int i = 0; i <= Last; ++i) {
    const double b = Sign * Bases[i];
    const double B = RoundEven(b);
    const double e = b - B; // exact: b lies next to B
    if (!(std::fabs(e) < limit)) return false;
    Q[i] = static_cast<std::int16_t>(B == 0 ? 0 : e > 0 || (e == 0 && B > 0) ? beyondQ : notQ);
  }
  return true;
}

// A frame within 2^-16 of a quarter turn whose sine and cosine are not +-1:
// the TNearTies of every axis of both diagonals and the plan's tables for
// them, or false (the generic counting takes the frame then). Tied gets the
// tied samples.
bool PrepareNearTies(const TRenderJob& F, TFastPlan& P, TBuffers& B, unsigned (&Tied)[2][2]) {
  if (!NearQuarterTurn(F) || P.H < 1 || !P.FixedPoint) return false;
  const int H = P.H;
  // Per axis the scale: every fraction's sum, and every tied offset, below
  // 2^14 units, so that sums and thresholds fit 16 bits with room.
  double scale[2];
  for (int axis = 0; axis < 2; ++axis) {
    const double* row = axis == 0 ? P.TS : P.TC; // x sums d x S, y sums d x C
    const double* lane = axis == 0 ? P.TC : P.TS;
    double largest = LargestFraction(row, H) + LargestFraction(lane, H);
    // The lanes' boundaries are the integers next to their base positions
    // (as the fixed-point counting has them, with its middle of a third of a
    // pixel) only while every base lies within 1/8 of one: frames of up to
    // about 8,000 pixels across.
    if (largest >= 0.125) return false;
    for (int q = 0; q < 2; ++q)
      for (int s = 0; s < 9; ++s) {
        const double o = axis == 0 ? F.Offsets[q][s].x : F.Offsets[q][s].y;
        if (std::fabs(o) < 0x1p-8) largest = std::max(largest, std::fabs(o));
      }
    if (largest == 0) largest = 1;
    int exponent;
    std::frexp(largest, &exponent); // largest < 2^exponent
    scale[axis] = std::ldexp(1.0, 14 - exponent);
    // The margin of 1.01 units holds the two roundings to whole units and
    // what the fractions leave out: b's own rounding (at most a double
    // spacing of b, |b| < 2H + 2) and Hb, together below 2^-8 units.
    // Frames whose tiny term is far smaller need more (the exact counting
    // takes them).
    if (scale[axis] * std::ldexp(1.0, std::ilogb(2.0 * H + 2) - 51) > 0x1p-8) return false;
  }
  double tied[2][2][3]; // per diagonal and axis the tied offsets
  for (int q = 0; q < 2; ++q)
    if (!PrepareNearAxisTies(F, q, true, scale[0], Tied[q][0], P.Diagonals[q].NearX, tied[q][0]) ||
        !PrepareNearAxisTies(F, q, false, scale[1], Tied[q][1], P.Diagonals[q].NearY, tied[q][1])) {
      Tied[0][0] = Tied[0][1] = Tied[1][0] = Tied[1][1] = 0;
      return false;
    }
  const auto size = static_cast<std::size_t>(P.Padded);
  std::int16_t* rowX = Grown(B.NearRowX, size);
  std::int16_t* rowY = Grown(B.NearRowY, size);
  std::int16_t* laneX = Grown(B.NearLaneX, size);
  std::int16_t* laneY = Grown(B.NearLaneY, size);
  NearFractions(P.TS, 0, P.Padded - 1, scale[0], rowX);
  NearFractions(P.TC, 0, P.Padded - 1, scale[1], rowY);
  NearFractions(P.TC, 0, P.Padded - 1, scale[0], laneX);
  NearFractions(P.TS, 0, P.Padded - 1, scale[1], laneY);
  P.NearRowX = rowX;
  P.NearRowY = rowY;
  P.NearLaneX = laneX;
  P.NearLaneY = laneY;

  // The term that is 0 exactly: on the axis whose row term is tiny (x where
  // the sine is, y where the cosine is), the row's at d = 0, where b is the
  // lane's term; on the other axis the lane's at t = 0, where b is the row's.
  const bool rowTinyX = std::fabs(F.S) < 0x1p-16;
  P.NearRowTinyAxis = rowTinyX ? 0 : 1;
  for (int q = 0; q < 2; ++q) {
    const TDiagonal& d = P.Diagonals[q];
    const double(&tiedX)[3] = tied[q][0];
    const double(&tiedY)[3] = tied[q][1];
    // The row-tiny axis at d = 0: bx = +-TC (quadrant 1: +), by = -+TS
    // (quadrant 1: -); stored with that sign, which the counting applies
    // again.
    const bool xRow = rowTinyX;
    const double* lane = xRow ? P.TC : P.TS;
    const double sign = (xRow == (q == 0)) ? 1.0 : -1.0;
    std::int16_t* zeroRow = Grown(B.NearZeroRow[q], size);
    std::fill(zeroRow, zeroRow + P.Padded, std::int16_t{0});
    if (!NearDecisions(lane, H, sign, xRow ? tiedX : tiedY, xRow ? d.NearX : d.NearY, zeroRow)) return false;
    for (int t = 0; t <= H; ++t) zeroRow[t] = static_cast<std::int16_t>(sign * zeroRow[t]);
    P.NearZeroRow[q] = zeroRow;
    // The lane-tiny axis at t = 0: bx = DS, by = DC.
    const double* row = xRow ? P.TC : P.TS;
    std::int16_t* zeroLane = Grown(B.NearZeroLane[q], size);
    std::fill(zeroLane, zeroLane + P.Padded, std::int16_t{0});
    if (!NearDecisions(row, H, 1.0, xRow ? tiedY : tiedX, xRow ? d.NearY : d.NearX, zeroLane)) return false;
    P.NearZeroLane[q] = zeroLane;
  }
  return true;
}

} // namespace

const TFastPlan& PrepareFastPlan(const TRenderJob& F, bool Bordered) {
  TBuffers& b = Buffers();
  TFastPlan& P = b.Plan;
  const int H = F.HalfTarget;
  P.H = H;
  P.HalfW = F.HalfSourceW;
  P.HalfH = F.HalfSourceH;

  // The products of t with the sine and cosine, as the plain loop forms them.
  P.Padded = (H + 1 + 7) / 8 * 8 + 8;
  double* tc = Grown(b.TC, static_cast<std::size_t>(P.Padded));
  double* ts = Grown(b.TS, static_cast<std::size_t>(P.Padded));
  float* tcf = Grown(b.TCf, static_cast<std::size_t>(P.Padded));
  float* tsf = Grown(b.TSf, static_cast<std::size_t>(P.Padded));
  std::int32_t* ftc = Grown(b.FixedTC, static_cast<std::size_t>(P.Padded));
  std::int32_t* fts = Grown(b.FixedTS, static_cast<std::size_t>(P.Padded));
  // Base positions reach H (|C| + |S|) at most; with 2 to spare they fit 16.16
  // fixed point in 32 bits below 32,000.
  P.FixedPoint = H * (std::fabs(F.C) + std::fabs(F.S)) + 2 < 32000;
  // Below 2^11, t x C has at most 64 significant bits: the extended product
  // is exact, and rounding it to double gives the double product. Loops of
  // one kind each, which compilers vectorise.
  const int plain = std::min(H, 2047);
  for (int t = 0; t <= plain; ++t) {
    tc[t] = t * F.C;
    ts[t] = t * F.S;
  }
  for (int t = plain + 1; t <= H; ++t) {
    tc[t] = Dbl(Extended(t) * F.C);
    ts[t] = Dbl(Extended(t) * F.S);
  }
  std::fill(tc + H + 1, tc + P.Padded, 0.0);
  std::fill(ts + H + 1, ts + P.Padded, 0.0);
  for (int t = 0; t < P.Padded; ++t) {
    tcf[t] = static_cast<float>(tc[t]);
    tsf[t] = static_cast<float>(ts[t]);
  }
  if (P.FixedPoint) {
    for (int t = 0; t < P.Padded; ++t) {
      ftc[t] = Fixed16(tc[t]);
      fts[t] = Fixed16(ts[t]);
    }
  } else {
    std::fill(ftc, ftc + P.Padded, 0);
    std::fill(fts, fts + P.Padded, 0);
  }
  P.FixedTC = ftc;
  P.FixedTS = fts;
  P.TC = tc;
  P.TS = ts;
  P.TCf = tcf;
  P.TSf = tsf;
  // A base position A + B (|A|, |B| <= H, the products of d and t with the
  // sine or cosine) summed as floats from A and B rounded to float errs by
  // at most 2^-24 (|A| + |B| + |A + B|) <= 2^-22 H, and the exact base by
  // 2^-53 of itself more; the distance from an integer boundary, below 2,
  // rounded to float adds 2^-23. The margin of 2^-30 beyond that keeps every
  // sure decision at least 2^-31 from the boundary, far more than half a
  // 64-bit unit of any boundary (at most 2^-49), so no rounding of the
  // extended sum can undo it.
  P.Tolerance = 0x1p-22 * H * 1.001 + 0x1p-23 + 0x1p-30;

  // Row d sums DS with +-TC[t] and DC with +-TS[t], t = 1 to H.
  std::uint8_t* exact = Grown(b.ExactSums, static_cast<std::size_t>(H + 1));
  const double c1 = std::fabs(tc[H > 0 ? 1 : 0]), cH = std::fabs(tc[H]);
  const double s1 = std::fabs(ts[H > 0 ? 1 : 0]), sH = std::fabs(ts[H]);
  for (int d = 0; d <= H; ++d)
    exact[d] = !(FitsIn64Bits(c1, cH, std::fabs(ts[d])) && FitsIn64Bits(s1, sH, std::fabs(tc[d])));
  P.ExactSums = exact;

  // The picture in its border of fill colour: only columns 0 to 2 x HalfW
  // and rows 0 to 2 x HalfH are ever sampled.
  P.Fill = std::uint32_t{F.FillRed} << 16 | std::uint32_t{F.FillGreen} << 8 | F.FillBlue;
  const int w = 2 * P.HalfW + 1;
  const int h = 2 * P.HalfH + 1;
  P.BorderedWidth = w + 4;
  const std::size_t size = static_cast<std::size_t>(P.BorderedWidth) * static_cast<std::size_t>(h + 4);
  std::uint32_t* bordered = Bordered ? Grown(b.Bordered, size) : nullptr;
  if (Bordered) {
    std::fill(bordered, bordered + 2 * P.BorderedWidth, P.Fill);
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = bordered + static_cast<std::ptrdiff_t>(y + 2) * P.BorderedWidth;
      row[0] = row[1] = row[w + 2] = row[w + 3] = P.Fill;
      std::memcpy(row + 2, RowOf(F.SourceRow0, F.SourceStride, y), static_cast<std::size_t>(w) * 4);
    }
    std::fill(bordered + static_cast<std::ptrdiff_t>(h + 2) * P.BorderedWidth, bordered + size, P.Fill);
  }
  P.Bordered = bordered;
  P.Centre = static_cast<std::ptrdiff_t>(P.HalfH + 2) * P.BorderedWidth + P.HalfW + 2;
  P.Mirror = 2 * P.Centre - P.BorderedWidth - 1;

  // The tied samples of a frame a quarter turn from the picture's axes.
  unsigned tied[2][2] = {};
  P.AxisFrame = PrepareTies(F, P, tied);
  P.NearAxis = !P.AxisFrame && PrepareNearTies(F, P, b, tied);
  PrepareDiagonal(P.Diagonals[0], F.Offsets[0], P.Tolerance, tied[0][0], tied[0][1]);
  PrepareDiagonal(P.Diagonals[1], F.Offsets[1], P.Tolerance, tied[1][0], tied[1][1]);
  if (P.AxisFrame) {
    std::uint32_t* classes = Grown(b.LaneClass, static_cast<std::size_t>(P.Padded));
    for (int t = 0; t < P.Padded; ++t) classes[t] = 0x80808000u | static_cast<std::uint32_t>(ClassOf(std::min(t, H)));
    P.LaneClass = classes;
  }
  return P;
}

void ReleaseFastPlanBuffers() { Buffers() = TBuffers{}; }

} // namespace render
