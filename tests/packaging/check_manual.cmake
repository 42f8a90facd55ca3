# Renders the manual page with all of groff's warnings on, failing on any warning, and checks that
# the page shows the project's version.
#   cmake -D MANUAL=<page> -D VERSION=<version> -P check_manual.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("Skipped: groff is not installed")
  return()
endif()
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 "${MANUAL}"
                RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff exits with ${result} on ${MANUAL}:\n${warnings}")
endif()
string(FIND "${page}" "tonvert ${VERSION}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The rendered page does not show \"tonvert ${VERSION}\":\n${page}")
endif()
