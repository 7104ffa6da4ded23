# SPDX-License-Identifier: MIT
#
# kavmir_add_layer(<name> SOURCES <files...> [USES <layers...>])
#
# One layer of the library: a static library of the folder's sources that
# may use only the layers named in USES (and, through them, the layers
# below those). The layers read, from the bottom up:
#   base -> textfile -> page -> frame -> reports -> exports
# Every layer sees the public header and the src/ tree by their full paths
# ("base/short_text.h"); tests/layers_test.cmake checks that no source
# includes a header of a layer above its own.
function(kavmir_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KAVMIR_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_USES})
endfunction()
