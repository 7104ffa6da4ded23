// SPDX-License-Identifier: MIT
//
// A host's whole report: the library's tables with the host's own headings
// between them, in the library's words (month, weekday and caption texts),
// appended to one report file. `demo` and `report` build their reports
// with it, under a temporary name that is renamed when the report is
// whole; a stop removes what they made.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats.h"
#include "host.h"
#include "kavmir/kavmir.h"
#include "temporaries.h"

namespace kavmir_report {

using TextFn = void(KAVMIR_CALL*)(std::uint8_t*, std::int32_t);

// A text from the library's name lists, CP866.
std::string LibraryText(TextFn fn, std::int32_t number);

// "Воскpесенье, 6 Декабpь 2026" in the library's words: weekday, day,
// month, year. `weekday` 0 is Sunday.
std::string DateText(std::int64_t year, int month, int day, int weekday);

// The period of a report from its first to its last day, each a DateText
// (CP866), as a page shows it (UTF-8).
std::string PeriodText(const std::string& first_cp866,
                       const std::string& last_cp866);

// The period a host's report states in its head, after the library's
// captions "from" and "to" (7 and 8), as PeriodText gives it; empty when
// it states none.
std::string PeriodInReport(std::string_view cp866);

// What a report is written out as: the CP866 report itself, or UTF-8 text
// or a page made of it (formats.h).
struct ReportOutput {
  OutputFormat format = OutputFormat::kCp866;
  PageHead head;  // of a page
};

class ReportHost {
 public:
  // Appends to `report`, which exists.
  explicit ReportHost(std::string report) : report_(std::move(report)) {}

  // Appends CP866 text (CR LF line ends included).
  bool Write(std::string_view cp866);

  // A section heading: an empty line, the text centred, a rule under it.
  bool Heading(const std::string& cp866);

  // One table call of the library; false (and a message) when it fails.
  template <typename Fn, typename Arg>
  bool Table(Fn fn, const std::string& work_file, std::int32_t line_kind,
             Arg* arg) {
    if (Temporaries::Stopping()) return false;
    ReportRequest request;
    switch (FillRequest(work_file, report_, line_kind, &request)) {
      case LongPath::kWork:
        return Fail(LongPathMessage("the work file", work_file));
      case LongPath::kReport:
        return Fail(LongPathMessage("the report", report_));
      case LongPath::kNone:
        break;
    }
    const std::int32_t result = fn(&request, arg);
    if (result != KAVMIR_RESULT_DONE) {
      ExitCodeOfResult(result, request, false);
      return false;
    }
    return true;
  }

  // The lines table.
  bool Lines(const std::vector<LineRecord>& lines);

 private:
  static bool Fail(const std::string& message);

  std::string report_;
};

// Builds a report with `build` and moves it to `target` (a regular file
// or none: see OutputTarget, files.h) when `build` returns true. The report
// is built in a temporary folder of its own beside `target` (an empty
// report to begin with; the library's journal goes beside it), which goes
// whatever happens. When `output` asks for UTF-8 text or a page, that is
// made of the finished report in the same folder and moved to `target` in
// its place. `built`, when given, is called with the finished CP866 report
// before that, and may fail the build. Returns an exit code.
int BuildReportFile(
    const std::string& target, const std::function<bool(ReportHost&)>& build,
    const ReportOutput& output = {},
    const std::function<bool(const std::string&)>& built = nullptr);

// Runs `job`, which keeps what it makes in temporary folders (ScratchDir,
// BuildReportFile), so that a stop removes them and ends the program with
// 130 (SIGINT, Ctrl-C), 143 (SIGTERM) or 129 (SIGHUP).
int RunRemovingTemporaries(const std::function<int()>& job);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_
