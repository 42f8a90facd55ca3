# Cross-builds tonvert for Linux on IBM Z (the s390x preset), a big-endian machine: its test run
# shows that nothing depends on the host's byte order. It runs under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
