// SPDX-License-Identifier: MIT
#include "bench/peers/Knob.h"

#include "app/Unit1.h"
#include "bench/Angles.h"
#include "render/Job.h"
#include "toolkit/Forms.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace bench {

namespace {

// How far a library's frame may lie from the program's. Bilinear sampling at
// the pixel centre and the program's nine samples differ by about 2.1 a
// pixel over the brushed picture; half a pixel off centre gives 3.0, a turn
// 0.02 radians too far 2.8, the turn the other way 19, and the centre pixel
// then moves by 8 or more.
constexpr int CentreTolerance = 4;
constexpr double MeanTolerance = 2.5;

// Pixel (x, y), without its top byte, of an image whose row y begins
// y * Stride bytes after row 0.
std::uint32_t PixelAt(const void* Row0, std::ptrdiff_t Stride, int X, int Y) {
  std::uint32_t word = 0;
  std::memcpy(&word, static_cast<const std::byte*>(Row0) + Y * Stride + 4 * std::ptrdiff_t{X}, sizeof word);
  return word & 0xFFFFFFu;
}

int Channel(std::uint32_t Pixel, int Shift) { return static_cast<int>((Pixel >> Shift) & 0xFFu); }

// The largest difference of the three channels.
int Difference(std::uint32_t A, std::uint32_t B) {
  int largest = 0;
  for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(Channel(A, shift) - Channel(B, shift)));
  return largest;
}

std::string Hex(std::uint32_t Pixel) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(Pixel));
  return text;
}

// Copies an image of the program, stored bottom-up, into top-down words.
std::vector<std::uint32_t> TopDown(const std::uint32_t* Row0, std::ptrdiff_t Stride, int Width, int Height) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) pixels[static_cast<std::size_t>(y * Width + x)] = PixelAt(Row0, -Stride, x, y);
  return pixels;
}

KnobPicture TakePicture() {
  tk::platform::HeadlessPlatform platform;
  tk::platform::Install(&platform);
  tk::Application->Initialize();
  tk::Application->SetMainFormOnTaskBar(true);
  tk::Application->CreateForm(Form1);
  Form1->Show();
  tk::Application->ProcessMessages();

  KnobPicture knob;
  knob.Width = SourceImage->Width();
  knob.Height = SourceImage->Height();
  knob.Pixels = TopDown(SourceRow0, SourceStride, knob.Width, knob.Height);
  // FormColorRGB is 0x00BBGGRR.
  knob.Fill = (FormColorRGB & 0xFFu) << 16 | (FormColorRGB & 0xFF00u) | (FormColorRGB >> 16 & 0xFFu);
  knob.CentreX = HalfSourceW;
  knob.CentreY = HalfSourceH;
  knob.TargetSide = TargetImage->Width();
  knob.TargetCentre = HalfTarget;
  knob.CheckIndex = 123; // about 0.78 radians, well clear of the quarter turns
  Form1->DoIt(Angle(knob.CheckIndex));
  knob.Frame = TopDown(TargetRow0, TargetStride, knob.TargetSide, knob.TargetSide);

  tk::Application->Shutdown();
  tk::platform::Install(nullptr);
  return knob;
}

} // namespace

const KnobPicture& Knob() {
  static const KnobPicture knob = TakePicture();
  return knob;
}

std::string CheckFrame(const FrameView& Frame) {
  const KnobPicture& knob = Knob();
  const int side = knob.TargetSide;
  if (Frame.Width != side || Frame.Height != side)
    return "the frame is " + std::to_string(Frame.Width) + " x " + std::to_string(Frame.Height) + ", not " +
           std::to_string(side) + " x " + std::to_string(side);
  const auto ours = [&](int X, int Y) { return knob.Frame[static_cast<std::size_t>(Y * side + X)]; };
  const auto theirs = [&](int X, int Y) { return PixelAt(Frame.Row0, Frame.Stride, X, Y); };

  for (const auto& [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
    if (Difference(theirs(x, y), knob.Fill) > 1)
      return "corner pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(theirs(x, y)) +
             ", not the fill colour " + Hex(knob.Fill);

  const int c = knob.TargetCentre;
  if (Difference(theirs(c, c), ours(c, c)) > CentreTolerance)
    return "the centre pixel is " + Hex(theirs(c, c)) + ", the program's " + Hex(ours(c, c));

  // The mean of each pixel's largest channel difference, over the frame.
  long long sum = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) sum += Difference(theirs(x, y), ours(x, y));
  const double mean = static_cast<double>(sum) / (side * side);
  if (mean > MeanTolerance)
    return "the frame differs from the program's by " + std::to_string(mean) + " a pixel on average (at most " +
           std::to_string(MeanTolerance) + ")";
  return {};
}

TScaledKnob ScaledKnob(int Side) {
  const KnobPicture& knob = Knob();
  TScaledKnob k;
  k.Side = Side;
  k.Centre = (Side - 1) / 2;
  k.FrameSide = render::FrameSide(Side, Side);
  k.Pixels.resize(static_cast<std::size_t>(Side) * static_cast<std::size_t>(Side));
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
      k.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Side) + static_cast<std::size_t>(x)] =
          knob.Pixels[static_cast<std::size_t>(y * knob.Height / Side * knob.Width + x * knob.Width / Side)];
  return k;
}

void SweepSides(benchmark::internal::Benchmark* B) {
  for (int side : {28, 56, 111, 222, 444, 888, 1448, 2048, 2896, 4096}) B->Arg(side);
}

} // namespace bench
