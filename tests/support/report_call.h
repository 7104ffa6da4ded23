// SPDX-License-Identifier: MIT
//
// One report call in a folder of its own, and what it appended.
//
// A CallFolder holds the work file and the report of one call, and the
// request that names them. Appended() gives the part of the report that the
// call added behind the old text, found as the library appends: where the
// old text holds a 0x1A among its last 128 bytes, the table starts where the
// first of them stood. CallExport calls a table export of the shared
// library as a host does.

#ifndef KAVMIR_TESTS_SUPPORT_REPORT_CALL_H_
#define KAVMIR_TESTS_SUPPORT_REPORT_CALL_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavmir/kavmir.h"
#include "test_support.h"

namespace kavmir_test {

// What a report holds before a call, unless a test gives another text; a
// test that expects it untouched gives it a 0x1A at its end, which any
// write would cut off.
inline const std::string kOldReport = "Old report\r\n";
inline const std::string kOldReportWithEnd = kOldReport + "\x1A";

class CallFolder {
 public:
  // A file given as nullopt does not exist.
  explicit CallFolder(const std::optional<std::string>& work = std::string(),
                      const std::optional<std::string>& old_report = kOldReport,
                      int32_t line_kind = 0);

  ReportRequest& request() { return request_; }
  const TempDir& dir() const { return dir_; }

  // Writes the work file, or the report as the old text of the next call.
  void WriteWork(const std::string& bytes) const;
  void WriteReport(const std::string& bytes);

  // The report now, or "<missing>".
  std::string Report() const;
  // What the call added behind the old text; "" when the report is
  // untouched. A report that no longer starts with the old text (as the
  // 0x1A rule keeps it) fails the test.
  std::string Appended() const;

 private:
  TempDir dir_;
  ReportRequest request_;
  std::optional<std::string> old_report_;
};

struct Outcome {
  int32_t result = 0;
  std::string report;    // the whole report after the call
  std::string appended;  // what the call added (CallFolder::Appended)
};

// Calls a table export of the shared library with `switches` on a work
// file of `work` and a report of `old_report`.
Outcome CallExport(Api::TableFn export_fn,
                   const std::optional<std::string>& work,
                   std::vector<uint8_t> switches,
                   const std::optional<std::string>& old_report = kOldReport,
                   int32_t line_kind = 0);

// The detail table of `request` with every switch on. (Inline, as the
// next: the support library itself links no build of the library.)
inline int32_t WholeDetailTable(const ReportRequest& request) {
  std::array<uint8_t, KAVMIR_DETAIL_SWITCH_COUNT> switches;
  switches.fill(1);
  return MakeDetailTable(&request, switches.data());
}

// A call that opens the report of `request` and stops, so that the library
// plays a journal left beside it: MakeDetailTable opens the report before
// its work file, and an empty work path opens nothing (result 96).
inline int32_t RepairCall(const ReportRequest& request) {
  ReportRequest repair = request;
  repair.WorkFilePath[0] = 0;
  std::array<uint8_t, KAVMIR_DETAIL_SWITCH_COUNT> switches{};
  return MakeDetailTable(&repair, switches.data());
}

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_REPORT_CALL_H_
