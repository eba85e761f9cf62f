// SPDX-License-Identifier: MIT
// The engines' interface: what DoIt hands to the engine that renders a frame.
// A job holds the angle (its sine and cosine and the sample grid), the
// picture to read and the frame to write; an engine is a pure function of its
// job and of the picture that the set-up prepared from it (render/Picture.h),
// reads nothing else and writes only the frame's pixels. Nothing here knows
// the window, the toolkit or the program's unit-level variables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

struct TSampleOffset {
  double x = 0;
  double y = 0;
};

// [k - 1][s]: for a frame pixel of quadrant k, where its sample s lies in the
// picture relative to the point the pixel maps to.
using TSampleGrid = TSampleOffset[4][9];

// One axis of a frame (x: its columns, y: its rows). Pair t names a pixel on
// each side of the frame's centre: column Plus + t on the + side (right,
// below), Minus - t on the - side, for t up to PlusLast and MinusLast. On a
// pixel axis Plus = Minus, the centre pixel, and a frame of odd size; on a
// between axis Minus = Plus - 1 and an even size, no pixel on both sides.
struct TFrameAxis {
  int Plus = 0;
  int Minus = 0;
  int PlusLast = 0;
  int MinusLast = 0;
  int Size() const { return Plus + PlusLast + 1; }
  int Last() const { return PlusLast > MinusLast ? PlusLast : MinusLast; } // of both sides
};

struct TRenderJob {
  // The angle, set by SetAngle: sin(Rad) and cos(Rad), rounded to double,
  // and the sample grid, [quadrant - 1][sample].
  double S = 0;
  double C = 0;
  TSampleGrid Offsets = {};
  // The frame: row 0, the signed distance in bytes from row 0 to row 1 (row
  // 0 minus row 1), and its axes; every pixel of it written.
  std::uint32_t* TargetRow0 = nullptr;
  std::ptrdiff_t TargetStride = 0;
  TFrameAxis FrameX, FrameY;
};

// Sets Job's angle: the sine and cosine of Rad and the sample grid of the
// angle. DoIt sets its job's angle with it, and so does every test that hands
// an engine a job of its own.
void SetAngle(TRenderJob& Job, double Rad);

// The side of the square frame that holds a W x H picture turned by any
// angle about its centre pixel: the smallest odd number not below
// floor(sqrt(W^2 + H^2)) + 2, the picture's diagonal with a pixel to spare on
// every side. Assumes W^2 + H^2 < 2^31.
int FrameSide(int W, int H);

inline const std::uint32_t* RowOf(const std::uint32_t* Row0, std::ptrdiff_t Stride, std::ptrdiff_t Y) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::byte*>(Row0) - Y * Stride);
}
inline std::uint32_t* RowOf(std::uint32_t* Row0, std::ptrdiff_t Stride, std::ptrdiff_t Y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(Row0) - Y * Stride);
}

} // namespace render
