# SPDX-License-Identifier: MIT
# Cross-compiling for IBM Z Linux (s390x, big-endian) with Debian's
# g++-s390x-linux-gnu; the tests run under qemu-s390x (cmake/LinuxCross.cmake).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KNOB_CROSS_TRIPLET s390x-linux-gnu)
set(KNOB_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
