#include "frame/call_files.h"

#include <exception>

namespace kavmir {

CallFiles::CallFiles(const ReportRequest& request)
    : work_path_(ShortText::FromField(request.WorkFilePath)),
      report_path_(ShortText::FromField(request.ReportFilePath)),
      exceptions_at_start_(std::uncaught_exceptions()) {}

CallFiles::~CallFiles() {
  if (std::uncaught_exceptions() > exceptions_at_start_) report_.Abandon();
  CloseAll();
}

void CallFiles::CloseAll() {
  (void)work_.Close();
  (void)report_.Close();
}

std::int32_t CallFiles::OpenWork() {
  (void)work_.OpenForReading(work_path_);
  if (TakePendingError() != 0) {
    CloseAll();
    return kResultWorkFileNotOpened;
  }
  return kOpened;
}

std::int32_t CallFiles::OpenReport() {
  (void)report_.OpenForAppend(report_path_);
  if (TakePendingError() != 0) {
    CloseAll();
    return kResultReportNotOpened;
  }
  return kOpened;
}

std::int32_t CallFiles::OpenOrCreateReport() {
  if (report_.OpenForAppend(report_path_)) {
    (void)TakePendingError();
    return kOpened;
  }
  if (report_.open_status() == platform::IoStatus::kNotFound &&
      report_.CreateForWriting(report_path_)) {
    (void)TakePendingError();
    return kOpened;
  }
  CloseAll();
  (void)TakePendingError();
  return kResultReportNotOpened;
}

std::int32_t CallFiles::OpenBoth(OpenOrder order) {
  std::int32_t result =
      order == OpenOrder::kReportFirst ? OpenReport() : OpenWork();
  if (result != kOpened) return result;
  return order == OpenOrder::kReportFirst ? OpenWork() : OpenReport();
}

std::int32_t CallFiles::Finish() {
  (void)work_.Close();
  (void)TakePendingError();  // the work file's close is no one's business
  return report_.Close() ? kResultDone : kResultReportNotOpened;
}

}  // namespace kavmir
