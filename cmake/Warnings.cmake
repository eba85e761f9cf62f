# Warnings are errors on every compiler we build with. Floating-point
# contraction stays off: every product and sum is rounded where the code says.
function(knob_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wold-style-cast
      -Wnon-virtual-dtor -Wnull-dereference -Werror
      -ffp-contract=off)
  endif()
endfunction()
