// SPDX-License-Identifier: MIT
// The Windows program, knob.exe, run for real under Wine on a private X
// display: its window, and its pixels before and after a drag with the real
// pointer, compared pixel for pixel with the headless program given Wine's
// button-face colour as the window colour.
//
// KNOB_WINDOWS_EXE names knob.exe, KNOB_CANCEL_MODE_EXE the program that
// sends it WM_CANCELMODE, KNOB_TAKE_FOCUS_EXE the program that takes the
// focus from it, and KNOB_WINEPREFIX the Wine prefix that the tests made;
// the Windows build's tests set all four.
#include "tests/e2e/Drive.h"
#include "tests/e2e/ProgramWindow.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/X11Session.h"
#include "tests/wine/Wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace knobtest {
namespace {

using namespace std::chrono_literals;

// Generous: Wine starts slowly on a shared machine. Running out is a
// failure, not a measurement.
constexpr auto StartTimeout = 120s;
constexpr auto ShowTimeout = 30s;

// Waits until the Wine session of the prefix has ended. Wine keeps one
// session (its server and desktop process) for every program that starts
// while it runs, and a session that began without a display can make no
// window: knob.exe must start a session of its own on the test's display.
void WaitForWineToEnd() {
  ChildProcess wait({"/usr/bin/wineserver", "-w"}, WineEnvironment());
  if (!wait.WaitExit(StartTimeout)) throw std::runtime_error("the Wine session of the prefix does not end");
}

// Wine's button-face colour as its registry holds it ("R G B"), asked of
// Wine itself.
tk::TColor WineButtonFace() {
  const std::string output = EnvironmentVariable("KNOB_WINEPREFIX") + "/buttonface.txt";
  {
    ChildProcess reg({"/usr/bin/wine", "reg", "query", "HKEY_CURRENT_USER\\Control Panel\\Colors", "/v", "ButtonFace"},
                     WineEnvironment(), output);
    const auto status = reg.WaitExit(StartTimeout);
    if (!status || ChildProcess::Describe(*status) != "exit status 0")
      throw std::runtime_error("wine reg query did not answer");
  }
  WaitForWineToEnd();
  std::ifstream in(output);
  std::stringstream said;
  said << in.rdbuf();
  std::remove(output.c_str());
  return ButtonFaceFrom(said.str());
}

class WineWindow : public ProgramWindowTest {
protected:
  void SetUp() override {
    if (EnvironmentVariable("KNOB_WINDOWS_EXE").empty() || EnvironmentVariable("KNOB_WINEPREFIX").empty())
      GTEST_FAIL()
          << "KNOB_WINDOWS_EXE and KNOB_WINEPREFIX must name knob.exe and a Wine prefix (ctest, preset windows)";
    ButtonFace = WineButtonFace();
    Command = {"/usr/bin/wine", EnvironmentVariable("KNOB_WINDOWS_EXE")};
    Environment = WineEnvironment();
    WindowTimeout = StartTimeout;
    XvfbRequired = true;
    ProgramWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    const Image first = Headless({});
    ASSERT_TRUE(SameImage(first, WaitFor(*X, Window, first, ShowTimeout), TestName() + "-start"));
  }

  void TearDown() override {
    if (Program && Program->Running()) {
      // Whatever the test left running goes, Wine's server with it.
      Program.reset();
      ChildProcess kill({"/usr/bin/wineserver", "-k"}, WineEnvironment());
      kill.WaitExit(StartTimeout);
    }
    ProgramWindowTest::TearDown();
  }

  Image Headless(const std::vector<Input>& Inputs) const {
    return {ClientWidth, ClientHeight, HeadlessScreenAfter(Inputs, ButtonFace)};
  }

  // Gives Inputs through the real pointer, step by step alongside the
  // headless program given the inputs Before and then these (see
  // knobtest::Perform); TakeCapture does what Input::CaptureLost stands for.
  void Perform(const std::vector<Input>& Inputs, const std::function<void()>& TakeCapture = nullptr,
               const std::vector<Input>& Before = {}) {
    knobtest::Perform(
        *X, Window, Inputs,
        [&](const std::vector<Input>& Done) {
          std::vector<Input> all = Before;
          all.insert(all.end(), Done.begin(), Done.end());
          return Headless(all);
        },
        ShowTimeout, TakeCapture);
  }

  tk::TColor ButtonFace = 0;
};

TEST_F(WineWindow, ShowsTheHeadlessPictureInItsClientAreaAndClosesCleanly) {
  EXPECT_EQ(X->Name(Window), "Form1");
  const WindowGeometry g = X->Geometry(Window);
  EXPECT_EQ(g.Width, ClientWidth);
  EXPECT_EQ(g.Height, ClientHeight);
  const Image expected = Headless({});
  EXPECT_TRUE(SameImage(expected, WaitFor(*X, Window, expected, ShowTimeout), TestName()));

  X->RequestClose(Window);
  const std::optional<int> status = Program->WaitExit(StartTimeout);
  ASSERT_TRUE(status) << "knob.exe still runs " << StartTimeout.count() << " s after being asked to close";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
}

// From the bottom of the knob round to 9 o'clock and on across the
// 9 o'clock half-axis, where the pointer's angle jumps by a whole turn.
TEST_F(WineWindow, DragShowsWhatTheHeadlessProgramShows) {
  Perform({{Input::Move, 56, 110},
           {Input::Down, 56, 110},
           {Input::Move, 1, 56},
           {Input::Move, 1, 55},
           {Input::Move, 20, 20},
           {Input::Up, 20, 20}});
}

// WM_CANCELMODE during a drag, with the pointer outside the window, takes
// the capture away, and the release there goes elsewhere: the drag ends
// where the knob stands, passing over the knob turns nothing, and the next
// drag turns it again.
TEST_F(WineWindow, CancelModeDuringADragEndsIt) {
  const std::string cancelMode = EnvironmentVariable("KNOB_CANCEL_MODE_EXE");
  ASSERT_FALSE(cancelMode.empty()) << "KNOB_CANCEL_MODE_EXE names no program (ctest, preset windows)";
  const auto takeCapture = [&] {
    const auto sender = Server->Start({"/usr/bin/wine", cancelMode}, WineEnvironment());
    const std::optional<int> status = sender->WaitExit(StartTimeout);
    ASSERT_TRUE(status) << "the WM_CANCELMODE sender still runs";
    ASSERT_EQ(ChildProcess::Describe(*status), "exit status 0") << "no window Form1 to send WM_CANCELMODE to";
  };
  Perform({{Input::Move, 56, 110},
           {Input::Down, 56, 110},
           {Input::Move, 1, 56},
           {Input::Move, -60, -50},
           {Input::CaptureLost, 0, 0},
           {Input::Up, -60, -50},
           {Input::Move, 1, 55},
           {Input::Move, 20, 20},
           {Input::Move, 92, 20},
           {Input::Down, 92, 20},
           {Input::Move, 92, 92},
           {Input::Up, 92, 92}},
          takeCapture);
}

// Another program brings its window to the front during a drag (no window
// manager runs): Wine leaves the capture with knob.exe and goes on sending
// it the moves with the button held. The drag ends where the knob stands,
// those moves turn nothing, and after the release the next drag turns the
// knob again.
TEST_F(WineWindow, FocusTakenDuringADragEndsIt) {
  const std::string takeFocus = EnvironmentVariable("KNOB_TAKE_FOCUS_EXE");
  ASSERT_FALSE(takeFocus.empty()) << "KNOB_TAKE_FOCUS_EXE names no program (ctest, preset windows)";
  Perform({{Input::Move, 56, 110},
           {Input::Down, 56, 110},
           {Input::Move, 1, 56},
           {Input::CaptureLost, 0, 0},
           {Input::Move, 1, 55},
           {Input::Move, 20, 20},
           {Input::Up, 20, 20},
           {Input::Move, 92, 20},
           {Input::Down, 92, 20},
           {Input::Move, 92, 92},
           {Input::Up, 92, 92}},
          [&] {
            const auto taker = Server->Start({"/usr/bin/wine", takeFocus}, WineEnvironment());
            const std::optional<int> status = taker->WaitExit(StartTimeout);
            ASSERT_TRUE(status) << "the program that takes the focus still runs";
            ASSERT_EQ(ChildProcess::Describe(*status), "exit status 0")
                << "1: no window Form1; 2: its own window did not come to the front; 3: Form1 kept the capture";
          });
}

// Another program unmaps the window during a drag, and the button is
// released while the window is unmapped. Without a window manager Wine
// tells knob.exe nothing of either and goes on showing the button held, so
// the program learns of the lost release only from the next press. Where
// the drag left the pointer, that press ends the drag at the angle the knob
// shows, and the move after it turns the knob from there.
TEST_F(WineWindow, UnmappedDuringADragTheNextPressStartsADrag) {
  const std::vector<Input> first{{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}};
  Perform(first);
  UnmapReleaseAndMapAgain(*X, Window, 1, StartTimeout);
  std::vector<Input> done = first;
  done.push_back({Input::CaptureLost, 0, 0});
  done.push_back({Input::Up, 92, 20});
  Perform({{Input::Move, 92, 20}, {Input::Down, 92, 20}, {Input::Move, 56, 110}, {Input::Up, 56, 110}}, nullptr, done);
}

} // namespace
} // namespace knobtest
