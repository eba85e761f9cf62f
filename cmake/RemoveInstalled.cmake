# SPDX-License-Identifier: MIT
# Script mode: cmake -DMANIFEST=<build dir>/install_manifest.txt
# -DDESTDIR_FILE=<build dir>/install_destdir.txt -P RemoveInstalled.cmake
#
# Removes every file that the manifest names, below $ENV{DESTDIR} as cmake
# --install put it there, saying which, and stops with an error where one
# cannot be removed. A file that is gone already is named as such. A missing
# manifest is an error, since then nothing says what was installed; so is a
# DESTDIR other than the install's, which would remove files that this
# install did not put there.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist. It lists what "
                      "'cmake --install' put in place from this build, and is written by it; "
                      "without it nothing here says what was installed.")
endif()
set(destdir "$ENV{DESTDIR}")
if(EXISTS "${DESTDIR_FILE}")
  file(READ "${DESTDIR_FILE}" installed_destdir)
  if(NOT installed_destdir STREQUAL destdir)
    message(FATAL_ERROR "The last 'cmake --install' from this build put its files under DESTDIR='${installed_destdir}', "
                        "not '${destdir}': uninstall with that DESTDIR. Nothing was removed.")
  endif()
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
foreach(file IN LISTS files)
  set(file "${destdir}${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}: is it yours to remove (sudo)?")
    endif()
    math(EXPR removed "${removed} + 1")
  else()
    message(STATUS "Not there: ${file}")
  endif()
endforeach()
list(LENGTH files listed)
message(STATUS "Removed ${removed} of the ${listed} files that ${MANIFEST} lists")
