// SPDX-License-Identifier: MIT
// The X11 side of the end-to-end tests and of the screenshot tool: a private
// Xvfb server, programs started on it, and a connection that finds a
// program's top-level window, reads its properties and pixels and moves the
// real pointer over it through XTest.
//
// No X11 type appears here: windows are their XIDs, the connection stays
// inside X11Session.cpp.
#pragma once

#include "tests/support/Image.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace knobtest {

// A program running as a child of this process. Whatever still runs when the
// object goes is killed and reaped; it is also killed when this process dies.
class ChildProcess {
public:
  // Starts Argv[0] (a path) with the arguments Argv, this process's
  // environment and Environment ("NAME=value" replaces a variable of the
  // same name, "NAME" alone removes it). Standard input is /dev/null;
  // standard output and error go where ours go, or to the file OutputPath.
  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(const std::vector<std::string>& Argv, const std::vector<std::string>& Environment,
               const std::string& OutputPath = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return FPid; }
  bool Running();
  void Signal(int Signal);
  // Stops the program (SIGSTOP) and returns once it no longer runs; throws
  // std::runtime_error if it has not stopped after Timeout. Continue lets it
  // go on (SIGCONT).
  void Stop(std::chrono::milliseconds Timeout);
  void Continue();
  // The wait status once the program has ended, nothing if it still runs
  // after Timeout.
  std::optional<int> WaitExit(std::chrono::milliseconds Timeout);
  // "exit status 0", "killed by signal 9": for messages.
  static std::string Describe(int WaitStatus);

private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
};

// A private X server: Xvfb on a display number it picks itself, one screen
// of Width x Height at BitsPerPixel bits (8: a colour palette; 15, 16, 24, 30: true
// colour), no TCP. Stopped when the object goes.
class Xvfb {
public:
  // The Xvfb program found on PATH, or empty when there is none.
  static std::string FindBinary();

  // Throws std::runtime_error when the server does not come up within
  // Timeout (its error output is in the message).
  Xvfb(const std::string& Binary, int Width, int Height, std::chrono::milliseconds Timeout, int BitsPerPixel = 24);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return FDisplay; }
  // Ends the server at once (SIGKILL), as a crash would, and waits until it
  // has gone. Every connection to it breaks: close this process's own first.
  void Kill();
  // Starts a program on this display (see ChildProcess).
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& Argv, std::vector<std::string> Environment = {},
                                      const std::string& OutputPath = "") const;

private:
  std::string ErrorOutput() const;
  std::unique_ptr<ChildProcess> FServer;
  std::string FLogPath;
  std::string FDisplay;
};

// The client area of a top-level window on the screen.
struct WindowGeometry {
  int X = 0; // of the client area's top-left corner
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The parts of WM_NORMAL_HINTS that tell a fixed size.
struct SizeHints {
  bool HasMinSize = false;
  bool HasMaxSize = false;
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
};

// A connection to an X display. Every call that sends something waits until
// the server has handled it (XSync); errors of the server (a window that went
// away meanwhile) become std::runtime_error instead of ending the process.
class X11Session {
public:
  using WindowId = unsigned long;

  // Connects to DisplayName, or to $DISPLAY when it is empty.
  explicit X11Session(const std::string& DisplayName = "");
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  int ScreenWidth() const;
  int ScreenHeight() const;

  // Gives the root window the background Pixel (0x00RRGGBB). A window that
  // has not painted anything yet shows the root background, so from now on
  // WaitPainted can tell a painted window from an unpainted one.
  void FillRoot(std::uint32_t Pixel);

  // The first window, top-level or a window manager's client, whose WM_NAME
  // (or _NET_WM_NAME) is Name; 0 if there is none.
  WindowId FindWindow(const std::string& Name);
  // Waits until such a window exists and is mapped (viewable). Throws
  // std::runtime_error after Timeout.
  WindowId WaitForWindow(const std::string& Name, std::chrono::milliseconds Timeout);
  // Waits until the window has painted (some pixel differs from the root's
  // fill, if FillRoot was used) and its content stopped changing (see
  // WaitStable); returns the content.
  Image WaitPainted(WindowId Window, std::chrono::milliseconds Timeout);
  // Polls the client area until Reads consecutive captures, Interval apart,
  // are equal; returns the content. Throws std::runtime_error after Timeout.
  Image WaitStable(WindowId Window, std::chrono::milliseconds Timeout,
                   std::chrono::milliseconds Interval = std::chrono::milliseconds(100), int Reads = 2);

  WindowGeometry Geometry(WindowId Window);
  bool Viewable(WindowId Window);
  std::string Name(WindowId Window); // WM_NAME, empty if unset
  std::optional<SizeHints> NormalHints(WindowId Window);
  // The first image of _NET_WM_ICON, pixels 0xAARRGGBB.
  std::optional<Image> Icon(WindowId Window);
  // The client area's pixels as the screen shows them, 0x00RRGGBB.
  Image Capture(WindowId Window);

  // Real pointer input through XTest. Positions relative to the window's
  // client area (they may lie outside it), or to the screen.
  void MovePointer(WindowId Window, int X, int Y);
  void MovePointerOnScreen(int X, int Y);
  // Moves the pointer through every point in turn, as fast as the server
  // takes them: one round trip at the end, not one a move.
  void MovePointerThrough(WindowId Window, const std::vector<std::pair<int, int>>& Points);
  // Button 1 is the left, 2 the middle, 3 the right button.
  void PressButton(int Button);
  void ReleaseButton(int Button);

  // Asks the window to close as a window manager's close button does
  // (WM_DELETE_WINDOW).
  void RequestClose(WindowId Window);
  // Asks the window manager to close the window (_NET_CLOSE_WINDOW, as
  // pagers and wmctrl -c do); the window manager then asks the window.
  void RequestCloseFromWindowManager(WindowId Window);
  // Waits until a window manager runs on the display (it names its check
  // window on the root, _NET_SUPPORTING_WM_CHECK). Throws
  // std::runtime_error after Timeout.
  void WaitForWindowManager(std::chrono::milliseconds Timeout);

  // What another program can do to a window: unmap and map it again,
  // destroy it, or have the server end the connection of the program that
  // made it (XKillClient, as xkill does).
  void Unmap(WindowId Window);
  void Map(WindowId Window);
  void Destroy(WindowId Window);
  void KillClient(WindowId Window);

  // Takes the keyboard focus from whichever window has it, as switching to
  // another program does.
  void TakeFocusAway();
  // Waits until no program holds the pointer (neither a press's implicit
  // grab nor a grab of its own): a release then goes to the window under the
  // pointer. Tells by taking a grab itself and letting it go at once. Throws
  // std::runtime_error after Timeout.
  void WaitUntilPointerIsFree(std::chrono::milliseconds Timeout);

private:
  struct Impl;
  std::unique_ptr<Impl> F;
};

} // namespace knobtest
