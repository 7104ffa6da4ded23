// SPDX-License-Identifier: MIT
//
// A host's whole report: the library's tables with the host's own headings
// between them, in the library's words (month, weekday and caption texts),
// appended to one report file. `demo` and `report` build their reports
// with it, under a temporary name that is renamed when the report is
// whole.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "kavmir/kavmir.h"

namespace kavmir_report {

using TextFn = void(KAVMIR_CALL*)(std::uint8_t*, std::int32_t);

// A text from the library's name lists, CP866.
std::string LibraryText(TextFn fn, std::int32_t number);

// "Воскpесенье, 6 Декабpь 2026" in the library's words: weekday, day,
// month, year. `weekday` 0 is Sunday.
std::string DateText(std::int64_t year, int month, int day, int weekday);

// A temporary folder, removed with its files when this goes away.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "kavmir-");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string path() const { return path_.string(); }
  std::string File(std::string_view name) const {
    return (path_ / std::string(name)).string();
  }

 private:
  std::filesystem::path path_;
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
    ReportRequest request{};
    if (!SetShortText(work_file, request.WorkFilePath) ||
        !SetShortText(report_, request.ReportFilePath)) {
      return Fail("a path is longer than 255 bytes: " + work_file);
    }
    request.LineKind = line_kind;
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

// Builds a report with `build` under a temporary name beside `out_path`
// (an empty report to begin with) and moves it to `out_path` when `build`
// returns true; otherwise removes it. Returns an exit code; *bytes gets
// the finished report when asked for.
int BuildReportFile(const std::string& out_path,
                    const std::function<bool(ReportHost&)>& build,
                    std::string* bytes = nullptr);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_REPORT_HOST_H_
