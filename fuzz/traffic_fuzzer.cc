// SPDX-License-Identifier: MIT
//
// Traffic by mail kind: MakeTransferTable through its export, on any
// traffic work file, switches and old report.
//
// Input (fuzz_input.h): switches (8), then the files. The line kind is not
// read by this report; it is 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  std::vector<std::uint8_t> switches =
      input.Switches(KAVMIR_TRANSFER_SWITCH_COUNT);
  const std::vector<std::uint8_t> before = switches;
  const kavmir_fuzz::CallPaths files = input.Files();

  kavmir_fuzz::RunTableCall(
      {.name = "MakeTransferTable",
       .opens = kavmir_fuzz::Opens::kReportThenWork,
       .opens_work = switches[KAVMIR_TRANSFER_TABLE] != 0 ||
                     switches[KAVMIR_TRANSFER_BAR_CHART] != 0,
       .head_before_work = true,
       .run =
           [&](const ReportRequest* request) {
             return MakeTransferTable(request, switches.data());
           }},
      files, 0);
  if (switches != before) {
    kavmir_fuzz::Fail("MakeTransferTable", "switches changed");
  }
  return 0;
}
