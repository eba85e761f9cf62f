# SPDX-License-Identifier: MIT
# What each layer of the program may include.
#
# Every #include of the program names its header from the root of the
# repository ("toolkit/Graphics.h", "render/Job.h"). The root itself as an
# include directory would let every file include every header; instead each
# target compiles against include roots in the build tree, <build>/layers/
# <view>, that hold symbolic links to just the folders and headers that it
# may see. A header outside them is not found, and the compiler says so:
# "app/Unit1.h: No such file or directory" for an engine that includes it.
#
# knob_include_view(<view> <path>...) makes the root <view>, in which each
# <path> (a file or a folder of the repository, relative to its root) stands
# where it stands in the repository. Where symbolic links cannot be made
# (Windows without the right to make them) the root holds copies instead,
# made again by CMake whenever a file that they copy changes.
set(KNOB_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

function(knob_include_view view)
  set(root ${KNOB_LAYERS_DIR}/${view})
  # A root whose list of paths changed (a header added or removed) is made
  # anew. Removing it removes the links only, never what they point to.
  string(JOIN "\n" wanted ${ARGN})
  set(had "")
  if(EXISTS ${root}.paths)
    file(READ ${root}.paths had)
  endif()
  if(NOT had STREQUAL wanted)
    file(REMOVE_RECURSE ${root})
  endif()
  foreach(path IN LISTS ARGN)
    set(source ${PROJECT_SOURCE_DIR}/${path})
    set(entry ${root}/${path})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "knob_include_view(${view}): ${path} is not in the repository")
    endif()
    if(IS_SYMLINK ${entry})
      file(READ_SYMLINK ${entry} target)
      if(target STREQUAL source)
        continue()
      endif()
      file(REMOVE ${entry})
    endif()
    if(NOT EXISTS ${entry})
      get_filename_component(parent ${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source} ${entry} SYMBOLIC RESULT failed)
      if(NOT failed)
        continue()
      endif()
    endif()
    # Copies, made again where what they copy changed.
    if(IS_DIRECTORY ${source})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
      foreach(file IN LISTS files)
        configure_file(${source}/${file} ${entry}/${file} COPYONLY)
      endforeach()
      file(GLOB_RECURSE gone RELATIVE ${entry} ${entry}/*)
      list(REMOVE_ITEM gone ${files})
      foreach(file IN LISTS gone)
        file(REMOVE ${entry}/${file})
      endforeach()
    else()
      configure_file(${source} ${entry} COPYONLY)
    endif()
  endforeach()
  file(WRITE ${root}.paths "${wanted}")
endfunction()

# The toolkit's headers: its public ones, which every layer above it sees,
# and the inside of its sine, cosine and arc tangent, which only its own
# sources (and the tests) see. A header added to toolkit/ is public.
file(GLOB knob_toolkit_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/toolkit/*.h)
set(knob_toolkit_own_headers toolkit/FixedPoint.h toolkit/TrigDetail.h)
list(REMOVE_ITEM knob_toolkit_headers ${knob_toolkit_own_headers})

knob_include_view(toolkit ${knob_toolkit_headers})
knob_include_view(toolkit-own ${knob_toolkit_own_headers})
# The one seam between the toolkit and a window system.
knob_include_view(platform toolkit/platform/Platform.h)
# A platform's own headers, for that platform only.
knob_include_view(headless toolkit/platform/headless)
knob_include_view(sdl2 toolkit/platform/sdl2)
# The renderer's engines (render/), the exact arithmetic beneath them, the
# rest of the library, and the program's own headers (app/).
knob_include_view(engines render)
knob_include_view(arithmetic toolkit/Extended.h toolkit/ExtendedMath.h toolkit/FloatMode.h toolkit/Trig.h
                  toolkit/Wide.h)
knob_include_view(library geometry/Pointer.h library)
knob_include_view(app app)
