// The knob turned by Qt 5: QPainter draws the picture with a turning
// transform and smooth (bilinear) sampling into a QImage of the frame's size,
// after filling it with the window colour. No display is needed: QPainter
// paints on a QImage without an application object.
#include "bench/peers/Peer.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace {

void Peer_Qt5_QPainter_Smooth(benchmark::State& State) {
  const bench::KnobPicture& knob = bench::Knob();
  // Qt's 32-bit RGB format wants the top byte 0xFF.
  std::vector<std::uint32_t> pixels = knob.Pixels;
  for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), knob.Width, knob.Height, 4 * knob.Width,
                       QImage::Format_RGB32);
  QImage frame(knob.TargetSide, knob.TargetSide, QImage::Format_RGB32);
  const QColor fill = QColor::fromRgb(0xFF000000u | knob.Fill);
  // Qt puts pixel centres at +0.5: the centre pixels' centres meet.
  const double from = knob.CentreX + 0.5;
  const double to = knob.TargetCentre + 0.5;

  QPainter painter(&frame);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto render = [&](double Angle) {
    painter.resetTransform();
    painter.fillRect(frame.rect(), fill);
    QTransform turn;
    turn.translate(to, to);
    turn.rotateRadians(Angle);
    turn.translate(-from, -(knob.CentreY + 0.5));
    painter.setTransform(turn);
    painter.drawImage(0, 0, picture);
  };

  render(bench::Angle(knob.CheckIndex));
  if (!bench::FrameIsRight(State, {frame.constBits(), frame.bytesPerLine(), frame.width(), frame.height()})) return;
  int i = 0;
  for (auto _ : State) {
    render(bench::Angle(i++));
    benchmark::DoNotOptimize(frame.constBits());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(Peer_Qt5_QPainter_Smooth)->Unit(benchmark::kMicrosecond);

} // namespace
