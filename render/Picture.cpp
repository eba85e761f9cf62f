// SPDX-License-Identifier: MIT
// The prepared picture: the bordered picture, stacked, and the reach of each
// frame row.
#include "render/Picture.h"

#include <algorithm>
#include <cmath>

namespace render {

void PreparePicture(TPicture& P, const TRenderJob& J) {
  P = TPicture{};
  P.HalfW = J.HalfSourceW;
  P.HalfH = J.HalfSourceH;
  P.Fill = FillPixel(J);
  P.Width = 2 * P.HalfW + 5;
  const int w = 2 * P.HalfW + 1; // only columns 0 to 2 x HalfW and rows 0 to 2 x HalfH are ever sampled
  const int h = 2 * P.HalfH + 1;
  // Entry rows 0 to h + 2 hold bordered rows 0 to h + 3; bordered row r is
  // picture row r - 2, or fill colour all through.
  const std::uint64_t fill = std::uint64_t{P.Fill} << 32 | P.Fill;
  P.Entries.assign(P.Before + static_cast<std::size_t>(P.Width) * static_cast<std::size_t>(h + 3) + P.After, fill);
  P.Centre = static_cast<std::ptrdiff_t>(P.HalfH + 2) * P.Width + P.HalfW + 2;
  std::int64_t farthest = -1; // the squared distance of the farthest pixel other than the fill colour
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* from = RowOf(J.SourceRow0, J.SourceStride, y);
    std::uint64_t* above = P.Entries.data() + P.Before + static_cast<std::ptrdiff_t>(y + 1) * P.Width + 2;
    std::uint64_t* at = above + P.Width;
    const std::int64_t dy = y - P.HalfH;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t pixel = from[x] & 0xFFFFFFu; // the top byte is never read
      above[x] = (above[x] & 0xFFFFFFFFu) | std::uint64_t{pixel} << 32;
      at[x] = (at[x] & 0xFFFFFFFF00000000u) | pixel;
      if (pixel != P.Fill) {
        const std::int64_t dx = x - P.HalfW;
        farthest = std::max(farthest, dx * dx + dy * dy);
      }
    }
  }
  // Where all nine samples of a pixel lie further than MaxDistance + 0.942
  // from the centre pixel, truncating them toward zero brings them no nearer
  // than by sqrt(2): none falls on a pixel other than the fill colour, and
  // the pixel is the fill colour. A pair (d, t) has its base positions
  // sqrt(d^2 + t^2) from the centre (the turn keeps distances, up to rounding
  // far below 0.01).
  const int H = J.HalfTarget;
  const double radius = std::sqrt(static_cast<double>(farthest)) + 0.942 + 1.415 + 0.01;
  P.Reach.resize(static_cast<std::size_t>(H) + 1);
  for (int d = 0; d <= H; ++d) {
    const double left = radius * radius - static_cast<double>(d) * d;
    P.Reach[static_cast<std::size_t>(d)] =
        farthest < 0 || left < 0 ? -1 : std::min(H, static_cast<int>(std::sqrt(left)));
  }
}

} // namespace render
