// SPDX-License-Identifier: MIT
// The tables of the virtual pointer's protocol that wayland-scanner writes
// as C, compiled here as C++ with C linkage (the project builds no C): the
// header declares the interfaces extern "C", so their definitions below are
// the ones that libwayland's calls find.
#include "virtual-pointer-unstable-v1-client.h"

extern "C" {
#include "virtual-pointer-unstable-v1.c"
}
