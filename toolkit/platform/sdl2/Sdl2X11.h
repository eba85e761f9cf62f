// SPDX-License-Identifier: MIT
// What the sdl2 platform does beneath SDL when SDL runs on X11: the end of
// the connection to the X server, X errors (those of the program's own
// requests trapped around them), a window that another program destroys,
// waiting for the X server's next event, and reading the X events that SDL
// hands on (SDL_SYSWMEVENT). Every call does nothing when SDL runs on
// another video driver (Wayland, say).
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace tk::platform::sdl2x11 {

// Puts the platform's handlers of X errors and of the connection's end in
// place, once SDL has opened its connections; an X error that nobody traps
// ends the program with its description, the connection's end with a line
// that names the display.
void InstallErrorHandlers();
// Puts back the X error handler found; called before SDL_Quit, which puts
// back what it found itself.
void RestoreErrorHandler();
// Puts back the handler of the connection's end found; called after
// SDL_Quit, so that a connection that ends while SDL shuts down still ends
// the program with one line.
void RestoreConnectionEndHandler();

// Window is on the X display (as SDL made it last: SDL replaces a window
// to give it an OpenGL framebuffer).
void WindowCreated(SDL_Window* Window);
// The program destroys Window itself, now.
void WindowDestroying(SDL_Window* Window);
// Window is no longer mapped. If another program destroyed it (a window that
// is destroyed is unmapped first), ends the program with a message.
void CheckWindowExists(SDL_Window* Window);
// The colour depth of Window's visual in bits, if Window is on X11.
std::optional<int> Depth(SDL_Window* Window);
// "the X display :1", for messages; empty off X11.
std::string DisplayOf(SDL_Window* Window);

// Whether the platform waits for X events itself (see WaitForEvents): on
// X11, once a window exists.
bool WaitsItself();
// Returns once the X server has sent something (or a signal came): what SDL
// reads next. SDL_WaitEvent would do the same, but on waking with an event
// it sends its own window a wake-up over a second connection, which the X
// server may handle after the window's destruction when the event closes
// the window: a BadWindow error for that connection, which Xlib reports as
// SDL shuts down. Waiting here, SDL never sends one.
void WaitForEvents();

// An X event that SDL hands on (SDL_SYSWMEVENT, which SDL sends before it
// handles the X event itself): a press of SdlButton (SDL's numbering) at
// (X, Y) in Window's client area, when Window is one of the program's
// windows.
struct Press {
  SDL_Window* Window;
  Uint8 SdlButton;
  int X;
  int Y;
};
std::optional<Press> PressOf(const SDL_SysWMmsg& Message);
// Called for every SDL_SYSWMEVENT as SDL sends it: ends the program with a
// message when the X event says that another program destroyed one of the
// program's windows.
void Watch(const SDL_SysWMmsg& Message);

} // namespace tk::platform::sdl2x11
