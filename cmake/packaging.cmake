# The Debian packages that `cpack -G DEB` makes of the installed components: tonvert (component
# `program`: the command and its manual page), libtonvert1 (`runtime`: the shared library, when the
# build has one) and libtonvert-dev (`development`: what a program needs to build against the
# library). The `package` preset builds what they hold: there the program is linked dynamically
# against libc alone, as Debian expects of a packaged program (compiled without exceptions and
# without guards on static objects, it needs nothing of the C++ runtime library that could not be
# linked in), and hardened the way Debian hardens its own packages; the default build links it
# statically for a faster start. The preset installs into /usr, so that the libraries go into
# Debian's folder for the machine's architecture, and puts the documents, which are the library's
# examples, into libtonvert-dev's own folder of them.

set(TONVERT_PACKAGE_MAINTAINER "" CACHE STRING
    "The Maintainer of the Debian packages, \"Name <address>\"; no package is made without one")
set(CPACK_PACKAGE_CONTACT "${TONVERT_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_TONVERT_STATIC_PROGRAM ${TONVERT_STATIC_PROGRAM})
# Checked when cpack starts, since any build can be packaged, and for the build meant for the
# packages already here, so that it stops before it is built.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/check_package_settings.cmake)
if(TONVERT_DEBIAN_PACKAGES)
  set(CPACK_GENERATOR DEB)
  include(${CPACK_PROJECT_CONFIG_FILE})
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# Each package's description below starts with its own one-line synopsis; left set, the project's
# description would be put in front of every one of them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(tonvert_about_library
    "It decodes tunes for the AY-3-8910 family of sound chips (the YM2149 among\n\
them) from the compressed MYM format, writes them as uncompressed PSG files\n\
and moves them to a chip with another clock.")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tonvert)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "convert MYM chip-music register logs to PSG files\n\
tonvert expands tunes for the AY-3-8910 family of sound chips (the YM2149\n\
among them) from the compressed MYM format into the uncompressed PSG format,\n\
and can move a tune to a chip with another clock so that it keeps its pitch.\n\
tonvert-pack packs PSG and MYM files the other way, into MYM files as small\n\
as a search of every block's codes finds. tonvert-render plays MYM and PSG\n\
files through an emulation of the chip into WAV files.\n\
\n\
This package holds the three commands and their manual pages.")

# The shared library's package tells dpkg-shlibdeps what a program built with it depends on (the
# shlibs file: this version or a later one), and has ldconfig update its cache through a trigger.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtonvert1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/debian/libtonvert1/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "chip-music converter library of tonvert - shared library\n\
${tonvert_about_library}\n\
\n\
This package holds the shared library, with the library's C interface, which\n\
the programs built with it load when they start.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtonvert-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "chip-music converter library of tonvert - development files\n\
${tonvert_about_library}\n\
\n\
This package holds what a program needs to be built with the library: the\n\
headers of its C and C++ interfaces, the static library, the link to the\n\
shared one, the files through which pkg-config and CMake find them, and an\n\
example in C.")
get_cmake_property(tonvert_components COMPONENTS)
if(runtime IN_LIST tonvert_components)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtonvert1 (= ${PROJECT_VERSION})")
endif()

# Every package carries the licence, in Debian's machine-readable copyright format, and the
# changelog, in Debian's format, which cmake/add_debian_files.cmake makes from CHANGELOG.md and puts
# into the staged packages with the copyright.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" ignored "${licence}")
set(licence_holders "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" grant_start)
string(SUBSTRING "${licence}" ${grant_start} -1 licence_grant)
# The format indents the licence's text by one space and writes its empty lines as " .".
string(STRIP "${licence_grant}" licence_grant)
string(REPLACE "\n" "\n " licence_grant "${licence_grant}")
string(REPLACE "\n \n" "\n .\n" licence_grant "${licence_grant}")
set(CPACK_TONVERT_COPYRIGHT ${PROJECT_BINARY_DIR}/debian/copyright)
file(WRITE ${CPACK_TONVERT_COPYRIGHT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${licence_holders}
Comment: Expat is the name Debian gives to the most common MIT licence.
License: Expat
 ${licence_grant}
")
set(CPACK_TONVERT_CHANGES ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_TONVERT_DEBIAN_FILES ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress_manual_pages.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/add_debian_files.cmake)

# On Windows, `cpack` makes a .zip of the programs with their licence, a README.txt for those who
# run them, in Windows' line endings, and the project's README, the full documentation.
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT program)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/README.md DESTINATION .
          COMPONENT program)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
include(CPack)
