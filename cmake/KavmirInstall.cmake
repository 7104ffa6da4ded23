# SPDX-License-Identifier: MIT
#
# Installing and packaging: the header, the shared library (libkavmir.so
# with its SONAME, or kavmir.dll with its import library and .def file),
# the kavmir-report program, a CMake package (find_package(kavmir) gives
# kavmir::kavmir) and kavmir.pc for pkg-config. CPack makes three Debian
# packages on Linux and a .zip for Windows.
#
# Install components:
#   runtime      the shared library (libkavmir.so.1; kavmir.dll)
#   development  the header, the unversioned link (the import library and
#                .def file), the CMake package and kavmir.pc
#   tools        kavmir-report, its manual page and bash completion (added
#                by tools/kavmir-report)
#   license      LICENSE, for installations by hand (each Debian package
#                carries it as its copyright file)
# A plain `cmake --install` installs all four. The Debian packages are
# libkavmir1 (runtime), libkavmir-dev (development) and kavmir-tools
# (tools); each also gets /usr/share/doc/PACKAGE/copyright and
# changelog.Debian.gz, installed only for its component (EXCLUDE_FROM_ALL).
# The packages come from the `package` preset (scripts/package), which
# installs into /usr and gives the program no run path.
#
# Included only when KAVMIR_INSTALL is on (the default of a top-level build,
# off when kavmir is a subproject); kavmir-report, when built, installs its
# files only then.
#
# REQUIRES: the kavmir target and KAVMIR_DEF_FILE, the path of its .def file
# (src/exports/, which also makes the import library of kavmir.dll).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(KAVMIR_INSTALL_RPATH
  "Give the installed kavmir-report the run path \$ORIGIN/../lib, so that an installation made by hand can be moved; packages for a system turn it off"
  ON)
set(KAVMIR_PACKAGE_MAINTAINER "kavmir maintainers <maintainers@kavmir.invalid>"
  CACHE STRING "The Maintainer field of the Debian packages: who builds and answers for them, as 'Name <address>'")
set(KAVMIR_PACKAGE_HOMEPAGE ""
  CACHE STRING "The Homepage field of the Debian packages (left out when empty)")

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

# --- The licence and the Windows readme -------------------------------------------

if(WIN32)
  # At the top of the .zip, with the line ends Windows editors expect.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/windows/README.txt
    ${PROJECT_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt
                ${PROJECT_BINARY_DIR}/packaging/LICENSE.txt
    DESTINATION . COMPONENT license)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
endif()

# --- Debian: copyright, changelog, control files ---------------------------------

if(NOT WIN32)
  set(debian_dir ${CMAKE_CURRENT_LIST_DIR}/packaging/debian)
  set(debian_out ${PROJECT_BINARY_DIR}/packaging/debian)

  # The package version and the release date, from the changelog's latest
  # entry; the version must be this project's with a Debian revision.
  file(STRINGS ${debian_dir}/changelog changelog_head LIMIT_COUNT 1)
  file(STRINGS ${debian_dir}/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^kavmir \\(([^-)]+)-([^)]+)\\) "
     OR NOT changelog_trailer MATCHES "^ -- .*>  (.+)$")
    message(FATAL_ERROR "${debian_dir}/changelog: no entry at the top")
  endif()
  string(REGEX MATCH "^kavmir \\(([^-)]+)-([^)]+)\\) " _ "${changelog_head}")
  set(KAVMIR_DEBIAN_UPSTREAM_VERSION ${CMAKE_MATCH_1})
  set(KAVMIR_DEBIAN_REVISION ${CMAKE_MATCH_2})
  string(REGEX MATCH "^ -- .*>  (.+)$" _ "${changelog_trailer}")
  set(KAVMIR_RELEASE_DATE "${CMAKE_MATCH_1}")
  if(NOT KAVMIR_DEBIAN_UPSTREAM_VERSION STREQUAL PROJECT_VERSION)
    message(WARNING "${debian_dir}/changelog: the latest entry is "
      "${KAVMIR_DEBIAN_UPSTREAM_VERSION}, the project ${PROJECT_VERSION}: "
      "add an entry before making packages (cpack refuses until then)")
  endif()
  # The release date as seconds since 1970, for the manual page's date (so
  # that a build made on another day gives the same bytes).
  execute_process(COMMAND date -u -d "${KAVMIR_RELEASE_DATE}" +%s
    OUTPUT_VARIABLE KAVMIR_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE date_result)
  if(NOT date_result EQUAL 0)
    message(FATAL_ERROR "${debian_dir}/changelog: '${KAVMIR_RELEASE_DATE}' "
      "is not a date")
  endif()

  # The machine-readable copyright file (DEP-5) from LICENSE: the copyright
  # line, and the licence's text with paragraphs parted by " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
  set(KAVMIR_COPYRIGHT "")
  set(KAVMIR_LICENSE_BODY "")
  set(in_body FALSE)
  foreach(line IN LISTS license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(KAVMIR_COPYRIGHT ${CMAKE_MATCH_1})
      set(in_body TRUE)
    elseif(in_body AND line STREQUAL "")
      string(APPEND KAVMIR_LICENSE_BODY " .\n")
    elseif(in_body)
      string(APPEND KAVMIR_LICENSE_BODY " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" KAVMIR_LICENSE_BODY "${KAVMIR_LICENSE_BODY}")
  string(REGEX REPLACE "\n$" "" KAVMIR_LICENSE_BODY "${KAVMIR_LICENSE_BODY}")
  configure_file(${debian_dir}/copyright.in ${debian_out}/copyright @ONLY)

  # changelog.Debian.gz, compressed as Debian wants (gzip -9n: no name, no
  # time stamp).
  find_program(KAVMIR_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${debian_out}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${KAVMIR_GZIP}
            -DINPUT=${debian_dir}/changelog
            -DOUTPUT=${debian_out}/changelog.Debian.gz
            -P ${CMAKE_CURRENT_LIST_DIR}/packaging/make_doc.cmake
    DEPENDS ${debian_dir}/changelog
            ${CMAKE_CURRENT_LIST_DIR}/packaging/make_doc.cmake
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(kavmir_debian_changelog ALL
    DEPENDS ${debian_out}/changelog.Debian.gz)

  foreach(component_package IN ITEMS runtime:libkavmir1
          development:libkavmir-dev tools:kavmir-tools)
    string(REPLACE ":" ";" component_package ${component_package})
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    install(FILES ${debian_out}/copyright ${debian_out}/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()

  # The control files of libkavmir1: its shlibs and symbols (what a program
  # built against it depends on) and the ldconfig trigger, all 0644.
  foreach(name shlibs symbols triggers)
    configure_file(${debian_dir}/libkavmir1.${name} ${debian_out}/${name}
      COPYONLY)
  endforeach()
endif()

# --- Packages ---------------------------------------------------------------------

set(CPACK_PACKAGE_NAME kavmir)
set(CPACK_PACKAGE_VENDOR "the kavmir authors")
set(CPACK_PACKAGE_CONTACT "${KAVMIR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# Read by cpack: the checks and the library's dependencies worked out when
# the packages are made, from the CPACK_KAVMIR_ values.
set(CPACK_PROJECT_CONFIG_FILE
    ${CMAKE_CURRENT_LIST_DIR}/packaging/CPackProjectConfig.cmake)
set(CPACK_KAVMIR_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_KAVMIR_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_KAVMIR_INSTALL_RPATH ${KAVMIR_INSTALL_RPATH})
set(CPACK_KAVMIR_LIBRARY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${CMAKE_SHARED_LIBRARY_PREFIX}kavmir${CMAKE_SHARED_LIBRARY_SUFFIX}.${PROJECT_VERSION})
set(CPACK_KAVMIR_CHANGELOG_VERSION ${KAVMIR_DEBIAN_UPSTREAM_VERSION})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development)
  if(KAVMIR_BUILD_TOOLS)
    list(APPEND CPACK_COMPONENTS_ALL tools)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KAVMIR_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAVMIR_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SOURCE kavmir)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAVMIR_PACKAGE_HOMEPAGE}")
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # libkavmir-dev and kavmir-tools depend on libkavmir1 of the same version.
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # Each description's first line is its package's synopsis; CPack would
  # put CPACK_PACKAGE_DESCRIPTION_SUMMARY before it, so that stays unset.

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libkavmir1)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"report writer of a mailer statistics program
The kavmir library writes the report tables and charts of a mailer
statistics program: sessions, lines, links and traffic as CP866 text
of 80 columns with box-drawing frames, in Russian. A host program
gathers a period's sessions, links and lines into plain-text work
files and calls one function per kind of report; each call appends
one table or chart to a report file, whole or not at all.
.
This package holds the shared library.")
  # Its Depends come from dpkg-shlibdeps, run in CPackProjectConfig.cmake:
  # CPack's own run (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also write
  # ldconfig calls into postinst and postrm, which the trigger replaces.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      ${debian_out}/shlibs ${debian_out}/symbols ${debian_out}/triggers)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkavmir-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"report writer of a mailer statistics program - development files
The kavmir library writes the report tables and charts of a mailer
statistics program: sessions, lines, links and traffic as CP866 text
of 80 columns with box-drawing frames, in Russian.
.
This package holds what a host program is built with: the C header
<kavmir/kavmir.h>, the link to the shared library, the CMake package
(find_package(kavmir) gives kavmir::kavmir) and kavmir.pc for
pkg-config.")

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kavmir-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
  # dpkg-shlibdeps finds libkavmir.so.1 in the build tree; its package is
  # the explicit dependency on libkavmir1 above.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"mailer statistics reports on the command line
kavmir-report calls the kavmir library as a host program does: each
table and chart of the mailer statistics reports from a work file,
with named columns. It also makes the whole report of a binkd node
straight from binkd's logs (or the work files from them, and a JSON
account), and shows a CP866 report on a UTF-8 terminal.
.
This package holds kavmir-report with its manual page and bash
completion.")
endif()
include(CPack)

# The installed package as a consumer sees it (native builds without
# sanitizers: a consumer built without them cannot load an instrumented
# library).
if(KAVMIR_BUILD_TESTS AND KAVMIR_BUILD_TOOLS AND NOT CMAKE_CROSSCOMPILING
   AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME install_consumer
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/consumer_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/examples/c-host
            ${CMAKE_COMMAND} ${CMAKE_C_COMPILER})
  set_tests_properties(install_consumer PROPERTIES TIMEOUT 300)

  # The Debian packages as scripts/package makes them (the package preset,
  # in a folder of its own beside this build: a minute's build on two
  # cores), checked with lintian and unpacked.
  add_test(NAME debian_packages
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/debian_packages_test.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/package-test
            ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(debian_packages PROPERTIES TIMEOUT 900)
endif()

# The Windows .zip of this build, unpacked: its program, and the C host
# built against it, run under Wine.
if(KAVMIR_BUILD_TESTS AND KAVMIR_BUILD_TOOLS AND WIN32)
  add_test(NAME windows_zip
    COMMAND ${PROJECT_SOURCE_DIR}/tests/install/windows_zip_test.sh
            ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_OBJDUMP}
            ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_C_COMPILER}
            ${PROJECT_SOURCE_DIR}/examples/c-host)
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)
endif()
