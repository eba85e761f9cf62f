// SPDX-License-Identifier: MIT
// The knob turned by pixman: the frame is filled with the window colour, then
// the picture is composited over it through the inverse turn, sampled
// bilinearly; outside the picture the source is transparent.
#include "bench/peers/Peer.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Image = std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>;

void Peer_pixman_Bilinear(benchmark::State& State) {
  const bench::KnobPicture& knob = bench::Knob();
  std::vector<std::uint32_t> pixels = knob.Pixels;
  const Image picture(pixman_image_create_bits(PIXMAN_x8r8g8b8, knob.Width, knob.Height, pixels.data(), 4 * knob.Width),
                      pixman_image_unref);
  const Image frame(pixman_image_create_bits(PIXMAN_x8r8g8b8, knob.TargetSide, knob.TargetSide, nullptr, 0),
                    pixman_image_unref);
  if (!picture || !frame) {
    State.SkipWithError("pixman could not create the images");
    return;
  }
  pixman_image_set_filter(picture.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const auto wide = [](std::uint32_t Byte) { return static_cast<std::uint16_t>((Byte & 0xFFu) * 257); };
  const pixman_color_t fill = {wide(knob.Fill >> 16), wide(knob.Fill >> 8), wide(knob.Fill), 0xFFFF};
  const pixman_box32_t whole = {0, 0, knob.TargetSide, knob.TargetSide};
  // pixman samples at pixel centres, +0.5: the centre pixels' centres meet.
  const double fromX = knob.CentreX + 0.5;
  const double fromY = knob.CentreY + 0.5;
  const double to = knob.TargetCentre + 0.5;

  const auto render = [&](double Angle) {
    pixman_image_fill_boxes(PIXMAN_OP_SRC, frame.get(), &fill, 1, &whole);
    // From a frame position to the picture position it shows: the turn
    // backwards about the centres.
    const double c = std::cos(Angle);
    const double s = std::sin(Angle);
    const pixman_transform_t inverse = {{
        {pixman_double_to_fixed(c), pixman_double_to_fixed(s), pixman_double_to_fixed(fromX - c * to - s * to)},
        {pixman_double_to_fixed(-s), pixman_double_to_fixed(c), pixman_double_to_fixed(fromY + s * to - c * to)},
        {0, 0, pixman_fixed_1},
    }};
    pixman_image_set_transform(picture.get(), &inverse);
    pixman_image_composite32(PIXMAN_OP_OVER, picture.get(), nullptr, frame.get(), 0, 0, 0, 0, 0, 0, knob.TargetSide,
                             knob.TargetSide);
  };

  const bench::FrameView view = {pixman_image_get_data(frame.get()), pixman_image_get_stride(frame.get()),
                                 pixman_image_get_width(frame.get()), pixman_image_get_height(frame.get())};
  bench::TimeFrames(State, view, render);
}
BENCHMARK(Peer_pixman_Bilinear)->Unit(benchmark::kMicrosecond);

} // namespace
