// SPDX-License-Identifier: MIT
// xshot <window name> <out.png> [timeout seconds]
//
// Waits on the current DISPLAY for the top-level window of that name, until
// it is shown, painted and no longer changing, and writes its client area as
// a PNG. Prints nothing and exits 0 on success; otherwise says why on the
// standard error stream and exits 1.
#include "tests/support/Png.h"
#include "tests/support/X11Session.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

int Fail(const std::string& Message) {
  std::fprintf(stderr, "xshot: %s\n", Message.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Fail("usage: xshot <window name> <out.png> [timeout seconds]");
  const std::string name = argv[1];
  const std::string out = argv[2];
  double seconds = 30;
  if (argc == 4) {
    try {
      std::size_t used = 0;
      seconds = std::stod(argv[3], &used);
      if (used != std::string(argv[3]).size() || !(seconds > 0)) throw std::invalid_argument("timeout");
    } catch (const std::exception&) {
      return Fail(std::string("the timeout must be a positive number of seconds, not \"") + argv[3] + "\"");
    }
  }
  const auto timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  const auto end = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return rest.count() > 0 ? rest : std::chrono::milliseconds(0);
  };

  try {
    knobtest::X11Session session;
    const auto window = session.WaitForWindow(name, timeout);
    // Nothing tells from outside when a program has painted: a window counts
    // as painted once three captures in a row, 200 ms apart, are equal.
    const knobtest::Image shot = session.WaitStable(window, left(), std::chrono::milliseconds(200), 3);
    if (!knobtest::WritePng(out, shot.Width, shot.Height, shot.Pixels)) return Fail("cannot write " + out);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
