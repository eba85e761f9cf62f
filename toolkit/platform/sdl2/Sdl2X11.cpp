// SPDX-License-Identifier: MIT
// Xlib beneath SDL, on the display that SDL opened (SDL_GetWindowWMInfo).
// SDL loads the system's libX11 itself; the program links the same library,
// so that the handlers set here are those that SDL's connections use.
//
// What SDL 2.26 does and why each piece is here:
// - When the connection to the X server ends (the server stops, another
//   program kills the client, the session ends), Xlib calls its handler of
//   the connection's end, which by default calls exit(). Exit handlers would
//   then shut SDL down over the dead connection, where SDL trips an
//   assertion or waits for ever. The handler here writes one line and ends
//   the process at once.
// - Whenever SDL wakes from waiting for events with an event, it sends its
//   own window a wake-up event over a second connection. When the wake-up
//   comes with the event that closes the window, the X server may handle it
//   after the window's destruction, on the other connection: a BadWindow
//   error for X_SendEvent, which Xlib reports when SDL closes that
//   connection. That error, for a window that the program itself destroys,
//   is ignored; every other X error ends the program with its message.
// - A window that another program destroys: SDL's next request about it
//   fails with BadWindow or BadDrawable, and one is made as soon as the
//   window is unmapped (as a destroyed window is first).
// - The release of a button that went to another window: SDL still counts
//   the button as held, and takes its next press for no change. A release
//   sent to the window through the server would come back behind events
//   already queued, among them, on a busy machine, that next press; one
//   put back at the head of the queue comes before them.
#include "toolkit/platform/sdl2/Sdl2X11.h"

#include "toolkit/platform/Platform.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>

#include <cstdio>
#include <map>
#include <string>
#endif

namespace tk::platform::sdl2x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The request code of X_SendEvent (<X11/Xproto.h>, whose types clash with
// the toolkit's Win32 names).
constexpr unsigned char SendEventRequest = 25;

struct XWindow {
  Display* Connection = nullptr;
  ::Window Id = 0;
  bool Destroying = false; // by the program itself
};

struct State {
  bool Installed = false;
  XErrorHandler PreviousError = nullptr; // null: Xlib's own, which ends the process through exit()
  XIOErrorHandler PreviousEnd = nullptr;
  std::map<SDL_Window*, XWindow> Windows; // kept after destruction: the race's error comes later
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

const XWindow* Find(XID Id) {
  for (const auto& [sdl, w] : S().Windows)
    if (w.Id == Id) return &w;
  return nullptr;
}

bool OnOneOfTheConnections(Display* D) {
  for (const auto& [sdl, w] : S().Windows)
    if (w.Connection == D) return true;
  return false;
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

int OnError(Display* D, XErrorEvent* E) {
  const XWindow* w = Find(E->resourceid);
  if (w && w->Destroying && E->error_code == BadWindow && E->request_code == SendEventRequest)
    return 0; // SDL's wake-up, handled after the program destroyed its window
  if (w && !w->Destroying && (E->error_code == BadWindow || E->error_code == BadDrawable))
    EndAtOnce("The window was destroyed by another program on the X display " + DisplayName(D));
  // Another connection of the process keeps the handler that it had (a
  // test's own); Xlib's would end the process through exit().
  if (!w && !OnOneOfTheConnections(D) && S().PreviousError) return S().PreviousError(D, E);
  EndAtOnce(Describe(D, *E));
}

// Whichever connection finds the end first: SDL has two, and a process has
// nothing to show on a display it has lost.
int OnConnectionEnd(Display* D) { EndAtOnce("The connection to the X display " + DisplayName(D) + " was lost"); }

XWindow* Of(SDL_Window* Window) {
  const auto it = S().Windows.find(Window);
  return it == S().Windows.end() ? nullptr : &it->second;
}

} // namespace

void InstallErrorHandlers() {
  State& s = S();
  if (s.Installed) return;
  const XErrorHandler before = XSetErrorHandler(nullptr); // Xlib's own from here on
  const XErrorHandler xlibs = XSetErrorHandler(OnError);
  s.PreviousError = before == xlibs ? nullptr : before;
  s.PreviousEnd = XSetIOErrorHandler(OnConnectionEnd);
  s.Installed = true;
}

void RestoreErrorHandlers() {
  State& s = S();
  if (!s.Installed) return;
  XSetErrorHandler(s.PreviousError);
  XSetIOErrorHandler(s.PreviousEnd);
  s.Windows.clear();
  s.Installed = false;
}

void WindowCreated(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  S().Windows[Window] = {info.info.x11.display, info.info.x11.window, false};
}

void WindowDestroying(SDL_Window* Window) {
  if (XWindow* w = Of(Window)) w->Destroying = true;
}

void CheckWindowExists(SDL_Window* Window) {
  const XWindow* w = Of(Window);
  if (!w || w->Destroying) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(w->Connection, w->Id, &attributes); // a round trip; OnError ends the program if it is gone
}

void ReleaseButtons(SDL_Window* Window, Uint32 SdlButtons, int X, int Y) {
  const XWindow* w = Of(Window);
  if (!w || w->Destroying || SdlButtons == 0) return;
  // The state mask of an X event: Button1Mask and on, for X's buttons 1 to 3.
  const auto maskOf = [](int b) { return static_cast<unsigned>(Button1Mask) << (b - SDL_BUTTON_LEFT); };
  unsigned held = 0;
  for (int b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_RIGHT; ++b)
    if (SdlButtons & SDL_BUTTON(b)) held |= maskOf(b);
  // Each release goes to the head of the queue: the last put back is read
  // first, so they are put back from the last button to the first.
  unsigned after[33] = {}; // after[b]: the state mask once buttons 1 to b - 1 are released
  for (int b = 1; b <= 32; ++b) {
    after[b] = held;
    if ((SdlButtons & SDL_BUTTON(b)) && b <= SDL_BUTTON_RIGHT) held &= ~maskOf(b);
  }
  for (int b = 32; b >= 1; --b) {
    if (!(SdlButtons & SDL_BUTTON(b))) continue;
    XEvent event{};
    XButtonEvent& release = event.xbutton;
    release.type = ButtonRelease;
    release.serial = LastKnownRequestProcessed(w->Connection);
    release.display = w->Connection;
    release.window = w->Id;
    release.root = XDefaultRootWindow(w->Connection);
    release.time = CurrentTime;
    release.x = X;
    release.y = Y;
    release.state = after[b];
    // SDL numbers the side buttons 4 and 5; X sends them as 8 and 9 (4 to 7
    // are the wheel's).
    release.button = static_cast<unsigned>(b <= SDL_BUTTON_RIGHT ? b : b + 4);
    release.same_screen = True;
    XPutBackEvent(w->Connection, &event);
  }
}

#else // SDL without X11: nothing to do beneath it

void InstallErrorHandlers() {}
void RestoreErrorHandlers() {}
void WindowCreated(SDL_Window*) {}
void WindowDestroying(SDL_Window*) {}
void CheckWindowExists(SDL_Window*) {}
void ReleaseButtons(SDL_Window*, Uint32, int, int) {}

#endif

} // namespace tk::platform::sdl2x11
