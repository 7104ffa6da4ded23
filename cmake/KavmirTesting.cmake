# SPDX-License-Identifier: MIT
#
# Test helpers: GoogleTest built from source, and add_kavmir_test().
#
# GoogleTest comes from the sources that Debian's googletest package ships,
# so the same suite builds natively and with the mingw cross compiler. Each
# test program is registered once with CTest (not once per test case): under
# Wine every start of a program costs a second or more.

set(KAVMIR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources (Debian package googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${KAVMIR_GTEST_SOURCE_DIR}
                 ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The tests of concurrent calls, the ones the tsan preset builds and runs:
# each gets the label "tsan", and the target kavmir_tsan_tests builds them
# (the preset's build and test steps name only the target and the label).
set(KAVMIR_TSAN_TESTS concurrency_test occupancy_test exports_test
    part_reading_test kavmir_import_twins_test)
add_custom_target(kavmir_tsan_tests)

# add_kavmir_test(<name> SOURCES <files...> [LIBS <targets...>])
function(add_kavmir_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest_main)
  # GCC 12 reports false -Wrestrict hits inside std::string concatenation.
  target_compile_options(${name} PRIVATE ${KAVMIR_WARNINGS}
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(name IN_LIST KAVMIR_TSAN_TESTS)
    set_tests_properties(${name} PROPERTIES LABELS tsan)
    add_dependencies(kavmir_tsan_tests ${name})
  endif()
endfunction()
