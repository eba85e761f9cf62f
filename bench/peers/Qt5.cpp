// SPDX-License-Identifier: MIT
// The knob turned by Qt 5: QPainter draws the picture with a turning
// transform into a QImage of the frame's size, after filling it with the
// window colour. No display is needed: QPainter paints on a QImage without an
// application object.
//
// Smooth (bilinear) sampling in 32-bit RGB and in premultiplied ARGB, Qt's
// fastest format for it here; nearest-neighbour sampling as a limit (one
// sample a pixel, the fastest rotation Qt has, whose frame is too coarse to
// pass the check); and the smooth rotation of the knob at other sizes.
#include "bench/peers/Peer.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace {

// One frame of Qt's: the picture (Side x Side, or the knob) turned into a
// frame of FrameSide, filled first.
class TQtFrame {
public:
  TQtFrame(const std::vector<std::uint32_t>& Pixels, int Width, int Height, int CentreX, int CentreY, int FrameSide,
           int FrameCentre, std::uint32_t Fill, QImage::Format Format, bool Smooth)
      : FPixels(Pixels), FCentreX(CentreX), FCentreY(CentreY), FFrameCentre(FrameCentre),
        FFill(QColor::fromRgb(0xFF000000u | Fill)) {
    // Both formats want the top byte 0xFF (opaque).
    for (std::uint32_t& pixel : FPixels) pixel |= 0xFF000000u;
    FPicture = QImage(reinterpret_cast<const uchar*>(FPixels.data()), Width, Height, 4 * Width, Format);
    FFrame = QImage(FrameSide, FrameSide, Format);
    FPainter.begin(&FFrame);
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
  }
  ~TQtFrame() { FPainter.end(); }
  TQtFrame(const TQtFrame&) = delete;
  TQtFrame& operator=(const TQtFrame&) = delete;

  void Render(double Angle) {
    FPainter.resetTransform();
    FPainter.fillRect(FFrame.rect(), FFill);
    // Qt puts pixel centres at +0.5: the centre pixels' centres meet.
    QTransform turn;
    turn.translate(FFrameCentre + 0.5, FFrameCentre + 0.5);
    turn.rotateRadians(Angle);
    turn.translate(-(FCentreX + 0.5), -(FCentreY + 0.5));
    FPainter.setTransform(turn);
    FPainter.drawImage(0, 0, FPicture);
  }
  bench::FrameView View() const { return {FFrame.constBits(), FFrame.bytesPerLine(), FFrame.width(), FFrame.height()}; }

private:
  std::vector<std::uint32_t> FPixels;
  int FCentreX, FCentreY, FFrameCentre;
  QColor FFill;
  QImage FPicture, FFrame;
  QPainter FPainter;
};

TQtFrame KnobFrame(QImage::Format Format, bool Smooth) {
  const bench::KnobPicture& k = bench::Knob();
  return {k.Pixels, k.Width, k.Height, k.CentreX, k.CentreY, k.TargetSide, k.TargetCentre, k.Fill, Format, Smooth};
}

void Frames(benchmark::State& State, TQtFrame& Qt, bool Check) {
  bench::TimeFrames(
      State, Qt.View(), [&](double Angle) { Qt.Render(Angle); }, Check);
}

void Peer_Qt5_QPainter_Smooth(benchmark::State& State) {
  TQtFrame qt = KnobFrame(QImage::Format_RGB32, true);
  Frames(State, qt, true);
}
BENCHMARK(Peer_Qt5_QPainter_Smooth)->Unit(benchmark::kMicrosecond);

void Peer_Qt5_QPainter_Smooth_Premultiplied(benchmark::State& State) {
  TQtFrame qt = KnobFrame(QImage::Format_ARGB32_Premultiplied, true);
  Frames(State, qt, true);
}
BENCHMARK(Peer_Qt5_QPainter_Smooth_Premultiplied)->Unit(benchmark::kMicrosecond);

void Limit_Qt5_QPainter_Nearest(benchmark::State& State) {
  TQtFrame qt = KnobFrame(QImage::Format_ARGB32_Premultiplied, false);
  Frames(State, qt, false);
  State.SetLabel("a limit: one sample a pixel, not the same frame");
}
BENCHMARK(Limit_Qt5_QPainter_Nearest)->Unit(benchmark::kMicrosecond);

// The knob scaled to Side x Side (bench::ScaledKnob), smooth, premultiplied.
void Sweep_Qt5(benchmark::State& State) {
  const bench::TScaledKnob k = bench::ScaledKnob(static_cast<int>(State.range(0)));
  TQtFrame qt(k.Pixels, k.Side, k.Side, k.Centre, k.Centre, k.FrameSide, k.FrameSide / 2, bench::Knob().Fill,
              QImage::Format_ARGB32_Premultiplied, true);
  Frames(State, qt, false);
  State.counters["frame_pixels"] = static_cast<double>(k.FrameSide) * k.FrameSide;
}
BENCHMARK(Sweep_Qt5)->Apply(bench::SweepSides)->Unit(benchmark::kMicrosecond);

} // namespace
