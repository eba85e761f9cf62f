# SPDX-License-Identifier: MIT
# The library of include/knob.h: the renderer, the pointer geometry and the
# drag, with the exact arithmetic they rest on (toolkit/Extended.cpp, the
# sine, cosine and arc tangent) and nothing of the window toolkit.
#
#   knob_static   libknob.a, which the program links; position-independent,
#                 so that a plugin (a shared object) may link it too
#   knob_shared   libknob.so.1 (-> 1.0.0) on Linux, libknob-1.dll with its
#                 import library libknob.dll.a on Windows; only knob.h's
#                 functions exported (hidden visibility and, with GNU ld, a
#                 version script)
#
# cmake --install puts them in place in two components: runtime (the shared
# library) and development (the header, the static library, the import
# library and the .so link, the CMake package Knob and knob.pc).
include(GNUInstallDirs)

set(knob_library_sources
  toolkit/Extended.cpp
  toolkit/SinCos.cpp
  toolkit/ArcTan.cpp
  render/Alpha.cpp
  render/Engines.cpp
  render/FastScalar.cpp
  render/FastVector128.cpp
  render/FastVector256.cpp
  render/Frame.cpp
  render/Job.cpp
  render/Picture.cpp
  render/Reference.cpp
  render/Ties.cpp
  geometry/Pointer.cpp
  library/Knob.cpp)

foreach(kind static shared)
  string(TOUPPER ${kind} type)
  add_library(knob_${kind} ${type} ${knob_library_sources})
  target_include_directories(knob_${kind}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
           $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_compile_definitions(knob_${kind} PRIVATE KNOB_BUILDING)
  set_target_properties(knob_${kind} PROPERTIES
    OUTPUT_NAME knob
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  knob_warnings(knob_${kind})
endforeach()
set_target_properties(knob_shared PROPERTIES EXPORT_NAME knob VERSION ${PROJECT_VERSION}
                                             SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(knob_static PROPERTIES EXPORT_NAME knob_static)
# A static link on Windows declares the functions without dllimport; a C
# program linking the static library needs the C++ runtime named.
if(WIN32)
  target_compile_definitions(knob_static PUBLIC KNOB_STATIC)
  set_target_properties(knob_shared PROPERTIES RUNTIME_OUTPUT_NAME knob-${PROJECT_VERSION_MAJOR})
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_libraries(knob_static INTERFACE stdc++ m)
endif()
if(NOT WIN32 AND NOT APPLE)
  target_link_options(knob_shared PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/library/knob.map")
  set_property(TARGET knob_shared APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/library/knob.map)
endif()

# --- installing it ---------------------------------------------------------------
install(TARGETS knob_shared EXPORT KnobTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS knob_static EXPORT KnobTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/knob.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
set(knob_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Knob)
install(EXPORT KnobTargets NAMESPACE Knob:: DESTINATION ${knob_cmake_dir} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_file(${PROJECT_SOURCE_DIR}/library/KnobConfig.cmake.in ${PROJECT_BINARY_DIR}/library/KnobConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/library/KnobConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/library/KnobConfig.cmake ${PROJECT_BINARY_DIR}/library/KnobConfigVersion.cmake
  DESTINATION ${knob_cmake_dir} COMPONENT development)
# knob.pc finds the prefix from its own place, so that the install may move.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  message(FATAL_ERROR "knob.pc needs CMAKE_INSTALL_LIBDIR relative to the prefix, not ${CMAKE_INSTALL_LIBDIR}")
endif()
file(RELATIVE_PATH KNOB_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/library/knob.pc.in ${PROJECT_BINARY_DIR}/library/knob.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/library/knob.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
