// SPDX-License-Identifier: MIT
// The frames of a strip: the picture turned by the library, with the fixed
// layers under and over it.
#pragma once

#include "knob.h"
#include "tools/knobstrip/Png.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace strip {

// pi as the double nearest it, 0x1.921fb54442d18p+1.
inline constexpr double Pi = 3.141592653589793;

// The angle of frame Index of Frames from From to To degrees, in radians:
// From + (To - From) x Index / (Frames - 1) degrees, then times Pi / 180,
// every step one double operation in this order; From alone for one frame.
double FrameAngle(double From, double To, std::int32_t Frames, std::int32_t Index);

// Porter-Duff over of premultiplied 8-bit RGBA: each channel of the result
// is top + round(bottom x (255 - top alpha) / 255), the division rounded to
// the nearest integer (255 being odd, there are no ties).
inline std::uint8_t Over(std::uint8_t Top, std::uint8_t Bottom, std::uint8_t TopAlpha) {
  return static_cast<std::uint8_t>(Top + (Bottom * (255 - TopAlpha) + 127) / 255);
}

// Renders the frames of one picture: turned about its centre by the library
// (knob_render, premultiplied), then laid over Under and under Over (layers
// of the picture's size, not turned, at the picture's place in the frame),
// then given straight alpha. Name names the picture in messages.
class TFrames {
public:
  TFrames(const TPicture& Picture, const TPicture* Under, const TPicture* Over, knob_frame Frame, knob_centre Centre,
          const std::string& Name);
  ~TFrames();
  TFrames(const TFrames&) = delete;
  TFrames& operator=(const TFrames&) = delete;

  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  // Writes the frame at Angle radians into Width() x Height() pixels at
  // Pixels, rows Stride bytes apart: straight RGBA.
  void Render(double Angle, std::uint8_t* Pixels, std::ptrdiff_t Stride) const;

private:
  knob_picture* FPicture = nullptr;
  knob_frame FFrame;
  std::int32_t FWidth = 0, FHeight = 0, FOffsetX = 0, FOffsetY = 0;
  std::int32_t FLayerWidth = 0, FLayerHeight = 0;
  std::vector<std::uint8_t> FUnder, FOver; // premultiplied, empty where not given
};

} // namespace strip
