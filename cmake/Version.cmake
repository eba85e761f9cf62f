# SPDX-License-Identifier: MIT
# The version and the release date, from the newest entry of debian/changelog,
# the one place that names them: the project's version, the packages', the
# metainfo's release, the manual page's date and the packages' file dates
# (scripts/package) all come from there. Read before project().
#
# Sets KNOB_VERSION (1.0.0) and KNOB_RELEASE_DATE (2026-12-22).
set(knob_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
file(STRINGS ${knob_changelog} knob_entry LIMIT_COUNT 1)
if(NOT knob_entry MATCHES "^knob \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not start with an entry 'knob (MAJOR.MINOR.PATCH) ...': '${knob_entry}'")
endif()
set(KNOB_VERSION ${CMAKE_MATCH_1})
# The entry's trailer: " -- Name <address>  Tue, 22 Dec 2026 10:00:00 +0000".
file(STRINGS ${knob_changelog} knob_trailer REGEX "^ -- " LIMIT_COUNT 1)
set(knob_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT knob_trailer MATCHES "  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: no date in the newest entry's line ' -- Name <address>  Day, DD Mon YYYY ...'")
endif()
set(knob_day ${CMAKE_MATCH_1})
set(knob_year ${CMAKE_MATCH_3})
list(FIND knob_months ${CMAKE_MATCH_2} knob_month)
if(knob_month LESS 0)
  message(FATAL_ERROR "debian/changelog: the newest entry's date has no month")
endif()
math(EXPR knob_month "${knob_month} + 1")
foreach(part knob_day knob_month)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(KNOB_RELEASE_DATE ${knob_year}-${knob_month}-${knob_day})
