# Builds the source with the `package` preset in a fresh folder, makes its Debian packages and
# checks them: one package a component, each with its maintainer, its own synopsis, lines that fit
# 80 columns, the licence and the changelog; the program linked against libc alone; a pkg-config
# file that names /usr plainly; and nothing at all from lintian.
#   cmake -D SOURCE_DIR=... -D WORK_DIR=... -D VERSION=... -D MAINTAINER=... -D SANITIZED=...
#         -P check_debian_packages.cmake
cmake_minimum_required(VERSION 3.25)
if(SANITIZED)
  message("Skipped: the packages are built without the sanitizers, so the test preset's run "
          "checks them")
  return()
endif()
if(NOT MAINTAINER)
  message("Skipped: no maintainer for the packages; configure with "
          "-DTONVERT_PACKAGE_MAINTAINER=\"Name <address>\", or set TONVERT_PACKAGE_MAINTAINER for "
          "the test preset, to build and check them")
  return()
endif()
# Asked for packages, the test fails rather than skips when a tool is missing.
foreach(tool dpkg-deb dpkg-shlibdeps file lintian pkg-config readelf)
  string(MAKE_C_IDENTIFIER ${tool} variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    message(FATAL_ERROR "${tool} is missing: tools/install-packages packaging installs it")
  endif()
endforeach()

# Runs a command, setting `output` to what it prints; fails, showing all it printed, if it fails.
function(run output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexits with ${result}:\n${out}${errors}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

function(fail package what)
  message(FATAL_ERROR "${package}: ${what}" ${ARGN})
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(build "${WORK_DIR}/build")
run(ignored ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" --preset package
    "-DTONVERT_PACKAGE_MAINTAINER=${MAINTAINER}")
run(ignored ${CMAKE_COMMAND} --build "${build}")
run(ignored ${CMAKE_CPACK_COMMAND} -G DEB --config "${build}/CPackConfig.cmake" -B "${WORK_DIR}")
# The components and their packages' names, as cpack saw them, and the folder of the libraries.
include("${build}/CPackConfig.cmake")
load_cache("${build}" READ_WITH_PREFIX "" CMAKE_INSTALL_LIBDIR)
set(libdir usr/${CMAKE_INSTALL_LIBDIR})

file(READ "${SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "Permission is hereby granted.*" licence_grant "${licence}")
string(STRIP "${licence_grant}" licence_grant)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" ignored "${licence}")
set(licence_holders "${CMAKE_MATCH_1}")

# Checks what every package must have and extracts it into WORK_DIR/<package>; sets `listing` to
# the paths of its files and links and `depends` to its Depends field.
set(synopses "")
function(check_package package)
  file(GLOB deb "${WORK_DIR}/${package}_${VERSION}_*.deb")
  list(LENGTH deb count)
  if(NOT count EQUAL 1)
    fail(${package} "not one file ${package}_${VERSION}_*.deb in ${WORK_DIR}: ${deb}")
  endif()
  foreach(field Package Version Maintainer Depends)
    run(value ${dpkg_deb} --field ${deb} ${field})
    string(STRIP "${value}" ${field})
  endforeach()
  if(NOT Package STREQUAL package OR NOT Version STREQUAL VERSION OR
     NOT Maintainer STREQUAL MAINTAINER)
    fail(${package} "it says it is ${Package} ${Version} by ${Maintainer}")
  endif()

  run(description ${dpkg_deb} --field ${deb} Description)
  string(REGEX MATCH "^[^\n]*" synopsis "${description}")
  if(synopsis IN_LIST synopses)
    fail(${package} "another package has the synopsis \"${synopsis}\" too")
  endif()
  set(synopses ${synopses} "${synopsis}" PARENT_SCOPE)
  string(REPLACE "\n" ";" lines "${description}")
  list(LENGTH lines count)
  if(count LESS 3)
    fail(${package} "no extended description:\n${description}")
  endif()
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" columns)
    if(columns GREATER_EQUAL 80)
      fail(${package} "a line of its description takes ${columns} columns:\n${line}")
    endif()
  endforeach()

  run(contents ${dpkg_deb} --contents ${deb})
  # Files and symbolic links, without the links' targets.
  string(REGEX MATCHALL "\n[-l][^\n]* \\./[^\n]*" files "\n${contents}")
  list(TRANSFORM files REPLACE ".* \\./([^ ]*).*" "\\1")
  foreach(path IN LISTS files)
    if(path MATCHES "^usr/share/doc/" AND NOT path MATCHES "^usr/share/doc/${package}/")
      fail(${package} "it puts ${path} among another package's documents")
    endif()
  endforeach()
  set(extracted "${WORK_DIR}/${package}")
  run(ignored ${dpkg_deb} --extract ${deb} "${extracted}")

  # The licence, in Debian's machine-readable format: the same text as LICENSE's.
  set(doc "${extracted}/usr/share/doc/${package}")
  file(READ "${doc}/copyright" copyright)
  string(REGEX REPLACE "\n \\.\n" "\n\n" copyright_text "${copyright}")
  string(REPLACE "\n " "\n" copyright_text "${copyright_text}")
  string(FIND "${copyright_text}" "\n${licence_grant}\n" at)
  if(NOT copyright MATCHES "^Format: " OR NOT copyright MATCHES "\nCopyright: ${licence_holders}\n"
     OR at EQUAL -1)
    fail(${package} "its copyright file does not hold LICENSE:\n${copyright}")
  endif()
  # The changelog's entry says what this version changed, and who packaged it.
  run(changelog gzip -dc "${doc}/changelog.gz")
  string(REGEX MATCH "\n -- [^\n]*" trailer "${changelog}")
  if(NOT changelog MATCHES "^tonvert \\(${VERSION}\\) [^\n]*\n\n  \\* [^\n]" OR
     NOT trailer MATCHES "^\n -- ${MAINTAINER}  ")
    fail(${package} "the changelog has no entry for version ${VERSION} by the maintainer:\n"
                    "${changelog}")
  endif()

  set(listing ${files} PARENT_SCOPE)
  set(depends "${Depends}" PARENT_SCOPE)
endfunction()

# `paths` must be among the package's files.
function(check_holds package listing)
  foreach(path IN LISTS ARGN)
    if(NOT path IN_LIST listing)
      fail(${package} "it does not hold ${path}: ${listing}")
    endif()
  endforeach()
endfunction()

# The shared libraries the file `path` loads.
function(needed_libraries output path)
  run(dynamic ${readelf} --dynamic "${path}")
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
  list(TRANSFORM needed REPLACE "Shared library: \\[(.*)\\]" "\\1")
  set(${output} "${needed}" PARENT_SCOPE)
endfunction()

check_package(tonvert)
set(program_files usr/bin/tonvert usr/share/man/man1/tonvert.1.gz usr/bin/tonvert-pack
                  usr/share/man/man1/tonvert-pack.1.gz usr/bin/tonvert-render
                  usr/share/man/man1/tonvert-render.1.gz usr/share/doc/tonvert/copyright
                  usr/share/doc/tonvert/changelog.gz)
list(SORT listing)
list(SORT program_files)
if(NOT listing STREQUAL program_files)
  fail(tonvert "it holds ${listing}, not ${program_files}")
endif()
foreach(program tonvert tonvert-pack tonvert-render)
  needed_libraries(needed "${WORK_DIR}/tonvert/usr/bin/${program}")
  if(NOT needed STREQUAL "libc.so.6")
    fail(tonvert "${program} loads ${needed}, not libc.so.6 alone")
  endif()
  run(page gzip -dc "${WORK_DIR}/tonvert/usr/share/man/man1/${program}.1.gz")
  file(READ "${build}/man/${program}.1" built_page)
  if(NOT page STREQUAL built_page)
    fail(tonvert "the manual page of ${program} is not the built one")
  endif()
endforeach()

check_package(libtonvert-dev)
check_holds(libtonvert-dev "${listing}" ${libdir}/libtonvert.a
            ${libdir}/cmake/tonvert/tonvertConfig.cmake
            ${libdir}/cmake/tonvert/tonvertConfigVersion.cmake)
set(development_files ${listing})
list(FILTER listing INCLUDE REGEX "^usr/include/tonvert/.*\\.h")
if(NOT listing)
  fail(libtonvert-dev "it holds no headers in usr/include/tonvert/")
endif()
# The pkg-config file names the folders where the package puts them, so that pkg-config knows
# /usr/include for the compiler's own and gives no -I for it.
set(pc_dir "${WORK_DIR}/libtonvert-dev/${libdir}/pkgconfig")
check_holds(libtonvert-dev "${development_files}" ${libdir}/pkgconfig/tonvert.pc)
foreach(query includedir libdir cflags)
  set(arguments --variable=${query})
  if(query STREQUAL "cflags")
    set(arguments --cflags)
  endif()
  run(answer ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH --unset=PKG_CONFIG_ALLOW_SYSTEM_CFLAGS
      "PKG_CONFIG_LIBDIR=${pc_dir}" ${pkg_config} ${arguments} tonvert)
  string(STRIP "${answer}" pc_${query})
endforeach()
if(NOT pc_includedir STREQUAL "/usr/include" OR NOT pc_libdir STREQUAL "/${libdir}" OR
   NOT pc_cflags STREQUAL "")
  file(READ "${pc_dir}/tonvert.pc" pc)
  fail(libtonvert-dev "pkg-config finds the headers in ${pc_includedir} and the libraries in "
                      "${pc_libdir}, and gives the flags \"${pc_cflags}\", from tonvert.pc:\n${pc}")
endif()
set(packages tonvert libtonvert-dev)

if(runtime IN_LIST CPACK_COMPONENTS_ALL)
  # The link that a program is linked through is the development package's.
  check_holds(libtonvert-dev "${development_files}" ${libdir}/libtonvert.so)
  if(NOT depends STREQUAL "libtonvert1 (= ${VERSION})")
    fail(libtonvert-dev "it depends on \"${depends}\", not on libtonvert1 of its own version")
  endif()
  check_package(libtonvert1)
  check_holds(libtonvert1 "${listing}" ${libdir}/libtonvert.so.1)
  needed_libraries(needed "${WORK_DIR}/libtonvert1/${libdir}/libtonvert.so.1")
  if(needed MATCHES "libstdc\\+\\+")
    fail(libtonvert1 "the library loads libstdc++: ${needed}")
  endif()
  list(APPEND packages libtonvert1)
endif()

# One package a component, and no other.
file(GLOB debs "${WORK_DIR}/*.deb")
list(LENGTH debs count)
list(LENGTH packages expected)
if(NOT count EQUAL expected)
  message(FATAL_ERROR "cpack made ${debs}, not one package of each of ${packages}")
endif()

# Errors and warnings alike fail; lintian's informational tags are left out, as by default.
execute_process(COMMAND ${lintian} --allow-root ${debs}
                RESULT_VARIABLE result OUTPUT_VARIABLE findings ERROR_VARIABLE findings)
if(NOT result EQUAL 0 OR NOT findings STREQUAL "")
  message(FATAL_ERROR "lintian exits with ${result} on ${debs}:\n${findings}")
endif()
