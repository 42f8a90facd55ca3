# Run by cpack once the files of the packages are staged (CPACK_PRE_BUILD_SCRIPTS): gives every
# package the files Debian asks of each one, in usr/share/doc/<package>: the copyright and
# licence, and the changelog, made from CHANGELOG.md and compressed with `gzip -9n` as Debian's
# tools do (the -n leaves out the name and time stamp so that a package is the same from one build
# to the next). A package with lintian overrides (cmake/debian/<package>/lintian-overrides) gets
# them in usr/share/lintian/overrides/<package>.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${CPACK_TOPLEVEL_DIRECTORY}/changelog)
execute_process(COMMAND awk -v "version=${CPACK_PACKAGE_VERSION}"
                            -v "maintainer=${CPACK_PACKAGE_CONTACT}" -v "date=${date}"
                            -f ${CPACK_TONVERT_DEBIAN_FILES}/changelog.awk
                            ${CPACK_TONVERT_CHANGES} ${CPACK_TONVERT_CHANGES}
                OUTPUT_FILE ${changelog} COMMAND_ERROR_IS_FATAL ANY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(staged ${CPACK_TEMPORARY_DIRECTORY}/${component})
  if(NOT IS_DIRECTORY ${staged})
    continue()  # a component without files makes no package
  endif()
  set(usr ${staged}${CPACK_PACKAGING_INSTALL_PREFIX})
  file(MAKE_DIRECTORY ${usr}/share/doc/${package})
  file(COPY_FILE ${CPACK_TONVERT_COPYRIGHT} ${usr}/share/doc/${package}/copyright)
  execute_process(COMMAND gzip -9nc ${changelog}
                  OUTPUT_FILE ${usr}/share/doc/${package}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  set(overrides ${CPACK_TONVERT_DEBIAN_FILES}/${package}/lintian-overrides)
  if(EXISTS ${overrides})
    file(MAKE_DIRECTORY ${usr}/share/lintian/overrides)
    file(COPY_FILE ${overrides} ${usr}/share/lintian/overrides/${package})
  endif()
endforeach()
