// SPDX-License-Identifier: MIT
// What the sdl2 platform does beneath SDL when SDL runs on X11, where SDL 2
// leaves a fault that the program would show: the end of the connection to
// the X server, an X error that SDL's own window destruction races with, a
// window that another program destroys, and buttons that SDL believes held
// after the window system took the pointer away. Every call does nothing
// when SDL runs on another video driver (Wayland, say).
#pragma once

#include <SDL.h>

namespace tk::platform::sdl2x11 {

// Puts the platform's handlers of X errors and of the connection's end in
// place. Called before SDL opens its connections, so that SDL's own handler
// hands on to these.
void InstallErrorHandlers();
// Puts back what InstallErrorHandlers found; called after SDL_Quit.
void RestoreErrorHandlers();

// Window is on the X display: an X error about it is the window's own from
// now on.
void WindowCreated(SDL_Window* Window);
// The program destroys Window itself, now.
void WindowDestroying(SDL_Window* Window);
// Window is no longer mapped. If another program destroyed it (a window that
// is destroyed is unmapped first), ends the program with a message.
void CheckWindowExists(SDL_Window* Window);
// SDL believes the buttons SdlButtons (SDL's button masks) held, but the
// window system took the pointer away and their releases went to another
// window. Puts a release of each for Window, at (X, Y) in its client area,
// at the head of the connection's queue, so that SDL hears of them next, as
// the X server would have told it, before whatever the server sent after
// the event SDL handles now (a press queued behind it would otherwise find
// its button held and be lost). Called while SDL handles that event: from an
// event watch.
void ReleaseButtons(SDL_Window* Window, Uint32 SdlButtons, int X, int Y);

} // namespace tk::platform::sdl2x11
