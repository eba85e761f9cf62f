// The row loop of the fast engines: one place for the order in which a frame
// is written, which pairs (d, t) reach the picture and which are plain fill
// colour, and when a frame lies so close to a quarter turn that its samples
// are decided exactly from the start. An engine supplies only what it does
// with a span of pairs and how it fills a run of pixels.
#pragma once

#include "render/FastPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render {

// Within 2^-16 of a quarter turn, and at tiny angles, t x C or t x S lies
// below about 2e-5 for every t of the knob, and most pixels have samples
// closer to an edge than the float tolerance: the SIMD engines decide those
// in doubles for every group from the start, without the float step first.
inline bool NearQuarterTurn(const TRenderJob& J) { return std::fabs(J.C) < 0x1p-16 || std::fabs(J.S) < 0x1p-16; }

// The pairs t = Lo to Hi of row d and one diagonal, which may reach the
// picture; the pixels of the others are filled already. Quadrant 1 rises
// along the row below (column H + t), 3 falls along the row above (H - t); 2
// falls below, 4 rises above. The plain order is quadrants 1, 2, 3, 4; the
// fast engines write a whole diagonal first, so quadrant 2 comes after 3, and
// on the centre row, where the two write the same pixels, quadrant 2 is left
// out: there Near is null.
struct TRowSpan {
  int D = 0;
  bool First = true;      // quadrants 1 and 3; else 2 and 4
  double DC = 0, DS = 0;  // d x C and d x S as the plain renderer rounds them
  bool ExactSums = false; // the base positions' sums need ExtendedSum (TFastPlan::ExactSums)
  bool Exact = false;     // NearQuarterTurn
  int Lo = 0, Hi = -1;
  // The rows of the near pixel (quadrant 1 or 2, below) and of its point
  // reflection (3 or 4, above), and whether pair t's pixel lies at column
  // H + t (Rising) or H - t.
  std::uint32_t* Near = nullptr;
  bool NearRising = true;
  std::uint32_t* Far = nullptr;
  bool FarRising = false;
};

// The first t of the group of Lanes pairs that starts at T: groups stay
// within t = 0 to H where they can, so the last one moves back over pairs
// its neighbour did, which come out the same.
template <int Lanes> inline int GroupStart(int T, int H) { return H >= Lanes - 1 ? std::min(T, H - (Lanes - 1)) : T; }

// Fills t = Lo to Hi - 1 of Row[H + t] (Rising) or Row[H - t] with Fill.
inline void FillRun(std::uint32_t* Row, int H, int Lo, int Hi, bool Rising, std::uint32_t Fill) {
  if (Lo >= Hi) return;
  std::uint32_t* const from = Rising ? Row + H + Lo : Row + H - Hi + 1;
  std::fill(from, from + (Hi - Lo), Fill);
}

// Renders every row of J's frame with Engine, which provides
//   Fill(Row, H, Lo, Hi, Rising): t = Lo to Hi - 1 of Row[H + t] (Rising) or
//     Row[H - t] take the fill colour;
//   Pairs(Span): the pixels of the span's pairs, near and far.
// Fills and spans together write every pixel of the frame.
template <class Engine> void DriveRows(const TRenderJob& J, const TFastPlan& P, Engine& E) {
  const int H = P.H;
  const bool exact = NearQuarterTurn(J);
  const double invC = InverseOrZero(J.C), invS = InverseOrZero(J.S);
  for (int d = 0; d <= H; ++d) {
    std::uint32_t* below = RowOf(J.TargetRow0, J.TargetStride, H + d);
    std::uint32_t* above = RowOf(J.TargetRow0, J.TargetStride, H - d);
    TRowSpan r;
    r.D = d;
    r.DC = P.TC[d];
    r.DS = P.TS[d];
    r.ExactSums = P.ExactSums[d] != 0;
    r.Exact = exact;
    for (int diagonal = 0; diagonal < 2; ++diagonal) {
      r.First = diagonal == 0;
      r.Near = r.First || d != 0 ? below : nullptr;
      r.NearRising = r.First;
      r.Far = above;
      r.FarRising = !r.First;
      // Only the pairs whose base lies near the picture need their samples:
      // where bx = DS +- t C or by = DC -+ t S lies HalfW + 1.95 (HalfH +
      // 1.95) or further from the centre, all nine samples of both pixels lie
      // outside the picture (they reach 0.942 from the base at most).
      int lo = 0, hi = H;
      Within(r.DS, r.First ? invC : -invC, P.HalfW + 1.95, H, lo, hi);
      Within(r.DC, r.First ? -invS : invS, P.HalfH + 1.95, H, lo, hi);
      r.Lo = lo;
      r.Hi = hi;
      const int before = std::min(lo, H + 1), after = std::max(hi + 1, lo);
      if (r.Near) {
        E.Fill(r.Near, H, 0, before, r.NearRising);
        E.Fill(r.Near, H, after, H + 1, r.NearRising);
      }
      E.Fill(r.Far, H, 0, before, r.FarRising);
      E.Fill(r.Far, H, after, H + 1, r.FarRising);
      if (lo <= hi) E.Pairs(r);
    }
  }
}

} // namespace render
