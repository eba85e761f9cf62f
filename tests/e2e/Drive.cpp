// SPDX-License-Identifier: MIT
#include "tests/e2e/Drive.h"

#include "tests/support/Images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace knobtest {

namespace {
int XButton(tk::TMouseButton Button) {
  switch (Button) {
  case tk::mbLeft:
    return 1;
  case tk::mbMiddle:
    return 2;
  case tk::mbRight:
    return 3;
  }
  // Reached only by a value outside the three cases, which then counts as the left button.
  return 1;
}
} // namespace

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Parameterized tests have slashes in their names, which would act as folder separators in a
  // picture's file name.
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

void PrintTo(const DragCase& C, std::ostream* Out) { *Out << C.Name; }

const std::vector<DragCase>& DragCases() {
  static const std::vector<DragCase> cases{
      {"LeftButton",
       {{Input::Move, 56, 1},
        {Input::Down, 56, 1},
        {Input::Move, 92, 20},
        {Input::Move, 111, 56},
        {Input::Up, 111, 56}}},
      {"RightButton",
       {{Input::Move, 56, 1},
        {Input::Down, 56, 1, tk::mbRight},
        {Input::Move, 92, 20},
        {Input::Move, 111, 56},
        {Input::Up, 111, 56, tk::mbRight}}},
      // The mouse stays captured outside the window, left of and above it (at
      // negative client positions) too: the release there ends the drag, so
      // the move back over the knob turns nothing, and the next drag starts
      // from the angle the first one left.
      {"ReleaseOutsideTheWindow",
       {{Input::Move, 56, 1},
        {Input::Down, 56, 1},
        {Input::Move, 92, 20},
        {Input::Move, -60, -50},
        {Input::Up, -60, -50},
        {Input::Move, 111, 56},
        {Input::Down, 111, 56},
        {Input::Move, 56, 111},
        {Input::Up, 56, 111}}},
      // The window loses the capture during the drag and the release outside
      // the window goes elsewhere: the drag ends where the knob stands, moves
      // over the knob turn nothing, and the next drag turns it again.
      {"CaptureTakenAwayDuringTheDrag",
       {{Input::Move, 56, 1},
        {Input::Down, 56, 1},
        {Input::Move, 92, 20},
        {Input::CaptureLost, 0, 0},
        {Input::Move, -60, -50},
        {Input::Up, -60, -50},
        {Input::Move, 111, 56},
        {Input::Move, 56, 111},
        {Input::Move, 1, 56},
        {Input::Down, 1, 56, tk::mbRight},
        {Input::Move, 56, 110},
        {Input::Up, 56, 110, tk::mbRight}}},
      // The same with the next drag by the button whose release went
      // elsewhere: its press is not lost to a button that still counts as held.
      {"CaptureTakenAwayTheSameButtonDragsNext",
       {{Input::Move, 56, 1},
        {Input::Down, 56, 1},
        {Input::Move, 92, 20},
        {Input::CaptureLost, 0, 0},
        {Input::Move, -60, -50},
        {Input::Up, -60, -50},
        {Input::Move, 1, 56},
        {Input::Down, 1, 56},
        {Input::Move, 56, 110},
        {Input::Up, 56, 110}}},
  };
  return cases;
}

std::vector<DragCase> CapturedDragCases() {
  std::vector<DragCase> captured;
  for (const DragCase& c : DragCases())
    if (std::none_of(c.Inputs.begin(), c.Inputs.end(), [](const Input& In) { return In.What == Input::CaptureLost; }))
      captured.push_back(c);
  return captured;
}

Image WaitFor(X11Session& X, X11Session::WindowId Window, const Image& Expected, std::chrono::milliseconds Timeout) {
  const auto end = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    Image shown = X.Capture(Window);
    // The deadline is checked after a capture, so even a zero timeout yields one picture, and a
    // late one is returned for the caller to compare.
    if (shown == Expected || std::chrono::steady_clock::now() >= end) return shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Give(X11Session& X, X11Session::WindowId Window, const Input& In) {
  switch (In.What) {
  case Input::Move:
    // Input positions are relative to the drawing area: with its corner at client (32, 38), (56,
    // 1) becomes (88, 39).
    X.MovePointer(Window, PaintBoxLeft + In.X, PaintBoxTop + In.Y);
    break;
  case Input::Down:
    X.PressButton(XButton(In.Button));
    break;
  case Input::Up:
    X.ReleaseButton(XButton(In.Button));
    break;
  case Input::CaptureLost: // no pointer input: the test takes the capture away itself
    break;
  }
}

void UnmapReleaseAndMapAgain(X11Session& X, X11Session::WindowId Window, int Button,
                             std::chrono::milliseconds Timeout) {
  X.Unmap(Window);
  X.ReleaseButton(Button);
  X.Map(Window);
  X.WaitPainted(Window, Timeout);
}

void Perform(X11Session& X, X11Session::WindowId Window, const std::vector<Input>& Inputs,
             const std::function<Image(const std::vector<Input>&)>& Expected, std::chrono::milliseconds Timeout,
             const std::function<void()>& TakeCapture) {
  std::vector<Input> done;
  Image shown = Expected(done);
  // A start position that no input is expected to use makes a press before the first move fail.
  tk::TPoint pointer{-1000, -1000};
  for (const Input& in : Inputs) {
    if (in.What == Input::CaptureLost) {
      ASSERT_TRUE(TakeCapture) << "nothing here can take the capture away";
      TakeCapture();
    } else {
      if (in.What == Input::Move) pointer = {in.X, in.Y};
      else ASSERT_EQ(pointer, (tk::TPoint{in.X, in.Y})) << "a press or release must follow a move to its position";
      Give(X, Window, in);
    }
    done.push_back(in);
    Image expected = Expected(done);
    if (expected != shown) {
      ASSERT_TRUE(SameImage(expected, WaitFor(X, Window, expected, Timeout),
                            TestName() + "-step" + std::to_string(done.size())));
      shown = std::move(expected);
    }
  }
  // Inputs since the last change were not compared, so the end state is checked once more.
  ASSERT_TRUE(SameImage(shown, WaitFor(X, Window, shown, Timeout), TestName()));
}

} // namespace knobtest
