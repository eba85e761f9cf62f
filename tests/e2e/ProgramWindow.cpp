// SPDX-License-Identifier: MIT
#include "tests/e2e/ProgramWindow.h"

#include "tests/support/Window.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace knobtest {

namespace {
// The root window's colour, which a window shows until it paints.
constexpr std::uint32_t RootFill = 0xFF00FF;
} // namespace

// GTEST_FAIL, GTEST_SKIP and the ASSERT macros return from here at once, leaving the later members
// unset; TearDown still runs then.
void ProgramWindowTest::SetUp() {
  const std::string binary = Xvfb::FindBinary();
  if (binary.empty()) {
    if (XvfbRequired) GTEST_FAIL() << "No Xvfb program on PATH (Debian package xvfb)";
    GTEST_SKIP() << "No Xvfb program on PATH (Debian package xvfb): window tests skipped";
  }
  ASSERT_FALSE(Command.empty()) << "the test names no program to start";
  char folder[] = "/tmp/knob-program-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder)) << "cannot make a folder for the program's output";
  // Set only once the folder exists: TearDown takes an empty FFolder to mean that there is nothing
  // to clean up.
  FFolder = folder;
  Server = std::make_unique<Xvfb>(binary, ScreenWidth, ScreenHeight, WindowTimeout, Depth);
  X = std::make_unique<X11Session>(Server->DisplayName());
  X->FillRoot(RootFill);
  X->MovePointerOnScreen(0, 0);
  BeforeStart();
  // A failed ASSERT in BeforeStart leaves only that function, so its outcome is checked here
  // before the program starts.
  if (HasFatalFailure() || IsSkipped()) return;
  StartProgram();
}

// A test may call this again after the program has ended, as the repeated closing does: Program
// and Window then stand for the new run.
void ProgramWindowTest::StartProgram() {
  Program = Server->Start(Command, Environment, FFolder + "/output");
  Window = X->WaitForWindow("Form1", WindowTimeout);
  X->WaitPainted(Window, WindowTimeout);
}

std::string ProgramWindowTest::ProgramOutput() const {
  std::ifstream in(FFolder + "/output");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ProgramWindowTest::TearDown() {
  if (FFolder.empty()) return;
  if (HasFailure()) std::cout << "The program's output:\n" << ProgramOutput() << "(end of the output)\n";
  // The program and this process's connection go before the server they use; a test may have reset
  // X already, which does no harm here.
  Program.reset();
  X.reset();
  Server.reset();
  std::remove((FFolder + "/output").c_str());
  // rmdir removes only an empty folder, so the output file goes first.
  rmdir(FFolder.c_str());
}

} // namespace knobtest
