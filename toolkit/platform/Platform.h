// SPDX-License-Identifier: MIT
// The one seam between the toolkit and a window system. Everything else of
// the toolkit (bitmaps, drawing, composing a repaint, mouse dispatch and
// capture of controls) is shared by every platform.
#pragma once

#include "toolkit/Graphics.h"
#include "toolkit/Resources.h"
#include "toolkit/Types.h"
#include "toolkit/WinApi.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tk::platform {

// The window system cannot do what the program needs of it (show the
// window, draw on it, wait for its events): the program cannot go on. Not a
// tk::Exception, which ends only the event handler that raised it: this one
// passes every handler's dispatch, ends the message loop and, through
// RunProgram, the program, with its message and exit code 1.
class EWindowSystem : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct WindowParams {
  std::string Caption;
  TPoint Position; // of the client area's top-left corner on the screen
  int ClientWidth = 0;
  int ClientHeight = 0;
  bool Resizable = false;
  bool MinimizeBox = false;
  bool MaximizeBox = false;
  bool TaskBarButton = true;
  const TIconImage* Icon = nullptr; // null: the platform's default icon
};

// What a platform window reports to the toolkit. Positions are in the
// client area, as the window system reports them (they may lie outside it
// while the mouse is captured). Shift holds the buttons held after the event:
// a press includes its button, a release no longer does.
class WindowSink {
public:
  // Compose the whole client area and present it.
  virtual void Paint() = 0;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  virtual void MouseMove(TShiftState Shift, int X, int Y) = 0;
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  // The window system took the mouse capture away (another window took it,
  // the window lost the focus during a drag, a system dialog came up): the
  // release of the buttons held may never reach this window.
  virtual void CaptureLost() = 0;
  // The user asked to close the window (close button, system menu, Alt+F4).
  virtual void CloseRequested() = 0;

protected:
  ~WindowSink() = default;
};

class Window {
public:
  virtual ~Window() = default;
  // Moves the hidden window so that it stands centred on the screen.
  virtual void CentreOnScreen() = 0;
  // Visible where it is, activated, at the top of the Z order.
  virtual void ShowOnTop() = 0;
  virtual bool Visible() const = 0;
  // Asks for a Paint message later.
  virtual void Invalidate() = 0;
  // Puts Rect of the composed client area Client on the screen now.
  virtual void Present(const TPixels& Client, const TRect& Rect) = 0;
  // While captured, mouse input reaches the window wherever the pointer is.
  virtual void SetCapture(bool Captured) = 0;
  // The window system's own handle, where it has one (Windows); null
  // elsewhere, and the toolkit hands out a handle of its own.
  virtual HWND NativeHandle() const { return nullptr; }
};

class Platform {
public:
  virtual ~Platform() = default;
  // A hidden window with the given frame, at the given position.
  virtual std::unique_ptr<Window> NewWindow(const WindowParams& Params, WindowSink& Sink) = 0;
  // Handles every message that is waiting, then returns.
  virtual void ProcessPending() = 0;
  // Waits for the next message and handles it.
  virtual void HandleMessage() = 0;
  // The RGB value of a system colour index (COLOR_BTNFACE is 15).
  virtual TColor SysColor(int Index) = 0;
  // A resource of the running program; by default the embedded table.
  virtual std::optional<TBytes> Resource(std::string_view Name, ResourceType Type);
};

// The system colours of the Linux desktop, by index: what both the sdl2 and
// the headless platform report, so that both show the same pixels.
// COLOR_BTNFACE (15) is RGB(240, 240, 240); indexes without a colour give 0.
TColor DesktopSysColor(int Index);

// The platform in use: the installed one, else the executable's native one,
// created on first use and kept until EndNative.
Platform& Current();
// Puts Platform in use (tests install the headless one); null goes back to
// the native platform. The caller keeps ownership.
void Install(Platform* Installed);
// Destroys the native platform, if one was made. The program does so where
// it ends (RunProgram), never from an exit handler: a platform left to the
// end of the process is never destroyed, so that a process that ends by
// exit() calls nothing of the window system on the way out.
void EndNative();

// The name with which the program's messages begin ("knob").
void SetProgramName(std::string_view Name);
// For a window system that is gone (its connection lost, the window
// destroyed by another program): writes "<program name>: Message" as one
// line on the standard error stream and ends the process at once with exit
// code 1. No exit handler and no destructor runs, since each would talk to
// the window system that is no longer there.
[[noreturn]] void EndAtOnce(std::string_view Message);

// Defined once per executable by the file that CMake picks for it.
std::unique_ptr<Platform> CreateNative();

} // namespace tk::platform
