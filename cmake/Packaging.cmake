# SPDX-License-Identifier: MIT
# Installing the program (cmake --install) and its packages (CPack, through
# scripts/package).
#
# Linux: bin/knob, a desktop entry with the knob's icon in the hicolor theme
# (drawn at build time by resources/make_pictures, MAINICON at 32 x 32 and
# larger sizes), AppStream metainfo, a manual page, and the copyright and
# changelog files of a Debian package; CPack makes a .deb of it.
# Windows: knob.exe with a version resource, and its licence; CPack makes an
# NSIS installer and a portable zip.
#
# The Release configuration installs the program stripped. The packages are
# the same bytes from the same sources whatever the path, umask and time zone
# of the build, given the same SOURCE_DATE_EPOCH (scripts/package sets it).

set(knob_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

# What the menus and the lists of installed programs call the program: the
# title of its window.
set(KNOB_DISPLAY_NAME "Form1")
set(KNOB_SUMMARY "Brushed-brass control knob to turn with the mouse")
# The name of the desktop entry and the metainfo.
set(KNOB_APP_ID org.example.knob)
set(KNOB_PACKAGE_CONTACT "Knob maintainers <maintainers@knob.example.org>")

# The licence, the MIT licence in LICENSE: its copyright line names the
# years and the authors wherever the packages show them.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE KNOB_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT KNOB_COPYRIGHT MATCHES "^Copyright \\(c\\) ([0-9, -]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEARS AUTHORS'")
endif()
set(KNOB_COPYRIGHT_YEARS "${CMAKE_MATCH_1}")
set(KNOB_AUTHORS "${CMAKE_MATCH_2}")

# Directories of the packages are 0755 whatever the umask of the build: for
# those that cmake --install makes, and (packaging/StagingPermissions.cmake)
# for those of CPack's staging folder.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${knob_packaging_dir}/StagingPermissions.cmake)

# Runs before the program is installed: in Release, installing strips it, as
# cmake --install --strip does.
install(CODE "if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\")
  set(CMAKE_INSTALL_DO_STRIP TRUE)
endif()")

if(WIN32)
  # The version resource, beside the resources of resources/knob.rc.
  if(KNOB_PLATFORM STREQUAL "win32")
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${PROJECT_BINARY_DIR}/resources/version.rc @ONLY)
    target_sources(knob PRIVATE ${PROJECT_BINARY_DIR}/resources/version.rc)
  endif()

  # The licence beside the program, with the line ends of Windows.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE knob_license)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt CONTENT "${knob_license}" @ONLY NEWLINE_STYLE DOS)
  install(TARGETS knob RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)
else()
  include(GNUInstallDirs)
  install(TARGETS knob RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The icons, drawn by the generator of MAINICON, which runs on the build
  # machine: a cross build (the aarch64 tests) installs none.
  if(CMAKE_CROSSCOMPILING)
    message(STATUS "A cross build: the desktop icons are not drawn or installed")
  else()
    if(NOT TARGET make_pictures)
      add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${PROJECT_BINARY_DIR}/resources)
    endif()
    set(knob_icon_sizes 32 48 64 128 256) # as make_pictures --icons draws them
    set(knob_icons "")
    foreach(size IN LISTS knob_icon_sizes)
      list(APPEND knob_icons ${PROJECT_BINARY_DIR}/icons/knob-${size}.png)
      install(FILES ${PROJECT_BINARY_DIR}/icons/knob-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME knob.png)
    endforeach()
    add_custom_command(OUTPUT ${knob_icons}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons
      COMMAND make_pictures --icons ${PROJECT_BINARY_DIR}/icons
      DEPENDS make_pictures
      COMMENT "Drawing the desktop icons"
      VERBATIM)
    add_custom_target(desktop_icons ALL DEPENDS ${knob_icons})
  endif()

  # The manual page, compressed as Debian ships them (no name or time stamp
  # in the gzip header, so that every build gives the same bytes); likewise
  # the changelog.
  find_program(KNOB_GZIP gzip REQUIRED)
  foreach(file knob.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${file}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
      COMMAND ${KNOB_GZIP} -9 -n -c ${knob_packaging_dir}/${file} > ${PROJECT_BINARY_DIR}/packaging/${file}.gz
      DEPENDS ${knob_packaging_dir}/${file}
      COMMENT "Compressing ${file}")
  endforeach()
  add_custom_target(packaging_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/knob.1.gz
                                               ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

  # The copyright file in Debian's machine-readable format, with the terms of
  # LICENSE: its paragraphs indented one space, the empty lines between them
  # a lone full stop.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE knob_license)
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n+" "" knob_license "${knob_license}")
  string(STRIP "${knob_license}" knob_license)
  string(REPLACE "\n\n" "\n.\n" knob_license "${knob_license}")
  string(REPLACE "\n" "\n " KNOB_LICENSE_TERMS " ${knob_license}")
  configure_file(${knob_packaging_dir}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)

  configure_file(${knob_packaging_dir}/knob.desktop.in ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.desktop @ONLY)
  configure_file(${knob_packaging_dir}/knob.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.metainfo.xml
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/knob.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The newest entries of the changelog and the metainfo's releases are this
  # version: a new version needs both.
  file(STRINGS ${knob_packaging_dir}/changelog knob_newest REGEX "^knob \\(" LIMIT_COUNT 1)
  if(NOT knob_newest MATCHES "^knob \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} at the top: add one")
  endif()
  file(STRINGS ${knob_packaging_dir}/knob.metainfo.xml.in knob_newest REGEX "<release " LIMIT_COUNT 1)
  if(NOT knob_newest MATCHES "version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "packaging/knob.metainfo.xml.in names no release ${PROJECT_VERSION} first: add one")
  endif()
endif()

# --- CPack ---------------------------------------------------------------------
set(CPACK_PACKAGE_NAME knob)
set(CPACK_PACKAGE_VENDOR "${KNOB_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${KNOB_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KNOB_SUMMARY}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY knob)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The installer: our own script (packaging/nsis/NSIS.template.in), a 64-bit
  # installer for the 64-bit program.
  list(PREPEND CMAKE_MODULE_PATH ${knob_packaging_dir}/nsis)
  set(CPACK_NSIS_PACKAGE_NAME knob)
  set(CPACK_NSIS_DISPLAY_NAME knob)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY knob)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/mainicon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/mainicon.ico)
  set(CPACK_NSIS_KNOB_SHORTCUT "${KNOB_DISPLAY_NAME}")
  set(CPACK_NSIS_KNOB_SUMMARY "${KNOB_SUMMARY}")
  set(CPACK_NSIS_KNOB_COPYRIGHT "${KNOB_COPYRIGHT}")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt)
  # The zip holds knob.exe and LICENSE.txt, without a folder round them.
  set(CPACK_PROJECT_CONFIG_FILE ${knob_packaging_dir}/CPackOptions.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # libsdl2 and libc, as dpkg-shlibdeps finds them
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # The extended description, after the summary; CPack indents its lines
  # and marks the empty line between paragraphs as the control file wants.
  set(CPACK_PACKAGE_DESCRIPTION "One round brushed-brass control knob in a fixed-size window. Press a mouse
button inside the knob and drag around its centre: the knob turns with the
pointer, anti-aliased, and keeps its angle when the button is released.

The window is called Form1. The program takes no command-line arguments,
reads and writes no files and keeps no settings.")
endif()

include(CPack)
