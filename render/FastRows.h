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

// Fills the pixels First to Last of Row, where First <= Last.
template <class Engine> void FillRun(Engine& E, std::uint32_t* Row, int First, int Last) {
  if (First <= Last) E.FillRow(Row + First, Last - First + 1);
}

// Fills the pixels of a row of 2H + 1 that two spans leave out: Left, the
// pairs Lo to Hi at columns H - t, and Right, at columns H + t.
template <class Engine>
void FillAround(Engine& E, std::uint32_t* Row, int H, const TRowSpan& Left, const TRowSpan& Right) {
  int next = 0; // the first column not yet filled or written
  if (Left.Lo <= Left.Hi) {
    FillRun(E, Row, next, H - Left.Hi - 1);
    next = H - Left.Lo + 1;
  }
  if (Right.Lo <= Right.Hi) {
    FillRun(E, Row, next, H + Right.Lo - 1);
    next = H + Right.Hi + 1;
  }
  FillRun(E, Row, next, 2 * H);
}

// Renders every row of J's frame with Engine, which provides
//   FillRow(Row, Width): the row's Width pixels take the fill colour;
//   Pairs(Span): the pixels of the span's pairs, near and far; or
//   Row(First, Second): the pixels of both spans of a row, either of them
//   empty (Lo > Hi), where the engine does them better together.
// Row by row (d below and above the centre), the pixels outside the spans
// are filled first, then the spans write the pixels that may read the
// picture, and any pixels of pairs beyond them that their groups take along.
// Reach, where given, narrows the spans further: for row d the last t whose
// pairs' samples may fall on a picture pixel other than the fill colour (-1:
// none); ReachOf makes it.
template <class Engine> void DriveRows(const TRenderJob& J, const TFastPlan& P, Engine& E, const int* Reach = nullptr) {
  const int H = P.H;
  const bool exact = NearQuarterTurn(J);
  const double invC = InverseOrZero(J.C), invS = InverseOrZero(J.S);
  for (int d = 0; d <= H; ++d) {
    std::uint32_t* below = RowOf(J.TargetRow0, J.TargetStride, H + d);
    std::uint32_t* above = RowOf(J.TargetRow0, J.TargetStride, H - d);
    const int reach = Reach ? Reach[d] : H;
    TRowSpan spans[2];
    for (int diagonal = 0; diagonal < 2; ++diagonal) {
      TRowSpan& r = spans[diagonal];
      r.D = d;
      r.DC = P.TC[d];
      r.DS = P.TS[d];
      r.ExactSums = P.ExactSums[d] != 0;
      r.Exact = exact;
      r.First = diagonal == 0;
      r.Near = r.First || d != 0 ? below : nullptr;
      r.NearRising = r.First;
      r.Far = above;
      r.FarRising = !r.First;
      // Only the pairs whose base lies near the picture need their samples:
      // where bx = DS +- t C or by = DC -+ t S lies HalfW + 1.95 (HalfH +
      // 1.95) or further from the centre, all nine samples of both pixels lie
      // outside the picture (they reach 0.942 from the base at most).
      int lo = 0, hi = reach;
      Within(r.DS, r.First ? invC : -invC, P.HalfW + 1.95, H, lo, hi);
      Within(r.DC, r.First ? -invS : invS, P.HalfH + 1.95, H, lo, hi);
      r.Lo = lo;
      r.Hi = hi;
    }
    // Quadrant 1 (diagonal 0's near pixels) rises along the row below and 2
    // falls; 3 (its far pixels) falls along the row above and 4 rises. The
    // centre row is one row, where quadrant 2 is left out: filled whole.
    if (d == 0) {
      E.FillRow(below, 2 * H + 1);
    } else {
      FillAround(E, below, H, spans[1], spans[0]);
      FillAround(E, above, H, spans[0], spans[1]);
    }
    if constexpr (requires { E.Row(spans[0], spans[1]); }) E.Row(spans[0], spans[1]);
    else
      for (const TRowSpan& r : spans)
        if (r.Lo <= r.Hi) E.Pairs(r);
  }
}

// The Reach of DriveRows for a picture and a frame of half-side H: where all
// nine samples of a pixel lie further than MaxDistance + 0.942 from the
// picture's centre pixel, truncating them toward zero brings them no nearer
// than by sqrt(2), so that no sample falls on a picture pixel closer than
// MaxDistance, the distance of the farthest pixel other than the fill colour
// (negative: none). A pair (d, t) has its base positions sqrt(d^2 + t^2) from
// the centre (the turn keeps distances, up to rounding far below 0.01).
inline void ReachOf(double MaxDistance, int H, int* Reach) {
  const double radius = MaxDistance + 0.942 + 1.415 + 0.01;
  for (int d = 0; d <= H; ++d) {
    const double left = radius * radius - static_cast<double>(d) * d;
    Reach[d] = MaxDistance < 0 || left < 0 ? -1 : std::min(H, static_cast<int>(std::sqrt(left)));
  }
}

} // namespace render
