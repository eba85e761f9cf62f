// The engines' interface: what DoIt hands to the engine that renders a frame.
// A job holds the angle's sine and cosine, the sample grid of that angle, the
// picture to read and the frame to write; an engine is a pure function of its
// job, reads nothing else and writes only the frame's pixels. Nothing here
// knows the window, the toolkit or the program's unit-level variables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

struct TSampleOffset {
  double x;
  double y;
};

// [k - 1][s]: for a frame pixel of quadrant k, where its sample s lies in the
// picture relative to the point the pixel maps to.
using TSampleGrid = TSampleOffset[4][9];

struct TRenderJob {
  double S = 0; // sin(Rad) and cos(Rad), rounded to double
  double C = 0;
  const TSampleOffset (*Offsets)[9] = nullptr; // the sample grid: [quadrant - 1][sample]
  // The picture: row 0, the signed distance in bytes from row 0 to row 1 (row
  // 0 minus row 1), and its centre pixel. Columns 0 to 2 x HalfSourceW and
  // rows 0 to 2 x HalfSourceH are read.
  const std::uint32_t* SourceRow0 = nullptr;
  std::ptrdiff_t SourceStride = 0;
  int HalfSourceW = 0;
  int HalfSourceH = 0;
  // The frame, 2 x HalfTarget + 1 pixels square, every pixel of it written.
  std::uint32_t* TargetRow0 = nullptr;
  std::ptrdiff_t TargetStride = 0;
  int HalfTarget = 0;
  // The colour of samples outside the picture.
  std::uint8_t FillRed = 0;
  std::uint8_t FillGreen = 0;
  std::uint8_t FillBlue = 0;
  // Names the picture's pixels: two jobs with the same version, other than
  // 0, have the same picture at the same address, pixel for pixel, so that an
  // engine may keep what it derived from it. 0 promises nothing. NewVersion
  // gives a version no job had before.
  std::uint64_t PictureVersion = 0;
};

std::uint64_t NewVersion();

// Sets Job's angle: the sine and cosine of Rad, and the sample grid of the
// angle, built into Grid, which the job then refers to. DoIt builds its jobs
// with it, and so does every test that hands an engine a job of its own.
void SetAngle(TRenderJob& Job, double Rad, TSampleGrid& Grid);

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
