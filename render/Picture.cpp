// SPDX-License-Identifier: MIT
// The prepared picture: its axes, the bordered picture, stacked, and the
// reach of each frame row.
#include "render/Picture.h"

#include "render/Alpha.h"
#include "render/Plan.h"

#include "toolkit/ExtendedMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

TPictureAxis PictureAxis(int N, bool TrueCentre) {
  TPictureAxis a;
  a.Size = N;
  a.Between = TrueCentre && N % 2 == 0;
  a.Origin = a.Between ? N / 2 : (N - 1) / 2;
  a.Min = -a.Origin;
  a.Max = a.Between ? N / 2 - 1 : a.Origin;
  return a;
}

int Diagonal(int W, int H) {
  const std::int64_t s = std::int64_t{W} * W + std::int64_t{H} * H;
  return static_cast<int>(tk::Trunc(tk::Sqrt(tk::Extended(s))) + 2); // the integer square root: exact below 2^31
}

void PreparePicture(TPicture& P, const TSource& S) {
  P = TPicture{};
  P.X = PictureAxis(S.Width, S.TrueCentre);
  P.Y = PictureAxis(S.Height, S.TrueCentre);
  P.Diagonal = Diagonal(S.Width, S.Height);
  P.Alpha = S.Alpha;
  P.AlphaMask = S.AlphaMask;
  const auto prepared = [&](std::uint32_t Pixel) {
    if (S.Alpha == TAlpha::None) return Pixel & ~S.AlphaMask;
    if (S.Alpha == TAlpha::Straight) return PremultipliedPixel(Pixel, S.AlphaMask);
    return Pixel;
  };
  P.Fill = prepared(S.Fill);
  const int w = P.X.Max - P.X.Min + 1; // the columns and rows that are ever sampled
  const int h = P.Y.Max - P.Y.Min + 1;
  P.Width = w + 4;
  // Entry rows 0 to h + 2 hold bordered rows 0 to h + 3; bordered row r is
  // relative row r - 2 + Min, or fill colour all through.
  const std::uint64_t fill = std::uint64_t{P.Fill} << 32 | P.Fill;
  P.Entries.assign(P.Before + static_cast<std::size_t>(P.Width) * static_cast<std::size_t>(h + 3) + P.After, fill);
  P.Centre = static_cast<std::ptrdiff_t>(2 - P.Y.Min) * P.Width + 2 - P.X.Min;
  P.MirrorIndex = 2 * P.Centre - (P.Y.Between ? 2 : 1) * std::ptrdiff_t{P.Width} - (P.X.Between ? 2 : 1);
  // The farthest pixel other than the fill colour: the square of twice its
  // centre's distance from the picture's centre on each axis (a pixel of a
  // pixel axis counts from the centre pixel, one of a between axis from the
  // line between the middle pixels).
  std::int64_t farthest = -1;
  for (int y = 0; y < h; ++y) {
    const auto* from = reinterpret_cast<const std::byte*>(S.Row0) + static_cast<std::ptrdiff_t>(y) * S.Stride;
    std::uint64_t* above = P.Entries.data() + P.Before + static_cast<std::ptrdiff_t>(y + 1) * P.Width + 2;
    std::uint64_t* at = above + P.Width;
    const std::int64_t dy = 2 * (y + P.Y.Min) + (P.Y.Between ? 1 : 0);
    for (int x = 0; x < w; ++x) {
      std::uint32_t source;
      std::memcpy(&source, from + 4 * static_cast<std::ptrdiff_t>(x), 4);
      const std::uint32_t pixel = prepared(source);
      above[x] = (above[x] & 0xFFFFFFFFu) | std::uint64_t{pixel} << 32;
      at[x] = (at[x] & 0xFFFFFFFF00000000u) | pixel;
      if (pixel != P.Fill) {
        const std::int64_t dx = 2 * (x + P.X.Min) + (P.X.Between ? 1 : 0);
        farthest = std::max(farthest, dx * dx + dy * dy);
      }
    }
  }
  // Where all nine samples of a pixel lie further than that distance +
  // SampleSpan + Sqrt2Up from the centre (render/Plan.h), none of them,
  // truncated toward zero, falls on a pixel other than the fill colour, and
  // the pixel is the fill colour. A pair (d, t) has its base
  // positions sqrt(d^2 + t^2) from the centre (the turn keeps distances, up
  // to rounding far below 0.01).
  const int rows = P.Diagonal / 2 + 1; // at least those of every frame
  const double radius = std::sqrt(static_cast<double>(farthest)) / 2 + SampleSpan + Sqrt2Up + 0.01;
  P.Reach.resize(static_cast<std::size_t>(rows) + 1);
  for (int d = 0; d <= rows; ++d) {
    const double left = radius * radius - static_cast<double>(d) * d;
    P.Reach[static_cast<std::size_t>(d)] = farthest < 0 || left < 0 ? -1 : static_cast<int>(std::sqrt(left));
  }
}

} // namespace render
