# SPDX-License-Identifier: MIT
#
# Read by cpack for each generator, after CPackConfig.cmake (which holds
# the CPACK_ variables of cmake/KavmirInstall.cmake).

if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian packages are made from a build for /usr whose program has no run
  # path: the package preset (scripts/package).
  if(NOT CPACK_KAVMIR_INSTALL_PREFIX STREQUAL "/usr" OR CPACK_KAVMIR_INSTALL_RPATH)
    message(FATAL_ERROR
      "This build installs into ${CPACK_KAVMIR_INSTALL_PREFIX} with "
      "KAVMIR_INSTALL_RPATH=${CPACK_KAVMIR_INSTALL_RPATH}; make the Debian "
      "packages from the package preset: scripts/package, or "
      "cmake --workflow --preset package")
  endif()
  if(NOT CPACK_KAVMIR_CHANGELOG_VERSION STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR
      "cmake/packaging/debian/changelog: the latest entry is "
      "${CPACK_KAVMIR_CHANGELOG_VERSION}, the project "
      "${CPACK_PACKAGE_VERSION}: add an entry for this version")
  endif()

  # libkavmir1's Depends: dpkg-shlibdeps on the library as built (the
  # packaged copy is the same file, stripped), from a folder of its own
  # with the empty debian/control it wants.
  set(scratch "${CPACK_KAVMIR_BINARY_DIR}/packaging/shlibdeps")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}/debian")
  file(WRITE "${scratch}/debian/control" "")
  execute_process(
    COMMAND dpkg-shlibdeps -O "${CPACK_KAVMIR_LIBRARY}"
    WORKING_DIRECTORY "${scratch}"
    OUTPUT_VARIABLE depends
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps (from dpkg-dev) failed on "
      "${CPACK_KAVMIR_LIBRARY}: ${errors}")
  endif()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
