// SPDX-License-Identifier: MIT
// The picture as the fast engines read it, prepared once by the set-up
// (Vorbereitung) and read, never written, by every frame after: the picture
// in a border of fill colour, stacked so that a 2 x 2 block of pixels is 16
// bytes in a row, and how far out each row of the frame can meet anything
// but the fill colour.
#pragma once

#include "render/Job.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct TPicture {
  // The bordered picture, top row first: column HalfW + 2 + x and row HalfH
  // + 2 + y hold picture pixel (HalfW + x, HalfH + y) for |x| <= HalfW and
  // |y| <= HalfH, its top byte cleared; every other pixel is the fill colour
  // (two on each side). A 2 x 2 block whose lower column and row are clamped
  // into [-HalfW - 2, HalfW + 1] and [-HalfH - 2, HalfH + 1] always lies in
  // it, and reads the fill colour wherever it lies outside the picture.
  //
  // Stacked: entry (x, y) holds bordered pixels (x, y) in its low and (x, y +
  // 1) in its high 32 bits, so that the block whose top left pixel is (x, y)
  // is the 16 bytes of entries (x, y) and (x + 1, y): top left, bottom left,
  // top right, bottom right. Entries lists them row by row, Width a row,
  // after Before entries of fill colour and with After more at the end, which
  // vector loads of 32 bytes may touch.
  static constexpr int Before = 2;
  static constexpr int After = 4;
  std::vector<std::uint64_t> Entries;
  int Width = 0; // 2 x HalfW + 5
  int HalfW = 0;
  int HalfH = 0;
  std::ptrdiff_t Centre = 0; // index of the entry of the picture's centre pixel
  // The entry of index I.
  const std::uint64_t* At(std::ptrdiff_t I) const { return Entries.data() + Before + I; }
  std::uint32_t Fill = 0; // the fill colour, 0x00RRGGBB
  // Per row d of the frame, 0 to HalfTarget: the last t whose pixels may
  // show anything but the fill colour (-1: none), from the farthest picture
  // pixel that is not the fill colour.
  std::vector<int> Reach;
};

// The picture of Job prepared for its fill colour and frame size, into
// Picture, whose previous contents go first.
void PreparePicture(TPicture& Picture, const TRenderJob& Job);

// The index of the block whose lower column and row are
// Lx and Ly (from the centre pixel), clamped into the border.
inline std::ptrdiff_t BlockIndex(const TPicture& P, int Lx, int Ly) {
  const int x = Lx < -P.HalfW - 2 ? -P.HalfW - 2 : (Lx > P.HalfW + 1 ? P.HalfW + 1 : Lx);
  const int y = Ly < -P.HalfH - 2 ? -P.HalfH - 2 : (Ly > P.HalfH + 1 ? P.HalfH + 1 : Ly);
  return P.Centre + std::ptrdiff_t{y} * P.Width + x;
}

// The block point-reflected about the centre pixel from the block at Index:
// its lower column and row are -Lx - 1 and -Ly - 1, at Mirror(P) - Index.
inline std::ptrdiff_t Mirror(const TPicture& P) { return 2 * P.Centre - P.Width - 1; }

} // namespace render
