# What the cross-builds for Linux on other processors share; the file for a processor sets
# CMAKE_SYSTEM_PROCESSOR and includes this one. Debian's cross compilers for a processor are named
# after its triple and find their libraries in /usr/TRIPLE; the programs built run under qemu-user,
# which finds the target's dynamic loader and libraries there too.
set(CMAKE_SYSTEM_NAME Linux)
set(tonvert_triple ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)

set(CMAKE_C_COMPILER ${tonvert_triple}-gcc)
set(CMAKE_CXX_COMPILER ${tonvert_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${tonvert_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${tonvert_triple})
