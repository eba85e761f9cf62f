# SPDX-License-Identifier: MIT
# What both consumers' projects share: the program consumer from its source,
# warnings as errors, and the library found with find_package(Knob)
# (KNOB_FIND cmake; KNOB_LINK shared or static) or with pkg-config
# (KNOB_FIND pkg-config).
set(KNOB_FIND cmake CACHE STRING "How to find the library: cmake or pkg-config")
set(KNOB_LINK shared CACHE STRING "With cmake: link the shared or the static library")
# A cross build finds its packages and libraries below its root paths: the
# install is one of them.
if(CMAKE_CROSSCOMPILING)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
endif()
function(knob_consumer source)
  add_executable(consumer ${source})
  target_include_directories(consumer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../common)
  if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" OR CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(consumer PRIVATE -Wall -Wextra -Wpedantic -Werror)
  endif()
  if(KNOB_FIND STREQUAL "pkg-config")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(KNOB REQUIRED IMPORTED_TARGET knob)
    target_link_libraries(consumer PRIVATE PkgConfig::KNOB)
  else()
    find_package(Knob 1.0 REQUIRED CONFIG)
    target_link_libraries(consumer PRIVATE $<IF:$<STREQUAL:${KNOB_LINK},static>,Knob::knob_static,Knob::knob>)
  endif()
endfunction()
