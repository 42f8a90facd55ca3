# The Debian packages that `cpack -G DEB` makes of the installed components.
set(TONVERT_PACKAGE_MAINTAINER "tonvert developers <tonvert@invalid>" CACHE STRING
    "The Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${TONVERT_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress_manual_pages.cmake)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tonvert)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION sound)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "tonvert expands tunes for the AY-3-8910 family of sound chips from the compressed MYM format \
into the uncompressed PSG format, and can move them to a chip with another clock. This package \
holds the command and its manual page.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtonvert-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "The MYM decoder, the PSG writer and the clock rescaler of tonvert as a static C++ library, \
with its headers and the CMake package that find_package(tonvert) reads.")
include(CPack)
