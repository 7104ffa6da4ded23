#include "frame/call_files.h"

namespace kavmir {

CallFiles::CallFiles(const ReportRequest& request)
    : work_path_(ShortText::FromField(request.WorkFilePath)),
      report_path_(ShortText::FromField(request.ReportFilePath)) {}

CallFiles::~CallFiles() { CloseAll(); }

void CallFiles::CloseAll() {
  work_.Close();
  report_.Close();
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
  (void)report_.OpenForAppend(report_path_);
  if (TakePendingError() == 0) return kOpened;
  (void)report_.CreateForWriting(report_path_);
  if (TakePendingError() != 0) {
    CloseAll();
    return kResultReportNotOpened;
  }
  return kOpened;
}

std::int32_t CallFiles::OpenBoth(OpenOrder order) {
  std::int32_t result =
      order == OpenOrder::kReportFirst ? OpenReport() : OpenWork();
  if (result != kOpened) return result;
  return order == OpenOrder::kReportFirst ? OpenWork() : OpenReport();
}

std::int32_t CallFiles::Finish() {
  CloseAll();
  return kResultDone;
}

}  // namespace kavmir
