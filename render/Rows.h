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

// Fills the pixels of pairs First to Last of a row whose pair 0 lies at
// Pixel (pair t at Pixel + t where Rising, else Pixel - t), less those of
// the span Lo to Hi.
template <class Engine>
void FillAround(Engine& E, std::uint32_t* Pixel, bool Rising, int First, int Last, int Lo, int Hi) {
  const auto run = [&](int From, int To) { // pairs From to To
    if (From <= To) E.FillRun(Rising ? Pixel + From : Pixel - To, To - From + 1);
  };
  if (Lo > Hi) return run(First, Last);
  run(First, std::min(Lo - 1, Last));
  run(std::max(Hi + 1, First), Last);
}

// Renders every pixel of J's frame with Engine, which provides
//   Chunk: how many pairs t a chunk holds;
//   Start(T0, T1): a chunk begins, of the pairs t = T0 to T1;
//   FillRun(Pixels, Count): Count pixels take the fill colour;
//   Row(First, Second): the pixels of both spans of a row of the chunk
//   (diagonal 0's, then diagonal 1's), either of them empty (Lo > Hi). It may
//   also write the pixels of pairs beyond a span up to each row's last, with
//   the values they have.
// Chunk by chunk and within it row by row (d below and above the centre), the
// pixels outside the spans are filled first, then the spans written.
template <class Engine> void DriveRows(const TRenderJob& J, const TPicture& Picture, Engine& E) {
  const TFrameAxis& X = J.FrameX;
  const TFrameAxis& Y = J.FrameY;
  const int T = X.Last();
  const double invC = InverseOrZero(J.C), invS = InverseOrZero(J.S);
  const double c1 = std::fabs(ExtendedProduct(T > 0 ? 1 : 0, J.C)), cT = std::fabs(ExtendedProduct(T, J.C));
  const double s1 = std::fabs(ExtendedProduct(T > 0 ? 1 : 0, J.S)), sT = std::fabs(ExtendedProduct(T, J.S));
  const double outsideX = Picture.X.Max + OutsideFrom, outsideY = Picture.Y.Max + OutsideFrom;
  const bool pixelY = !Picture.Y.Between;
  // Diagonal 0's near pixels (quadrant 1) rise along the row below from
  // column X.Plus and its far ones (3) fall along the row above from X.Minus;
  // diagonal 1's near ones (2) fall below from X.Minus and its far ones (4)
  // rise above from X.Plus. What stays from row to row is set here once.
  TRowSpan spans[2];
  int nearColumn[2], farColumn[2];
  for (int diagonal = 0; diagonal < 2; ++diagonal) {
    TRowSpan& r = spans[diagonal];
    r.First = diagonal == 0;
    r.NearRising = r.First;
    r.NearLast = r.First ? X.PlusLast : X.MinusLast;
    r.FarRising = !r.First;
    r.FarLast = r.First ? X.MinusLast : X.PlusLast;
    nearColumn[diagonal] = r.First ? X.Plus : X.Minus;
    farColumn[diagonal] = r.First ? X.Minus : X.Plus;
  }
  const int bothLast = std::min(X.PlusLast, X.MinusLast);
  for (int t0 = 0; t0 <= T; t0 += Engine::Chunk) {
    const int t1 = std::min(T, t0 + Engine::Chunk - 1);
    E.Start(t0, t1);
    for (int d = 0; d <= Y.Last(); ++d) {
      std::uint32_t* below = d <= Y.PlusLast ? RowOf(J.TargetRow0, J.TargetStride, Y.Plus + d) : nullptr;
      std::uint32_t* above = d <= Y.MinusLast ? RowOf(J.TargetRow0, J.TargetStride, Y.Minus - d) : nullptr;
      const double dc = ExtendedProduct(d, J.C), ds = ExtendedProduct(d, J.S);
      const int reach = std::min(t1, Picture.Reach[static_cast<std::size_t>(d)]);
      const bool exactSums = !(FitsIn64Bits(c1, cT, std::fabs(ds)) && FitsIn64Bits(s1, sT, std::fabs(dc)));
      for (int diagonal = 0; diagonal < 2; ++diagonal) {
        TRowSpan& r = spans[diagonal];
        r.D = d;
        r.DC = dc;
        r.DS = ds;
        r.ExactSums = exactSums;
        // On the centre row of a pixel axis, one row, quadrant 2 is left out.
        const bool omitted = diagonal == 1 && d == 0 && pixelY;
        r.Near = below && !omitted ? below + nearColumn[diagonal] : nullptr;
        r.Far = above ? above + farColumn[diagonal] : nullptr;
        r.BothLast = r.Near && r.Far ? bothLast : -1;
        // Only the pairs whose base lies near the picture need their samples:
        // where bx = DS +- t C or by = DC -+ t S lies Max + OutsideFrom or further
        // from the centre, all nine samples of both pixels lie outside the
        // picture.
        int lo = t0, hi = reach;
        if (!r.Near && !r.Far) hi = -1;
        Within(ds, r.First ? invC : -invC, outsideX, T, lo, hi);
        Within(dc, r.First ? -invS : invS, outsideY, T, lo, hi);
        r.Lo = lo;
        r.Hi = hi;
      }
      for (const TRowSpan& r : spans) {
        if (r.Near) FillAround(E, r.Near, r.NearRising, t0, std::min(t1, r.NearLast), r.Lo, r.Hi);
        if (r.Far) FillAround(E, r.Far, r.FarRising, t0, std::min(t1, r.FarLast), r.Lo, r.Hi);
      }
      E.Row(spans[0], spans[1]);
    }
  }
}

} // namespace render
