// SPDX-License-Identifier: MIT
// The program as a package installed it, on a private X display: the
// installed program (KNOB_INSTALLED_PROGRAM) shows the headless program's
// first frame, carries the installed desktop icon (KNOB_INSTALLED_ICON, the
// 32 x 32 PNG) as its window icon, turns as the headless program does and
// closes cleanly. tests/package/run starts it once the package is installed.
#include "tests/e2e/Drive.h"
#include "tests/e2e/ProgramWindow.h"
#include "tests/support/Environment.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/Png.h"
#include "tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace knobtest {
namespace {

using namespace std::chrono_literals;

// Generous: a shared machine with two cores. Running out is a failure, not a
// measurement.
constexpr auto StartTimeout = 60s;
constexpr auto ShowTimeout = 30s;

Image Headless(const std::vector<Input>& Inputs) { return {ClientWidth, ClientHeight, HeadlessScreenAfter(Inputs)}; }

class InstalledProgram : public ProgramWindowTest {
protected:
  void SetUp() override {
    if (EnvironmentVariable("KNOB_INSTALLED_PROGRAM").empty() || EnvironmentVariable("KNOB_INSTALLED_ICON").empty())
      GTEST_FAIL() << "KNOB_INSTALLED_PROGRAM and KNOB_INSTALLED_ICON must name the installed program and its "
                      "32 x 32 icon (tests/package/run sets both)";
    Command = {EnvironmentVariable("KNOB_INSTALLED_PROGRAM")};
    WindowTimeout = StartTimeout;
    XvfbRequired = true;
    ProgramWindowTest::SetUp();
  }
};

TEST_F(InstalledProgram, ShowsTheHeadlessFirstFrameWithTheDesktopIconAndClosesCleanly) {
  const Image expected = Headless({});
  EXPECT_TRUE(SameImage(expected, WaitFor(*X, Window, expected, ShowTimeout), TestName()));

  const std::optional<Image> desktopIcon = ReadPng(EnvironmentVariable("KNOB_INSTALLED_ICON"));
  ASSERT_TRUE(desktopIcon) << EnvironmentVariable("KNOB_INSTALLED_ICON") << " is no PNG that can be read";
  const std::optional<Image> windowIcon = X->Icon(Window);
  ASSERT_TRUE(windowIcon) << "the window has no _NET_WM_ICON";
  EXPECT_TRUE(SameImage(*desktopIcon, *windowIcon, TestName() + "-icon"));

  X->RequestClose(Window);
  const std::optional<int> status = Program->WaitExit(StartTimeout);
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after being asked to close";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
}

// From 12 o'clock to 3 o'clock and back again, the button held throughout.
TEST_F(InstalledProgram, TurnsAQuarterAndBackAsTheHeadlessProgramDoes) {
  Perform(*X, Window,
          {{Input::Move, 56, 1},
           {Input::Down, 56, 1},
           {Input::Move, 92, 20},
           {Input::Move, 111, 56},
           {Input::Move, 92, 20},
           {Input::Move, 56, 1},
           {Input::Up, 56, 1}},
          Headless, ShowTimeout);
}

} // namespace
} // namespace knobtest
