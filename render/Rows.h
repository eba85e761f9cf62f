// SPDX-License-Identifier: MIT
// The row loop of the fast engines: one place for the order in which a frame
// is written, which pairs (d, t) may read the picture and which are plain
// fill colour. It holds templates only, instantiated with each engine's own
// type, so that an engine compiled for other instructions includes it inside
// its region (render/FastVector.h) and gets the loop compiled for them too;
// the types they use are Plan.h's, declared outside any such region.
#pragma once

#include "render/ExactSums.h"
#include "render/Job.h"
#include "render/Picture.h"
#include "render/Plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render {

// Fills the pixels of Row at columns H + First to H + Last (Rising) or H -
// Last to H - First, less those of the span Lo to Hi.
template <class Engine>
void FillAround(Engine& E, std::uint32_t* Row, int H, bool Rising, int First, int Last, int Lo, int Hi) {
  const auto run = [&](int From, int To) { // pairs From to To
    if (From <= To) E.FillRun(Rising ? Row + H + From : Row + H - To, To - From + 1);
  };
  if (Lo > Hi) return run(First, Last);
  run(First, Lo - 1);
  run(Hi + 1, Last);
}

// Renders every pixel of J's frame with Engine, which provides
//   Chunk: how many pairs t a chunk holds;
//   Start(T0, T1): a chunk begins, of the pairs t = T0 to T1;
//   FillRun(Pixels, Count): Count pixels take the fill colour;
//   Row(First, Second): the pixels of both spans of a row of the chunk
//   (diagonal 0's, then diagonal 1's), either of them empty (Lo > Hi). It may
//   also write the pixels of pairs beyond a span up to t = H, with the values
//   they have.
// Chunk by chunk and within it row by row (d below and above the centre), the
// pixels outside the spans are filled first, then the spans written.
template <class Engine> void DriveRows(const TRenderJob& J, const TPicture& Picture, Engine& E) {
  const int H = J.HalfTarget;
  const double invC = InverseOrZero(J.C), invS = InverseOrZero(J.S);
  const double c1 = std::fabs(ExtendedProduct(H > 0 ? 1 : 0, J.C)), cH = std::fabs(ExtendedProduct(H, J.C));
  const double s1 = std::fabs(ExtendedProduct(H > 0 ? 1 : 0, J.S)), sH = std::fabs(ExtendedProduct(H, J.S));
  for (int t0 = 0; t0 <= H; t0 += Engine::Chunk) {
    const int t1 = std::min(H, t0 + Engine::Chunk - 1);
    E.Start(t0, t1);
    for (int d = 0; d <= H; ++d) {
      std::uint32_t* below = RowOf(J.TargetRow0, J.TargetStride, H + d);
      std::uint32_t* above = RowOf(J.TargetRow0, J.TargetStride, H - d);
      const double dc = ExtendedProduct(d, J.C), ds = ExtendedProduct(d, J.S);
      const int reach = std::min(t1, Picture.Reach[static_cast<std::size_t>(d)]);
      const bool exactSums = !(FitsIn64Bits(c1, cH, std::fabs(ds)) && FitsIn64Bits(s1, sH, std::fabs(dc)));
      TRowSpan spans[2];
      for (int diagonal = 0; diagonal < 2; ++diagonal) {
        TRowSpan& r = spans[diagonal];
        r.D = d;
        r.DC = dc;
        r.DS = ds;
        r.ExactSums = exactSums;
        r.First = diagonal == 0;
        r.Near = r.First || d != 0 ? below : nullptr;
        r.NearRising = r.First;
        r.Far = above;
        r.FarRising = !r.First;
        // Only the pairs whose base lies near the picture need their samples:
        // where bx = DS +- t C or by = DC -+ t S lies HalfW + 1.95 (HalfH +
        // 1.95) or further from the centre, all nine samples of both pixels lie
        // outside the picture (they reach 0.942 from the base at most).
        int lo = t0, hi = reach;
        Within(ds, r.First ? invC : -invC, Picture.HalfW + 1.95, H, lo, hi);
        Within(dc, r.First ? -invS : invS, Picture.HalfH + 1.95, H, lo, hi);
        r.Lo = lo;
        r.Hi = hi;
      }
      // Diagonal 0's near pixels (quadrant 1) rise along the row below and its
      // far ones (3) fall along the row above; diagonal 1's near ones (2) fall
      // below and its far ones (4) rise above. The centre row is one row,
      // where quadrant 2 is left out; there the two spans are the same.
      const TRowSpan& a = spans[0];
      const TRowSpan& b = spans[1];
      FillAround(E, below, H, true, t0, t1, a.Lo, a.Hi);
      FillAround(E, above, H, false, t0, t1, a.Lo, a.Hi);
      if (d != 0) {
        FillAround(E, below, H, false, t0, t1, b.Lo, b.Hi);
        FillAround(E, above, H, true, t0, t1, b.Lo, b.Hi);
      }
      E.Row(a, b);
    }
  }
}

} // namespace render
