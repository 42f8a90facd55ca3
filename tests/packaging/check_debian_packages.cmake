# Builds the Debian packages into a fresh folder and checks what each one holds and says about
# itself: the program's package holds exactly the command and its compressed manual page, the
# library's the archive, the umbrella header and the CMake package files.
#   cmake -D CPACK=... -D CPACK_CONFIG=... -D CONFIG=... -D WORK_DIR=... -D VERSION=...
#         -D MANUAL=<the built page> -P check_debian_packages.cmake
find_program(DPKG_DEB dpkg-deb)
find_program(FILE_COMMAND file)
if(NOT DPKG_DEB OR NOT FILE_COMMAND)
  message("Skipped: cpack's Debian packages need dpkg-deb and file")
  return()
endif()

function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out COMMAND_ERROR_IS_FATAL ANY)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Checks the control fields of the package `name` and that it holds the paths that follow (without
# the leading ./); sets `deb` to the package's file.
function(check_package deb name)
  file(GLOB found "${WORK_DIR}/${name}_${VERSION}_*.deb")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Not one package ${name}_${VERSION}_*.deb in ${WORK_DIR}: ${found}")
  endif()
  run(fields ${DPKG_DEB} --field ${found} Package Version Maintainer Description)
  foreach(field "Package: ${name}\n" "Version: ${VERSION}\n" "Maintainer: [^\n]"
                "Description: [^\n]")
    if(NOT fields MATCHES "${field}")
      message(FATAL_ERROR "${name}: no field \"${field}\" in\n${fields}")
    endif()
  endforeach()
  run(listing ${DPKG_DEB} --contents ${found})
  foreach(path IN LISTS ARGN)
    string(FIND "${listing}" " ./${path}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name} does not hold ${path}:\n${listing}")
    endif()
  endforeach()
  set(${deb} ${found} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run(ignored ${CPACK} -G DEB --config "${CPACK_CONFIG}" -C "${CONFIG}" -B "${WORK_DIR}")

check_package(program_deb tonvert usr/bin/tonvert usr/share/man/man1/tonvert.1.gz)
run(listing ${DPKG_DEB} --contents ${program_deb})
string(REGEX MATCHALL "\n-[^\n]*" files "\n${listing}")
list(LENGTH files count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "tonvert holds more than the command and its page:\n${listing}")
endif()
run(ignored ${DPKG_DEB} --extract ${program_deb} "${WORK_DIR}/program")
run(page gzip -dc "${WORK_DIR}/program/usr/share/man/man1/tonvert.1.gz")
file(READ "${MANUAL}" built_page)
if(NOT page STREQUAL built_page)
  message(FATAL_ERROR "The packaged manual page is not the built one")
endif()

check_package(ignored libtonvert-dev usr/lib/libtonvert.a usr/include/tonvert/tonvert.hpp
              usr/lib/cmake/tonvert/tonvertConfig.cmake
              usr/lib/cmake/tonvert/tonvertConfigVersion.cmake)
