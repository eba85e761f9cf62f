// SPDX-License-Identifier: MIT
// A private headless Wayland compositor for the tests: sway with its
// headless backend and software renderer, one output, in a runtime folder
// of its own. Sway refuses to run as root; as root it runs as an
// unprivileged user (nobody), in a folder made for that user. The clients
// (the program, the screenshots, the virtual pointer) run as the test does:
// a Wayland compositor asks nothing of its clients' users.
#pragma once

#include "tests/support/Image.h"
#include "tests/support/X11Session.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace knobtest {

class Sway {
public:
  // Why no compositor can be had here (a program missing, no user to run
  // it as), or empty.
  static std::string Unavailable();

  // Starts the compositor with an output of Width x Height. Extra are lines
  // of its configuration. Throws std::runtime_error when it does not come
  // up within Timeout (its log is in the message).
  Sway(int Width, int Height, std::chrono::milliseconds Timeout, const std::vector<std::string>& Extra = {});
  ~Sway();
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // WAYLAND_DISPLAY ("wayland-1") and the socket's path.
  const std::string& DisplayName() const { return FName; }
  std::string SocketPath() const { return FFolder + "/" + FName; }
  // Starts a client of this compositor (see ChildProcess): XDG_RUNTIME_DIR
  // and WAYLAND_DISPLAY name it, DISPLAY and SDL_VIDEODRIVER are unset, and
  // the pointer's image is the compositor's invisible one (XCURSOR_PATH).
  std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& Argv, std::vector<std::string> Environment = {},
                                      const std::string& OutputPath = "") const;
  // Runs a command of the compositor (swaymsg); throws std::runtime_error
  // if it fails. Returns what it printed.
  std::string Command(const std::vector<std::string>& Arguments) const;
  // The client area of the window titled Title on the output, once it is
  // shown; throws std::runtime_error after Timeout.
  WindowGeometry WaitForWindow(const std::string& Title, std::chrono::milliseconds Timeout) const;
  // The pixels of Area of the output, 0x00RRGGBB (grim).
  Image Capture(const WindowGeometry& Area) const;
  // Ends the compositor at once (SIGKILL), as a crash would, and waits
  // until it has gone.
  void Kill();

private:
  std::optional<WindowGeometry> FindWindow(const std::string& Title) const;
  std::string Log() const;
  std::string FFolder;
  std::string FName;
  std::string FIpcSocket;
  std::unique_ptr<ChildProcess> FServer;
};

} // namespace knobtest
