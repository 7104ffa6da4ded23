// SPDX-License-Identifier: MIT
//
// The frame of a table call: its two files and the result codes.
//
// A table call opens the report file for appending and the work file for
// reading, in the order its report prescribes, and turns a failed open into
// its result code: 48 for the report, 96 for the work file. CallFiles owns
// both files for the length of the call; whatever is still open when it goes
// out of scope is closed (work file first, then report), so every early
// return leaves no file open. Only this module turns file outcomes into
// result codes.
//
// All or nothing: a call either appends its whole output and returns 21,
// or leaves the report exactly as it was and returns 48. A write that
// fails, in the report's buffer or at its end, makes Finish put the report
// back and return 48 (text-file layer); a call that ends by an exception
// puts the report back too; a call that dies leaves a journal, which the
// next call that opens the report plays first. A call that returns 96
// keeps what it wrote before its work file failed to open (the link and
// traffic tables write their head first).

#ifndef KAVMIR_FRAME_CALL_FILES_H_
#define KAVMIR_FRAME_CALL_FILES_H_

#include <cstdint>

#include "base/short_text.h"
#include "kavmir/kavmir.h"
#include "textfile/platform.h"
#include "textfile/text_file.h"

namespace kavmir {

inline constexpr std::int32_t kResultDone = KAVMIR_RESULT_DONE;
inline constexpr std::int32_t kResultReportNotOpened =
    KAVMIR_RESULT_REPORT_NOT_OPENED;
inline constexpr std::int32_t kResultWorkFileNotOpened =
    KAVMIR_RESULT_WORK_FILE_NOT_OPENED;
// What the opens below return when the file (or both files) opened: not a
// result code of a call, which goes on to write its table.
inline constexpr std::int32_t kOpened = 0;
// What Finish returns when the call made the report and someone made its
// path meanwhile: nothing was written there; the call may open the report
// again and append. Not a result code either.
inline constexpr std::int32_t kReportAppeared = -1;

enum class OpenOrder {
  kReportFirst,  // report (48), then work file (96)
  kWorkFirst,    // work file (96), then report (48)
};

class CallFiles {
 public:
  explicit CallFiles(const ReportRequest& request);
  // Closes what is still open. While an exception unwinds the call, the
  // report is put back as it was instead.
  ~CallFiles();
  CallFiles(const CallFiles&) = delete;
  CallFiles& operator=(const CallFiles&) = delete;

  // Opens both files in `order`: kOpened, or the code of the failed open
  // with the other file closed again.
  [[nodiscard]] std::int32_t OpenBoth(OpenOrder order);
  // Opens (or reopens, for another pass) the work file: kOpened or 96. On
  // failure every file of the call is closed.
  [[nodiscard]] std::int32_t OpenWork();
  // Opens the report for appending: kOpened or 48. On failure every file of
  // the call is closed.
  [[nodiscard]] std::int32_t OpenReport();
  // Opens the report for appending, or makes it when it does not exist:
  // kOpened or 48. Only a report that the system reports missing is made,
  // and it gets its path only when it is whole (see Finish); a report that
  // exists and cannot be opened (held by another writer, say) gives 48 and
  // is left as it is.
  [[nodiscard]] std::int32_t OpenOrCreateReport();

  TextFile& work() { return work_; }
  // The local date, from the platform the call's files use.
  static platform::LocalDate Today();

  TextFile& report() { return report_; }

  // Closes the work file, then the report. kResultDone when the report
  // holds the whole output; kResultReportNotOpened when it could not be
  // written whole, and it is then as it was before the call;
  // kReportAppeared when the call made the report and its path was taken
  // meanwhile.
  [[nodiscard]] std::int32_t Finish();

 private:
  void CloseAll();

  ShortText work_path_;
  ShortText report_path_;
  TextFile work_;
  TextFile report_;
  int exceptions_at_start_;  // std::uncaught_exceptions() when made
};

}  // namespace kavmir

#endif  // KAVMIR_FRAME_CALL_FILES_H_
