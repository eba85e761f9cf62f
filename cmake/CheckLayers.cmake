# SPDX-License-Identifier: MIT
# What each layer of the program may include, and the check of it: every
# #include "..." of every source and header below ROOT against the one table
# below. Script mode:
#   cmake -DROOT=<tree> -P cmake/CheckLayers.cmake
# names each include that its layer may not make, in the form
#   render/Engines.h: #include "app/Unit1.h": render/ may include render/ and the toolkit's arithmetic
# and stops with an error where there is one. Every include names its header
# from the root of the repository ("toolkit/Graphics.h", "render/Job.h"),
# but for the library's own header, "knob.h". The tests, benchmarks and
# tools may include anything, and are not read.
#
# The layers, from the top; a file belongs to the layer of the longest
# folder (or file) of the table that holds it:
#   app/                       TForm1 and the program's state: the library
#                              and the toolkit's public headers
#   library/                   the C interface: knob.h, render/, geometry/
#   render/, geometry/         the renderer and the pointer geometry: each
#                              itself and the exact arithmetic, nothing of the
#                              window toolkit and nothing of app/
#   toolkit/                   the toolkit: its own headers, and a window
#                              system only through toolkit/platform/Platform.h
#   toolkit/platform/<name>/   a platform: the toolkit's public headers,
#                              Platform.h and its own folder, no other's
#   toolkit/platform/win32/Win32Bitmaps.cpp
#                              the toolkit's bitmaps on Windows: the toolkit's
#                              public headers only
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<tree> -P CheckLayers.cmake")
endif()

# Groups of headers, as regular expressions of the included path.
set(arithmetic "toolkit/(Extended|ExtendedMath|FloatMode|Trig|Wide)\\.h")
set(toolkit_inside "toolkit/(FixedPoint|TrigDetail)\\.h") # the inside of the sine, cosine and arc tangent
set(toolkit_public "toolkit/[^/]+\\.h")
set(platform "toolkit/platform/Platform\\.h")

# <layer>: what it may include (ALLOW_<layer>), what of that it may not
# (DENY_<layer>, optional), and its rule in words.
set(layers app library render geometry toolkit toolkit/platform/headless toolkit/platform/sdl2
           toolkit/platform/win32 toolkit/platform/win32/Win32Bitmaps.cpp)
set(ALLOW_app "app/.*" "render/[^/]+\\.h" "geometry/[^/]+\\.h" "${toolkit_public}")
set(DENY_app "${toolkit_inside}")
set(SAYS_app "app/ may include app/, render/, geometry/ and the toolkit's public headers")
set(ALLOW_library "knob\\.h" "library/.*" "render/[^/]+\\.h" "geometry/[^/]+\\.h" "${arithmetic}")
set(SAYS_library "library/ may include knob.h, library/, render/, geometry/ and the toolkit's arithmetic")
foreach(layer render geometry)
  set(ALLOW_${layer} "${layer}/.*" "${arithmetic}")
  set(SAYS_${layer} "${layer}/ may include ${layer}/ and the toolkit's arithmetic")
endforeach()
set(ALLOW_toolkit "${toolkit_public}" "${platform}")
set(SAYS_toolkit "toolkit/ may include its own headers and, of the platforms, toolkit/platform/Platform.h")
foreach(name headless sdl2 win32)
  set(ALLOW_toolkit/platform/${name} "${toolkit_public}" "${platform}" "toolkit/platform/${name}/.*")
  set(DENY_toolkit/platform/${name} "${toolkit_inside}")
  set(SAYS_toolkit/platform/${name} "toolkit/platform/${name}/ may include the toolkit's public headers, "
                                    "toolkit/platform/Platform.h and its own folder")
endforeach()
set(ALLOW_toolkit/platform/win32/Win32Bitmaps.cpp "${toolkit_public}")
set(DENY_toolkit/platform/win32/Win32Bitmaps.cpp "${toolkit_inside}")
set(SAYS_toolkit/platform/win32/Win32Bitmaps.cpp "toolkit/platform/win32/Win32Bitmaps.cpp may include the toolkit's public headers")

file(GLOB_RECURSE files RELATIVE ${ROOT} LIST_DIRECTORIES false
  ${ROOT}/app/* ${ROOT}/library/* ${ROOT}/render/* ${ROOT}/geometry/* ${ROOT}/toolkit/*)
list(FILTER files INCLUDE REGEX "\\.(cpp|h)$")
list(SORT files)
set(refused 0)
foreach(file IN LISTS files)
  set(layer "")
  foreach(candidate IN LISTS layers) # the longest that holds the file
    string(LENGTH "${candidate}" length)
    string(LENGTH "${layer}" longest)
    if((file STREQUAL candidate OR file MATCHES "^${candidate}/") AND length GREATER longest)
      set(layer "${candidate}")
    endif()
  endforeach()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    set(allowed FALSE)
    foreach(pattern IN LISTS ALLOW_${layer})
      if(header MATCHES "^(${pattern})$")
        set(allowed TRUE)
      endif()
    endforeach()
    foreach(pattern IN LISTS DENY_${layer})
      if(header MATCHES "^(${pattern})$")
        set(allowed FALSE)
      endif()
    endforeach()
    if(NOT allowed)
      string(JOIN "" says ${SAYS_${layer}})
      message("${file}: #include \"${header}\": ${says}")
      math(EXPR refused "${refused} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)
if(refused GREATER 0)
  message(FATAL_ERROR "${refused} includes against the layers, in ${count} files below ${ROOT}")
endif()
message(STATUS "The includes of ${count} files below ${ROOT} keep to the layers")
