# Cross-builds tonvert's library for a Cortex-M0 microcontroller with no operating system (the
# cortex-m0 preset), with Debian's arm-none-eabi toolchain and newlib, and the example firmware,
# which runs under qemu-system-arm's micro:bit (an nRF51: 256 KiB of flash, 16 KiB of RAM).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m0 -mthumb")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-m0 -mthumb")
set(CMAKE_ASM_FLAGS_INIT "-mcpu=cortex-m0 -mthumb")
# A program cannot be linked without a board's start-up code and memory map, so CMake's checks of
# the compilers build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
