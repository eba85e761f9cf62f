# SPDX-License-Identifier: MIT
# Run by cpack once it has installed a package's files into its staging
# folder (CPACK_PRE_BUILD_SCRIPTS): every folder there becomes 0755, as a
# package's folders are, whatever the umask that cpack runs with. cmake's
# install makes folders with the umask applied, 0700 under umask 077; the
# files have the permissions that the install rules give them.
file(GLOB_RECURSE knob_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" LISTS knob_staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
         WORLD_EXECUTE)
  endif()
endforeach()
