// SPDX-License-Identifier: MIT
// Real pointer input under a Wayland compositor that offers virtual
// pointers (sway, through wlroots' zwlr_virtual_pointer_manager_v1): a
// client of its own that moves the seat's pointer and presses and releases
// its buttons, as a mouse plugged into the compositor would.
//
// No Wayland type appears here: the connection stays inside
// VirtualPointer.cpp.
#pragma once

#include <memory>
#include <string>

namespace knobtest {

class VirtualPointer {
public:
  // Connects to the compositor's socket SocketPath (absolute) and makes a
  // virtual pointer of the default seat. Throws std::runtime_error when the
  // compositor cannot be reached or offers no virtual pointers.
  VirtualPointer(const std::string& SocketPath, int OutputWidth, int OutputHeight);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  // Each returns once the compositor has handled it (a round trip), so that
  // whatever it sends a client about it is on its way. Positions are on the
  // output; Button 1 is the left, 2 the middle, 3 the right button.
  void Move(int X, int Y);
  void Press(int Button);
  void Release(int Button);

private:
  struct Impl;
  std::unique_ptr<Impl> F;
};

} // namespace knobtest
