# SPDX-License-Identifier: MIT
#
# Checks the layering of the library: a source of one folder includes
# headers of its own layer and of the layers below it only. The layers,
# from the bottom up:
#   base -> textfile -> page -> frame -> reports -> exports
#
#   cmake -DSOURCE_DIR=<repository> -P tests/layers_test.cmake
set(layers base textfile page frame reports exports)

set(failures 0)
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET layers ${index} layer)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/src/${layer}/*.h"
                            "${SOURCE_DIR}/src/${layer}/*.cc")
  foreach(source ${sources})
    if(source MATCHES "_test\\.cc$")
      continue()  # tests may reach anything they test with
    endif()
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      list(FIND layers "${folder}" used)
      if(used GREATER index)
        message(SEND_ERROR
                "${source}: ${layer} must not include ${folder}: ${line}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes run up the layers")
endif()
message(STATUS "every include runs down the layers")
