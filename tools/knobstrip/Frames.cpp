// SPDX-License-Identifier: MIT
#include "tools/knobstrip/Frames.h"

#include "tools/knobstrip/Error.h"

namespace strip {
namespace {

// A copy of a picture's pixels with the library's premultiplication.
std::vector<std::uint8_t> Premultiplied(const TPicture& Picture) {
  // knob_premultiply works in place and the caller's picture is const, so the work is done on a
  // copy.
  std::vector<std::uint8_t> pixels = Picture.Pixels;
  knob_premultiply(pixels.data(), Picture.Width, Picture.Height, std::ptrdiff_t{4} * Picture.Width);
  return pixels;
}

} // namespace

double FrameAngle(double From, double To, std::int32_t Frames, std::int32_t Index) {
  // One frame would make the divisor 0, so From is taken alone. From -135 to 135 in 4 frames the
  // steps are -135, -45, 45 and 135 degrees. The product with Index is a double, so it cannot
  // overflow an integer.
  const double degrees = Frames > 1 ? From + (To - From) * Index / (Frames - 1) : From;
  return degrees * Pi / 180;
}

TFrames::TFrames(const TPicture& Picture, const TPicture* Under, const TPicture* Over, knob_frame Frame,
                 knob_centre Centre, const std::string& Name)
    : FFrame(Frame), FLayerWidth(Picture.Width), FLayerHeight(Picture.Height) {
  const std::vector<std::uint8_t> pixels = Premultiplied(Picture);
  const knob_status made =
      knob_picture_create(pixels.data(), Picture.Width, Picture.Height, std::ptrdiff_t{4} * Picture.Width,
                          KNOB_ALPHA_PREMULTIPLIED, nullptr, Centre, &FPicture);
  if (made != KNOB_OK) throw TError(ExitFile, Name + ": " + knob_last_error());
  if (knob_frame_size(FPicture, Frame, &FWidth, &FHeight, &FOffsetX, &FOffsetY) != KNOB_OK) {
    // A constructor that throws does not get its destructor run, so the picture made above has to
    // be released here.
    knob_picture_destroy(FPicture);
    throw TError(ExitFile, Name + ": " + knob_last_error());
  }
  if (Under) FUnder = Premultiplied(*Under);
  if (Over) FOver = Premultiplied(*Over);
}

TFrames::~TFrames() { knob_picture_destroy(FPicture); }

void TFrames::Render(double Angle, std::uint8_t* Pixels, std::ptrdiff_t Stride) const {
  knob_render(FPicture, Angle, FFrame, Pixels, Stride);
  if (!FUnder.empty() || !FOver.empty()) {
    // The layers cover the picture's own place in the frame; the frame
    // reaches beyond it only for whole frames, where nothing lies under or
    // over the turned picture.
    for (std::int32_t y = 0; y < FLayerHeight; ++y) {
      // First pixel of layer row y inside the frame: FOffsetY + y rows down and FOffsetX pixels of
      // 4 bytes in.
      std::uint8_t* row = Pixels + (FOffsetY + y) * Stride + std::ptrdiff_t{4} * FOffsetX;
      const std::size_t at = std::size_t{4} * static_cast<std::size_t>(FLayerWidth) * static_cast<std::size_t>(y);
      if (!FUnder.empty()) {
        const std::uint8_t* under = FUnder.data() + at;
        // The turned picture is on top here and its alpha is overwritten in place, so channel 3
        // must come last: the three colours still need the old row[x + 3]. With colour 64 and
        // alpha 128 over a layer value of 200 the result is 64 + (200 x 127 + 127) / 255 = 164.
        for (std::int32_t x = 0; x < 4 * FLayerWidth; x += 4)
          for (int c = 0; c < 4; ++c) row[x + c] = strip::Over(row[x + c], under[x + c], row[x + 3]);
      }
      if (!FOver.empty()) {
        const std::uint8_t* over = FOver.data() + at;
        // The top alpha comes from the layer, which is not written to, so the order of the
        // channels does not matter here.
        for (std::int32_t x = 0; x < 4 * FLayerWidth; x += 4)
          for (int c = 0; c < 4; ++c) row[x + c] = strip::Over(over[x + c], row[x + c], over[x + 3]);
      }
    }
  }
  // Over holds for premultiplied values, so straight alpha is made last, after both layers, and
  // for the whole frame, including the part the layers do not reach.
  knob_unpremultiply(Pixels, FWidth, FHeight, Stride);
}

} // namespace strip
