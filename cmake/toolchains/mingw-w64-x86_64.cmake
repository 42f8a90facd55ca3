# Cross-builds tonvert for 64-bit Windows with Debian's MinGW-w64 compilers:
#   cmake -B build/windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
# (or the windows preset). The programs built run under Wine, in a Wine prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tonvert_triple x86_64-w64-mingw32)

# The POSIX-threads variant of the compilers: its C++ runtime has std::thread and std::mutex,
# which GoogleTest uses.
set(CMAKE_C_COMPILER ${tonvert_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tonvert_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${tonvert_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tonvert_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in, so that a program or DLL needs no MinGW DLLs
# beside it, on a Windows machine as under Wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# Wine gives files their Linux names in the character set of the locale: in the C locale, which a
# bare system or a CI job may have, no name with letters beyond ASCII can be made.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all LC_ALL=C.UTF-8 wine)
