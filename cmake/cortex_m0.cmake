# The build for a Cortex-M0 microcontroller with no operating system (the cortex-m0 preset): beside
# the static library, the example firmware (examples/cortex-m0) and the firmware that its tests run
# under QEMU (tests/cortex_m0), all made by cmake/firmware.cmake's functions.
enable_language(ASM)
include(${CMAKE_CURRENT_LIST_DIR}/firmware.cmake)
add_subdirectory(${PROJECT_SOURCE_DIR}/examples/cortex-m0)
if(BUILD_TESTING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/cortex_m0)
endif()
