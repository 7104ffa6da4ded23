# SPDX-License-Identifier: MIT
#
# A short run of one harness: its seed corpus, then new inputs up to RUNS
# executions or SECONDS seconds, whichever ends first, with a fixed seed.
# New inputs go to SCRATCH/corpus, never into the source tree; a finding is
# written to SCRATCH/artifacts and fails the test.
#
#   cmake -DFUZZER=... -DCORPUS=... -DDICT=... -DSCRATCH=... -DRUNS=...
#         -DSECONDS=... -P fuzz_smoke.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus ${SCRATCH}/artifacts)
execute_process(
  COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -max_total_time=${SECONDS}
          -max_len=8192 -timeout=10 -dict=${DICT}
          -artifact_prefix=${SCRATCH}/artifacts/ -print_final_stats=1
          ${SCRATCH}/corpus ${CORPUS}
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); see ${SCRATCH}/artifacts")
endif()
