# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu;
# the tests run under qemu-aarch64 (cmake/LinuxCross.cmake).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KNOB_CROSS_TRIPLET aarch64-linux-gnu)
set(KNOB_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
