# SPDX-License-Identifier: MIT
# Run by cpack once it has installed a package's files into its staging
# folder (CPACK_PRE_BUILD_SCRIPTS), for each generator:
# - DEB: the copyright file and the changelog of debian/ in
#   share/doc/knob, as debhelper installs them into the Debian package;
# - RPM: in each component's folder (one RPM each), the licence in
#   share/licenses/<the RPM's name> (marked %license in the RPM), the
#   component's documents in share/doc/<the RPM's name> (%doc), and its
#   manual pages compressed;
# - NSIS: uninstall.nsh beside the components' folders, which the
#   uninstaller includes: a Delete for every file of every component, then
#   an RMDir for every folder, the deepest first (RMDir removes only what is
#   empty: folders that hold files of the user's stay);
# - every generator: every folder becomes 0755, as a package's folders are,
#   whatever the umask that cpack runs with. cmake's install makes folders
#   with the umask applied, 0700 under umask 077; the files have the
#   permissions that the install rules give them.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(files_mode PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${staging}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_KNOB_SOURCE_DIR}/debian/copyright" "${doc}/copyright")
  execute_process(COMMAND "${CPACK_KNOB_GZIP}" -9 -n -c "${CPACK_KNOB_SOURCE_DIR}/debian/changelog"
    OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress debian/changelog: ${status}")
  endif()
  file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" ${files_mode})
elseif(CPACK_GENERATOR STREQUAL "RPM")
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(share "${staging}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}/share")
    set(name "${CPACK_KNOB_RPM_NAME_${component}}")
    file(MAKE_DIRECTORY "${share}/licenses/${name}")
    file(COPY_FILE "${CPACK_KNOB_SOURCE_DIR}/LICENSE" "${share}/licenses/${name}/LICENSE")
    file(CHMOD "${share}/licenses/${name}/LICENSE" ${files_mode})
    foreach(doc IN LISTS CPACK_KNOB_RPM_DOCS_${component})
      get_filename_component(doc_name "${doc}" NAME)
      file(MAKE_DIRECTORY "${share}/doc/${name}")
      file(COPY_FILE "${doc}" "${share}/doc/${name}/${doc_name}")
      file(CHMOD "${share}/doc/${name}/${doc_name}" ${files_mode})
    endforeach()
    # Manual pages compressed, as the distributions ship them (without a
    # name or time in the header: the same bytes from every build).
    file(GLOB pages "${share}/man/man[1-9]/*.[1-9]")
    foreach(page IN LISTS pages)
      execute_process(COMMAND "${CPACK_KNOB_GZIP}" -9 -n -f "${page}" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${page}: ${status}")
      endif()
    endforeach()
  endforeach()
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  set(deletes "")
  set(folders "")
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${staging}/${component}" "${staging}/${component}/*")
    foreach(path IN LISTS paths)
      string(REPLACE "/" "\\" windows_path "${path}")
      if(IS_DIRECTORY "${staging}/${component}/${path}")
        list(APPEND folders "${windows_path}")
      else()
        list(APPEND deletes "  Delete \"$INSTDIR\\${windows_path}\"\n")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES deletes)
  list(SORT deletes)
  list(REMOVE_DUPLICATES folders)
  # Reversed order of names puts every folder after the folders inside it.
  list(SORT folders)
  list(REVERSE folders)
  set(rmdirs "")
  foreach(folder IN LISTS folders)
    string(APPEND rmdirs "  RMDir \"$INSTDIR\\${folder}\"\n")
  endforeach()
  string(JOIN "" script "; The files and folders of every option, made by packaging/PackageDocs.cmake.\n"
    ${deletes} "${rmdirs}")
  file(WRITE "${staging}/uninstall.nsh" "${script}")
endif()

file(GLOB_RECURSE staged_paths LIST_DIRECTORIES true "${staging}/*")
foreach(path IN ITEMS "${staging}" LISTS staged_paths)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
         WORLD_EXECUTE)
  endif()
endforeach()
