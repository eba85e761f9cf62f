// SPDX-License-Identifier: MIT
// The knob turned by OpenCV: warpAffine with bilinear sampling writes every
// pixel of the frame, taking the window colour outside the picture. One
// thread, as the program renders on one.
#include "bench/peers/Peer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace {

void Peer_OpenCV_warpAffine_Linear(benchmark::State& State) {
  cv::setNumThreads(1);
  const bench::KnobPicture& knob = bench::Knob();
  // Four bytes a pixel, blue, green, red and an unused one, as the program's.
  cv::Mat picture(knob.Height, knob.Width, CV_8UC4);
  std::memcpy(picture.data, knob.Pixels.data(), knob.Pixels.size() * sizeof knob.Pixels[0]);
  cv::Mat frame(knob.TargetSide, knob.TargetSide, CV_8UC4);
  const auto byte = [](std::uint32_t Word) { return static_cast<double>(Word & 0xFFu); };
  const cv::Scalar fill(byte(knob.Fill), byte(knob.Fill >> 8), byte(knob.Fill >> 16), 0);
  // OpenCV puts pixel centres at whole numbers: the centre pixels meet.
  const double fromX = knob.CentreX;
  const double fromY = knob.CentreY;
  const double to = knob.TargetCentre;

  const auto render = [&](double Angle) {
    // From a picture position to the frame position that shows it.
    const double c = std::cos(Angle);
    const double s = std::sin(Angle);
    const cv::Matx23d turn(c, -s, to - c * fromX + s * fromY, //
                           s, c, to - s * fromX - c * fromY);
    cv::warpAffine(picture, frame, turn, frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, fill);
  };

  bench::TimeFrames(State, {frame.data, static_cast<std::ptrdiff_t>(frame.step), frame.cols, frame.rows}, render);
}
BENCHMARK(Peer_OpenCV_warpAffine_Linear)->Unit(benchmark::kMicrosecond);

} // namespace
