// SPDX-License-Identifier: MIT
#include "tests/support/HeadlessKnob.h"

#include "app/Program.h"
#include "app/Unit1.h"
#include "toolkit/Forms.h"

#include <gtest/gtest.h>

namespace knobtest {

// Runs the real KnobMain on a headless platform that is installed globally for this object's
// lifetime, so two of these must not overlap. Input is queued with Step before Run is called.
HeadlessProgram::HeadlessProgram() {
  ResetUnit1();
  tk::platform::Install(&Platform);
}

HeadlessProgram::~HeadlessProgram() {
  // Shutdown comes first, while the platform is still installed.
  tk::Application->Shutdown();
  tk::Application->OnException = nullptr;
  tk::platform::Install(nullptr);
}

namespace {
void PostTo(tk::platform::HeadlessPlatform& P, const Input& I) {
  // Input positions count from the paint box's corner, so a move to (56, 1) is posted at
  // PaintBoxLeft + 56, PaintBoxTop + 1.
  const int x = PaintBoxLeft + I.X;
  const int y = PaintBoxTop + I.Y;
  switch (I.What) {
  case Input::Down:
    P.PostMouseDown(I.Button, x, y);
    break;
  case Input::Move:
    P.PostMouseMove(x, y);
    break;
  case Input::Up:
    P.PostMouseUp(I.Button, x, y);
    break;
  case Input::CaptureLost:
    P.PostCaptureLost();
    break;
  }
}
} // namespace

void HeadlessProgram::Post(const Input& I) { PostTo(Platform, I); }

void HeadlessProgram::Step(const Input& I) {
  Platform.AddStep([this, I] { PostTo(Platform, I); });
}

void HeadlessProgram::Step(std::function<void()> Look) { Platform.AddStep(std::move(Look)); }

int HeadlessProgram::Run() { return tk::RunProgram("knob", KnobMain); }

const tk::platform::HeadlessPlatform::WindowState& HeadlessProgram::Window() const {
  const auto* w = Platform.MainWindow();
  if (!w) throw std::logic_error("the program has no window");
  return *w;
}

std::vector<std::uint32_t> HeadlessScreenAfter(const std::vector<Input>& Inputs, std::optional<tk::TColor> ButtonFace) {
  HeadlessProgram program;
  if (ButtonFace) program.Platform.SetSysColor(15, *ButtonFace); // COLOR_BTNFACE
  for (const Input& i : Inputs) program.Step(i);
  std::vector<std::uint32_t> screen;
  // Added last, so the copy is taken after all Inputs were posted.
  program.Step([&] { screen = program.Window().Screen; });
  // A non-fatal check, so the screen is still returned on failure.
  EXPECT_EQ(program.Run(), 0);
  return screen;
}

} // namespace knobtest
