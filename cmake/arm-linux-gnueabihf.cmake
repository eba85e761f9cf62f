# SPDX-License-Identifier: MIT
# Cross-compiling for 32-bit ARM Linux (armhf: ARMv7, hard float) with Debian's
# g++-arm-linux-gnueabihf; the tests run under qemu-arm (cmake/LinuxCross.cmake).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KNOB_CROSS_TRIPLET arm-linux-gnueabihf)
set(KNOB_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
