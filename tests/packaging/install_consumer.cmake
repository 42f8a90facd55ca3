# Installs the build into a fresh prefix, then configures, builds and runs the consumer project
# against it, the way another program uses the installed library through find_package(tonvert).
#   cmake -D BUILD_DIR=... -D CONFIG=... -D WORK_DIR=... -D CONSUMER_DIR=... -D GENERATOR=...
#         -D CXX_COMPILER=... -D CXX_FLAGS=... -D LINKER_FLAGS=... -P install_consumer.cmake
# The compiler, flags and generator are the build's own, so that a consumer of an instrumented
# library links the sanitizers' runtime too.
function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${WORK_DIR}/prefix")
run(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix" "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer")
