// SPDX-License-Identifier: MIT
// The knob turned by cairo: the frame is painted with the window colour, then
// with the picture as the source pattern under a turned user space, filter
// CAIRO_FILTER_GOOD; outside the picture the pattern is transparent.
#include "bench/peers/Peer.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void Peer_cairo_Good(benchmark::State& State) {
  const bench::KnobPicture& knob = bench::Knob();
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, knob.Width);
  if (stride != 4 * knob.Width) {
    State.SkipWithError("cairo wants another row length for the picture");
    return;
  }
  std::vector<std::uint32_t> pixels = knob.Pixels;
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> picture(
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24,
                                          knob.Width, knob.Height, stride),
      cairo_surface_destroy);
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> frame(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, knob.TargetSide, knob.TargetSide), cairo_surface_destroy);
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(frame.get()), cairo_destroy);
  const std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> pattern(
      cairo_pattern_create_for_surface(picture.get()), cairo_pattern_destroy);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS || cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) {
    State.SkipWithError("cairo could not create the surfaces");
    return;
  }
  const auto unit = [](std::uint32_t Byte) { return (Byte & 0xFFu) / 255.0; };
  // cairo puts pixel centres at +0.5: the centre pixels' centres meet.
  const double to = knob.TargetCentre + 0.5;

  const auto render = [&](double Angle) {
    cairo_identity_matrix(cr.get());
    cairo_set_source_rgb(cr.get(), unit(knob.Fill >> 16), unit(knob.Fill >> 8), unit(knob.Fill));
    cairo_paint(cr.get());
    cairo_translate(cr.get(), to, to);
    cairo_rotate(cr.get(), Angle);
    cairo_translate(cr.get(), -(knob.CentreX + 0.5), -(knob.CentreY + 0.5));
    cairo_set_source(cr.get(), pattern.get()); // takes the user space in effect now
    cairo_paint(cr.get());
    cairo_surface_flush(frame.get());
  };

  const bench::FrameView view = {cairo_image_surface_get_data(frame.get()), cairo_image_surface_get_stride(frame.get()),
                                 cairo_image_surface_get_width(frame.get()),
                                 cairo_image_surface_get_height(frame.get())};
  bench::TimeFrames(State, view, render);
}
BENCHMARK(Peer_cairo_Good)->Unit(benchmark::kMicrosecond);

} // namespace
