# SPDX-License-Identifier: MIT
# The floating-point arithmetic the program needs (toolkit/FloatMode.h):
# doubles rounded to double at every operation. On 32-bit x86, where GCC's
# default for Debian's i386 and for i686-w64-mingw32 is the x87 unit with
# its excess precision, the build selects SSE2 arithmetic for every target;
# toolkit/FloatMode.h stops a build that gets the x87 unit all the same. The
# 32-bit x86 program so needs a processor with SSE2 (the Pentium 4, the
# Athlon 64 and every later one). A 32-bit compiler on a 64-bit host reports
# the host's processor, hence the pointer size.
set(KNOB_FLOAT_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SIZEOF_VOID_P EQUAL 4
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|X86|x86_64|AMD64|amd64)$")
  set(KNOB_FLOAT_OPTIONS -msse2 -mfpmath=sse)
endif()
add_compile_options(${KNOB_FLOAT_OPTIONS})
