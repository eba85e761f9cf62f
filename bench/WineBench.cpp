// SPDX-License-Identifier: MIT
// The Windows program as a whole, under Wine on a private Xvfb: from
// starting knob.exe to its first frame on the screen, and from one pointer
// move during a drag to the new frame on the screen. Both are judged by the
// pixels: a step ends when the window shows exactly what the headless
// program shows after the same input.
//
//   KNOB_WINDOWS_EXE=build/windows/knob.exe KNOB_WINEPREFIX=<a Wine prefix> build/linux/bench/knob_wine_bench
//
// Wine's session (its server and desktop process) is kept running for the
// whole run, as it is on a desktop where other programs run; each start-up
// is then that of the program, not of Wine. An accepted move includes the
// X server's round trips: the XTest move and reading the window's pixels
// back (one XGetImage of the client area per look).
#include "tests/support/HeadlessKnob.h"
#include "tests/support/X11Session.h"
#include "tests/wine/Wine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace knobtest;
using namespace std::chrono_literals;

constexpr auto Timeout = 60s;

// The display, Wine's session on it, and the pictures to wait for.
class Session {
public:
  Session() {
    if (EnvironmentVariable("KNOB_WINDOWS_EXE").empty() || EnvironmentVariable("KNOB_WINEPREFIX").empty())
      throw std::runtime_error("set KNOB_WINDOWS_EXE to knob.exe and KNOB_WINEPREFIX to a Wine prefix");
    const std::string xvfb = Xvfb::FindBinary();
    if (xvfb.empty()) throw std::runtime_error("no Xvfb program on PATH");
    {
      ChildProcess wait({"/usr/bin/wineserver", "-w"}, WineEnvironment()); // a session of our own, on our display
      wait.WaitExit(Timeout);
    }
    Server = std::make_unique<Xvfb>(xvfb, 1024, 768, Timeout);
    X = std::make_unique<X11Session>(Server->DisplayName());
    X->MovePointerOnScreen(0, 0);
    // Keeps Wine's server running while the benchmarks start and end programs.
    Persistent = Server->Start({"/usr/bin/wineserver", "-f", "-p"}, WineEnvironment());
    const tk::TColor face = ButtonFace();
    First = {knobtest::ClientWidth, knobtest::ClientHeight, HeadlessScreenAfter({}, face)};
    const std::vector<Input> press{{Input::Move, 56, 1}, {Input::Down, 56, 1}};
    std::vector<Input> a = press;
    a.push_back({Input::Move, 92, 20});
    std::vector<Input> b = press;
    b.push_back({Input::Move, 20, 92});
    AfterA = {knobtest::ClientWidth, knobtest::ClientHeight, HeadlessScreenAfter(a, face)};
    AfterB = {knobtest::ClientWidth, knobtest::ClientHeight, HeadlessScreenAfter(b, face)};
  }
  ~Session() {
    ChildProcess kill({"/usr/bin/wineserver", "-k"}, WineEnvironment());
    kill.WaitExit(Timeout);
  }

  std::unique_ptr<ChildProcess> StartKnob() const {
    return Server->Start({"/usr/bin/wine", EnvironmentVariable("KNOB_WINDOWS_EXE")}, WineEnvironment());
  }

  // knob.exe started and its window showing the first frame; nothing if the
  // frame does not appear.
  struct TShown {
    std::unique_ptr<ChildProcess> Program;
    X11Session::WindowId Window;
  };
  std::optional<TShown> StartShown() const {
    TShown shown{StartKnob(), 0};
    shown.Window = X->WaitForWindow("Form1", Timeout);
    if (!WaitShown(shown.Window, First)) return std::nullopt;
    return shown;
  }

  // Waits until Window shows Expected; false if it does not within the timeout.
  bool WaitShown(X11Session::WindowId Window, const Image& Expected) const {
    const auto end = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (X->Capture(Window) == Expected) return true;
      std::this_thread::yield();
    }
    return false;
  }

  void Close(X11Session::WindowId Window, ChildProcess& Program) const {
    X->RequestClose(Window);
    Program.WaitExit(Timeout);
  }

  std::unique_ptr<Xvfb> Server;
  std::unique_ptr<X11Session> X;
  std::unique_ptr<ChildProcess> Persistent;
  Image First, AfterA, AfterB;

private:
  tk::TColor ButtonFace() const {
    const std::string output = EnvironmentVariable("KNOB_WINEPREFIX") + "/bench-buttonface.txt";
    {
      // On the display too: the session's desktop starts with the first program.
      auto reg = Server->Start(
          {"/usr/bin/wine", "reg", "query", "HKEY_CURRENT_USER\\Control Panel\\Colors", "/v", "ButtonFace"},
          WineEnvironment(), output);
      reg->WaitExit(Timeout);
    }
    std::ifstream in(output);
    std::stringstream said;
    said << in.rdbuf();
    std::remove(output.c_str());
    return ButtonFaceFrom(said.str());
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

// From starting knob.exe to its window showing the first frame; the
// program is closed again outside the timing.
void Wine_StartupToFirstFrame(benchmark::State& State) {
  Session& s = TheSession();
  for (auto _ : State) {
    auto program = s.StartKnob();
    const auto window = s.X->WaitForWindow("Form1", Timeout);
    if (!s.WaitShown(window, s.First)) {
      State.SkipWithError("the first frame did not appear");
      break;
    }
    State.PauseTiming();
    s.Close(window, *program);
    State.ResumeTiming();
  }
}
BENCHMARK(Wine_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// One pointer move during a drag, to the new frame on the screen; the moves
// alternate between two places on the knob, each a different angle.
void Wine_AcceptedMove(benchmark::State& State) {
  Session& s = TheSession();
  auto knob = s.StartShown();
  if (!knob) {
    State.SkipWithError("the first frame did not appear");
    return;
  }
  const auto window = knob->Window;
  s.X->MovePointer(window, PaintBoxLeft + 56, PaintBoxTop + 1);
  s.X->PressButton(1);
  bool odd = false;
  for (auto _ : State) {
    odd = !odd;
    s.X->MovePointer(window, PaintBoxLeft + (odd ? 92 : 20), PaintBoxTop + (odd ? 20 : 92));
    if (!s.WaitShown(window, odd ? s.AfterA : s.AfterB)) {
      State.SkipWithError("the frame after the move did not appear");
      break;
    }
  }
  s.X->ReleaseButton(1);
  s.Close(window, *knob->Program);
}
BENCHMARK(Wine_AcceptedMove)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one look at the window costs the measurement itself: reading the
// client area back from the X server, with nothing changing.
void Wine_OneLookAtTheWindow(benchmark::State& State) {
  Session& s = TheSession();
  auto knob = s.StartShown();
  if (!knob) {
    State.SkipWithError("the first frame did not appear");
    return;
  }
  const auto window = knob->Window;
  for (auto _ : State) benchmark::DoNotOptimize(s.X->Capture(window));
  s.Close(window, *knob->Program);
}
BENCHMARK(Wine_OneLookAtTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
