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
  static constexpr int pairs[25][2] = {{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8}, {5, 6}, {0, 2},
                                       {1, 3}, {4, 5}, {7, 8}, {1, 4}, {3, 6}, {5, 7}, {0, 1}, {2, 4}, {3, 5},
                                       {6, 8}, {2, 3}, {4, 5}, {6, 7}, {1, 2}, {3, 4}, {5, 6}};
  for (const auto& p : pairs) {
    const std::int64_t a = V[p[0]], b = V[p[1]];
    V[p[0]] = std::min(a, b);
    V[p[1]] = std::max(a, b);
  }
}
// The fixed-point thresholds of one axis (see TFixedAxis).
void PrepareFixedAxis(const double (&Offsets)[9], double Mid, TFixedAxis& A) {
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
    A.Sure[s] = static_cast<std::int16_t>(high[s] - 1 - 0x8000);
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

void PrepareDiagonal(TDiagonal& P, const TSampleOffset (&Offsets)[9], double Tolerance) {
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
  PrepareFixedAxis(P.X, P.MidX, P.FixedX);
  PrepareFixedAxis(P.Y, P.MidY, P.FixedY);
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
  for (int t = 0; t < P.Padded; ++t) {
    // Below 2^11, t x C has at most 64 significant bits: the extended
    // product is exact, and rounding it to double gives the double product.
    tc[t] = t > H ? 0.0 : t < 2048 ? t * F.C : Dbl(Extended(t) * F.C);
    ts[t] = t > H ? 0.0 : t < 2048 ? t * F.S : Dbl(Extended(t) * F.S);
    tcf[t] = static_cast<float>(tc[t]);
    tsf[t] = static_cast<float>(ts[t]);
    ftc[t] = P.FixedPoint ? Fixed16(tc[t]) : 0;
    fts[t] = P.FixedPoint ? Fixed16(ts[t]) : 0;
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

  PrepareDiagonal(P.Diagonals[0], F.Offsets[0], P.Tolerance);
  PrepareDiagonal(P.Diagonals[1], F.Offsets[1], P.Tolerance);
  return P;
}

void ReleaseFastPlanBuffers() { Buffers() = TBuffers{}; }

} // namespace render
