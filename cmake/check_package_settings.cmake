# Read by cpack before it makes any package (CPACK_PROJECT_CONFIG_FILE), and by the configuration
# of the build meant for the Debian packages: stops either where the build cannot make Debian
# packages fit to hand out. The Windows .zip names no maintainer, and holds the program linked
# statically.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(NOT CPACK_PACKAGE_CONTACT)
  message(FATAL_ERROR "The packages need a maintainer: set TONVERT_PACKAGE_MAINTAINER=\"Name "
                      "<address>\" in the environment of `cmake --workflow --preset package`, or "
                      "configure the build with -DTONVERT_PACKAGE_MAINTAINER=\"Name <address>\".")
endif()
if(CPACK_TONVERT_STATIC_PROGRAM)
  message(FATAL_ERROR "The packages need the program linked dynamically against libc alone: "
                      "make them from the `package` preset's build, with "
                      "`cmake --workflow --preset package`.")
endif()
