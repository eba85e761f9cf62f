# SPDX-License-Identifier: MIT
# What the MinGW-w64 toolchain files share (cmake/mingw-w64.cmake for 64-bit
# Windows, cmake/mingw-w64-i686.cmake for 32-bit): Debian's cross compiler of
# the POSIX thread model, so that the C++ library has std::thread and
# std::mutex, its resource compiler, and the tests' programs run under Wine.
# A toolchain file sets CMAKE_SYSTEM_PROCESSOR (x86_64 or i686) and includes
# this file.
set(CMAKE_SYSTEM_NAME Windows)
set(knob_mingw ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
string(REPLACE "_" "-" knob_mingw_package ${CMAKE_SYSTEM_PROCESSOR}) # x86-64, i686
find_program(KNOB_MINGW_CXX ${knob_mingw}-g++-posix)
find_program(KNOB_MINGW_CC ${knob_mingw}-gcc-posix)
find_program(KNOB_MINGW_RC ${knob_mingw}-windres)
if(NOT KNOB_MINGW_CXX OR NOT KNOB_MINGW_CC OR NOT KNOB_MINGW_RC)
  message(FATAL_ERROR "The ${CMAKE_SYSTEM_PROCESSOR} Windows build needs ${knob_mingw}-g++-posix and "
                      "${knob_mingw}-windres (Debian: g++-mingw-w64-${knob_mingw_package}-posix, "
                      "binutils-mingw-w64-${knob_mingw_package})")
endif()
set(CMAKE_C_COMPILER ${KNOB_MINGW_CC})
set(CMAKE_CXX_COMPILER ${KNOB_MINGW_CXX})
set(CMAKE_RC_COMPILER ${KNOB_MINGW_RC})
set(CMAKE_FIND_ROOT_PATH /usr/${knob_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs run under Wine, in the prefix that the tests make.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/wine-run)
