# SPDX-License-Identifier: MIT
# Run by cpack once it has installed a package's files into its staging
# folder (CPACK_PRE_BUILD_SCRIPTS), for each generator:
# - DEB: the copyright file and the changelog of debian/ in
#   share/doc/knob, as debhelper installs them into the Debian package;
# - RPM: the licence in share/licenses/knob (the spec marks it %license);
# - every generator: every folder becomes 0755, as a package's folders are,
#   whatever the umask that cpack runs with. cmake's install makes folders
#   with the umask applied, 0700 under umask 077; the files have the
#   permissions that the install rules give them.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(files_mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${staged}/share/doc/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_KNOB_SOURCE_DIR}/debian/copyright" "${doc}/copyright")
  execute_process(COMMAND "${CPACK_KNOB_GZIP}" -9 -n -c "${CPACK_KNOB_SOURCE_DIR}/debian/changelog"
    OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress debian/changelog: ${status}")
  endif()
  file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" ${files_mode})
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(licenses "${staged}/share/licenses/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${licenses}")
  file(COPY_FILE "${CPACK_KNOB_SOURCE_DIR}/LICENSE" "${licenses}/LICENSE")
  file(CHMOD "${licenses}/LICENSE" ${files_mode})
endif()

file(GLOB_RECURSE staged_paths LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" LISTS staged_paths)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
         WORLD_EXECUTE)
  endif()
endforeach()
