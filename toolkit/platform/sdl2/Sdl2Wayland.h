// SPDX-License-Identifier: MIT
// What the sdl2 platform asks of libwayland beneath SDL when SDL runs on
// Wayland: whether the connection to the compositor still stands. SDL turns
// the connection's end into SDL_QUIT, as if the user had asked the program
// to end; the platform tells the two apart here.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace tk::platform::sdl2wayland {

// Whether libwayland can look for a compositor at all: WAYLAND_SOCKET is
// set, WAYLAND_DISPLAY is a path, or XDG_RUNTIME_DIR names the folder that a
// relative WAYLAND_DISPLAY (by default wayland-0) lies in. Where it cannot,
// libwayland writes a line of its own on the standard error stream.
bool Reachable();
// "the Wayland display wayland-1", from the environment, for messages.
std::string DisplayName();
// The message for a connection to the compositor that has ended (the
// compositor stopped or closed it), if Window is on Wayland and its
// connection has ended.
std::optional<std::string> ConnectionLost(SDL_Window* Window);

} // namespace tk::platform::sdl2wayland
