// SPDX-License-Identifier: MIT
//
// The link reports: MakeLinkTable, MakeExtendedTable and MakeLinkHistogram
// through their exports, on any link work file, switches and old report.
//
// Input (fuzz_input.h): report (byte, modulo 3: link table, extended
// table, link histogram), switches (as many as the report has: 8, 3, 3),
// then the files. The line kind is not read by these reports; it is 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace {

using LinkExport = std::int32_t(KAVMIR_CALL*)(const ReportRequest*,
                                              std::uint8_t*);

struct Report {
  const char* name;
  LinkExport run;
  std::size_t switch_count;
  kavmir_fuzz::Opens opens;
  bool head_before_work;
};

constexpr Report kReports[] = {
    {"MakeLinkTable", MakeLinkTable, KAVMIR_LINK_SWITCH_COUNT,
     kavmir_fuzz::Opens::kReportThenWork, true},
    {"MakeExtendedTable", MakeExtendedTable, KAVMIR_EXTENDED_SWITCH_COUNT,
     kavmir_fuzz::Opens::kWorkThenReport, false},
    {"MakeLinkHistogram", MakeLinkHistogram, KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT,
     kavmir_fuzz::Opens::kReportThenWork, false},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  const Report& report = kReports[input.Byte() % std::size(kReports)];
  std::vector<std::uint8_t> switches = input.Switches(report.switch_count);
  const std::vector<std::uint8_t> before = switches;
  const kavmir_fuzz::CallPaths files = input.Files();

  kavmir_fuzz::RunTableCall({.name = report.name,
                             .opens = report.opens,
                             .head_before_work = report.head_before_work,
                             .run =
                                 [&](const ReportRequest* request) {
                                   return report.run(request, switches.data());
                                 }},
                            files, 0);
  if (switches != before) kavmir_fuzz::Fail(report.name, "switches changed");
  return 0;
}
