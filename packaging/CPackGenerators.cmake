# SPDX-License-Identifier: MIT
# Included by cpack for each generator (CPACK_PROJECT_CONFIG_FILE), with
# CPACK_GENERATOR the generator at work: what each takes of the components
# that cmake/Packaging.cmake lists.
set(knob_build "${CPACK_KNOB_BINARY_DIR};knob")
if(CPACK_GENERATOR STREQUAL "DEB")
  # The program alone, as the Debian package knob holds it.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${knob_build};program;/")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  # One RPM a component.
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING IGNORE)
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  # The installer's options: a folder of files each.
  set(CPACK_COMPONENTS_GROUPING IGNORE)
elseif(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_KNOB_ZIP STREQUAL "dev")
  # The library for developers (the package preset windows-release-dev):
  # knob-dev-<version>-win64.zip.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${knob_build};runtime;/;${knob_build};development;/")
  set(CPACK_PACKAGE_FILE_NAME "knob-dev-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The programs, knob.exe and knobstrip.exe.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${knob_build};program;/;${knob_build};tools;/")
endif()
