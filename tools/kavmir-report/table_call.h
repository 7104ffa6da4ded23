// SPDX-License-Identifier: MIT
//
// One table call of a table subcommand, made so that the report is never
// left with half a table:
//
// - the call is made in a child process (host_os.h); a stop ends the
//   child at once, and the report is repaired: a call that opens it for
//   writing finds the journal the killed call left beside it and puts the
//   report back first (the library does that under the report's lock);
// - `links` and `traffic`, which write their head before they open their
//   work file and keep it when that fails (result 96), get their work file
//   checked first, and a head written all the same is cut off again.
//
// The repair call is MakeDetailTable with an empty work path: it opens the
// report first, then fails on the work file (result 96), writing nothing.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_TABLE_CALL_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_TABLE_CALL_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kavmir/kavmir.h"

namespace kavmir_report {

struct TableCall {
  const ReportRequest* request = nullptr;
  bool creates_report = false;     // `busy` makes a missing report
  bool writes_head_first = false;  // `links`, `traffic`
  bool show = false;               // print what the call appended
  // What the program read from standard input for the call (the lines
  // file given as "-").
  std::optional<std::string> input;
};

// Makes `call` (the library's function on table.request) and returns the
// exit code (host.h), printing what went wrong; 130, 143 or 129 when a
// stop ended it.
int CallTable(const TableCall& table,
              const std::function<std::int32_t()>& call);

// The journal a table call writes beside `report` before its first byte
// and removes when it ends: REPORT.kavmir-journal.
std::string JournalPath(const std::string& report);

// The repair call on `report`: 96 when the report was opened (and put back
// by its journal, if it had one), 48 when it could not be opened.
std::int32_t RepairReport(const std::string& report);

// `kavmir-report repair REPORT`: the repair call, and what it did.
int RunRepair(const std::string& report);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_TABLE_CALL_H_
