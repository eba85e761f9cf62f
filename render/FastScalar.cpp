// The fast renderer in portable C++: diagonals, 2 x 2 blocks and the
// bordered picture of FastPlan.h, every sample decided exactly in double
// arithmetic (ExactSums.h). It runs wherever the SIMD engines cannot, and
// shows their method one pixel at a time.
#include "render/Engines.h"
#include "render/ExactSums.h"
#include "render/FastPlan.h"
#include "render/FastRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

namespace {

// Where the nine samples of one pair (d, t) fall on one axis, for the pixel
// of quadrant 1 (or 2) whose base position is P.
struct TAxis {
  int Low = 0;       // the lower of the two columns (rows) the samples reach
  unsigned Bits = 0; // bit s: sample s lies in Low + 1
};

TAxis Classify(double P, const double (&Offsets)[9], double Mid) {
  const double b = BoundaryNear(P + Mid);
  const double hb = HalfUlp64(b);
  TAxis a;
  a.Low = LowSide(b);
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

// The average of the block at Block with weights w[row][column], rounded down.
// Red and blue are summed side by side in one word: each sum stays below
// 9 x 255 = 2295, well clear of the other's bits.
std::uint32_t Mix(const std::uint32_t* Block, std::ptrdiff_t Width, const unsigned (&w)[2][2]) {
  const std::uint32_t px[4] = {Block[0], Block[1], Block[Width], Block[Width + 1]};
  const unsigned weight[4] = {w[0][0], w[0][1], w[1][0], w[1][1]};
  std::uint32_t redBlue = 0;
  std::uint32_t green = 0;
  for (int k = 0; k < 4; ++k) {
    redBlue += weight[k] * (px[k] & 0xFF00FFu);
    green += weight[k] * (px[k] >> 8 & 0xFFu);
  }
  return (redBlue >> 16) / 9u << 16 | green / 9u << 8 | (redBlue & 0xFFFFu) / 9u;
}

// How many of the nine samples a set of bits names.
constexpr unsigned Count(unsigned Bits) {
  unsigned n = 0;
  for (; Bits != 0; Bits &= Bits - 1) ++n;
  return n;
}
constexpr auto Counts = [] {
  std::array<std::uint8_t, 512> c{};
  for (unsigned b = 0; b < 512; ++b) c[b] = static_cast<std::uint8_t>(Count(b));
  return c;
}();

// The pixels of one diagonal for one pair (d, t), whose quadrant 1 (or 2)
// pixel has the base position (Bx, By).
void PairPixels(const TFastPlan& P, const TDiagonal& Q, double Bx, double By, std::uint32_t& Near, std::uint32_t& Far) {
  // Every sample lies within 0.95 of the base position: at least HalfW + 1
  // away, a sample is outside the picture, and so is its reflection.
  if (std::fabs(Bx) > P.HalfW + 2 || std::fabs(By) > P.HalfH + 2) {
    Near = Far = P.Fill;
    return;
  }
  const TAxis x = Classify(Bx, Q.X, Q.MidX);
  const TAxis y = Classify(By, Q.Y, Q.MidY);
  const unsigned cx = Counts[x.Bits];
  const unsigned cy = Counts[y.Bits];
  const unsigned cxy = Counts[x.Bits & y.Bits];
  const unsigned w[2][2] = {{9 - cx - cy + cxy, cx - cxy}, {cy - cxy, cxy}};
  const std::ptrdiff_t block = BlockIndex(P, x.Low, y.Low);
  Near = Mix(P.Bordered + block, P.BorderedWidth, w);
  // The reflected block: its upper row and column take the lower ones' weights.
  const unsigned reversed[2][2] = {{w[1][1], w[1][0]}, {w[0][1], w[0][0]}};
  Far = Mix(P.Bordered + (P.Mirror - block), P.BorderedWidth, reversed);
}

// Dbl(Extended(a) + b), where Exact says the sum may need more than 64 bits.
double BaseSum(bool Exact, double a, double b) { return Exact ? ExtendedSum(a, b) : a + b; }

} // namespace

void RenderScalar(const TRenderJob& J) {
  const TFastPlan& P = PrepareFastPlan(J);
  struct {
    const TFastPlan& P;
    void FillRow(std::uint32_t* Row, int Width) const { std::fill_n(Row, Width, P.Fill); }
    void Pairs(const TRowSpan& R) const {
      const TDiagonal& q = P.Diagonals[R.First ? 0 : 1];
      const int H = P.H;
      for (int t = R.Lo; t <= R.Hi; ++t) {
        const double bx = R.First ? BaseSum(R.ExactSums, P.TC[t], R.DS) : BaseSum(R.ExactSums, R.DS, -P.TC[t]);
        const double by = R.First ? BaseSum(R.ExactSums, R.DC, -P.TS[t]) : BaseSum(R.ExactSums, R.DC, P.TS[t]);
        std::uint32_t near, far;
        PairPixels(P, q, bx, by, near, far);
        if (R.Near) R.Near[R.NearRising ? H + t : H - t] = near;
        R.Far[R.FarRising ? H + t : H - t] = far;
      }
    }
  } engine{P};
  DriveRows(J, P, engine);
}

} // namespace render
