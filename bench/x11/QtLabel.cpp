// SPDX-License-Identifier: MIT
// A minimal Qt 5 program for the X11 benchmarks: one window "Form1" with a
// QLabel that shows the knob picture and follows the pointer while a mouse
// button is held. The window's background is pure blue, a colour that the
// picture never shows, so that the label's position can be read off the
// screen.
//
//   knob_qt_label PICTURE WIDTH HEIGHT
//
// PICTURE holds the knob picture as WIDTH x HEIGHT little-endian words
// 0x00RRGGBB, top row first.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int WindowWidth = 1000;
constexpr int WindowHeight = 234;

class TFollowing final : public QWidget {
public:
  explicit TFollowing(const QPixmap& Picture) : FLabel(this) {
    setWindowTitle("Form1");
    setFixedSize(WindowWidth, WindowHeight);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    FLabel.setPixmap(Picture);
    FLabel.setFixedSize(Picture.size());
    FLabel.move(0, (WindowHeight - Picture.height()) / 2);
  }

protected:
  void mouseMoveEvent(QMouseEvent* Event) override {
    FLabel.move(Event->pos().x() - FLabel.width() / 2, Event->pos().y() - FLabel.height() / 2);
  }

private:
  QLabel FLabel;
};

} // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: knob_qt_label PICTURE WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  QFile file(argv[1]);
  if (width <= 0 || height <= 0 || !file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "knob_qt_label: cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() != static_cast<qsizetype>(width) * height * 4) {
    std::fprintf(stderr, "knob_qt_label: %s is not a %d x %d picture\n", argv[1], width, height);
    return 1;
  }
  const QImage image(reinterpret_cast<const uchar*>(bytes.constData()), width, height, 4 * width, QImage::Format_RGB32);
  TFollowing window(QPixmap::fromImage(image));
  window.show();
  return application.exec();
}
