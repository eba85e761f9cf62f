// SPDX-License-Identifier: MIT
// The fixture of the tests that drive a real program's window: a private X
// server (Xvfb) of its own, the program started on it, and its window
// "Form1" shown and painted. The knob program, knob.exe under Wine and the
// installed program each start this way.
#pragma once

#include "tests/support/X11Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace knobtest {

class ProgramWindowTest : public ::testing::Test {
protected:
  // Set by the test class before SetUp runs (in its constructor or its own
  // SetUp): the program and its arguments, what its environment adds or
  // changes (as ChildProcess takes it), how long it may take to show its
  // window (generous: running out is a failure, not a measurement), and
  // whether the tests fail rather than skip where no Xvfb can be had, and
  // the colour depth of the server's screen.
  std::vector<std::string> Command;
  std::vector<std::string> Environment;
  std::chrono::milliseconds WindowTimeout = std::chrono::seconds(60);
  bool XvfbRequired = false;
  int Depth = 24;

  // Starts the server, gives the root window a colour that the knob's
  // window never shows (so that a painted window can be told from an
  // unpainted one) and the pointer a place away from where the window will
  // appear, runs the start hook and then starts the program.
  void SetUp() override;
  // Whatever still runs goes: the program, then the server. After a failure
  // the program's output is shown.
  void TearDown() override;

  // The start hook: runs on the fresh display before the program starts
  // (to start a window manager there, say).
  virtual void BeforeStart() {}

  // Starts the program and waits until its window is shown and painted.
  // SetUp does so once; a test may start the program again once it has
  // ended.
  void StartProgram();
  // What the program wrote on its standard output and error streams since
  // it was last started.
  std::string ProgramOutput() const;

  std::unique_ptr<Xvfb> Server;
  std::unique_ptr<X11Session> X;
  std::unique_ptr<ChildProcess> Program;
  X11Session::WindowId Window = 0;

private:
  std::string FFolder; // holds the program's output
};

} // namespace knobtest
