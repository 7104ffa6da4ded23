# Installing and packaging: the header, the shared library (libkavmir.so
# with its SONAME, or kavmir.dll with its import library and .def file),
# the kavmir-report program, a CMake package (find_package(kavmir) gives
# kavmir::kavmir) and kavmir.pc for pkg-config; CPack makes a .deb on Linux
# and a .zip for Windows.
#
# REQUIRES: the kavmir target and KAVMIR_DEF_FILE, the path of its .def file
# (src/exports/, which also makes the import library of kavmir.dll).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Hosts include <kavmir/kavmir.h>, from the source tree or the installation.
target_include_directories(kavmir INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS kavmir EXPORT kavmirTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/kavmir/kavmir.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kavmir COMPONENT development)
if(WIN32)
  # The export table by name and ordinal, for hosts that make their own
  # import library.
  install(FILES ${KAVMIR_DEF_FILE}
    DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# The CMake package.
set(KAVMIR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kavmir)
install(EXPORT kavmirTargets NAMESPACE kavmir:: FILE kavmirTargets.cmake
  DESTINATION ${KAVMIR_CMAKE_DIR} COMPONENT development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/packaging/kavmirConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/kavmirConfig.cmake
  INSTALL_DESTINATION ${KAVMIR_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/packaging/kavmirConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/kavmirConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/kavmirConfigVersion.cmake
  DESTINATION ${KAVMIR_CMAKE_DIR} COMPONENT development)

# pkg-config: the prefix is found from the .pc file's own place, so the
# installation can be moved (DESTDIR, packages).
file(RELATIVE_PATH KAVMIR_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KAVMIR_PC_TO_PREFIX "${KAVMIR_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/kavmir.pc.in
  ${PROJECT_BINARY_DIR}/packaging/kavmir.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/kavmir.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Packages: everything in one, a .deb on Linux and a .zip for Windows.
set(CPACK_PACKAGE_NAME kavmir)
set(CPACK_PACKAGE_VENDOR "kavmir")
set(CPACK_PACKAGE_CONTACT "kavmir maintainers <kavmir@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "report writer of a mailer statistics program, with a command-line host")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

# The installed package as a consumer sees it (native builds without
# sanitizers: a consumer built without them cannot load an instrumented
# library).
if(KAVMIR_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING
   AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME install_consumer
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/consumer_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/examples/c-host
            ${CMAKE_COMMAND} ${CMAKE_C_COMPILER})
  set_tests_properties(install_consumer PROPERTIES TIMEOUT 300)
endif()
