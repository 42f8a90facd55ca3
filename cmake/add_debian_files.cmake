# Run by cpack once the files of the packages are staged (CPACK_PRE_BUILD_SCRIPTS): gives every
# package the files Debian asks of each one, in usr/share/doc/<package>: the copyright and
# licence, and the changelog, compressed with `gzip -9n` as Debian's tools do (the -n leaves out
# the name and time stamp so that a package is the same from one build to the next).
list(GET CPACK_TONVERT_DEBIAN_FILES 0 copyright)
list(GET CPACK_TONVERT_DEBIAN_FILES 1 changelog)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(staged ${CPACK_TEMPORARY_DIRECTORY}/${component})
  if(NOT IS_DIRECTORY ${staged})
    continue()  # a component without files makes no package
  endif()
  set(doc ${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  file(COPY_FILE ${copyright} ${doc}/copyright)
  execute_process(COMMAND gzip -9nc ${changelog} OUTPUT_FILE ${doc}/changelog.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
