# SPDX-License-Identifier: MIT
# The development parts of the build beside the program: the tests
# (KNOB_TESTS), the benchmarks (KNOB_BENCH) and the tools (KNOB_TOOLS: the
# screenshot tool xshot, the drag animation dragshot and the strip renderer
# knobstrip). Each option is ON, OFF or AUTO, the default:
#   AUTO  builds the part where knob is the top-level project and what the
#         part needs is installed, and otherwise leaves it out. Each tool is
#         a program of its own, built where what it needs is installed.
#   ON    builds it; where something it needs is missing the configuration
#         stops and says what, and which Debian package has it.
#   OFF   leaves it out.
# KNOB_TOOLS may also name the tools to build, as a list (-DKNOB_TOOLS=knobstrip,
# as the packages build it): each one named is ON, the others OFF.
# Each part left out is named in one line of the configuration's output,
# with the reason. The presets set each option ON or OFF.
#
# BUILD_TESTING, CTest's convention that distribution build tools follow,
# is honoured beside KNOB_TESTS: ON by default, and OFF leaves the tests out
# as KNOB_TESTS=OFF does (KNOB_TESTS=ON with it is a contradiction, and
# stops the configuration).
#
# Sets knob_tests, knob_bench, knob_xshot, knob_dragshot and knob_knobstrip to
# ON or OFF.

set(KNOB_TESTS AUTO CACHE STRING
  "Build the tests: ON, OFF or AUTO (where knob is the top-level project and what they need is installed)")
set(KNOB_BENCH AUTO CACHE STRING
  "Build the benchmarks: ON, OFF or AUTO (where knob is the top-level project and Google Benchmark is installed)")
set(KNOB_TOOLS AUTO CACHE STRING
  "Build the tools xshot, dragshot and knobstrip: ON, OFF, AUTO (each where knob is the top-level project and what it needs is installed), or a list of the tools to build")
foreach(option KNOB_TESTS KNOB_BENCH KNOB_TOOLS)
  set_property(CACHE ${option} PROPERTY STRINGS AUTO ON OFF)
endforeach()

# knob_part(<result> <option> <label> [<missing>...]): sets <result> to ON
# or OFF from the option's value and the part's missing dependencies, each
# given as "<name> (Debian: <package>)".
function(knob_part result option label)
  string(TOUPPER "${${option}}" value)
  set(missing ${ARGN})
  list(JOIN missing ", " missing_text)
  if(value MATCHES "^(ON|YES|TRUE|Y|1)$")
    if(missing)
      message(FATAL_ERROR "${option} is ON, but ${label} cannot be built: not installed: ${missing_text}. "
                          "Install what is missing, or configure with -D${option}=AUTO or -D${option}=OFF.")
    endif()
    set(${result} ON PARENT_SCOPE)
    return()
  elseif(value MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(why "${option} is OFF")
  elseif(NOT value STREQUAL "AUTO")
    message(FATAL_ERROR "${option} is '${${option}}', but it is one of ON, OFF and AUTO")
  elseif(NOT PROJECT_IS_TOP_LEVEL)
    set(why "knob is not the top-level project (-D${option}=ON builds it)")
  elseif(missing)
    set(why "not installed: ${missing_text}")
  else()
    set(${result} ON PARENT_SCOPE)
    return()
  endif()
  message(STATUS "Left out: ${label}: ${why}")
  set(${result} OFF PARENT_SCOPE)
endfunction()

# What each part needs. A cross build builds Google Test for the target from
# its sources, and runs the Windows program's tests under Wine on a virtual
# X display; dragshot runs on the build machine only.
# knob_need(<found> <what> <part>...): where <found> is false, <what> (as
# "<name> (Debian: <package>)") is missing for each part.
function(knob_need found what)
  if(NOT ${found})
    foreach(part IN LISTS ARGN)
      list(APPEND knob_${part}_need "${what}")
      set(knob_${part}_need "${knob_${part}_need}" PARENT_SCOPE)
    endforeach()
  endif()
endfunction()
find_package(X11 QUIET)
# A Windows program links zlib statically, as everything else (knobstrip.exe).
if(MINGW)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB QUIET)
# stb_image and stb_image_write, header-only, for any target (knobstrip).
find_path(KNOB_STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH)
find_package(benchmark QUIET)
if(CMAKE_CROSSCOMPILING)
  set(knob_googletest_sources FALSE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(knob_googletest_sources TRUE)
  endif()
  knob_need(knob_googletest_sources "Google Test's sources (Debian: googletest)" tests)
  if(WIN32)
    find_program(KNOB_XVFB_RUN xvfb-run)
    # Debian's own Python, which has Debian's pefile.
    find_program(KNOB_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    knob_need(KNOB_XVFB_RUN "xvfb-run (Debian: xvfb)" tests)
    knob_need(KNOB_DEBIAN_PYTHON "/usr/bin/python3 (Debian: python3)" tests)
  endif()
else()
  find_package(GTest QUIET)
  find_package(MPFR QUIET)
  find_package(GIF QUIET)
  knob_need(GTest_FOUND "Google Test (Debian: libgtest-dev)" tests dragshot)
  knob_need(MPFR_FOUND "MPFR (Debian: libmpfr-dev)" tests)
  knob_need(ZLIB_FOUND "zlib (Debian: zlib1g-dev)" tests)
  if(NOT WIN32)
    knob_need(X11_Xtst_FOUND "the XTest library (Debian: libxtst-dev)" tests)
  endif()
  knob_need(GIF_FOUND "giflib (Debian: libgif-dev)" dragshot)
endif()
knob_need(benchmark_FOUND "Google Benchmark (Debian: libbenchmark-dev)" bench)
knob_need(X11_Xtst_FOUND "the XTest library (Debian: libxtst-dev)" xshot)
knob_need(ZLIB_FOUND "zlib (Debian: zlib1g-dev)" xshot)
knob_need(KNOB_STB_INCLUDE_DIR "stb_image (Debian: libstb-dev)" knobstrip)
if(MINGW)
  knob_need(ZLIB_FOUND "zlib for Windows (Debian: libz-mingw-w64-dev)" knobstrip)
else()
  knob_need(ZLIB_FOUND "zlib (Debian: zlib1g-dev)" knobstrip)
endif()

if(PROJECT_IS_TOP_LEVEL)
  option(BUILD_TESTING "Build the tests (CTest's convention): OFF leaves them out, as KNOB_TESTS=OFF does" ON)
endif()
string(TOUPPER "${KNOB_TESTS}" knob_value)
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING AND knob_value MATCHES "^(AUTO|ON|YES|TRUE|Y|1)$")
  if(NOT knob_value STREQUAL "AUTO")
    message(FATAL_ERROR "KNOB_TESTS is ON, but BUILD_TESTING is OFF: configure with one of the two, "
                        "-DBUILD_TESTING=ON or -DKNOB_TESTS=OFF")
  endif()
  message(STATUS "Left out: the tests: BUILD_TESTING is OFF")
  set(knob_tests OFF)
else()
  knob_part(knob_tests KNOB_TESTS "the tests" ${knob_tests_need})
endif()
knob_part(knob_bench KNOB_BENCH "the benchmarks" ${knob_bench_need})
# knob_tool(<name> <where it cannot be built, or "">): one tool of KNOB_TOOLS.
set(knob_tool_names xshot dragshot knobstrip)
string(REPLACE "," ";" knob_tools_named "${KNOB_TOOLS}")
list(FILTER knob_tools_named EXCLUDE REGEX "^$")
set(knob_unknown_tools ${knob_tools_named})
list(REMOVE_ITEM knob_unknown_tools ${knob_tool_names})
string(TOUPPER "${KNOB_TOOLS}" knob_value)
if(NOT knob_value MATCHES "^(AUTO|ON|YES|TRUE|Y|1|OFF|NO|FALSE|N|0)$" AND knob_unknown_tools)
  list(JOIN knob_tool_names ", " knob_tool_names)
  message(FATAL_ERROR "KNOB_TOOLS is '${KNOB_TOOLS}', but it is one of ON, OFF and AUTO, or a list of the tools to "
                      "build (${knob_tool_names})")
endif()
function(knob_tool name not_here)
  string(TOUPPER "${KNOB_TOOLS}" value)
  if(NOT value MATCHES "^(AUTO|ON|YES|TRUE|Y|1|OFF|NO|FALSE|N|0)$")
    # A list of the tools to build: this one is ON or OFF.
    if(name IN_LIST knob_tools_named)
      set(KNOB_TOOLS ON)
    else()
      message(STATUS "Left out: the tool ${name}: KNOB_TOOLS does not name it")
      set(knob_${name} OFF PARENT_SCOPE)
      return()
    endif()
    string(TOUPPER "${KNOB_TOOLS}" value)
  endif()
  if(not_here AND NOT value MATCHES "^(OFF|NO|FALSE|N|0)$")
    message(STATUS "Left out: the tool ${name}: ${not_here}")
    set(knob_${name} OFF PARENT_SCOPE)
  else()
    knob_part(result KNOB_TOOLS "the tool ${name}" ${knob_${name}_need})
    set(knob_${name} ${result} PARENT_SCOPE)
  endif()
endfunction()
if(WIN32)
  knob_tool(xshot "it shows X windows, not Windows ones")
else()
  knob_tool(xshot "")
endif()
if(CMAKE_CROSSCOMPILING)
  knob_tool(dragshot "a cross build (it runs where it is built)")
else()
  knob_tool(dragshot "")
endif()
knob_tool(knobstrip "")
