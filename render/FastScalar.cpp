// The fast renderer in portable C++: pairs of quadrants, 2 x 2 blocks and the
// framed picture of FastFrame.h, every sample decided exactly in double
// arithmetic (ExactSums.h). It runs wherever the SIMD engines cannot, and
// shows their method one pixel at a time.
#include "render/ExactSums.h"
#include "render/FastFrame.h"

#include <bit>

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
  for (int s = 0; s < 9; ++s)
    if (Beyond(P, Offsets[s], b, hb)) a.Bits |= 1u << s;
  return a;
}

// The average of the block at Block with weights w[row][column], rounded down.
std::uint32_t Mix(const std::uint32_t* Block, std::ptrdiff_t Width, const int (&w)[2][2]) {
  const std::uint32_t px[2][2] = {{Block[0], Block[1]}, {Block[Width], Block[Width + 1]}};
  std::uint32_t result = 0;
  for (int shift : {16, 8, 0}) {
    unsigned sum = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) sum += static_cast<unsigned>(w[i][j]) * (px[i][j] >> shift & 0xFFu);
    result |= sum / 9u << shift;
  }
  return result;
}

// The pixels of quadrants 1 and 3 (or 2 and 4) for one pair (d, t), whose
// quadrant 1 (or 2) pixel has the base position (Bx, By).
void PairPixels(const TFastFrame& P, const TQuadrantPair& Q, double Bx, double By, std::uint32_t& Near,
                std::uint32_t& Far) {
  const TAxis x = Classify(Bx, Q.X, Q.MidX);
  const TAxis y = Classify(By, Q.Y, Q.MidY);
  const int cx = std::popcount(x.Bits);
  const int cy = std::popcount(y.Bits);
  const int cxy = std::popcount(x.Bits & y.Bits);
  const int w[2][2] = {{9 - cx - cy + cxy, cx - cxy}, {cy - cxy, cxy}};
  const std::ptrdiff_t block = BlockIndex(P, x.Low, y.Low);
  Near = Mix(P.Framed + block, P.FramedWidth, w);
  // The reflected block: its upper row and column take the lower ones' weights.
  const int reversed[2][2] = {{w[1][1], w[1][0]}, {w[0][1], w[0][0]}};
  Far = Mix(P.Framed + (P.Mirror - block), P.FramedWidth, reversed);
}

} // namespace

void RenderScalar(const TFrame& F) {
  const TFastFrame& P = PrepareFastFrame(F);
  const int H = P.H;
  for (int d = 0; d <= H; ++d) {
    const double DC = P.TC[d];
    const double DS = P.TS[d];
    std::uint32_t* below = RowOf(F.TargetRow0, F.TargetStride, H + d);
    std::uint32_t* above = RowOf(F.TargetRow0, F.TargetStride, H - d);
    for (int t = 0; t <= H; ++t) {
      const double TC = P.TC[t];
      const double TS = P.TS[t];
      std::uint32_t q1, q2, q3, q4;
      PairPixels(P, P.Pairs[0], ExtendedSum(TC, DS), ExtendedSum(DC, -TS), q1, q3);
      PairPixels(P, P.Pairs[1], ExtendedSum(DS, -TC), ExtendedSum(DC, TS), q2, q4);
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
