// SPDX-License-Identifier: MIT
// The SDL2 platform in this process on a private X display: what a window
// reports to its sink for real pointer input (capture, buttons, shift
// states, double clicks), what Present puts on the screen, and how paints
// and close requests arrive. The knob program shows only part of this.
#include "tests/support/X11Session.h"
#include "toolkit/platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace knobtest {
namespace {

using namespace std::chrono_literals;
using tk::TMouseButton;
using tk::TShiftState;

constexpr auto Timeout = 30s; // generous; running out is a failure
constexpr int Width = 200;
constexpr int Height = 150;

struct Event {
  enum Kind { Down, Move, Up, Paint, Close, Lost } What;
  TMouseButton Button = tk::mbLeft;
  TShiftState Shift;
  int X = 0;
  int Y = 0;
  friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& E, std::ostream* Out) {
  static const char* const kinds[] = {"Down", "Move", "Up", "Paint", "Close", "Lost"};
  *Out << kinds[E.What];
  if (E.What == Event::Down || E.What == Event::Up) *Out << " button " << int{E.Button};
  if (E.What <= Event::Up) {
    *Out << " (" << E.X << ", " << E.Y << ") [";
    const char* names = "SACLRMD"; // ssShift ... ssDouble
    for (int i = 0; i < 7; ++i)
      if (E.Shift.Contains(static_cast<tk::TShiftStateItem>(i))) *Out << names[i];
    *Out << "]";
  }
}

Event Only(Event::Kind What) { return {What, tk::mbLeft, {}, 0, 0}; }
Event Down(TMouseButton B, TShiftState S, int X, int Y) { return {Event::Down, B, S, X, Y}; }
Event Up(TMouseButton B, TShiftState S, int X, int Y) { return {Event::Up, B, S, X, Y}; }
Event Move(TShiftState S, int X, int Y) { return {Event::Move, tk::mbLeft, S, X, Y}; }

// A picture of Width x Height in which every pixel has its own colour.
std::vector<std::uint32_t> Pattern(std::uint32_t Seed) {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(Width) * Height);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint32_t>((i * 2654435761u + Seed) & 0xFFFFFFu);
  return p;
}

// Pixels top row first, seen through TPixels with either row order in memory.
struct Stored {
  std::vector<std::uint32_t> Words;
  tk::TPixels View;
  Stored(const std::vector<std::uint32_t>& Image, bool BottomUp) : Words(Image.size()) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const int row = BottomUp ? Height - 1 - y : y;
        Words[static_cast<std::size_t>(row * Width + x)] = Image[static_cast<std::size_t>(y * Width + x)];
      }
    View.Width = Width;
    View.Height = Height;
    View.Stride = (BottomUp ? 4 : -4) * Width;
    View.Row0 = Words.data() + (BottomUp ? (Height - 1) * Width : 0);
  }
};

// Records what the window reports, and takes the capture from a press to
// the last release as the toolkit does.
class Recorder final : public tk::platform::WindowSink {
public:
  std::vector<Event> Events;
  tk::platform::Window* Window = nullptr;
  std::vector<std::uint32_t> Screen = Pattern(0); // what a paint presents

  void Paint() override {
    Events.push_back(Only(Event::Paint));
    if (Window) Window->Present(Stored(Screen, true).View, {0, 0, Width, Height});
  }
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    Events.push_back(Down(B, S, X, Y));
    if (FHeld++ == 0) Window->SetCapture(true);
  }
  void MouseMove(TShiftState S, int X, int Y) override { Events.push_back(Move(S, X, Y)); }
  void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override {
    Events.push_back(Up(B, S, X, Y));
    if (FHeld > 0 && --FHeld == 0) Window->SetCapture(false);
  }
  void CaptureLost() override {
    Events.push_back(Only(Event::Lost));
    FHeld = 0;
    Window->SetCapture(false);
  }
  void CloseRequested() override { Events.push_back(Only(Event::Close)); }

private:
  int FHeld = 0;
};

class Sdl2Platform : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string binary = Xvfb::FindBinary();
    if (binary.empty()) GTEST_SKIP() << "No Xvfb program on PATH (Debian package xvfb): window tests skipped";
    Server = std::make_unique<Xvfb>(binary, 1024, 768, Timeout);
    X = std::make_unique<X11Session>(Server->DisplayName());
    X->MovePointerOnScreen(0, 0);
    setenv("DISPLAY", Server->DisplayName().c_str(), 1);
    Platform = tk::platform::CreateNative();
    tk::platform::WindowParams params;
    params.Caption = "Probe";
    params.Position = {100, 80};
    params.ClientWidth = Width;
    params.ClientHeight = Height;
    Window = Platform->NewWindow(params, Sink);
    Sink.Window = Window.get();
    ASSERT_FALSE(Window->Visible());
    Window->ShowOnTop();
    ASSERT_TRUE(Window->Visible());
    XWindow = X->WaitForWindow("Probe", Timeout);
    PumpUntil([&] { return Has(Event::Paint); }, "the first paint");
    Sink.Events.clear(); // the shown window's paints
  }

  void TearDown() override {
    Sink.Window = nullptr;
    Window.reset();
    Platform.reset();
  }

  bool Has(Event::Kind What) const {
    for (const Event& e : Sink.Events)
      if (e.What == What) return true;
    return false;
  }
  bool Has(const Event& E) const {
    for (const Event& e : Sink.Events)
      if (e == E) return true;
    return false;
  }

  // Handles the window's events until Done holds.
  void PumpUntil(const std::function<bool()>& Done, const std::string& What) {
    const auto end = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the window never reported " << What;
      Platform->ProcessPending();
      std::this_thread::sleep_for(5ms);
    }
  }

  // The mouse events only.
  std::vector<Event> MouseEvents() const {
    std::vector<Event> mouse;
    for (const Event& e : Sink.Events)
      if (e.What <= Event::Up) mouse.push_back(e);
    return mouse;
  }

  std::unique_ptr<Xvfb> Server;
  std::unique_ptr<X11Session> X;
  std::unique_ptr<tk::platform::Platform> Platform;
  Recorder Sink;
  std::unique_ptr<tk::platform::Window> Window;
  X11Session::WindowId XWindow = 0;
};

// From the press to the release the window hears of the pointer wherever it
// is, at positions relative to its client area (negative left of and above
// it); after the release only over the window again.
TEST_F(Sdl2Platform, CapturedMouseReportsPositionsOutsideTheClientArea) {
  const TShiftState left{tk::ssLeft};
  X->MovePointer(XWindow, 50, 40);
  PumpUntil([&] { return Has(Move({}, 50, 40)); }, "the move to (50, 40)");
  X->PressButton(1);
  PumpUntil([&] { return Has(Event::Down); }, "the press");
  X->MovePointer(XWindow, -30, -20);
  // Handled before the next move comes, so that the two are not merged.
  PumpUntil([&] { return Has(Move(left, -30, -20)); }, "the move to (-30, -20)");
  X->MovePointer(XWindow, Width + 50, Height + 40);
  X->ReleaseButton(1);
  PumpUntil([&] { return Has(Event::Up); }, "the release");
  EXPECT_EQ(MouseEvents(),
            (std::vector<Event>{Move({}, 50, 40), Down(tk::mbLeft, left, 50, 40), Move(left, -30, -20),
                                Move(left, Width + 50, Height + 40), Up(tk::mbLeft, {}, Width + 50, Height + 40)}));

  Sink.Events.clear();
  X->MovePointer(XWindow, -5, -5);
  X->MovePointer(XWindow, 10, 10);
  PumpUntil([&] { return Has(Move({}, 10, 10)); }, "the move back to (10, 10)");
  for (const Event& e : MouseEvents())
    EXPECT_TRUE(e.X >= 0 && e.Y >= 0 && e.X < Width && e.Y < Height) << ::testing::PrintToString(e);
}

// When the window loses the keyboard focus during a drag, SDL gives the
// capture up: the window says so, the release outside goes elsewhere, and
// the moves after it show no button held.
TEST_F(Sdl2Platform, LosingTheFocusDuringADragTakesTheCaptureAway) {
  X->MovePointer(XWindow, 50, 40);
  PumpUntil([&] { return Has(Move({}, 50, 40)); }, "the move to (50, 40)");
  X->PressButton(1);
  PumpUntil([&] { return Has(Event::Down); }, "the press");
  X->TakeFocusAway();
  PumpUntil([&] { return Has(Event::Lost); }, "the capture going");
  X->WaitUntilPointerIsFree(Timeout);
  X->MovePointer(XWindow, -30, -20);
  X->ReleaseButton(1);
  X->MovePointer(XWindow, 60, 45);
  PumpUntil([&] { return Has(Move({}, 60, 45)); }, "the move back over the window, no button held");
  EXPECT_FALSE(Has(Event::Up)) << "the release went elsewhere";
}

// Moves that wait one behind the other are reported once, at the latest
// position, with the buttons held there; presses and releases are never
// merged and keep their order and positions, and so does the move right
// before each. Nothing is pumped while the input goes to the server, so all
// of it waits in the queue together. (The pointer stays in the window: SDL
// reports leaving it with a move and a window event of its own, and any
// event between two moves keeps them apart.)
TEST_F(Sdl2Platform, MergesWaitingMovesIntoTheLatest) {
  const TShiftState left{tk::ssLeft};
  for (int x = 10; x <= 50; x += 2) X->MovePointer(XWindow, x, 40);
  X->PressButton(1);
  for (int x = 52; x <= 90; x += 2) X->MovePointer(XWindow, x, 60);
  X->MovePointer(XWindow, 150, 100);
  X->ReleaseButton(1);
  for (int y = 10; y <= 30; ++y) X->MovePointer(XWindow, 120, y);
  // One more round trip: the server has sent this process everything that
  // the input made before it answers.
  X->Geometry(XWindow);
  PumpUntil([&] { return Has(Move({}, 120, 30)); }, "the last move");
  EXPECT_EQ(MouseEvents(), (std::vector<Event>{Move({}, 50, 40), Down(tk::mbLeft, left, 50, 40), Move(left, 150, 100),
                                               Up(tk::mbLeft, {}, 150, 100), Move({}, 120, 30)}));
}

struct ButtonCase {
  int XButton;
  std::optional<TMouseButton> Button; // none: not a toolkit button
  tk::TShiftStateItem Held = tk::ssLeft;
};

void PrintTo(const ButtonCase& C, std::ostream* Out) { *Out << "X button " << C.XButton; }

class Sdl2PlatformButton : public Sdl2Platform, public ::testing::WithParamInterface<ButtonCase> {};

// A press includes its button in the shift state, the release no longer
// does; the wheel and the side buttons report nothing.
TEST_P(Sdl2PlatformButton, ReportsTheToolkitsButtonsOnly) {
  const ButtonCase& c = GetParam();
  X->MovePointer(XWindow, 20, 30);
  X->PressButton(c.XButton);
  X->ReleaseButton(c.XButton);
  X->MovePointer(XWindow, 21, 30); // comes after the button: when it is there, so is the button
  PumpUntil([&] { return Has(Move({}, 21, 30)); }, "the move after the click");
  std::vector<Event> expected{Move({}, 20, 30)};
  if (c.Button) {
    expected.push_back(Down(*c.Button, {c.Held}, 20, 30));
    expected.push_back(Up(*c.Button, {}, 20, 30));
  }
  expected.push_back(Move({}, 21, 30));
  EXPECT_EQ(MouseEvents(), expected);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Sdl2PlatformButton,
                         ::testing::Values(ButtonCase{1, tk::mbLeft, tk::ssLeft},
                                           ButtonCase{2, tk::mbMiddle, tk::ssMiddle},
                                           ButtonCase{3, tk::mbRight, tk::ssRight}, ButtonCase{4, std::nullopt},
                                           ButtonCase{8, std::nullopt}),
                         [](const auto& Info) { return "XButton" + std::to_string(Info.param.XButton); });

// The second of two quick clicks is a double click; the third starts anew.
TEST_F(Sdl2Platform, MarksEverySecondQuickClickAsDouble) {
  X->MovePointer(XWindow, 60, 60);
  for (int i = 0; i < 3; ++i) {
    X->PressButton(1);
    X->ReleaseButton(1);
  }
  PumpUntil([&] { return MouseEvents().size() == 7; }, "three clicks");
  const TShiftState left{tk::ssLeft};
  const TShiftState twice{tk::ssLeft, tk::ssDouble};
  EXPECT_EQ(MouseEvents(),
            (std::vector<Event>{Move({}, 60, 60), Down(tk::mbLeft, left, 60, 60), Up(tk::mbLeft, {}, 60, 60),
                                Down(tk::mbLeft, twice, 60, 60), Up(tk::mbLeft, {}, 60, 60),
                                Down(tk::mbLeft, left, 60, 60), Up(tk::mbLeft, {}, 60, 60)}));
}

// Present puts exactly the rectangle asked for on the screen, from pixels
// stored top-down or bottom-up.
TEST_F(Sdl2Platform, PresentsExactlyTheRectangleAskedFor) {
  EXPECT_EQ(X->Capture(XWindow).Pixels, Sink.Screen) << "the first paint";
  for (bool bottomUp : {true, false}) {
    SCOPED_TRACE(bottomUp ? "rows bottom-up" : "rows top-down");
    const std::vector<std::uint32_t> next = Pattern(bottomUp ? 7 : 11);
    const tk::TRect rect{20, 10, 70, 40};
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        Sink.Screen[static_cast<std::size_t>(y * Width + x)] = next[static_cast<std::size_t>(y * Width + x)];
    Window->Present(Stored(next, bottomUp).View, rect);
    EXPECT_EQ(X->Capture(XWindow).Pixels, Sink.Screen);
  }
}

// Paints that Invalidate asks for while one is on its way arrive once.
TEST_F(Sdl2Platform, CoalescesInvalidates) {
  Window->Invalidate();
  Window->Invalidate();
  Window->Invalidate();
  X->MovePointer(XWindow, 5, 5); // arrives after the paint
  PumpUntil([&] { return Has(Event::Move); }, "the move");
  int paints = 0;
  for (const Event& e : Sink.Events) paints += e.What == Event::Paint;
  EXPECT_EQ(paints, 1);
}

TEST_F(Sdl2Platform, ReportsTheWindowManagersCloseRequest) {
  X->RequestClose(XWindow);
  PumpUntil([&] { return Has(Event::Close); }, "the close request");
}

} // namespace
} // namespace knobtest
