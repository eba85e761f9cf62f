// SPDX-License-Identifier: MIT
// The whole program on the headless platform, for tests: start it, act as
// the user, look at its screen and state.
#pragma once

#include "tests/support/Window.h"
#include "toolkit/Types.h"
#include "toolkit/platform/headless/HeadlessPlatform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace knobtest {

struct Input {
  // CaptureLost: the window system takes the mouse capture away (no position).
  enum Kind { Down, Move, Up, CaptureLost } What;
  int X; // PaintBox1 coordinates
  int Y;
  tk::TMouseButton Button = tk::mbLeft;
};

// Installs a headless platform for the lifetime of the object and puts the
// program's state back to how a fresh process starts (ResetUnit1).
class HeadlessProgram {
public:
  HeadlessProgram();
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  tk::platform::HeadlessPlatform Platform;

  // Posts one input as waiting in the queue (PaintBox1 coordinates).
  void Post(const Input& I);
  // Adds a user step: input, or a look at the program.
  void Step(const Input& I);
  void Step(std::function<void()> Look);

  // Runs the program's main block through the run-time library's entry, as
  // main does: the steps run as the user, then the user closes the window.
  // Returns the exit code.
  int Run();

  // The main window as it stands (valid inside steps).
  const tk::platform::HeadlessPlatform::WindowState& Window() const;
};

// Runs the whole program on the headless platform, feeds Inputs as the user,
// and returns the client area's pixels (0x00RRGGBB, top row first,
// ClientWidth x ClientHeight) when they are done.
// ButtonFace, when given, is the system's button-face colour (the window
// colour) in place of the headless platform's own.
std::vector<std::uint32_t> HeadlessScreenAfter(const std::vector<Input>& Inputs,
                                               std::optional<tk::TColor> ButtonFace = std::nullopt);

} // namespace knobtest
