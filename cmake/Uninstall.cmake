# SPDX-License-Identifier: MIT
# cmake --build <build dir> --target uninstall: removes what cmake --install
# put in place from this build, as its list install_manifest.txt names it
# (cmake/RemoveInstalled.cmake), and says so file by file. Files only: the
# folders stay, since others may share them. An install under DESTDIR is
# removed under the same DESTDIR, which the install notes beside the list.
# Only where knob is the top-level project: otherwise the install is the
# enclosing project's.
if(PROJECT_IS_TOP_LEVEL AND NOT TARGET uninstall)
  install(CODE "file(WRITE \"${PROJECT_BINARY_DIR}/install_destdir.txt\" \"\$ENV{DESTDIR}\")")
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -DDESTDIR_FILE=${PROJECT_BINARY_DIR}/install_destdir.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/RemoveInstalled.cmake
    COMMENT "Removing what cmake --install put in place from ${PROJECT_BINARY_DIR}"
    VERBATIM)
endif()
