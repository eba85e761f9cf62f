# SPDX-License-Identifier: MIT
# Installing the program (cmake --install) and its packages (CPack, through
# scripts/package), in the conventional folders of GNUInstallDirs:
#
# Linux: bin/knob, a desktop entry with the knob's icon in the hicolor theme
# (the committed resources/icons: MAINICON at 32 x 32 and larger sizes),
# AppStream metainfo and a manual page. CPack makes a .deb and an RPM of
# them; each adds what its format wants beside (packaging/PackageDocs.cmake):
# the .deb the copyright file and changelog of debian/, the RPM the licence.
# Windows: bin/knob.exe with a version resource, and its licence in
# share/doc/knob/LICENSE.txt; CPack makes an NSIS installer and a zip.
#
# Installs are not stripped unless asked (cmake --install --strip); the
# packages of CPack are (CPACK_STRIP_FILES), and debhelper strips the Debian
# package's program itself, keeping its symbols in the -dbgsym package. The
# packages are the same bytes from the same sources whatever the path, umask
# and time zone of the build, given the same SOURCE_DATE_EPOCH (scripts/package
# sets it to the date of the newest entry of debian/changelog).

set(knob_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
include(GNUInstallDirs)

# The program's one name, in the menus, the metainfo, the manual page, the
# installer and the lists of installed programs; its window keeps the title
# Form1, and the desktop entry names the window's class (StartupWMClass).
set(KNOB_DISPLAY_NAME "Knob")
# The name of the desktop entry and the metainfo, and the developer's ID
# there: reverse-DNS names of the project's domain, a placeholder
# (knob.example.org) until the project has one of its own, as is the
# maintainer's address in debian/control.
set(KNOB_APP_ID org.example.knob)
set(KNOB_DEVELOPER_ID org.example.knob)

# What debian/control says of the package, for every package: the
# maintainer, section, priority, summary and description.
file(READ ${PROJECT_SOURCE_DIR}/debian/control knob_control)
foreach(field Maintainer Section Priority)
  if(NOT knob_control MATCHES "\n${field}: ([^\n]+)")
    message(FATAL_ERROR "debian/control has no field ${field}")
  endif()
  string(TOUPPER "${field}" name)
  set(KNOB_CONTROL_${name} "${CMAKE_MATCH_1}")
endforeach()
if(NOT knob_control MATCHES "\nDescription: ([^\n]+)\n((( [^\n]*)(\n|$))+)")
  message(FATAL_ERROR "debian/control has no field Description with a summary and a description")
endif()
set(KNOB_SUMMARY "${CMAKE_MATCH_1}")
# The description as text: its lines without their first space, the empty
# line between paragraphs without its full stop.
string(REGEX REPLACE "(^|\n) \\.?" "\\1" KNOB_DESCRIPTION "${CMAKE_MATCH_2}")
string(STRIP "${KNOB_DESCRIPTION}" KNOB_DESCRIPTION)

# The licence, the MIT licence in LICENSE: its copyright line names the
# years and the authors wherever the packages show them.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE KNOB_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT KNOB_COPYRIGHT MATCHES "^Copyright \\(c\\) ([0-9, -]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEARS AUTHORS'")
endif()
set(KNOB_COPYRIGHT_YEARS "${CMAKE_MATCH_1}")
set(KNOB_AUTHORS "${CMAKE_MATCH_2}")

# Directories of the packages are 0755 whatever the umask of the build: for
# those that cmake --install makes, and (packaging/PackageDocs.cmake) for
# those of CPack's staging folder.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS knob RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The generator of the pictures and icons (the target pictures draws them
# anew into resources/), where it can run.
if(NOT CMAKE_CROSSCOMPILING AND ZLIB_FOUND AND NOT TARGET make_pictures)
  add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${PROJECT_BINARY_DIR}/resources)
endif()

if(WIN32)
  # The version resource, beside the resources of resources/knob.rc.
  if(KNOB_PLATFORM STREQUAL "win32")
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${PROJECT_BINARY_DIR}/resources/version.rc @ONLY)
    target_sources(knob PRIVATE ${PROJECT_BINARY_DIR}/resources/version.rc)
  endif()

  # The licence, with the line ends of Windows.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE knob_license)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt CONTENT "${knob_license}" @ONLY NEWLINE_STYLE DOS)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  set(knob_icon_sizes 32 48 64 128 256) # as make_pictures --icons draws them
  foreach(size IN LISTS knob_icon_sizes)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/knob-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME knob.png)
  endforeach()

  # The manual page, compressed as Debian ships them (no name or time stamp
  # in the gzip header, so that every build gives the same bytes).
  configure_file(${knob_packaging_dir}/knob.1.in ${PROJECT_BINARY_DIR}/packaging/knob.1 @ONLY)
  find_program(KNOB_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/knob.1.gz
    COMMAND ${KNOB_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/packaging/knob.1 -c > ${PROJECT_BINARY_DIR}/packaging/knob.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/knob.1
    COMMENT "Compressing the manual page knob.1")
  add_custom_target(packaging_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/knob.1.gz)

  configure_file(${knob_packaging_dir}/knob.desktop.in ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.desktop @ONLY)
  configure_file(${knob_packaging_dir}/knob.metainfo.xml.in ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.metainfo.xml
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/knob.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The RPM's changelog, from debian/changelog: each entry's date, author
  # and version, then its items.
  file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog knob_lines)
  set(knob_rpm_changelog "")
  set(knob_items "")
  foreach(line IN LISTS knob_lines)
    if(line MATCHES "^knob \\(([^)]+)\\) ")
      set(knob_entry_version "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  \\* (.*)")
      string(APPEND knob_items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)")
      string(APPEND knob_items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      string(APPEND knob_rpm_changelog
        "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${knob_entry_version}-1\n"
        "${knob_items}\n")
      set(knob_items "")
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/rpm-changelog "${knob_rpm_changelog}")
endif()

# --- CPack ---------------------------------------------------------------------
set(CPACK_PACKAGE_NAME knob)
set(CPACK_PACKAGE_VENDOR "${KNOB_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${KNOB_CONTROL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KNOB_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${KNOB_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${KNOB_DISPLAY_NAME}")
set(CPACK_STRIP_FILES ON)
# Read by packaging/PackageDocs.cmake, which runs in CPack's staging folder
# before each package is made.
set(CPACK_PRE_BUILD_SCRIPTS ${knob_packaging_dir}/PackageDocs.cmake)
set(CPACK_KNOB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KNOB_GZIP "${KNOB_GZIP}")

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # The installer: our own script (packaging/nsis/NSIS.template.in), a 64-bit
  # installer for the 64-bit program.
  list(PREPEND CMAKE_MODULE_PATH ${knob_packaging_dir}/nsis)
  set(CPACK_NSIS_PACKAGE_NAME "${KNOB_DISPLAY_NAME}")
  set(CPACK_NSIS_DISPLAY_NAME "${KNOB_DISPLAY_NAME}")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY knob)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/mainicon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/mainicon.ico)
  set(CPACK_NSIS_KNOB_SHORTCUT "${KNOB_DISPLAY_NAME}")
  set(CPACK_NSIS_KNOB_PROGRAM "${CMAKE_INSTALL_BINDIR}\\\\knob.exe") # written into CPackConfig.cmake
  set(CPACK_NSIS_KNOB_SUMMARY "${KNOB_SUMMARY}")
  set(CPACK_NSIS_KNOB_COPYRIGHT "${KNOB_COPYRIGHT}")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt)
else()
  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "${KNOB_CONTROL_SECTION}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "${KNOB_CONTROL_PRIORITY}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # libsdl2, Xlib and libc, as dpkg-shlibdeps finds them
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

  # The RPM: its dependencies found by rpmbuild (the libraries the program
  # links), its dates SOURCE_DATE_EPOCH and no build host, so that two builds
  # give the same bytes; it owns only its own folders.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Amusements/Graphics")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${KNOB_DESCRIPTION}")
  set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/packaging/rpm-changelog)
  set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/knob/LICENSE")
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${KNOB_CONTROL_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none")
  set(knob_shared_dirs ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/licenses
    ${CMAKE_INSTALL_DATADIR}/icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  foreach(size IN LISTS knob_icon_sizes)
    list(APPEND knob_shared_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}
      ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  list(TRANSFORM knob_shared_dirs PREPEND /usr/)
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${knob_shared_dirs})
endif()

include(CPack)
