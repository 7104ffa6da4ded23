// SPDX-License-Identifier: MIT
//
// The session detail tables: MakeDetailTable, MakeDetailTableM and
// MakeDetailTableI through their exports, on any work file (plain or
// numbered session records, or anything else), switches, line kind and old
// report.
//
// Input (fuzz_input.h): variant (byte, modulo 3: plain, numbered
// multi-line, TCP/IP), line kind (int32), switches (11), then the files.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace {

using DetailExport = std::int32_t(KAVMIR_CALL*)(const ReportRequest*,
                                                std::uint8_t*);

struct Variant {
  const char* name;
  DetailExport run;
};

constexpr Variant kVariants[] = {
    {"MakeDetailTable", MakeDetailTable},
    {"MakeDetailTableM", MakeDetailTableM},
    {"MakeDetailTableI", MakeDetailTableI},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  const Variant& variant = kVariants[input.Byte() % std::size(kVariants)];
  const std::int32_t line_kind = input.Int32();
  std::vector<std::uint8_t> switches =
      input.Switches(KAVMIR_DETAIL_SWITCH_COUNT);
  const std::vector<std::uint8_t> before = switches;
  const kavmir_fuzz::CallPaths files = input.Files();

  kavmir_fuzz::RunTableCall({.name = variant.name,
                             .opens = kavmir_fuzz::Opens::kReportThenWork,
                             .run =
                                 [&](const ReportRequest* request) {
                                   return variant.run(request, switches.data());
                                 }},
                            files, line_kind);
  if (switches != before) kavmir_fuzz::Fail(variant.name, "switches changed");
  return 0;
}
