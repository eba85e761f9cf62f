# SPDX-License-Identifier: MIT
# The warnings of GCC and Clang that the program is clean of, errors where
# KNOB_WERROR is on (every preset turns it on; a build by hand leaves it off,
# so that a newer compiler's new warnings stop nobody's build).
# Floating-point contraction stays off: every product and sum is rounded
# where the code says.
option(KNOB_WERROR "Make the compiler's warnings errors (GCC and Clang; on in every preset)" OFF)

function(knob_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast
      -Wnon-virtual-dtor -Wnull-dereference $<$<BOOL:${KNOB_WERROR}>:-Werror>
      -ffp-contract=off)
  endif()
endfunction()
