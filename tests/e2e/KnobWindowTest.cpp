// SPDX-License-Identifier: MIT
// The real program on a private X display: its window as a window manager
// and the user see it, and its pixels after real pointer input, compared
// pixel for pixel with the same program run on the headless platform.
#include "tests/e2e/Drive.h"
#include "tests/e2e/ProgramWindow.h"
#include "tests/support/Bursts.h"
#include "tests/support/HeadlessKnob.h"
#include "tests/support/Images.h"
#include "tests/support/Png.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/X11Session.h"
#include "toolkit/Graphics.h"
#include "toolkit/Resources.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace knobtest {
namespace {

using namespace std::chrono_literals;

// Generous: a shared machine with two cores, the program built with
// sanitizers. Running out is a failure, not a measurement.
constexpr auto StartTimeout = 60s;
constexpr auto ShowTimeout = 30s;

Image HeadlessPicture(const std::vector<Input>& Inputs) {
  return {ClientWidth, ClientHeight, HeadlessScreenAfter(Inputs)};
}

std::vector<Input> Then(std::vector<Input> First, const std::vector<Input>& Second) {
  First.insert(First.end(), Second.begin(), Second.end());
  return First;
}

// The knob program started on its own Xvfb, its window shown and painted.
class KnobWindow : public ProgramWindowTest {
protected:
  void SetUp() override {
    Command = {KNOB_EXECUTABLE};
    Environment = ProgramEnvironment();
    WindowTimeout = StartTimeout;
    ProgramWindowTest::SetUp();
  }

  // The capture goes as when the user switches to another program during a
  // drag: the window loses the keyboard focus.
  void Perform(const std::vector<Input>& Inputs) {
    knobtest::Perform(*X, Window, Inputs, HeadlessPicture, ShowTimeout, [this] {
      X->TakeFocusAway();
      X->WaitUntilPointerIsFree(ShowTimeout);
    });
  }
  Image WaitFor(const Image& Expected) { return knobtest::WaitFor(*X, Window, Expected, ShowTimeout); }
  // What the program's environment adds or changes.
  virtual std::vector<std::string> ProgramEnvironment() const { return {}; }
};

TEST_F(KnobWindow, StartsAsAFixedCentredWindowWithTheIconAndTheHeadlessPicture) {
  EXPECT_EQ(X->Name(Window), "Form1");

  const WindowGeometry g = X->Geometry(Window);
  EXPECT_EQ(g.Width, ClientWidth);
  EXPECT_EQ(g.Height, ClientHeight);
  // Centred: the space left and right (above and below) differs by at most
  // the one pixel that does not halve.
  EXPECT_LE(std::abs(ScreenWidth - g.Width - 2 * g.X), 1) << "client area at x = " << g.X;
  EXPECT_LE(std::abs(ScreenHeight - g.Height - 2 * g.Y), 1) << "client area at y = " << g.Y;

  const std::optional<SizeHints> hints = X->NormalHints(Window);
  ASSERT_TRUE(hints) << "the window has no WM_NORMAL_HINTS";
  EXPECT_TRUE(hints->HasMinSize && hints->HasMaxSize) << "a fixed size needs both a minimum and a maximum size";
  EXPECT_EQ(hints->MinWidth, ClientWidth);
  EXPECT_EQ(hints->MinHeight, ClientHeight);
  EXPECT_EQ(hints->MaxWidth, ClientWidth);
  EXPECT_EQ(hints->MaxHeight, ClientHeight);

  const auto iconBytes = tk::FindEmbeddedResource("MAINICON", tk::ResourceType::GroupIcon);
  ASSERT_TRUE(iconBytes) << "the test carries no MAINICON";
  const std::optional<tk::TIconImage> mainIcon = tk::DecodeIcon(*iconBytes);
  ASSERT_TRUE(mainIcon) << "MAINICON does not decode";
  const std::optional<Image> icon = X->Icon(Window);
  ASSERT_TRUE(icon) << "the window has no _NET_WM_ICON";
  EXPECT_EQ(icon->Width, 32);
  EXPECT_EQ(icon->Height, 32);
  EXPECT_TRUE(SameImage({mainIcon->Width, mainIcon->Height, mainIcon->Pixels}, *icon, TestName() + "-icon"));

  const Image expected = HeadlessPicture({});
  EXPECT_TRUE(SameImage(expected, WaitFor(expected), TestName()));
}

// --- closing ------------------------------------------------------------------

struct CloseCase {
  const char* Name;
  bool Signal; // SIGTERM instead of the window manager's close request
};

void PrintTo(const CloseCase& C, std::ostream* Out) { *Out << C.Name; }

class KnobWindowClose : public KnobWindow, public ::testing::WithParamInterface<CloseCase> {};

// The program ends by itself, cleanly (under the leak checker too).
TEST_P(KnobWindowClose, EndsTheProgramWithExitStatusZero) {
  if (GetParam().Signal) Program->Signal(SIGTERM);
  else X->RequestClose(Window);
  const std::optional<int> status = Program->WaitExit(StartTimeout);
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after being asked to close";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
}

INSTANTIATE_TEST_SUITE_P(Ways, KnobWindowClose,
                         ::testing::Values(CloseCase{"CloseRequest", false}, CloseCase{"Sigterm", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every core of the machine kept busy for the lifetime of the object.
class BusyCores {
public:
  BusyCores() {
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
      FThreads.emplace_back([this] {
        while (!FStop.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyCores() {
    FStop = true;
    for (std::thread& t : FThreads) t.join();
  }

private:
  std::atomic<bool> FStop = false;
  std::vector<std::thread> FThreads;
};

// The pointer going to and fro over the knob, through a connection of its
// own, for the lifetime of the object.
class MovingPointer {
public:
  MovingPointer(const std::string& Display, const WindowGeometry& Client)
      : FThread([this, Display, Client] {
          X11Session x(Display);
          for (int i = 0; !FStop.load(std::memory_order_relaxed); ++i) {
            x.MovePointerOnScreen(Client.X + PaintBoxLeft + 20 + i % 70, Client.Y + PaintBoxTop + 20 + i % 50);
            // As a hand moves it: the program waits for events between two
            // moves, rather than having the next one waiting already.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~MovingPointer() {
    FStop = true;
    FThread.join();
  }

private:
  std::atomic<bool> FStop = false;
  std::thread FThread;
};

// The knob program under a window manager (openbox), which its start hook
// starts first.
class KnobWindowManaged : public KnobWindow {
protected:
  void BeforeStart() override {
    const std::string openbox = "/usr/bin/openbox";
    ASSERT_EQ(access(openbox.c_str(), X_OK), 0) << "No window manager at " << openbox << " (Debian package openbox)";
    Manager = Server->Start({openbox, "--sm-disable"}, {}, "/dev/null");
    X->WaitForWindowManager(StartTimeout);
  }
  std::unique_ptr<ChildProcess> Manager;
};

// Closing through the window manager, again and again, while the pointer
// moves over the window and every core of the machine is busy: each time the
// program ends with exit status 0 and says nothing, X errors included. (As
// the window closes, a wake-up that SDL sends it over a second connection
// may reach the X server only after the window is gone; a busy machine makes
// that likely.)
TEST_F(KnobWindowManaged, ClosesCleanlyEveryTimeWhileThePointerMovesOnABusyMachine) {
  constexpr int Closes = 30;
  const BusyCores busy;
  for (int i = 0; i < Closes; ++i) {
    SCOPED_TRACE(testing::Message() << "close " << i + 1 << " of " << Closes);
    if (i > 0) {
      ASSERT_NO_FATAL_FAILURE(StartProgram());
    }
    std::optional<int> status;
    {
      const MovingPointer pointer(Server->DisplayName(), X->Geometry(Window));
      std::this_thread::sleep_for(100ms); // not a measurement: some moves before the close
      X->RequestCloseFromWindowManager(Window);
      status = Program->WaitExit(StartTimeout);
    }
    ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after being asked to close";
    EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
    EXPECT_EQ(ProgramOutput(), "");
  }
}

// --- the end of the connection to the X server ----------------------------------

struct ConnectionEndCase {
  const char* Name;
  enum Way { ServerKilled, ClientKilled, WindowDestroyed } How;
  bool MidDrag;
};

void PrintTo(const ConnectionEndCase& C, std::ostream* Out) { *Out << C.Name; }

class KnobWindowConnectionEnd : public KnobWindow,
                                public ::testing::WithParamInterface<std::tuple<ConnectionEndCase, int>> {};

// The X server goes, another program ends the program's connection (as xkill
// does) or destroys its window, with the program idle or in the middle of a
// drag: the program ends with exit status 1 (no core, no abort) and one line
// that names the display, and never goes on without its window. How SDL and
// Xlib meet the end is a race, so each case runs several times.
TEST_P(KnobWindowConnectionEnd, EndsTheProgramWithStatusOneAndOneLineNamingTheDisplay) {
  const ConnectionEndCase& c = std::get<0>(GetParam());
  if (c.MidDrag) Perform({{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}});
  const std::string display = Server->DisplayName();
  switch (c.How) {
  case ConnectionEndCase::ServerKilled:
    X.reset(); // this process's own connection goes first
    Server->Kill();
    break;
  case ConnectionEndCase::ClientKilled:
    X->KillClient(Window);
    break;
  case ConnectionEndCase::WindowDestroyed:
    X->Destroy(Window);
    break;
  }
  const std::optional<int> status = Program->WaitExit(StartTimeout);
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after the end";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 1");
  EXPECT_EQ(ProgramOutput(),
            c.How == ConnectionEndCase::WindowDestroyed
                ? "knob: The window was destroyed by another program on the X display " + display + "\n"
                : "knob: The connection to the X display " + display + " was lost\n");
}

const ConnectionEndCase ConnectionEndCases[] = {
    {"ServerKilledIdle", ConnectionEndCase::ServerKilled, false},
    {"ServerKilledMidDrag", ConnectionEndCase::ServerKilled, true},
    {"ClientKilledMidDrag", ConnectionEndCase::ClientKilled, true},
    {"WindowDestroyedIdle", ConnectionEndCase::WindowDestroyed, false},
    {"WindowDestroyedMidDrag", ConnectionEndCase::WindowDestroyed, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, KnobWindowConnectionEnd,
                         ::testing::Combine(::testing::ValuesIn(ConnectionEndCases), ::testing::Range(1, 5)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_Run" +
                                  std::to_string(std::get<1>(Info.param));
                         });

// --- without a display --------------------------------------------------------

// How a program ended: its wait status (none if it still ran after
// StartTimeout) and what it wrote.
struct Ended {
  std::optional<int> Status;
  std::string Said;
};

// Starts a program with Start, which has it write to the file it is given,
// and waits for its end.
Ended RunToTheEnd(const std::function<std::unique_ptr<ChildProcess>(const std::string& Output)>& Start) {
  char folder[] = "/tmp/knob-output-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("cannot make a folder for the program's output");
  const std::string output = std::string(folder) + "/output";
  Ended ended;
  ended.Status = Start(output)->WaitExit(StartTimeout);
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) ended.Said += line + "\n";
  std::remove(output.c_str());
  rmdir(folder);
  return ended;
}

struct NoDisplayCase {
  const char* Name;
  std::vector<std::string> Environment; // beside DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER unset
  bool RuntimeFolder;                   // XDG_RUNTIME_DIR set (to an empty folder)
  std::string Said;                     // after "knob: No display to show the window on (", to the end
};

void PrintTo(const NoDisplayCase& C, std::ostream* Out) { *Out << C.Name; }

class KnobWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The program says on the standard error stream what it tried, in one line
// and nothing before it (no line of a library), and ends with exit status
// 1, instead of running with a window that nobody can see.
TEST_P(KnobWithoutDisplay, SaysWhatItTriedAndExitsWithStatusOne) {
  const NoDisplayCase& c = GetParam();
  char folder[] = "/tmp/knob-nodisplay-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET",
                                       c.RuntimeFolder ? "XDG_RUNTIME_DIR=" + std::string(folder) : "XDG_RUNTIME_DIR"};
  environment.insert(environment.end(), c.Environment.begin(), c.Environment.end());
  const Ended ended = RunToTheEnd([&](const std::string& Output) {
    return std::make_unique<ChildProcess>(std::vector<std::string>{KNOB_EXECUTABLE}, environment, Output);
  });
  rmdir(folder);
  ASSERT_TRUE(ended.Status) << "the program still ran after " << StartTimeout.count() << " s";
  EXPECT_EQ(ChildProcess::Describe(*ended.Status), "exit status 1");
  EXPECT_EQ(ended.Said, "knob: No display to show the window on (" + c.Said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KnobWithoutDisplay,
    ::testing::Values(NoDisplayCase{"NeitherVariableSet", {}, true, "DISPLAY not set, WAYLAND_DISPLAY not set)"},
                      NoDisplayCase{"AnXDisplayThatDoesNotOpen",
                                    {"DISPLAY=:987"},
                                    true,
                                    "DISPLAY=\":987\", WAYLAND_DISPLAY not set)"},
                      // libwayland cannot look for the compositor: it would say so itself.
                      NoDisplayCase{"AWaylandDisplayWithoutRuntimeFolder",
                                    {"WAYLAND_DISPLAY=wayland-9"},
                                    false,
                                    "DISPLAY not set, WAYLAND_DISPLAY=\"wayland-9\" and XDG_RUNTIME_DIR not set)"},
                      NoDisplayCase{"AWaylandDisplayThatDoesNotOpen",
                                    {"WAYLAND_DISPLAY=wayland-9", "SDL_VIDEODRIVER=wayland"},
                                    true,
                                    "DISPLAY not set, WAYLAND_DISPLAY=\"wayland-9\"; SDL_VIDEODRIVER=\"wayland\")"},
                      NoDisplayCase{"OnlyWaylandAskedForWithoutRuntimeFolder",
                                    {"WAYLAND_DISPLAY=wayland-9", "SDL_VIDEODRIVER=wayland"},
                                    false,
                                    "DISPLAY not set, WAYLAND_DISPLAY=\"wayland-9\" and XDG_RUNTIME_DIR not set; "
                                    "SDL_VIDEODRIVER=\"wayland\")"},
                      NoDisplayCase{"OnlyX11AskedFor",
                                    {"SDL_VIDEODRIVER=x11"},
                                    true,
                                    "DISPLAY not set, WAYLAND_DISPLAY not set; SDL_VIDEODRIVER=\"x11\")"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- dragging -------------------------------------------------------------------

class KnobWindowDrag : public KnobWindow, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KnobWindowDrag, ShowsWhatTheHeadlessProgramShows) { Perform(GetParam().Inputs); }

INSTANTIATE_TEST_SUITE_P(Drags, KnobWindowDrag, ::testing::ValuesIn(DragCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Another program unmaps the window during a drag, and the button is
// released while the window is unmapped (elsewhere, unheard of): the drag
// ends at the angle the knob shows. Once the window is back, the next press
// and move turn the knob from there: the press is not lost to a button that
// still counts as held.
TEST_F(KnobWindow, UnmappedDuringADragTheNextPressStartsADrag) {
  const std::vector<Input> first{{Input::Move, 56, 1}, {Input::Down, 56, 1}, {Input::Move, 92, 20}};
  Perform(first);
  UnmapReleaseAndMapAgain(*X, Window, 1, StartTimeout);
  const std::vector<Input> done = Then(first, {{Input::CaptureLost, 0, 0}, {Input::Up, 92, 20}});
  knobtest::Perform(
      *X, Window, {{Input::Move, 56, 110}, {Input::Down, 56, 110}, {Input::Move, 1, 56}, {Input::Up, 1, 56}},
      [&](const std::vector<Input>& Next) { return HeadlessPicture(Then(done, Next)); }, ShowTimeout);
}

// --- colour depths and framebuffers -----------------------------------------------

// The headless picture as a screen of Depth bits shows it, read back as
// X11Session::Capture reads it: at 15 and 16 bits each channel's nearest
// level of 5 bits (6 for green at 16); at 24 and 30 bits every colour as it
// is.
Image AtDepth(Image Picture, int Depth) {
  if (Depth != 15 && Depth != 16) return Picture;
  const auto nearest = [](std::uint32_t Value, std::uint32_t Max) {
    const std::uint32_t level = (Value * Max + 127) / 255;
    return (level * 255 + Max / 2) / Max;
  };
  const std::uint32_t greenMax = Depth == 16 ? 63 : 31;
  for (std::uint32_t& p : Picture.Pixels)
    p = nearest(p >> 16 & 0xFF, 31) << 16 | nearest(p >> 8 & 0xFF, greenMax) << 8 | nearest(p & 0xFF, 31);
  return Picture;
}

class KnobWindowDepth : public KnobWindow, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    Depth = GetParam();
    KnobWindow::SetUp();
  }
};

// On a screen of 15, 16 or 30 bits (24 bits are the other tests') the
// window shows the headless picture in the screen's colours, nearest where
// the screen has fewer than 8 bits a channel, and turns as it does.
TEST_P(KnobWindowDepth, ShowsTheHeadlessPictureInTheScreensColoursAndTurns) {
  knobtest::Perform(
      *X, Window, DragCases()[0].Inputs,
      [](const std::vector<Input>& Done) { return AtDepth(HeadlessPicture(Done), GetParam()); }, ShowTimeout);
}

INSTANTIATE_TEST_SUITE_P(Depths, KnobWindowDepth, ::testing::Values(15, 16, 30),
                         [](const auto& Info) { return "Bits" + std::to_string(Info.param); });

// A screen of 8 bits has a palette of colours, not the true colours that
// the window's pixels are: the program cannot draw on it, and says so with
// the depth, in one line, with exit status 1.
TEST(KnobOnAPaletteScreen, SaysItCannotDrawNamingTheDepthAndExitsWithStatusOne) {
  const std::string binary = Xvfb::FindBinary();
  if (binary.empty()) GTEST_SKIP() << "No Xvfb program on PATH (Debian package xvfb): window tests skipped";
  std::string display;
  Ended ended;
  {
    Xvfb server(binary, ScreenWidth, ScreenHeight, StartTimeout, 8);
    display = server.DisplayName();
    ended = RunToTheEnd([&](const std::string& Output) { return server.Start({KNOB_EXECUTABLE}, {}, Output); });
  }
  ASSERT_TRUE(ended.Status) << "the program still ran after " << StartTimeout.count() << " s";
  EXPECT_EQ(ChildProcess::Describe(*ended.Status), "exit status 1");
  const std::string& said = ended.Said;
  const std::string start = "knob: Cannot draw on the window on the X display " + display +
                            " (colour depth 8 bits; the window needs 15 bits or more): ";
  EXPECT_EQ(said.substr(0, start.size()), start) << "it said: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "it said: " << said;
}

struct FramebufferCase {
  const char* Name;
  const char* Acceleration; // SDL_FRAMEBUFFER_ACCELERATION, null: not set
};

void PrintTo(const FramebufferCase& C, std::ostream* Out) { *Out << C.Name; }

class KnobWindowFramebuffer : public KnobWindow, public ::testing::WithParamInterface<FramebufferCase> {
protected:
  std::vector<std::string> ProgramEnvironment() const override {
    const char* value = GetParam().Acceleration;
    std::vector<std::string> environment{value ? std::string("SDL_FRAMEBUFFER_ACCELERATION=") + value
                                               : "SDL_FRAMEBUFFER_ACCELERATION"};
    if (AddressSanitizer && value && (std::string(value) == "1" || std::string(value) == "opengl")) {
      // Mesa's OpenGL driver, which SDL unloads as it quits, keeps memory
      // until the process ends that LeakSanitizer can no longer attribute
      // to it once unloaded. The other cases check the program's own memory.
      const char* options = std::getenv("ASAN_OPTIONS");
      environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
    }
    return environment;
  }
};

// Whichever framebuffer SDL is asked for (its own window surface, or a
// texture of an OpenGL renderer, for which SDL replaces the window by one
// that takes OpenGL), the window shows the same pixels, turns, and closes
// with exit status 0 and nothing said.
TEST_P(KnobWindowFramebuffer, ShowsTheHeadlessPicturesAndClosesCleanly) {
  Perform(DragCases()[0].Inputs);
  X->RequestClose(Window);
  const std::optional<int> status = Program->WaitExit(StartTimeout);
  ASSERT_TRUE(status) << "the program still runs " << StartTimeout.count() << " s after being asked to close";
  EXPECT_EQ(ChildProcess::Describe(*status), "exit status 0");
  EXPECT_EQ(ProgramOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Acceleration, KnobWindowFramebuffer,
                         ::testing::Values(FramebufferCase{"Unset", nullptr}, FramebufferCase{"Zero", "0"},
                                           FramebufferCase{"One", "1"}, FramebufferCase{"Software", "software"},
                                           FramebufferCase{"OpenGL", "opengl"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- a burst of moves -------------------------------------------------------------

// The program's resident memory in kB (VmRSS).
long ResidentKilobytes(pid_t Pid) {
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// AddressSanitizer holds freed memory back in quarantine for a long time,
// so that the program's memory grows with every allocation it frees: for
// the measurement, the program frees at once.
class KnobWindowMemory : public KnobWindow {
protected:
  std::vector<std::string> ProgramEnvironment() const override {
    if (!AddressSanitizer) return {};
    const char* options = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (options ? options : "") + ":quarantine_size_mb=0"};
  }
};

// 10,000 pointer moves in a burst during a drag, ten turns round the knob on
// a spiral, so that the last position comes up no earlier; three times. The
// program works through them and comes to show the frame for the last
// position. The moves that wait to be handled take memory in the queues on
// their way (Xlib's, SDL's), kept for reuse; how many wait depends on how
// busy the machine is. So the first burst comes while the program is
// stopped, all 10,000 waiting at once, as many as a burst can leave; the
// two after it, handled as they come, leave the memory where it was.
TEST_F(KnobWindowMemory, KeepsUpWithABurstOfMovesAndItsMemoryStaysFlat) {
  constexpr int Moves = 10'000;
  std::vector<Input> drag{{Input::Move, 56, 1}, {Input::Down, 56, 1}};
  Perform(drag);
  const auto burst = [&](double Turns, double FromRadius, double ToRadius, bool Stopped) {
    std::vector<std::pair<int, int>> points;
    for (int i = 1; i <= Moves; ++i) {
      const double a = Turns * 2 * std::numbers::pi * i / Moves;
      const double r = FromRadius + (ToRadius - FromRadius) * i / Moves;
      points.emplace_back(PaintBoxLeft + 56 + static_cast<int>(std::lround(r * std::sin(a))),
                          PaintBoxTop + 56 - static_cast<int>(std::lround(r * std::cos(a))));
    }
    if (Stopped) {
      EXPECT_EQ(kill(Program->Pid(), SIGSTOP), 0);
    }
    X->MovePointerThrough(Window, points); // returns once the server has made every move
    if (Stopped) {
      EXPECT_EQ(kill(Program->Pid(), SIGCONT), 0);
    }
    std::vector<Input> last = drag;
    last.push_back({Input::Move, points.back().first - PaintBoxLeft, points.back().second - PaintBoxTop});
    const Image expected = HeadlessPicture(last);
    EXPECT_TRUE(SameImage(expected, knobtest::WaitFor(*X, Window, expected, StartTimeout), TestName()))
        << "the frame for the last of " << Moves << " moves";
    return ResidentKilobytes(Program->Pid());
  };
  const long first = burst(10.3, 12, 52, true);
  burst(-9.6, 52, 14, false);
  const long third = burst(8.7, 14, 50, false);
  ASSERT_GT(first, 0) << "no VmRSS for the program";
  EXPECT_LT(third - first, 2048) << "resident memory grew from " << first << " kB to " << third << " kB";
}

// --- bursts ---------------------------------------------------------------------

class KnobWindowBurst : public KnobWindow, public ::testing::WithParamInterface<BurstCase> {};

// The program is stopped while a burst goes to the X server, so that all of
// it is waiting when the program goes on: the window then shows what the
// headless program shows after only the inputs that merging hands on.
TEST_P(KnobWindowBurst, ShowsTheFrameOfTheHandledInputs) {
  const BurstCase& c = GetParam();
  Perform(c.Before);
  Program->Stop(StartTimeout);
  for (const Input& in : c.Burst) Give(*X, Window, in);
  // One more round trip: the server has sent the program everything that
  // the burst made before it answers.
  X->Geometry(Window);
  Program->Continue();
  const Image expected = HeadlessPicture(Then(c.Before, c.Handled));
  EXPECT_TRUE(SameImage(expected, WaitFor(expected), TestName()));
  if (c.EveryMoveShowsOtherFrame) {
    EXPECT_NE(HeadlessPicture(Then(c.Before, c.Burst)), expected) << "the case cannot tell merging from none";
  }
}

INSTANTIATE_TEST_SUITE_P(Bursts, KnobWindowBurst, ::testing::ValuesIn(BurstCases()),
                         [](const auto& Info) { return Info.param.Name; });

} // namespace
} // namespace knobtest
