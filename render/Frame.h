// SPDX-License-Identifier: MIT
// A frame of a prepared picture: its size and place, and the one call that
// renders it into a buffer of the caller's. The C interface (knob.h) and the
// program (DoIt) both render through RenderFrame.
#pragma once

#include "render/Job.h"
#include "render/Picture.h"

#include <cstddef>
#include <cstdint>

namespace render {

enum class TFrameKind : std::uint8_t {
  // On each axis the smallest size of the axis's parity (odd for a pixel
  // axis, even for a between axis) not below the picture's Diagonal: it
  // holds the picture turned by any angle.
  Whole,
  // The picture's own box about its centre: on a pixel axis of even size it
  // reaches one pixel further on the + side than on the - side.
  Box,
};

struct TFrame {
  TFrameAxis X, Y;
  int Width = 0;
  int Height = 0;
  // How far the frame's top-left corner lies left of and above the unturned
  // picture's: (size - n + 1) >> 1 on each axis (0 for a box).
  int OffsetX = 0;
  int OffsetY = 0;
};

TFrame FrameOf(const TPicture& Picture, TFrameKind Kind);

// Renders Picture turned by Rad into Frame's pixels at Row0 (the top row),
// rows Stride bytes apart (negative for rows stored bottom-up), every pixel
// of the frame written; straight pictures give straight frames. Engine
// renders the pixels (null: the one render/Engines.h chose). Assumes a
// finite angle and a buffer that holds the frame.
void RenderFrame(const TPicture& Picture, const TFrame& Frame, double Rad, void* Row0, std::ptrdiff_t Stride,
                 TRenderer Engine = nullptr);

} // namespace render
