// SPDX-License-Identifier: MIT
// The picture as the engines read it, prepared once and read, never
// written, by every frame after: where its centre lies on each axis, its
// pixels in a border of fill colour, stacked so that a 2 x 2 block of pixels
// is 16 bytes in a row, and how far out each row of a frame can meet
// anything but the fill colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// One axis of the picture (x: its columns, y: its rows) and where its
// centre lies. A pixel axis (an odd size, or any size turned about the
// centre pixel) turns about the pixel Origin = (n - 1) div 2; a sample whose
// position on the axis truncates to D reads column Origin + D, inside for
// |D| <= Origin (for an even n its last column is never read). A between
// axis (an even size turned about its true centre) turns about the line
// between pixels n/2 - 1 and n/2 = Origin; a sample at X > 0 reads column
// Origin + trunc(X), at X < 0 column Origin - 1 + trunc(X), at X = 0 the
// pixel on its own pixel's side. Relative columns are counted from Origin:
// Min to Max are those read.
struct TPictureAxis {
  bool Between = false;
  int Size = 0;   // n
  int Origin = 0; // the column of relative column 0
  int Min = 0;    // -Origin, or -n/2
  int Max = 0;    // Origin, or n/2 - 1
};

// What a sample of the fourth byte of a pixel means (render/Alpha.h).
enum class TAlpha : std::uint8_t {
  None,          // padding: cleared in the prepared picture and the fill, so 0 in every frame
  Straight,      // straight alpha: premultiplied here, each frame pixel divided back
  Premultiplied, // premultiplied alpha: used as it stands
};

// A picture to prepare: Width x Height pixels of 32 bits, row y at Row0 + y
// x Stride bytes (Stride negative for rows stored bottom-up); AlphaMask is
// the fourth byte of a pixel as a word (0xFF000000 on a little-endian
// processor); Fill the colour outside the picture in the picture's own form.
struct TSource {
  const void* Row0 = nullptr;
  std::ptrdiff_t Stride = 0;
  int Width = 0;
  int Height = 0;
  bool TrueCentre = false; // even sizes turn about the line between their middle pixels
  TAlpha Alpha = TAlpha::None;
  std::uint32_t AlphaMask = 0xFF000000u;
  std::uint32_t Fill = 0;
};

struct TPicture {
  TPictureAxis X, Y;
  // floor(sqrt(w^2 + h^2)) + 2: the picture's diagonal with a pixel to spare
  // on every side, which the whole frame holds on each axis.
  int Diagonal = 0;
  TAlpha Alpha = TAlpha::None;
  std::uint32_t AlphaMask = 0;
  std::uint32_t Fill = 0; // the fill colour as the frames take it (premultiplied, its padding cleared)
  // The bordered picture, top row first: relative column x and row y hold
  // the prepared picture pixel for Min <= x <= Max and Min <= y <= Max of
  // each axis (its padding cleared, or premultiplied); every other pixel is
  // the fill colour, two on each side. A 2 x 2 block whose lower column and
  // row are clamped into [Min - 2, Max + 1] always lies in it, and reads
  // the fill colour wherever it lies outside the picture.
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
  int Width = 0;             // X.Max - X.Min + 5
  std::ptrdiff_t Centre = 0; // the index of the entry of relative (0, 0)
  // The block point-reflected about the centre from the block at Index lies
  // at MirrorIndex - Index: lower column -x - 1 for x on a pixel axis, -x -
  // 2 on a between axis (pixel r reflects to -r, or to -1 - r), rows alike.
  std::ptrdiff_t MirrorIndex = 0;
  // Per row d of a frame, 0 to the last of the whole frame: the last t whose
  // pixels may show anything but the fill colour (-1: none), from the
  // farthest picture pixel that is not the fill colour.
  std::vector<int> Reach;

  // The entry of index I, and the prepared pixel at relative (X, Y).
  const std::uint64_t* At(std::ptrdiff_t I) const { return Entries.data() + Before + I; }
  std::uint32_t Pixel(int Rx, int Ry) const {
    return static_cast<std::uint32_t>(*At(Centre + std::ptrdiff_t{Ry} * Width + Rx));
  }
};

// An engine: renders every pixel of Job's frame from Picture
// (render/Engines.h).
struct TRenderJob;
using TRenderer = void (*)(const TRenderJob& Job, const TPicture& Picture);

// One axis of the picture from its size and whether an even size turns
// about its true centre.
TPictureAxis PictureAxis(int N, bool TrueCentre);

// floor(sqrt(W^2 + H^2)) + 2. Assumes W^2 + H^2 < 2^31.
int Diagonal(int W, int H);

// Source prepared, into Picture, whose previous contents go first. Assumes
// Source's sizes are at least 1 and their diagonal fits a frame the engines
// take (8192 pixels).
void PreparePicture(TPicture& Picture, const TSource& Source);

// The index of the block whose lower column and row are Lx and Ly
// (relative), clamped into the border.
inline std::ptrdiff_t BlockIndex(const TPicture& P, int Lx, int Ly) {
  const int x = Lx < P.X.Min - 2 ? P.X.Min - 2 : (Lx > P.X.Max + 1 ? P.X.Max + 1 : Lx);
  const int y = Ly < P.Y.Min - 2 ? P.Y.Min - 2 : (Ly > P.Y.Max + 1 ? P.Y.Max + 1 : Ly);
  return P.Centre + std::ptrdiff_t{y} * P.Width + x;
}

// The block point-reflected about the centre from the block at Index is at
// Mirror(P) - Index.
inline std::ptrdiff_t Mirror(const TPicture& P) { return P.MirrorIndex; }

} // namespace render
