// SPDX-License-Identifier: MIT
#include "tests/wayland/VirtualPointer.h"

#include "virtual-pointer-unstable-v1-client.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace knobtest {

namespace {
// Linux input event codes of the buttons (<linux/input-event-codes.h>).
constexpr std::uint32_t LeftButton = 0x110;
constexpr std::uint32_t RightButton = 0x111;
constexpr std::uint32_t MiddleButton = 0x112;

// Button numbers and event codes run in different orders: 2 gives 0x112 and 3 gives 0x111. Any
// other number throws while the arguments of the button request are still being evaluated, so
// nothing is sent for it.
std::uint32_t Code(int Button) {
  switch (Button) {
  case 1:
    return LeftButton;
  case 2:
    return MiddleButton;
  case 3:
    return RightButton;
  default:
    throw std::runtime_error("No such pointer button: " + std::to_string(Button));
  }
}

// The cast keeps the low 32 bits of the millisecond count, so the value wraps to 0 after about
// 49.7 days; only differences between timestamps mean anything.
std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

// Each pointer stays null until its object has been obtained, which is what the destructor's
// checks go by.
struct VirtualPointer::Impl {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_seat* Seat = nullptr;
  zwlr_virtual_pointer_manager_v1* Manager = nullptr;
  zwlr_virtual_pointer_v1* Pointer = nullptr;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;

  // Runs inside a round trip, once for each global the compositor announces; Data is the Impl
  // given to wl_registry_add_listener. The null checks keep the first manager and the first seat
  // and pass over later ones.
  static void Global(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
                     std::uint32_t Version) {
    auto* self = static_cast<Impl*>(Data);
    if (std::strcmp(Interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !self->Manager)
      self->Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(Registry, Name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(Interface, wl_seat_interface.name) == 0 && !self->Seat)
      self->Seat =
          static_cast<wl_seat*>(wl_registry_bind(Registry, Name, &wl_seat_interface, Version < 1 ? Version : 1));
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  // libwayland keeps the address of this table rather than a copy, so it must outlive the
  // registry; static storage sees to that.
  static constexpr wl_registry_listener Listener{Global, GlobalRemove};

  // Sends what is buffered, then blocks until the compositor has worked through it, dispatching
  // the events that arrive meanwhile. A negative result means the connection has failed.
  void RoundTrip(const char* What) {
    if (wl_display_roundtrip(Display) < 0)
      throw std::runtime_error(std::string("The compositor did not take ") + What + ": " + std::strerror(errno));
  }
};

VirtualPointer::VirtualPointer(const std::string& SocketPath, int OutputWidth, int OutputHeight)
    : F(std::make_unique<Impl>()) {
  F->Width = static_cast<std::uint32_t>(OutputWidth);
  F->Height = static_cast<std::uint32_t>(OutputHeight);
  F->Display = wl_display_connect(SocketPath.c_str());
  if (!F->Display) throw std::runtime_error("Cannot connect to the Wayland compositor at " + SocketPath);
  F->Registry = wl_display_get_registry(F->Display);
  wl_registry_add_listener(F->Registry, &Impl::Listener, F.get());
  // Global runs during this call; before it, Manager and Seat are both null.
  F->RoundTrip("the registry's request");
  if (!F->Manager) throw std::runtime_error("The Wayland compositor offers no virtual pointers");
  // Seat may still be null here: the protocol lets the seat be left out, so only a missing manager
  // is an error.
  F->Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(F->Manager, F->Seat);
  F->RoundTrip("the virtual pointer");
}

VirtualPointer::~VirtualPointer() {
  if (F->Pointer) zwlr_virtual_pointer_v1_destroy(F->Pointer);
  if (F->Manager) zwlr_virtual_pointer_manager_v1_destroy(F->Manager);
  if (F->Seat) wl_seat_destroy(F->Seat);
  if (F->Registry) wl_registry_destroy(F->Registry);
  if (F->Display) {
    // Destroy requests are only buffered, so this gets them to the compositor before the
    // connection closes. The result is ignored, since RoundTrip would throw out of a destructor.
    wl_display_roundtrip(F->Display);
    wl_display_disconnect(F->Display);
  }
}

// On an output 800 wide, X = 10 is sent as 21 of 1600, which is 10.5 pixels.
void VirtualPointer::Move(int X, int Y) {
  // To the pixel's centre, in a space of half pixels: where a window stands
  // half a pixel off the grid (centred on an output of odd leftover width),
  // its client still finds the pointer in that pixel.
  zwlr_virtual_pointer_v1_motion_absolute(F->Pointer, Now(), 2u * static_cast<std::uint32_t>(X) + 1u,
                                          2u * static_cast<std::uint32_t>(Y) + 1u, 2u * F->Width, 2u * F->Height);
  zwlr_virtual_pointer_v1_frame(F->Pointer);
  F->RoundTrip("a pointer move");
}

void VirtualPointer::Press(int Button) {
  zwlr_virtual_pointer_v1_button(F->Pointer, Now(), Code(Button), WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(F->Pointer);
  F->RoundTrip("a button press");
}

void VirtualPointer::Release(int Button) {
  zwlr_virtual_pointer_v1_button(F->Pointer, Now(), Code(Button), WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(F->Pointer);
  F->RoundTrip("a button release");
}

} // namespace knobtest
