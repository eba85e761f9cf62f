// SPDX-License-Identifier: MIT
// The real program as a native Wayland client, under a private headless
// compositor (sway) that floats or tiles windows as it does on a desktop:
// its window's size, its pixels after real pointer input (a virtual
// pointer of the compositor's seat), compared pixel for pixel with the same
// program run on the headless platform, and how it ends.
#include "tests/e2e/Drive.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Window.h"
#include "tests/wayland/Sway.h"
#include "tests/wayland/VirtualPointer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace knobtest {
namespace {

using namespace std::chrono_literals;

// Generous: a shared machine, the program built with sanitizers. Running
// out is a failure, not a measurement.
constexpr auto StartTimeout = 60s;
constexpr auto ShowTimeout = 30s;
constexpr int OutputWidth = 1024;
constexpr int OutputHeight = 768;

Image HeadlessPicture(const std::vector<Input>& Inputs) {
  return {ClientWidth, ClientHeight, HeadlessScreenAfter(Inputs)};
}

std::vector<Input> Then(std::vector<Input> First, const std::vector<Input>& Second) {
  First.insert(First.end(), Second.begin(), Second.end());
  return First;
}

int PointerButton(tk::TMouseButton Button) { return Button == tk::mbLeft ? 1 : Button == tk::mbMiddle ? 2 : 3; }

// The knob program started under its own compositor, its window shown and
// painted, and a virtual pointer to drive it.
class KnobOnWayland : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string why = Sway::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    char folder[] = "/tmp/knob-wayland-program-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder)) << "cannot make a folder for the program's output";
    FFolder = folder;
    Compositor = std::make_unique<Sway>(OutputWidth, OutputHeight, StartTimeout);
    Pointer = std::make_unique<VirtualPointer>(Compositor->SocketPath(), OutputWidth, OutputHeight);
    Pointer->Move(0, 0);
    std::vector<std::string> environment = ProgramEnvironment();
    if (AddressSanitizer) {
      // What SDL loads for Wayland and unloads as it quits (libwayland-cursor,
      // Mesa's EGL) keeps memory until the process ends, which LeakSanitizer
      // can no longer attribute to a library once it is unloaded. The X11
      // tests check the program's own memory.
      const char* options = std::getenv("ASAN_OPTIONS");
      environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
    }
    Program = Compositor->Start({KNOB_EXECUTABLE}, environment, FFolder + "/output");
    Client = Compositor->WaitForWindow("Form1", StartTimeout);
    ASSERT_TRUE(SameImage(HeadlessPicture({}), WaitFor(HeadlessPicture({})), TestName() + "-start"));
  }

  void TearDown() override {
    if (FFolder.empty()) return;
    if (HasFailure()) std::cout << "The program's output:\n" << ProgramOutput() << "(end of the output)\n";
    Program.reset();
    Pointer.reset();
    Compositor.reset();
    std::remove((FFolder + "/output").c_str());
    rmdir(FFolder.c_str());
  }

  // What the program's environment adds or changes.
  virtual std::vector<std::string> ProgramEnvironment() const { return {}; }

  std::string ProgramOutput() const {
    std::ifstream in(FFolder + "/output");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Waits until the window shows Expected, for at most ShowTimeout; returns
  // what it shows at the end.
  Image WaitFor(const Image& Expected) {
    const auto end = std::chrono::steady_clock::now() + ShowTimeout;
    for (;;) {
      Image shown = Compositor->Capture(Client);
      if (shown == Expected || std::chrono::steady_clock::now() >= end) return shown;
      std::this_thread::sleep_for(50ms);
    }
  }

  // Gives Inputs through the virtual pointer; Done are the inputs before
  // them, as the headless program takes them. Whenever the headless picture
  // changes, the window must come to show the same before the next input
  // goes. A press or release happens where the last move left the pointer.
  void Perform(const std::vector<Input>& Inputs, std::vector<Input> Done = {}) {
    Image shown = HeadlessPicture(Done);
    for (const Input& in : Inputs) {
      switch (in.What) {
      case Input::Move:
        Pointer->Move(Client.X + PaintBoxLeft + in.X, Client.Y + PaintBoxTop + in.Y);
        break;
      case Input::Down:
        Pointer->Press(PointerButton(in.Button));
        break;
      case Input::Up:
        Pointer->Release(PointerButton(in.Button));
        break;
      case Input::CaptureLost:
        FAIL() << "the compositor takes the pointer away in the test itself";
      }
      Done.push_back(in);
      Image expected = HeadlessPicture(Done);
      if (expected != shown) {
        ASSERT_TRUE(SameImage(expected, WaitFor(expected), TestName() + "-step" + std::to_string(Done.size())));
        shown = std::move(expected);
      }
    }
    ASSERT_TRUE(SameImage(shown, WaitFor(shown), TestName()));
  }

  std::optional<int> WaitExit() { return Program->WaitExit(StartTimeout); }

  std::unique_ptr<Sway> Compositor;
  std::unique_ptr<VirtualPointer> Pointer;
  std::unique_ptr<ChildProcess> Program;
  WindowGeometry Client;

private:
  std::string FFolder;
};

// A fixed-size window tells the compositor its size: sway, which tiles
// windows, floats it at its own size, centred on the output.
TEST_F(KnobOnWayland, StandsAtItsOwnSizeCentredOnTheOutput) {
  EXPECT_EQ(Client.Width, ClientWidth);
  EXPECT_EQ(Client.Height, ClientHeight);
  EXPECT_LE(std::abs(OutputWidth - Client.Width - 2 * Client.X), 1) << "client area at x = " << Client.X;
  EXPECT_LE(std::abs(OutputHeight - Client.Height - 2 * Client.Y), 1) << "client area at y = " << Client.Y;
}

class KnobOnWaylandDrag : public KnobOnWayland, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KnobOnWaylandDrag, ShowsWhatTheHeadlessProgramShows) { Perform(GetParam().Inputs); }

INSTANTIATE_TEST_SUITE_P(Drags, KnobOnWaylandDrag, ::testing::ValuesIn(CapturedDragCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The compositor takes the pointer away during a drag (another workspace
// is shown, and the pointer leaves the window) and the button is released
// there: the drag ends at the angle the knob shows, and once the window is
// back, the next press and move turn the knob from there.
TEST_F(KnobOnWayland, PointerTakenAwayDuringADragTheNextDragTurnsOnFromThere) {
  const std::vector<Input> first{{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}};
  Perform(first);
  Compositor->Command({"workspace", "2"});
  Pointer->Move(10, 10);
  Pointer->Release(1);
  Compositor->Command({"workspace", "1"});
  Perform({{Input::Move, 56, 110}, {Input::Down, 56, 110}, {Input::Move, 1, 56}, {Input::Up, 1, 56}},
          Then(first, {{Input::CaptureLost, 0, 0}, {Input::Up, 92, 20}}));
}

struct EndCase {
  const char* Name;
  bool Signal; // SIGTERM instead of the compositor's close request
};

void PrintTo(const EndCase& C, std::ostream* Out) { *Out << C.Name; }

class KnobOnWaylandClose : public KnobOnWayland, public ::testing::WithParamInterface<EndCase> {};

// Closed by the compositor (as its close command or a title bar's close
// button does) or ended by a signal, the program ends by itself with exit
// status 0 and nothing said.
TEST_P(KnobOnWaylandClose, EndsTheProgramWithExitStatusZero) {
  if (GetParam().Signal) Program->Signal(SIGTERM);
  else Compositor->Command({"[title=\"Form1\"]", "kill"});
  const std::optional<int> status = WaitExit();
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after being asked to close";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
  EXPECT_EQ(ProgramOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, KnobOnWaylandClose,
                         ::testing::Values(EndCase{"CloseCommand", false}, EndCase{"Sigterm", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class KnobOnWaylandGone : public KnobOnWayland, public ::testing::WithParamInterface<bool> {};

// The compositor goes away, with the program idle or in the middle of a
// drag: the program ends with exit status 1 and one line that names the
// display.
TEST_P(KnobOnWaylandGone, CompositorGoneEndsTheProgramWithStatusOne) {
  if (GetParam()) Perform({{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}});
  const std::string display = Compositor->DisplayName();
  Pointer.reset(); // the test's own connection goes first
  Compositor->Kill();
  const std::optional<int> status = WaitExit();
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after the compositor went";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 1");
  EXPECT_EQ(ProgramOutput(), "knob: The connection to the Wayland display " + display + " was lost\n");
}

INSTANTIATE_TEST_SUITE_P(When, KnobOnWaylandGone, ::testing::Bool(),
                         [](const auto& Info) { return Info.param ? "MidDrag" : "Idle"; });

class KnobOnWaylandFramebuffer : public KnobOnWayland, public ::testing::WithParamInterface<const char*> {
protected:
  std::vector<std::string> ProgramEnvironment() const override {
    return {std::string("SDL_FRAMEBUFFER_ACCELERATION=") + GetParam()};
  }
};

// SDL's own framebuffer of a renderer's texture, asked for through
// SDL_FRAMEBUFFER_ACCELERATION, shows the same pixels as the program's
// renderer (SetUp compares the first picture).
TEST_P(KnobOnWaylandFramebuffer, ShowsWhatTheHeadlessProgramShows) {
  Perform({{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}, {Input::Up, 92, 20}});
}

INSTANTIATE_TEST_SUITE_P(Acceleration, KnobOnWaylandFramebuffer, ::testing::Values("0", "1", "opengles2"),
                         [](const auto& Info) {
                           const std::string value = Info.param;
                           return value == "0" ? std::string("Zero") : value == "1" ? std::string("One") : value;
                         });

} // namespace
} // namespace knobtest
