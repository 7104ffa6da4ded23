// SPDX-License-Identifier: MIT

#include "frame/call_files.h"

#include <exception>

namespace kavmir {

// Records the count of exceptions in flight when the object is made, so the destructor compares
// against that count rather than against zero.
CallFiles::CallFiles(const ReportRequest& request)
    : work_path_(ShortText::FromField(request.WorkFilePath)),
      report_path_(ShortText::FromField(request.ReportFilePath)),
      exceptions_at_start_(std::uncaught_exceptions()) {}

CallFiles::~CallFiles() {
  // Abandons only when an exception began after construction, so a CallFiles made while another
  // exception is already unwinding still keeps its report when it leaves normally.
  if (std::uncaught_exceptions() > exceptions_at_start_) report_.Abandon();
  CloseAll();
}

void CallFiles::CloseAll() {
  (void)work_.Close();
  (void)report_.Close();
}

std::int32_t CallFiles::OpenWork() {
  if (!work_.OpenForReading(work_path_)) {
    CloseAll();
    return kResultWorkFileNotOpened;
  }
  return kOpened;
}

std::int32_t CallFiles::OpenReport() {
  if (!report_.OpenForAppend(report_path_)) {
    CloseAll();
    return kResultReportNotOpened;
  }
  return kOpened;
}

std::int32_t CallFiles::OpenOrCreateReport() {
  // A report made by someone between the two opens is appended to.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (report_.OpenForAppend(report_path_)) return kOpened;
    // Only a missing report is created; any other failed status, such as a sharing refusal, ends
    // the loop and leaves the existing file untouched.
    if (report_.open_status() != platform::IoStatus::kNotFound) break;
    if (report_.CreateForWriting(report_path_)) return kOpened;
    // kExists means the path appeared between the two opens, so the second round appends to it;
    // after two rounds it gives up.
    if (report_.open_status() != platform::IoStatus::kExists) break;
  }
  CloseAll();
  return kResultReportNotOpened;
}

std::int32_t CallFiles::OpenBoth(OpenOrder order) {
  std::int32_t result =
      order == OpenOrder::kReportFirst ? OpenReport() : OpenWork();
  // The failed open has already closed everything, so the second file is not tried.
  if (result != kOpened) return result;
  return order == OpenOrder::kReportFirst ? OpenWork() : OpenReport();
}

std::int32_t CallFiles::Finish() {
  (void)work_.Close();  // the work file's close is no one's business
  if (report_.Close()) return kResultDone;
  // name_taken separates a path taken meanwhile from a failed write.
  return report_.name_taken() ? kReportAppeared : kResultReportNotOpened;
}

platform::LocalDate CallFiles::Today() {
  return platform::CurrentPlatform()->Today();
}

}  // namespace kavmir
