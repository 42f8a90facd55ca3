# Cross-builds tonvert for Linux on 64-bit ARM (the aarch64 preset); it runs under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
