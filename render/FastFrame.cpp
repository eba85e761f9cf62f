#include "render/FastFrame.h"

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
  std::vector<std::uint8_t> ExactSums;
  std::vector<std::uint32_t> Framed;
  TFastFrame Frame;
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

void PreparePair(TQuadrantPair& P, const TSampleOffset (&Offsets)[9]) {
  for (int s = 0; s < 9; ++s) {
    P.X[s] = Offsets[s].x;
    P.Y[s] = Offsets[s].y;
  }
  const auto [minX, maxX] = std::minmax_element(P.X, P.X + 9);
  const auto [minY, maxY] = std::minmax_element(P.Y, P.Y + 9);
  P.MidX = (*minX + *maxX) / 2;
  P.MidY = (*minY + *maxY) / 2;
  for (int s = 0; s < 9; ++s) {
    const auto ox = static_cast<std::int32_t>(std::llround(P.X[s] * FixedScale)); // |offset| < 1
    const auto oy = static_cast<std::int32_t>(std::llround(P.Y[s] * FixedScale));
    P.SureX[s] = 1 - ox;
    P.MaybeX[s] = -2 - ox;
    P.SureY[s] = 1 - oy;
    P.MaybeY[s] = -2 - oy;
  }
}

} // namespace

const TFastFrame& PrepareFastFrame(const TFrame& F) {
  TBuffers& b = Buffers();
  TFastFrame& P = b.Frame;
  const int H = F.HalfTarget;
  P.H = H;
  P.HalfW = F.HalfSourceW;
  P.HalfH = F.HalfSourceH;

  // The products of t with the sine and cosine, as the plain loop forms them.
  P.Padded = (H + 1 + 7) / 8 * 8 + 8;
  double* tc = Grown(b.TC, static_cast<std::size_t>(P.Padded));
  double* ts = Grown(b.TS, static_cast<std::size_t>(P.Padded));
  for (int t = 0; t <= H; ++t) {
    tc[t] = Dbl(Extended(t) * F.C);
    ts[t] = Dbl(Extended(t) * F.S);
  }
  std::fill(tc + H + 1, tc + P.Padded, 0.0);
  std::fill(ts + H + 1, ts + P.Padded, 0.0);
  P.TC = tc;
  P.TS = ts;

  // Row d sums DS with +-TC[t] and DC with +-TS[t], t = 1 to H.
  std::uint8_t* exact = Grown(b.ExactSums, static_cast<std::size_t>(H + 1));
  const double c1 = std::fabs(tc[H > 0 ? 1 : 0]), cH = std::fabs(tc[H]);
  const double s1 = std::fabs(ts[H > 0 ? 1 : 0]), sH = std::fabs(ts[H]);
  for (int d = 0; d <= H; ++d)
    exact[d] = !(FitsIn64Bits(c1, cH, std::fabs(ts[d])) && FitsIn64Bits(s1, sH, std::fabs(tc[d])));
  P.ExactSums = exact;

  // The picture in its frame of fill colour: only columns 0 to 2 x HalfW and
  // rows 0 to 2 x HalfH are ever sampled.
  P.Fill = std::uint32_t{F.FillRed} << 16 | std::uint32_t{F.FillGreen} << 8 | F.FillBlue;
  const int w = 2 * P.HalfW + 1;
  const int h = 2 * P.HalfH + 1;
  P.FramedWidth = w + 4;
  const std::size_t size = static_cast<std::size_t>(P.FramedWidth) * static_cast<std::size_t>(h + 4);
  std::uint32_t* framed = Grown(b.Framed, size);
  std::fill(framed, framed + 2 * P.FramedWidth, P.Fill);
  for (int y = 0; y < h; ++y) {
    std::uint32_t* row = framed + static_cast<std::ptrdiff_t>(y + 2) * P.FramedWidth;
    row[0] = row[1] = row[w + 2] = row[w + 3] = P.Fill;
    std::memcpy(row + 2, RowOf(F.SourceRow0, F.SourceStride, y), static_cast<std::size_t>(w) * 4);
  }
  std::fill(framed + static_cast<std::ptrdiff_t>(h + 2) * P.FramedWidth, framed + size, P.Fill);
  P.Framed = framed;
  P.Centre = static_cast<std::ptrdiff_t>(P.HalfH + 2) * P.FramedWidth + P.HalfW + 2;
  P.Mirror = 2 * P.Centre - P.FramedWidth - 1;

  PreparePair(P.Pairs[0], F.Offsets[0]);
  PreparePair(P.Pairs[1], F.Offsets[1]);
  return P;
}

} // namespace render
