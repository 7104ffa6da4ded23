// SPDX-License-Identifier: MIT

#include "report_call.h"

#include <gtest/gtest.h>

#include <array>

namespace kavmir_test {

// The files are written before the request is made, and only for arguments that hold a value, so a
// nullopt leaves that file absent; old_report_ keeps the old text that Appended() later strips.
CallFolder::CallFolder(const std::optional<std::string>& work,
                       const std::optional<std::string>& old_report,
                       int32_t line_kind)
    : old_report_(old_report) {
  if (work) dir_.Write("work.txt", *work);
  if (old_report) dir_.Write("report.txt", *old_report);
  request_ = Request(dir_, "work.txt", "report.txt", line_kind);
}

void CallFolder::WriteWork(const std::string& bytes) const {
  dir_.Write("work.txt", bytes);
}

void CallFolder::WriteReport(const std::string& bytes) {
  dir_.Write("report.txt", bytes);
  // Recording the new text here makes the next Appended() measure against it rather than the
  // constructor's text.
  old_report_ = bytes;
}

std::string CallFolder::Report() const {
  return dir_.Read("report.txt").value_or("<missing>");
}

// Traced with kOldReportWithEnd (13 bytes): window is 0, the 0x1A sits at 12, kept is "Old
// report\r\n", and everything behind byte 12 is returned.
std::string CallFolder::Appended() const {
  const std::string report = Report();
  const std::string old = old_report_.value_or("");
  if (report == old) return "";
  std::string kept = old;
  // Only a 0x1A among the last 128 bytes counts, and find takes the first of them.
  const std::size_t window = old.size() > 128 ? old.size() - 128 : 0;
  if (std::size_t end = old.find('\x1A', window); end != std::string::npos) {
    kept = old.substr(0, end);
  }
  if (report.compare(0, kept.size(), kept) != 0) {
    ADD_FAILURE() << "the old report is gone";
    return report;
  }
  return report.substr(kept.size());
}

Outcome CallExport(Api::TableFn export_fn,
                   const std::optional<std::string>& work,
                   std::vector<uint8_t> switches,
                   const std::optional<std::string>& old_report,
                   int32_t line_kind) {
  Outcome outcome;
  // A missing export gives an Outcome of result 0 and empty texts after one test failure.
  if (export_fn == nullptr) {
    ADD_FAILURE() << "export missing";
    return outcome;
  }
  CallFolder folder(work, old_report, line_kind);
  // switches is taken by value, so the export may write into its bytes without touching the
  // caller's vector.
  outcome.result = export_fn(&folder.request(), switches.data());
  outcome.report = folder.Report();
  outcome.appended = folder.Appended();
  return outcome;
}

}  // namespace kavmir_test
