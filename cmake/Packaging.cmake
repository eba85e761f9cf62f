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

# What debian/control says of the packages: the maintainer and priority of
# all, and each binary package's section, summary and description (for the
# RPMs, the installer and the metainfo as well).
file(READ ${PROJECT_SOURCE_DIR}/debian/control knob_control)
foreach(field Maintainer Section Priority)
  if(NOT knob_control MATCHES "\n${field}: ([^\n]+)")
    message(FATAL_ERROR "debian/control has no field ${field}")
  endif()
  string(TOUPPER "${field}" name)
  set(KNOB_CONTROL_${name} "${CMAKE_MATCH_1}")
endforeach()
# knob_control_package(<package> <prefix>): sets <prefix>_SECTION (the
# source's where the package names none), <prefix>_SUMMARY and
# <prefix>_DESCRIPTION, the description as text: its lines without their
# first space, the empty line between paragraphs without its full stop.
function(knob_control_package package prefix)
  if(NOT knob_control MATCHES "\nPackage: ${package}\n(([^\n]+\n?)+)")
    message(FATAL_ERROR "debian/control has no package ${package}")
  endif()
  set(stanza "\n${CMAKE_MATCH_1}")
  set(section "${KNOB_CONTROL_SECTION}")
  if(stanza MATCHES "\nSection: ([^\n]+)")
    set(section "${CMAKE_MATCH_1}")
  endif()
  if(NOT stanza MATCHES "\nDescription: ([^\n]+)\n((( [^\n]*)(\n|$))+)")
    message(FATAL_ERROR "debian/control: the package ${package} has no Description with a summary and a description")
  endif()
  set(${prefix}_SECTION "${section}" PARENT_SCOPE)
  set(${prefix}_SUMMARY "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(REGEX REPLACE "(^|\n) \\.?" "\\1" text "${CMAKE_MATCH_2}")
  string(STRIP "${text}" text)
  set(${prefix}_DESCRIPTION "${text}" PARENT_SCOPE)
endfunction()
knob_control_package(knob KNOB)
knob_control_package(libknob1 KNOB_LIBRARY)
knob_control_package(libknob-dev KNOB_DEVELOPMENT)
knob_control_package(knobstrip KNOB_STRIP)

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

# The program's files are the component "program"; the library's are
# "runtime" and "development" (cmake/Library.cmake), knobstrip's "tools"
# (tools/knobstrip).
install(TARGETS knob RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

# The generator of the pictures and icons (the target pictures draws them
# anew into resources/), where it can run.
if(NOT CMAKE_CROSSCOMPILING AND ZLIB_FOUND AND NOT TARGET make_pictures)
  add_subdirectory(${PROJECT_SOURCE_DIR}/resources ${PROJECT_BINARY_DIR}/resources)
endif()

if(WIN32)
  # The DLL's time stamps (its header's and its export table's, which the
  # linker takes from SOURCE_DATE_EPOCH or the clock) are 0, so that a DLL
  # linked before scripts/package set SOURCE_DATE_EPOCH is the same bytes
  # (stripping sets only the header's).
  if(TARGET knob_shared)
    target_link_options(knob_shared PRIVATE LINKER:--no-insert-timestamp)
  endif()

  # The version resource, beside the resources of resources/knob.rc.
  if(KNOB_PLATFORM STREQUAL "win32")
    configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${PROJECT_BINARY_DIR}/resources/version.rc @ONLY)
    target_sources(knob PRIVATE ${PROJECT_BINARY_DIR}/resources/version.rc)
  endif()

  # The licence, with the line ends of Windows: with the program and, for
  # the library's files, which are unpacked apart from it (the zip knob-dev),
  # with them.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE knob_license)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt CONTENT "${knob_license}" @ONLY NEWLINE_STYLE DOS)
  foreach(component program development)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
      COMPONENT ${component})
  endforeach()
else()
  set(knob_icon_sizes 32 48 64 128 256) # as make_pictures --icons draws them
  foreach(size IN LISTS knob_icon_sizes)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/knob-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME knob.png COMPONENT program)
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
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT program)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${KNOB_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/knob.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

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
# The packages of each generator hold these components
# (packaging/CPackGenerators.cmake decides, for each, how):
#   DEB    the program alone: knob_<version>_amd64.deb, the upstream twin of
#          the Debian package knob (the library's and knobstrip's Debian
#          packages are the Debian source package's alone, debian/)
#   RPM    one package a component, as RPM distributions name them: knob,
#          knob-libs (the shared library), knob-devel (the rest of the
#          library), knobstrip
#   NSIS   one installer: the program, and two options, "Development files"
#          (the library: runtime and development) and knobstrip
#   ZIP    knob-<version>-win64.zip, the programs (knob.exe, knobstrip.exe),
#          and knob-dev-<version>-win64.zip, the library
set(CPACK_PACKAGE_NAME knob)
set(CPACK_PACKAGE_VENDOR "${KNOB_AUTHORS}")
set(CPACK_PACKAGE_CONTACT "${KNOB_CONTROL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KNOB_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${KNOB_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${KNOB_DISPLAY_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program runtime development tools)
# Read by packaging/CPackGenerators.cmake, which cpack includes for each
# generator, and packaging/PackageDocs.cmake, which runs in CPack's staging
# folder before each package is made.
set(CPACK_PROJECT_CONFIG_FILE ${knob_packaging_dir}/CPackGenerators.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${knob_packaging_dir}/PackageDocs.cmake)
set(CPACK_KNOB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KNOB_BINARY_DIR ${PROJECT_BINARY_DIR})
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
  # What the installer's page of components says of each option.
  set(CPACK_NSIS_KNOB_DEVELOPMENT_TEXT
    "The knob library for programs of your own: libknob-1.dll, its import library, the static library, knob.h, and the files of CMake's find_package(Knob) and of pkg-config.")
  set(CPACK_NSIS_KNOB_STRIP_TEXT
    "knobstrip.exe, the command-line tool that turns a PNG picture of a knob into a strip of frames for plugins and GUIs.")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt)
else()
  set(CPACK_GENERATOR DEB RPM)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "${KNOB_SECTION}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "${KNOB_CONTROL_PRIORITY}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # libsdl2, Xlib and libc, as dpkg-shlibdeps finds them
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

  # The RPMs: their dependencies found by rpmbuild (the libraries each
  # links), their dates SOURCE_DATE_EPOCH and no build host, so that two
  # builds give the same bytes; each owns only its own folders. The static
  # library keeps its debugging information, as RPM distributions ship
  # static libraries (rpmbuild would strip it with strip -g).
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/packaging/rpm-changelog)
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${KNOB_CONTROL_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none
%define __brp_strip_static_archive %{nil}")
  # Each component's RPM: its name, group, summary, description (those of
  # its Debian package) and licence (packaging/PackageDocs.cmake puts it in
  # place); knob-devel needs the knob-libs of its own build.
  set(CPACK_RPM_MAIN_COMPONENT program)
  set(knob_rpm_program knob "Amusements/Graphics" KNOB)
  set(knob_rpm_runtime knob-libs "System Environment/Libraries" KNOB_LIBRARY)
  set(knob_rpm_development knob-devel "Development/Libraries" KNOB_DEVELOPMENT)
  set(knob_rpm_tools knobstrip "Applications/Multimedia" KNOB_STRIP)
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    list(GET knob_rpm_${component} 0 name)
    list(GET knob_rpm_${component} 1 group)
    list(GET knob_rpm_${component} 2 control)
    string(TOUPPER ${component} COMPONENT)
    set(CPACK_RPM_${COMPONENT}_PACKAGE_NAME ${name})
    set(CPACK_RPM_${COMPONENT}_PACKAGE_GROUP "${group}")
    set(CPACK_RPM_${COMPONENT}_PACKAGE_SUMMARY "${${control}_SUMMARY}")
    set(CPACK_RPM_${COMPONENT}_PACKAGE_DESCRIPTION "${${control}_DESCRIPTION}")
    set(CPACK_RPM_${COMPONENT}_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/${name}/LICENSE")
    set(CPACK_KNOB_RPM_NAME_${component} ${name})
  endforeach()
  set(CPACK_RPM_DEVELOPMENT_PACKAGE_REQUIRES "knob-libs%{?_isa} = ${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}")
  # knob-devel holds the library's reference too, as libknob-dev does.
  list(APPEND CPACK_RPM_DEVELOPMENT_USER_FILELIST "%doc /usr/${CMAKE_INSTALL_DATADIR}/doc/knob-devel/library.md")
  set(CPACK_KNOB_RPM_DOCS_development ${PROJECT_SOURCE_DIR}/docs/library.md)
  # The dynamic linker's cache, where the distribution keeps it up to date
  # with scriptlets (openSUSE; Fedora's own triggers make them redundant).
  set(CPACK_RPM_RUNTIME_POST_INSTALL_SCRIPT_FILE ${knob_packaging_dir}/ldconfig.sh)
  set(CPACK_RPM_RUNTIME_POST_UNINSTALL_SCRIPT_FILE ${knob_packaging_dir}/ldconfig.sh)

  set(knob_shared_dirs ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo
    ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DATADIR}/licenses
    ${CMAKE_INSTALL_DATADIR}/icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor
    ${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_LIBDIR}/cmake ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_INCLUDEDIR})
  foreach(size IN LISTS knob_icon_sizes)
    list(APPEND knob_shared_dirs ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}
      ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  list(TRANSFORM knob_shared_dirs PREPEND /usr/)
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${knob_shared_dirs})
endif()

include(CPack)
