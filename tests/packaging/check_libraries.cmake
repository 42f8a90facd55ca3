# Checks the built libraries as the systems that load them see them:
#   - libtonvert.so has the SONAME libtonvert.so.<major>, needs no C++ runtime library, and exports
#     the C interface alone: every symbol it defines for others starts with tonvert_;
#   - libtonvert.a leaves no C++ runtime symbol for its user to resolve (operator new or delete,
#     the exception machinery, static guards), so a C program links it with a C compiler alone.
#   cmake -D SHARED=<libtonvert.so or empty> -D STATIC=<libtonvert.a> -D MAJOR=...
#         -D NM=... -D READELF=... -P check_libraries.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT NM OR NOT READELF)
  message("Skipped: the checks need nm and readelf")
  return()
endif()

function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Symbols of the C++ runtime library, as they appear in object files.
set(cxx_runtime "^(_Zn[wa]|_Zd[la]|_ZSt|_ZNSt|_ZTI|_ZTV|__cxa_|__gxx_personality|_Unwind_Resume)")

if(SHARED)
  run(dynamic ${READELF} -d "${SHARED}")
  if(NOT dynamic MATCHES "Library soname: \\[libtonvert\\.so\\.${MAJOR}\\]")
    message(FATAL_ERROR "${SHARED} has no SONAME libtonvert.so.${MAJOR}:\n${dynamic}")
  endif()
  if(dynamic MATCHES "Shared library: \\[(libstdc\\+\\+|libc\\+\\+)[^]]*\\]")
    message(FATAL_ERROR "${SHARED} needs ${CMAKE_MATCH_1}:\n${dynamic}")
  endif()
  run(exported ${NM} -D --defined-only --format=posix "${SHARED}")
  string(REGEX MATCHALL "[^\n]+" lines "${exported}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ ]+" name "${line}")
    if(NOT name MATCHES "^tonvert_")
      message(FATAL_ERROR "${SHARED} exports ${name}, which is not of the C interface")
    endif()
  endforeach()
endif()

# An archive's undefined symbols that none of its own members defines are its user's to resolve.
run(undefined ${NM} --undefined-only --format=posix "${STATIC}")
run(defined ${NM} --defined-only --format=posix "${STATIC}")
string(REGEX MATCHALL "\n[^ \n:]+ [A-Za-z]" defined_lines "\n${defined}")
set(defined_names)
foreach(line IN LISTS defined_lines)
  string(REGEX REPLACE "^\n([^ ]+) .*" "\\1" name "${line}")
  list(APPEND defined_names "${name}")
endforeach()
string(REGEX MATCHALL "\n[^ \n:]+ U" undefined_lines "\n${undefined}")
foreach(line IN LISTS undefined_lines)
  string(REGEX REPLACE "^\n([^ ]+) U" "\\1" name "${line}")
  if(name MATCHES "${cxx_runtime}" AND NOT name IN_LIST defined_names)
    message(FATAL_ERROR "${STATIC} leaves ${name} of the C++ runtime library to its user")
  endif()
endforeach()
message("${SHARED} and ${STATIC} need nothing of C++ and export the C interface alone")
