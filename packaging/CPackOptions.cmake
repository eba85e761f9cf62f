# SPDX-License-Identifier: MIT
# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "ZIP")
  # The portable zip: knob.exe and LICENSE.txt at its top.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
