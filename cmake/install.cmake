# What `cmake --install` puts under the prefix: the programs tonvert, tonvert-pack and
# tonvert-render and their manual pages (component `program`), the shared library and its SONAME link (component
# `runtime`), and the static library, the link that names the shared one for the linker, the
# pkg-config and CMake package files and the examples (component `development`), which also takes
# the public headers (CMakeLists.txt).
# cmake/packaging.cmake makes a Debian package of each component: tonvert, libtonvert1 and
# libtonvert-dev.
include(CMakePackageConfigHelpers)

configure_file(${PROJECT_SOURCE_DIR}/man/tonvert.1.in ${PROJECT_BINARY_DIR}/man/tonvert.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/tonvert-render.1.in ${PROJECT_BINARY_DIR}/man/tonvert-render.1
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/tonvert-pack.1.in ${PROJECT_BINARY_DIR}/man/tonvert-pack.1
               @ONLY)
install(TARGETS tonvert tonvert-pack tonvert-render RUNTIME COMPONENT program)
if(NOT WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/man/tonvert.1 ${PROJECT_BINARY_DIR}/man/tonvert-pack.1
                ${PROJECT_BINARY_DIR}/man/tonvert-render.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

set(tonvert_installed_libraries)
if(TONVERT_STATIC_LIBRARY)
  list(APPEND tonvert_installed_libraries tonvert_static)
endif()
if(TONVERT_SHARED_LIBRARY)
  list(APPEND tonvert_installed_libraries tonvert_shared)
endif()
set(tonvert_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tonvert)
install(TARGETS ${tonvert_installed_libraries} EXPORT tonvert_targets
        ARCHIVE COMPONENT development
        LIBRARY COMPONENT runtime NAMELINK_COMPONENT development
        RUNTIME COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/examples/print_frames.c
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT development)

# pkg-config finds the prefix from where the file is, so that an installed tree can be moved. The
# Debian packages' file names /usr plainly: pkg-config leaves the system's folders out of its flags
# only when it recognises them by name.
if(TONVERT_DEBIAN_PACKAGES)
  set(pc_prefix ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  set(pc_prefix "\${pcfiledir}/${pc_to_prefix}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tonvert.pc.in ${PROJECT_BINARY_DIR}/tonvert.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tonvert.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

install(EXPORT tonvert_targets NAMESPACE tonvert:: FILE tonvertTargets.cmake
        DESTINATION ${tonvert_package_dir} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tonvertConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/tonvertConfig.cmake
                              INSTALL_DESTINATION ${tonvert_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tonvertConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tonvertConfig.cmake
              ${PROJECT_BINARY_DIR}/tonvertConfigVersion.cmake
        DESTINATION ${tonvert_package_dir} COMPONENT development)
