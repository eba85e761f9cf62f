// SPDX-License-Identifier: MIT
// SDL loads the system's libwayland-client itself; the platform asks the
// library that SDL loaded, by name (dlopen without loading), so that the
// program needs libwayland only where SDL uses it.
#include "toolkit/platform/sdl2/Sdl2Wayland.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

#include <cstdlib>

namespace tk::platform::sdl2wayland {

bool Reachable() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return (socket && *socket) || (name && name[0] == '/') || (runtime && runtime[0] == '/');
}

std::string DisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return std::string("the Wayland display ") + (name && *name ? name : "wayland-0");
}

std::optional<std::string> ConnectionLost(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display)
    return std::nullopt;
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!library) return std::nullopt;
  using GetError = int (*)(wl_display*);
  const auto getError = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
  const int error = getError ? getError(info.info.wl.display) : 0;
  dlclose(library);
  if (error == 0) return std::nullopt;
  return "The connection to " + DisplayName() + " was lost";
#else
  (void)Window;
  return std::nullopt;
#endif
}

} // namespace tk::platform::sdl2wayland
