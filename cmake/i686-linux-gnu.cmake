# SPDX-License-Identifier: MIT
# Cross-compiling for 32-bit x86 Linux (i686) with Debian's g++-i686-linux-gnu;
# the tests run under qemu-i386 (cmake/LinuxCross.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KNOB_CROSS_TRIPLET i686-linux-gnu)
set(KNOB_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
