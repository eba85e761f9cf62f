// SPDX-License-Identifier: MIT
// consumer <knopf.bmp> <knob_numbers' output>: the library from C++, as a
// program outside the source tree builds it, through a small wrapper that
// owns the library's objects. Checks the program's frames (every digest of
// knob_numbers' output), the box of the knob (its unturned frame is the
// picture with its green corners, and a box turned a quarter turn is the
// whole frame's middle), and the drag over the program's own example: a
// quarter turn clockwise from 12 to 3 o'clock, a press at the centre, a move
// outside, a second drag through 9 o'clock. Ends with "N passed, N failed".
#include "knob.h"
#include "knob_check.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

int passed = 0, failed = 0;

void Check(bool Ok, const std::string& What) {
  if (Ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", What.c_str());
  }
}

struct PictureDeleter {
  void operator()(knob_picture* P) const { knob_picture_destroy(P); }
};
struct DragDeleter {
  void operator()(knob_drag* D) const { knob_drag_destroy(D); }
};
using Picture = std::unique_ptr<knob_picture, PictureDeleter>;
using Drag = std::unique_ptr<knob_drag, DragDeleter>;

struct Frame {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;
};

Frame Render(const Picture& P, double Angle, knob_frame Kind) {
  Frame f;
  knob_frame_size(P.get(), Kind, &f.Width, &f.Height, nullptr, nullptr);
  f.Pixels.resize(static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height) * 4);
  if (knob_render(P.get(), Angle, Kind, f.Pixels.data(), 4 * f.Width) != KNOB_OK) f.Pixels.clear();
  return f;
}

void Frames(const char* Bmp, const char* Numbers) {
  std::int32_t w = 0, h = 0;
  std::unique_ptr<std::uint8_t, decltype(&std::free)> pixels(knob_check_read_bmp(Bmp, &w, &h), &std::free);
  if (!pixels) return Check(false, "the knob picture can be read");
  std::vector<double> angles(4000);
  std::vector<std::uint64_t> digests(4000);
  const int n = knob_check_read_frames(Numbers, angles.data(), digests.data(), 4000);
  const std::uint8_t fill[4] = {0xF0, 0xF0, 0xF0, 0};
  knob_picture* p = nullptr;
  Check(knob_picture_create(pixels.get(), w, h, 4 * w, KNOB_ALPHA_NONE, fill, KNOB_CENTRE_PIXEL, &p) == KNOB_OK,
        "the knob picture is prepared");
  const Picture picture(p);
  int same = 0;
  for (int i = 0; i < n; ++i) {
    const Frame f = Render(picture, angles[static_cast<std::size_t>(i)], KNOB_FRAME_WHOLE);
    same += !f.Pixels.empty() &&
            knob_check_digest(f.Pixels.data(), f.Width, f.Height) == digests[static_cast<std::size_t>(i)];
  }
  std::printf("%d of %d frames the program's\n", same, n);
  Check(n > 100 && same == n, "every frame is the program's");

  // The box unturned is the picture itself; a quarter turn of the box is the
  // middle of the whole frame's quarter turn.
  const Frame box = Render(picture, 0.0, KNOB_FRAME_BOX);
  Check(box.Width == w && box.Height == h && std::equal(box.Pixels.begin(), box.Pixels.end(), pixels.get()),
        "the unturned box is the picture");
  const double quarter = std::acos(-1.0) / 2;
  const Frame turned = Render(picture, quarter, KNOB_FRAME_BOX), whole = Render(picture, quarter, KNOB_FRAME_WHOLE);
  bool middle = turned.Width == w;
  for (int y = 0; middle && y < h; ++y)
    middle = std::equal(turned.Pixels.begin() + 4 * y * w, turned.Pixels.begin() + 4 * (y + 1) * w,
                        whole.Pixels.begin() + 4 * ((y + 24) * whole.Width + 24));
  Check(middle, "the box turned a quarter turn is the middle of the whole frame");
}

void DragExample() {
  knob_drag* d = nullptr;
  Check(knob_drag_create(knob_radius(111), 0.0, &d) == KNOB_OK && knob_radius(111) == 56, "a drag of radius 56");
  const Drag drag(d);
  double angle = 0;
  const auto near = [](double A, double B) { return std::fabs(A - B) < 5e-7; };
  Check(knob_drag_press(d, 56, 1) == 1, "a press at 12 o'clock starts the drag");
  Check(knob_drag_move(d, 92, 20, &angle) == 1 && near(angle, 0.784683), "(92, 20) turns the knob to 0.784683");
  Check(knob_drag_move(d, 111, 56, &angle) == 1 && near(angle, 1.570796), "(111, 56) to 1.570796");
  Check(knob_drag_move(d, 120, 56, &angle) == 0 && near(knob_drag_angle(d), 1.570796), "(120, 56) lies outside");
  knob_drag_release(d);
  Check(knob_drag_active(d) == 0, "the release ends the drag");
  Check(knob_drag_press(d, 56, 110) == 1, "a press at 6 o'clock starts the next one");
  Check(knob_drag_move(d, 1, 56, &angle) == 1 && near(angle, 3.147213), "(1, 56) to 3.147213");
  Check(knob_drag_move(d, 1, 55, &angle) == 1 && near(angle, -3.121591), "(1, 55), across 9 o'clock, to -3.121591");
  Check(knob_drag_move(d, 20, 20, &angle) == 1 && near(angle, -2.355479), "(20, 20) to -2.355479");
  Check(knob_drag_move(d, 56, 56, &angle) == 0, "the centre has no angle");
  knob_drag_release(d);
  Check(knob_drag_press(d, 100, 100) == 0 && knob_drag_move(d, 60, 60, &angle) == 0 &&
            near(knob_drag_angle(d), -2.355479),
        "a press outside starts nothing, and no move turns the knob then");
  double pointer = 0;
  Check(knob_pointer_angle(56, 56, 56, &pointer) == KNOB_ERROR_NO_ANGLE && std::string(knob_last_error()) != "",
        "the pointer angle at the centre is an error with a message");
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer <knopf.bmp> <knob_numbers' output>\n");
    return 2;
  }
  Frames(argv[1], argv[2]);
  DragExample();
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
