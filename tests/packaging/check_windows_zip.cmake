# Makes the Windows .zip in a fresh folder, checks that it holds exactly the programs (tonvert,
# tonvert-pack and tonvert-render), the licence, the README for Windows users, in Windows' line endings, and the
# project's README in one top folder, and runs the programs unpacked from it, alone in their
# folder, under the emulator: they need no DLL beside them.
#   cmake -D CPACK=... -D CPACK_CONFIG=... -D CONFIG=... -D WORK_DIR=... -D VERSION=...
#         -D EMULATOR=<the emulator's command, a list> -P check_windows_zip.cmake
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE status)
  set(${output} "${out}" PARENT_SCOPE)
  set(${output}_status "${status}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run(ignored ${CPACK} -G ZIP --config "${CPACK_CONFIG}" -C "${CONFIG}" -B "${WORK_DIR}")
set(top tonvert-${VERSION}-win64)
set(zip "${WORK_DIR}/${top}.zip")
if(NOT EXISTS "${zip}")
  message(FATAL_ERROR "cpack made no ${zip}")
endif()

file(ARCHIVE_EXTRACT INPUT "${zip}" DESTINATION "${WORK_DIR}/unpacked")
file(GLOB_RECURSE held RELATIVE "${WORK_DIR}/unpacked" "${WORK_DIR}/unpacked/*")
list(SORT held)
set(expected ${top}/LICENSE.txt ${top}/README.md ${top}/README.txt ${top}/tonvert-pack.exe
             ${top}/tonvert-render.exe ${top}/tonvert.exe)
if(NOT held STREQUAL expected)
  message(FATAL_ERROR "${zip} holds\n  ${held}\ninstead of\n  ${expected}")
endif()
# file(READ) drops the carriage returns: a file of lines that all end in one is that many bytes
# longer than the text read.
set(readme_path "${WORK_DIR}/unpacked/${top}/README.txt")
file(READ "${readme_path}" readme)
file(SIZE "${readme_path}" readme_size)
string(REGEX MATCH "^[^\n]*" title "${readme}")
string(REGEX MATCHALL "\n" line_ends "${readme}")
list(LENGTH line_ends line_count)
string(LENGTH "${readme}" text_length)
math(EXPR carriage_returns "${readme_size} - ${text_length}")
if(NOT title STREQUAL "tonvert ${VERSION} for Windows (64-bit)" OR
   NOT carriage_returns EQUAL line_count)
  message(FATAL_ERROR "README.txt is not the README for Windows users of tonvert ${VERSION} in "
                      "Windows' line endings:\n${readme}")
endif()

run(output ${EMULATOR} "${WORK_DIR}/unpacked/${top}/tonvert.exe")
set(usage "Usage: tonvert source.mym destination.psg [freq_from freq_to]\n")
if(NOT output_status EQUAL 1 OR NOT output STREQUAL usage)
  message(FATAL_ERROR "The unpacked program ended with ${output_status}, printing\n${output}")
endif()
foreach(program tonvert-pack tonvert-render)
  run(output ${EMULATOR} "${WORK_DIR}/unpacked/${top}/${program}.exe" --version)
  if(NOT output_status EQUAL 0 OR NOT output MATCHES "^${program} \\(tonvert\\) ${VERSION}\r?\n$")
    message(FATAL_ERROR "The unpacked ${program} ended with ${output_status}, printing\n${output}")
  endif()
endforeach()
