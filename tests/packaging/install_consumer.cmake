# Builds and runs a consumer of the installed library, the way another program uses it. The build
# is installed once into WORK_DIR/prefix by the test that runs this script with KIND=install; the
# others build a consumer against that prefix into WORK_DIR/KIND:
#   KIND=cxx         the C++ consumer, through find_package(tonvert)
#   KIND=c           the C consumer, through find_package(tonvert), with a C compiler alone
#   KIND=pkg-config  the C consumer, through pkg-config, with a C compiler alone
# Each C consumer is linked with the shared library and with the static one, where each was
# installed.
#   cmake -D KIND=... -D BUILD_DIR=... -D CONFIG=... -D WORK_DIR=... -D CONSUMER_DIR=...
#         -D GENERATOR=... -D C_COMPILER=... -D CXX_COMPILER=... -D C_FLAGS=... -D CXX_FLAGS=...
#         -D LINKER_FLAGS=... -P install_consumer.cmake
# The compilers, flags and generator are the build's own, so that a consumer of an instrumented
# library links the sanitizers' runtime too.
function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(build "${WORK_DIR}/${KIND}")
file(REMOVE_RECURSE "${build}")

if(KIND STREQUAL "install")
  file(REMOVE_RECURSE "${prefix}")  # what an earlier build installed, and this one does not
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${prefix}")
  # Each installed header compiles alone, included as a user includes it from the installed tree:
  # none of them includes a header that is not installed.
  file(GLOB_RECURSE headers RELATIVE "${prefix}/include" "${prefix}/include/tonvert/*.h"
       "${prefix}/include/tonvert/*.hpp")
  if(NOT headers)
    message(FATAL_ERROR "No headers were installed in ${prefix}/include/tonvert")
  endif()
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" source)
    file(WRITE "${build}/${source}.cc" "#include <${header}>\n")
    run(${CXX_COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror ${cxx_flags}
        -I "${prefix}/include" "${build}/${source}.cc")
  endforeach()
elseif(KIND STREQUAL "cxx" OR KIND STREQUAL "c")
  # The consumer project builds with this one language, and its programs are named consumer*.
  string(TOUPPER ${KIND} language)
  run(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_BUILD_TYPE=${CONFIG}"
      "-DCMAKE_${language}_COMPILER=${${language}_COMPILER}"
      "-DCMAKE_${language}_FLAGS=${${language}_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  run(${CMAKE_COMMAND} --build "${build}")
  file(GLOB consumers LIST_DIRECTORIES false "${build}/consumer*")
  if(NOT consumers)
    message(FATAL_ERROR "The consumer project built no consumer in ${build}")
  endif()
  foreach(consumer IN LISTS consumers)
    run("${consumer}")
  endforeach()
elseif(KIND STREQUAL "pkg-config")
  find_program(PKG_CONFIG pkg-config REQUIRED)
  file(GLOB pc_files "${prefix}/lib*/pkgconfig/tonvert.pc" "${prefix}/lib/*/pkgconfig/tonvert.pc")
  get_filename_component(pc_dir "${pc_files}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  foreach(query cflags libs static)
    set(arguments --${query})
    if(query STREQUAL "static")
      set(arguments --static --libs)
    endif()
    execute_process(COMMAND ${PKG_CONFIG} ${arguments} tonvert OUTPUT_VARIABLE flags
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(${query}_flags UNIX_COMMAND "${flags}")
  endforeach()
  separate_arguments(build_flags UNIX_COMMAND "${C_FLAGS} ${LINKER_FLAGS}")
  set(compile ${C_COMPILER} -std=c99 -pedantic -Wall -Wextra -Werror ${build_flags}
      ${cflags_flags} "${CONSUMER_DIR}/consumer.c")
  file(MAKE_DIRECTORY "${build}")
  run(${compile} ${libs_flags} -o "${build}/consumer_shared")
  execute_process(COMMAND ${PKG_CONFIG} --variable=libdir tonvert OUTPUT_VARIABLE libdir
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}" "${build}/consumer_shared")
  if(EXISTS "${libdir}/libtonvert.a")
    # The linker takes the shared library where it finds both, unless told otherwise.
    run(${compile} -Wl,-Bstatic ${static_flags} -Wl,-Bdynamic -o "${build}/consumer_static")
    run("${build}/consumer_static")
  endif()
else()
  message(FATAL_ERROR "No consumer of kind ${KIND}")
endif()
