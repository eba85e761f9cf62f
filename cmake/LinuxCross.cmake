# SPDX-License-Identifier: MIT
# What the toolchain files of Linux on another processor share
# (cmake/<triplet>.cmake): Debian's cross compiler <triplet>-g++ with the
# target's C and C++ libraries in /usr/<triplet>, and the tests run under
# Debian's qemu-user with those libraries. A toolchain file sets
# CMAKE_SYSTEM_PROCESSOR, KNOB_CROSS_TRIPLET and KNOB_CROSS_QEMU (the
# emulator's program) and includes this file.
set(CMAKE_SYSTEM_NAME Linux)
find_program(KNOB_CROSS_CXX ${KNOB_CROSS_TRIPLET}-g++)
find_program(KNOB_CROSS_CC ${KNOB_CROSS_TRIPLET}-gcc)
find_program(KNOB_CROSS_EMULATOR ${KNOB_CROSS_QEMU})
if(NOT KNOB_CROSS_CXX OR NOT KNOB_CROSS_CC)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} build needs the cross compiler ${KNOB_CROSS_TRIPLET}-g++ "
                      "(Debian: g++-${KNOB_CROSS_TRIPLET})")
endif()
if(NOT KNOB_CROSS_EMULATOR)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} build's tests need ${KNOB_CROSS_QEMU} (Debian: qemu-user)")
endif()
set(CMAKE_C_COMPILER ${KNOB_CROSS_CC})
set(CMAKE_CXX_COMPILER ${KNOB_CROSS_CXX})
set(CMAKE_FIND_ROOT_PATH /usr/${KNOB_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KNOB_CROSS_EMULATOR};-L;/usr/${KNOB_CROSS_TRIPLET})
