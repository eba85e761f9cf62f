// SPDX-License-Identifier: MIT
// Xlib beneath SDL, on the display that SDL opened (SDL_GetWindowWMInfo).
// SDL loads the system's libX11 itself; the program links the same library,
// so that the handlers set here are those that SDL's connections use.
//
// Why each piece is here:
// - When the connection to the X server ends (the server stops, another
//   program kills the client, the session ends), Xlib calls its handler of
//   the connection's end, which by default calls exit(). Exit handlers would
//   then shut SDL down over the dead connection, where SDL trips an
//   assertion or waits for ever. The handler here writes one line and ends
//   the process at once.
// - An X error is reported to one handler of the whole process. The
//   program's own request (whether its window still exists) is made with a
//   handler of its own in place, which the server's answer reaches before
//   the handler found is put back. Any other X error is one of SDL's
//   requests that the program cannot go on from: it ends the program with
//   Xlib's description of it, on one line; one about a window of the
//   program's means that another program destroyed it, and says so.
// - A window that another program destroys: the X server tells the window's
//   client (DestroyNotify, which SDL hands on and otherwise ignores), and
//   unmaps it first, where the program asks whether it still exists.
#include "toolkit/platform/sdl2/Sdl2X11.h"

#include "toolkit/platform/Platform.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>
#endif

namespace tk::platform::sdl2x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct XWindow {
  Display* Connection = nullptr;
  ::Window Id = 0;
};

struct State {
  bool Installed = false;
  XErrorHandler PreviousError = nullptr;
  XIOErrorHandler PreviousEnd = nullptr;
  std::map<SDL_Window*, XWindow> Windows;
};
// Not a static object: a handler may run while the process ends.
State& S() {
  static auto* state = new State;
  return *state;
}

std::string DisplayName(Display* D) {
  const char* name = XDisplayString(D);
  return name ? name : "(unknown)";
}

// Xlib's own wording of the error and the request, on one line.
std::string Describe(Display* D, const XErrorEvent& E) {
  char text[256] = "";
  XGetErrorText(D, E.error_code, text, sizeof text);
  char number[16];
  std::snprintf(number, sizeof number, "%d", E.request_code);
  char request[256] = "";
  XGetErrorDatabaseText(D, "XRequest", number, "", request, sizeof request);
  char ids[96];
  std::snprintf(ids, sizeof ids, " (request %d.%d, resource 0x%lx)", E.request_code, E.minor_code, E.resourceid);
  return "X error on the X display " + DisplayName(D) + ": " + text +
         (request[0] ? std::string(" in ") + request : "") + ids;
}

// Whichever connection finds the end first: SDL has two, and a process has
// nothing to show on a display it has lost.
int OnConnectionEnd(Display* D) { EndAtOnce("The connection to the X display " + DisplayName(D) + " was lost"); }

// The X error that reached the trap last, on the connection it watches.
Display* TrapConnection = nullptr;
std::optional<XErrorEvent> Trapped;
int Trap(Display* D, XErrorEvent* E) {
  if (D != TrapConnection) EndAtOnce(Describe(D, *E)); // another connection's: nobody expects it
  if (!Trapped) Trapped = *E;
  return 0;
}

// Work on Connection with the trap in place, then the server's answer to
// everything sent so far (XSync): the first X error of it, if any. What SDL
// had sent and not yet heard back of is answered inside the trap too.
template <class F> std::optional<XErrorEvent> Trapping(Display* Connection, F Work) {
  TrapConnection = Connection;
  Trapped.reset();
  const XErrorHandler found = XSetErrorHandler(Trap);
  Work();
  XSync(Connection, False);
  XSetErrorHandler(found);
  TrapConnection = nullptr;
  return std::exchange(Trapped, std::nullopt);
}

const XWindow* Of(SDL_Window* Window) {
  const auto it = S().Windows.find(Window);
  return it == S().Windows.end() ? nullptr : &it->second;
}

std::optional<std::pair<SDL_Window*, const XWindow*>> Find(Display* D, ::Window Id) {
  for (const auto& [sdl, w] : S().Windows)
    if (w.Connection == D && w.Id == Id) return std::pair{sdl, &w};
  return std::nullopt;
}

// The X window that SDL has for Window now, known here or not.
std::optional<XWindow> Current(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!S().Installed || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return XWindow{info.info.x11.display, info.info.x11.window};
}

[[noreturn]] void Destroyed(Display* D) {
  EndAtOnce("The window was destroyed by another program on the X display " + DisplayName(D));
}

// An X error of SDL's: the program cannot go on. One about a window of the
// program's that no longer exists (SDL's request reached the server after
// another program destroyed it, before the program heard of it) says so.
int OnError(Display* D, XErrorEvent* E) {
  if ((E->error_code == BadWindow || E->error_code == BadDrawable) && Find(D, E->resourceid)) Destroyed(D);
  EndAtOnce(Describe(D, *E));
}

} // namespace

void InstallErrorHandlers() {
  State& s = S();
  if (s.Installed) return;
  s.PreviousError = XSetErrorHandler(OnError);
  s.PreviousEnd = XSetIOErrorHandler(OnConnectionEnd);
  s.Installed = true;
}

void RestoreErrorHandler() {
  State& s = S();
  if (!s.Installed) return;
  XSetErrorHandler(s.PreviousError);
  s.Windows.clear();
}

void RestoreConnectionEndHandler() {
  State& s = S();
  if (!s.Installed) return;
  XSetIOErrorHandler(s.PreviousEnd);
  s.Installed = false;
}

void WindowCreated(SDL_Window* Window) {
  if (const std::optional<XWindow> w = Current(Window)) S().Windows[Window] = *w;
}

void WindowDestroying(SDL_Window* Window) { S().Windows.erase(Window); }

void CheckWindowExists(SDL_Window* Window) {
  const XWindow* w = Of(Window);
  if (!w) return;
  XWindowAttributes attributes;
  bool exists = true;
  const std::optional<XErrorEvent> error =
      Trapping(w->Connection, [&] { exists = XGetWindowAttributes(w->Connection, w->Id, &attributes) != 0; });
  if (error && error->resourceid == w->Id && (error->error_code == BadWindow || error->error_code == BadDrawable))
    Destroyed(w->Connection);
  if (error) EndAtOnce(Describe(w->Connection, *error));
  if (!exists) Destroyed(w->Connection);
}

std::optional<int> Depth(SDL_Window* Window) {
  const std::optional<XWindow> w = Current(Window);
  XWindowAttributes attributes;
  if (!w || !XGetWindowAttributes(w->Connection, w->Id, &attributes)) return std::nullopt;
  return attributes.depth;
}

std::string DisplayOf(SDL_Window* Window) {
  const std::optional<XWindow> w = Current(Window);
  return w ? "the X display " + DisplayName(w->Connection) : std::string();
}

bool WaitsItself() { return !S().Windows.empty(); }

void WaitForEvents() {
  if (S().Windows.empty()) return;
  Display* connection = S().Windows.begin()->second.Connection;
  // Events that Xlib read meanwhile (with the answer to a request) wait in
  // its own queue, not on the connection.
  if (XEventsQueued(connection, QueuedAlready) > 0) return;
  XFlush(connection);
  pollfd fd{ConnectionNumber(connection), POLLIN, 0};
  // A signal (SIGTERM) ends the wait too: SDL turns it into SDL_QUIT as it
  // reads the events.
  if (poll(&fd, 1, -1) < 0 && errno != EINTR) EndAtOnce("Cannot wait for the X display " + DisplayName(connection));
}

std::optional<Press> PressOf(const SDL_SysWMmsg& Message) {
  if (Message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& e = Message.msg.x11.event;
  if (e.type != ButtonPress) return std::nullopt;
  const auto window = Find(e.xbutton.display, e.xbutton.window);
  if (!window) return std::nullopt;
  // X numbers the side buttons 8 and 9 (4 to 7 are the wheel's), SDL 4 and 5.
  const unsigned b = e.xbutton.button;
  if (b < 1 || (b > 3 && b < 8) || b > 9) return std::nullopt;
  return Press{window->first, static_cast<Uint8>(b <= 3 ? b : b - 4), e.xbutton.x, e.xbutton.y};
}

void Watch(const SDL_SysWMmsg& Message) {
  if (Message.subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = Message.msg.x11.event;
  // A window that SDL replaced (a DestroyNotify of the window before) is no
  // longer the one known here.
  if (e.type == DestroyNotify && Find(e.xdestroywindow.display, e.xdestroywindow.window))
    Destroyed(e.xdestroywindow.display);
}

#else // SDL without X11: nothing to do beneath it

void InstallErrorHandlers() {}
void RestoreErrorHandler() {}
void RestoreConnectionEndHandler() {}
void WindowCreated(SDL_Window*) {}
void WindowDestroying(SDL_Window*) {}
void CheckWindowExists(SDL_Window*) {}
std::optional<int> Depth(SDL_Window*) { return std::nullopt; }
std::string DisplayOf(SDL_Window*) { return {}; }
bool WaitsItself() { return false; }
void WaitForEvents() {}
std::optional<Press> PressOf(const SDL_SysWMmsg&) { return std::nullopt; }
void Watch(const SDL_SysWMmsg&) {}

#endif

} // namespace tk::platform::sdl2x11
