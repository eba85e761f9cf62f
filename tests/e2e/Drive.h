// SPDX-License-Identifier: MIT
// Driving a program's real window on a private X display through the real
// pointer, step by step alongside the headless program.
#pragma once

#include "tests/support/HeadlessKnob.h"
#include "tests/support/Image.h"
#include "tests/support/X11Session.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace knobtest {

// The running test's own name, for the pictures it leaves behind.
std::string TestName();

// A drag as the user makes it, for the tests of every real window.
struct DragCase {
  const char* Name;
  std::vector<Input> Inputs; // PaintBox1 coordinates; the drawing area starts at client (32, 38)
};
void PrintTo(const DragCase& C, std::ostream* Out);
// The first is a plain drag with the left button.
const std::vector<DragCase>& DragCases();
// Those of them with the window's own capture throughout (no
// Input::CaptureLost).
std::vector<DragCase> CapturedDragCases();

// Waits until Window shows Expected (the program may still be busy with
// input sent before), for at most Timeout; returns what it shows at the end.
Image WaitFor(X11Session& X, X11Session::WindowId Window, const Image& Expected, std::chrono::milliseconds Timeout);

// Gives one input to Window through the real pointer: a move to its
// position, or a press or release of its button where the pointer is.
void Give(X11Session& X, X11Session::WindowId Window, const Input& In);

// Another program unmaps Window while Button is held, the button is
// released while the window is unmapped, and the window is mapped again;
// returns once it has painted again (the program has handled the unmapping
// by then).
void UnmapReleaseAndMapAgain(X11Session& X, X11Session::WindowId Window, int Button, std::chrono::milliseconds Timeout);

// Gives Inputs to Window through the real pointer. A press or release
// happens where the last move left the pointer. Expected(done) is the
// picture after the inputs done so far, as the headless program shows it;
// whenever it changes, the window must come to show the same before the
// next input goes: then the program has handled everything up to there, and
// a press is never overtaken by the pointer leaving the window. Fails the
// test (fatally) at the first step whose picture differs. TakeCapture does
// what Input::CaptureLost stands for: it takes the mouse capture away from
// the program and returns once the pointer no longer goes to it.
void Perform(X11Session& X, X11Session::WindowId Window, const std::vector<Input>& Inputs,
             const std::function<Image(const std::vector<Input>&)>& Expected, std::chrono::milliseconds Timeout,
             const std::function<void()>& TakeCapture = nullptr);

} // namespace knobtest
