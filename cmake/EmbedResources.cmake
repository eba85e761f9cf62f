# SPDX-License-Identifier: MIT
# knob_embed_resources(<target> <NAME> <TYPE> <file> [STRIP_BMP_FILE_HEADER] ...)
#
# Embeds the program's resources in an object library, so that every
# executable carries them the way a Windows executable carries its resource
# section. Each entry becomes one (name, type, bytes) record that the toolkit
# finds by name, without regard to case. STRIP_BMP_FILE_HEADER drops the
# 14-byte file header of a .bmp: a bitmap resource starts at its info header.
function(knob_embed_resources target)
  set(args ${ARGN})
  set(entries "")
  set(depends "")
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} name)
    math(EXPR i "${i} + 1")
    list(GET args ${i} type)
    math(EXPR i "${i} + 1")
    list(GET args ${i} file)
    math(EXPR i "${i} + 1")
    set(skip 0)
    if(i LESS n)
      list(GET args ${i} maybe)
      if(maybe STREQUAL "STRIP_BMP_FILE_HEADER")
        set(skip 14)
        math(EXPR i "${i} + 1")
      endif()
    endif()
    list(APPEND entries "${name}|${type}|${file}|${skip}")
    list(APPEND depends "${file}")
  endwhile()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  string(REPLACE ";" "^" packed "${entries}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DENTRIES=${packed}"
            -P ${PROJECT_SOURCE_DIR}/cmake/WriteResources.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/WriteResources.cmake
    COMMENT "Embedding the program's resources"
    VERBATIM)
  add_library(${target} OBJECT ${out})
endfunction()
