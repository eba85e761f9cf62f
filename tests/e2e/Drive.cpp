// SPDX-License-Identifier: MIT
#include "tests/e2e/Drive.h"

#include "tests/support/Images.h"

#include <gtest/gtest.h>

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
  return 1;
}
} // namespace

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

Image WaitFor(X11Session& X, X11Session::WindowId Window, const Image& Expected, std::chrono::milliseconds Timeout) {
  const auto end = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    Image shown = X.Capture(Window);
    if (shown == Expected || std::chrono::steady_clock::now() >= end) return shown;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Give(X11Session& X, X11Session::WindowId Window, const Input& In) {
  switch (In.What) {
  case Input::Move:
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
  ASSERT_TRUE(SameImage(shown, WaitFor(X, Window, shown, Timeout), TestName()));
}

} // namespace knobtest
