# SPDX-License-Identifier: MIT
#
# A compressed document as Debian wants it (gzip -9n: no file name, no time
# stamp, so that the bytes depend on the text alone).
#
#   cmake -DGZIP=gzip -DINPUT=changelog -DOUTPUT=changelog.Debian.gz
#         [-DSCDOC=scdoc -DEPOCH=SECONDS] -P make_doc.cmake
#
# With SCDOC, INPUT is a scdoc source, made into a manual page first and
# dated EPOCH (seconds since 1970).

if(SCDOC)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${SCDOC}
    INPUT_FILE ${INPUT}
    OUTPUT_FILE ${OUTPUT}.roff
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.roff)
    message(FATAL_ERROR "scdoc could not make a manual page of ${INPUT}")
  endif()
  set(INPUT ${OUTPUT}.roff)
endif()
execute_process(
  COMMAND ${GZIP} -9nc
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE result)
if(SCDOC)
  file(REMOVE ${INPUT})
endif()
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "gzip could not compress ${INPUT}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
