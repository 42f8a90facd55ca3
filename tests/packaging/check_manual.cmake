# Renders the manual page with all of groff's warnings on, failing on any warning, and checks that
# the page shows the project's version and how to find the installed one, which the program does
# not print.
#   cmake -D MANUAL=<page> -D VERSION=<version> -P check_manual.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("Skipped: groff is not installed")
  return()
endif()
# Plain text, without the terminal's bold and underlining.
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 -P-cbou "${MANUAL}"
                RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff exits with ${result} on ${MANUAL}:\n${warnings}")
endif()
string(FIND "${page}" "tonvert ${VERSION}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The rendered page does not show \"tonvert ${VERSION}\":\n${page}")
endif()
string(REGEX REPLACE "[ \n]+" " " words "${page}")
foreach(way "dpkg -s tonvert" "tonvert_version_string()")
  string(FIND "${words}" "${way}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The rendered page does not say how to find the installed version with "
                        "\"${way}\":\n${page}")
  endif()
endforeach()
