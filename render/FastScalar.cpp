// The fast renderer in portable C++: pairs of quadrants, 2 x 2 blocks and the
// framed picture of FastFrame.h, every sample decided exactly in double
// arithmetic (ExactSums.h). It runs wherever the SIMD engines cannot, and
// shows their method one pixel at a time.
#include "render/ExactSums.h"
#include "render/FastFrame.h"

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

// The pixels of quadrants 1 and 3 (or 2 and 4) for one pair (d, t), whose
// quadrant 1 (or 2) pixel has the base position (Bx, By).
void PairPixels(const TFastFrame& P, const TQuadrantPair& Q, double Bx, double By, std::uint32_t& Near,
                std::uint32_t& Far) {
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
  Near = Mix(P.Framed + block, P.FramedWidth, w);
  // The reflected block: its upper row and column take the lower ones' weights.
  const unsigned reversed[2][2] = {{w[1][1], w[1][0]}, {w[0][1], w[0][0]}};
  Far = Mix(P.Framed + (P.Mirror - block), P.FramedWidth, reversed);
}

// Dbl(Extended(a) + b), where Exact says the sum may need more than 64 bits.
double BaseSum(bool Exact, double a, double b) { return Exact ? ExtendedSum(a, b) : a + b; }

} // namespace

void RenderScalar(const TFrame& F) {
  const TFastFrame& P = PrepareFastFrame(F);
  const int H = P.H;
  for (int d = 0; d <= H; ++d) {
    const double DC = P.TC[d];
    const double DS = P.TS[d];
    const bool exact = P.ExactSums[d] != 0;
    std::uint32_t* below = RowOf(F.TargetRow0, F.TargetStride, H + d);
    std::uint32_t* above = RowOf(F.TargetRow0, F.TargetStride, H - d);
    for (int t = 0; t <= H; ++t) {
      const double TC = P.TC[t];
      const double TS = P.TS[t];
      std::uint32_t q1, q2, q3, q4;
      PairPixels(P, P.Pairs[0], BaseSum(exact, TC, DS), BaseSum(exact, DC, -TS), q1, q3);
      PairPixels(P, P.Pairs[1], BaseSum(exact, DS, -TC), BaseSum(exact, DC, TS), q2, q4);
      // The plain order is quadrants 1, 2, 3, 4; here 3 comes before 2, so on
      // the centre row, where 2 and 3 write the same pixel, 2 is left out.
      below[H + t] = q1;
      above[H - t] = q3;
      if (d != 0) below[H - t] = q2;
      above[H + t] = q4;
    }
  }
}

} // namespace render
