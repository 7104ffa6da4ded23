# SPDX-License-Identifier: MIT
#
# Checks that the checked-in seed corpus is what the generator writes: the
# same files with the same bytes (regenerate with the command in
# docs/FUZZING.md after changing the generator, the examples or the logs
# of fuzz/seeds/import/).
#
#   cmake -DGENERATOR=... -DEXAMPLES=... -DLOGS=... -DCORPUS=... -DSCRATCH=...
#         -P check_seed_corpus.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${EXAMPLES} ${LOGS} ${SCRATCH}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed (${status})")
endif()
file(GLOB_RECURSE written RELATIVE ${SCRATCH} ${SCRATCH}/*)
file(GLOB_RECURSE stored RELATIVE ${CORPUS} ${CORPUS}/*)
list(SORT written)
list(SORT stored)
if(NOT written STREQUAL stored)
  message(FATAL_ERROR "fuzz/corpus holds other files than the generator "
                      "writes:\n written: ${written}\n stored: ${stored}")
endif()
foreach(file ${written})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${SCRATCH}/${file} ${CORPUS}/${file}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "fuzz/corpus/${file} is not what the generator writes")
  endif()
endforeach()
list(LENGTH written count)
message(STATUS "fuzz/corpus: ${count} files, as generated")
