// SPDX-License-Identifier: MIT

#include "demo.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "cp866.h"
#include "examples_data.h"
#include "files.h"
#include "host.h"
#include "kavmir/kavmir.h"
#include "lines_file.h"
#include "report_host.h"

namespace kavmir_report {

using kavmir_import::ParseLinesFile;
namespace {

// The sample week (see examples/generate.py): Monday to Sunday.
struct Day {
  int year, month, day, weekday;  // weekday: 0 is Sunday
};
constexpr Day kWeekFirst{2026, 11, 30, 1};
constexpr Day kWeekLast{2026, 12, 6, 0};

std::string DateText(const Day& day) {
  return kavmir_report::DateText(day.year, day.month, day.day, day.weekday);
}

Day Today() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return kWeekLast;
  return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
          local->tm_wday};
}

// The host of the demo: the library's tables on the sample work files.
class DemoHost {
 public:
  DemoHost(const ScratchDir& work, ReportHost& host)
      : work_(work), host_(host) {}

  bool Write(std::string_view cp866) { return host_.Write(cp866); }
  bool Heading(const std::string& cp866) { return host_.Heading(cp866); }
  template <typename Fn, typename Arg>
  bool Table(Fn fn, std::string_view work_file, std::int32_t line_kind,
             Arg* arg) {
    return host_.Table(fn, work_.File(work_file), line_kind, arg);
  }
  bool Lines(const std::vector<LineRecord>& lines) {
    return host_.Lines(lines);
  }

 private:
  const ScratchDir& work_;
  ReportHost& host_;
};

SummarySwitches Summary(std::string_view start_hour, std::string_view end_hour,
                        std::string_view nominal_speed) {
  SummarySwitches record{};
  for (std::uint8_t& on : record.Switch) on = 1;
  record.Switch[KAVMIR_SUMMARY_BAR_SPACER] = 0;
  (void)SetShortText(start_hour, record.PeriodStartHour, 2);
  (void)SetShortText(end_hour, record.PeriodEndHour, 2);
  (void)SetShortText(nominal_speed, record.NominalSpeed);
  return record;
}

// The host's sequence: heading, Dial-Up lines, each line's statistics, the
// lines together, TCP/IP, links and traffic, and the time it took.
bool BuildReport(DemoHost& host, const std::vector<LineRecord>& lines) {
  const auto started = std::chrono::steady_clock::now();
  const auto caption = [](std::int32_t number) {
    return LibraryText(_stNma, number);
  };

  std::string head =
      caption(KAVMIR_CAPTION_CREATED) + ": " + DateText(Today()) + "\r\n";
  head += caption(KAVMIR_CAPTION_FROM) + " " + DateText(kWeekFirst) + "\r\n";
  head += caption(KAVMIR_CAPTION_TO) + " " + DateText(kWeekLast) + "\r\n";
  if (!host.Write(head)) return false;

  if (!host.Heading(caption(KAVMIR_CAPTION_DIALUP_LINES)) || !host.Lines(lines))
    return false;

  // Line 1, its last day: the summary against a day of 00 to 00 hours and a
  // 33600 bps modem, the sessions one by one, and how busy the day was.
  std::uint8_t detail[KAVMIR_DETAIL_SWITCH_COUNT];
  for (std::uint8_t& on : detail) on = 1;
  SummarySwitches day = Summary("00", "00", "33600");
  BusyPeriod whole_day{0, 24};
  if (!host.Heading(caption(KAVMIR_CAPTION_LINE_STATISTICS) + " 1, " +
                    DateText(kWeekLast)) ||
      !host.Table(MakeSummaryTable, "line1-day.txt", 0, day.Switch) ||
      !host.Heading(caption(KAVMIR_CAPTION_SESSION_DETAIL)) ||
      !host.Table(MakeDetailTable, "line1-day.txt", 0, detail) ||
      !host.Heading(caption(KAVMIR_CAPTION_BUSY_HISTOGRAM)) ||
      !host.Table(MakeBusyHistogram, "line1-day.txt", 0, &whole_day)) {
    return false;
  }

  // The week of each Dial-Up line, and of both as one line: on-line time
  // adds up without wrapping, and the period is 168 hours, which the host
  // writes as end hour "16" and start hour "8".
  SummarySwitches week = Summary("8", "16", "");
  if (!host.Heading(caption(KAVMIR_CAPTION_LINE_SUMMARY) + " 1") ||
      !host.Table(MakeSummaryTable, "line1-week.txt", KAVMIR_LINE_KIND_JOINED,
                  week.Switch) ||
      !host.Heading(caption(KAVMIR_CAPTION_LINE_SUMMARY) + " 2") ||
      !host.Table(MakeSummaryTable, "line2-week.txt", KAVMIR_LINE_KIND_JOINED,
                  week.Switch) ||
      !host.Heading(caption(KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY)) ||
      !host.Table(MakeSummaryTable, "dialup-week.txt", KAVMIR_LINE_KIND_JOINED,
                  week.Switch) ||
      !host.Heading(caption(KAVMIR_CAPTION_SESSION_DETAIL) + ", " +
                    DateText(kWeekLast)) ||
      !host.Table(MakeDetailTableM, "dialup-day.txt", 0, detail)) {
    return false;
  }

  // TCP/IP: the week's summary, the last day's sessions.
  SummarySwitches tcpip = Summary("8", "16", "");
  if (!host.Heading(caption(KAVMIR_CAPTION_TCPIP_STATISTICS)) ||
      !host.Table(MakeSummaryTableI, "tcpip-week.txt", KAVMIR_LINE_KIND_JOINED,
                  tcpip.Switch) ||
      !host.Heading(caption(KAVMIR_CAPTION_SESSION_DETAIL) + ", " +
                    DateText(kWeekLast)) ||
      !host.Table(MakeDetailTableI, "tcpip-day.txt", KAVMIR_LINE_KIND_TCPIP,
                  detail)) {
    return false;
  }

  // Links: the table, who they are, traffic and time, and mail by kind.
  std::uint8_t links[KAVMIR_LINK_SWITCH_COUNT];
  for (std::uint8_t& on : links) on = 1;
  std::uint8_t extended[KAVMIR_EXTENDED_SWITCH_COUNT] = {1, 1, 1};
  std::uint8_t histogram[KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT] = {};
  histogram[KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY] = 1;
  std::uint8_t traffic[KAVMIR_TRANSFER_SWITCH_COUNT] = {};
  for (int index : {KAVMIR_TRANSFER_ADDRESS, KAVMIR_TRANSFER_NETMAIL,
                    KAVMIR_TRANSFER_ECHOMAIL, KAVMIR_TRANSFER_FILES,
                    KAVMIR_TRANSFER_BAR_CHART, KAVMIR_TRANSFER_TABLE}) {
    traffic[index] = 1;
  }
  if (!host.Heading(caption(KAVMIR_CAPTION_LINK_TABLE)) ||
      !host.Table(MakeLinkTable, "links.txt", 0, links) ||
      !host.Heading(caption(KAVMIR_CAPTION_LINK_EXTRA)) ||
      !host.Table(MakeExtendedTable, "links.txt", 0, extended) ||
      !host.Heading(caption(KAVMIR_CAPTION_TRAFFIC_TIME_HISTOGRAM)) ||
      !host.Table(MakeLinkHistogram, "links.txt", 0, histogram) ||
      !host.Heading(caption(KAVMIR_CAPTION_TRAFFIC_DETAIL)) ||
      !host.Table(MakeTransferTable, "traffic.txt", 0, traffic)) {
    return false;
  }

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string ms = std::to_string(elapsed.count());
  return host.Write("\r\n" + caption(KAVMIR_CAPTION_TIME_USED) + " " + ms +
                    " ms\r\n");
}

// The demo in a temporary folder, its report moved to `target` (or kept
// in the folder when that is empty) and shown, or its bytes written to
// standard output (`raw`), in `format`.
int BuildDemo(const std::string& target, bool show, bool raw,
              OutputFormat format) {
  ScratchDir work;
  if (!work.ok()) {
    if (!Temporaries::Stopping()) PrintError("cannot make a temporary folder");
    return kExitFailed;
  }
  std::string lines_text;
  for (const EmbeddedFile& file : kExampleFiles) {
    if (file.name == "lines.txt") lines_text = std::string(file.bytes);
    std::ofstream out(work.File(file.name), std::ios::binary);
    out.write(file.bytes.data(),
              static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      PrintError("cannot write " + work.File(file.name));
      return kExitFailed;
    }
  }
  std::vector<LineRecord> lines;
  std::string error;
  if (!ParseLinesFile(lines_text, &lines, &error)) {
    PrintError("the built-in lines file: " + error);
    return kExitFailed;
  }

  // The report is built under a temporary name and moved when complete.
  const std::string report =
      target.empty() ? work.File("demo-report.txt") : target;
  ReportOutput output;
  output.format = format;
  output.head.title = "Статистика узла: пример";
  output.head.period = PeriodText(DateText(kWeekFirst), DateText(kWeekLast));
  // A report written out in another form is shown before it is converted.
  const bool show_before = show && format != OutputFormat::kCp866;
  const int code = BuildReportFile(
      report,
      [&](ReportHost& host) {
        DemoHost demo(work, host);
        return BuildReport(demo, lines);
      },
      output,
      [&](const std::string& built) {
        return !show_before || ViewFile(built) == kExitDone;
      });
  if (code != kExitDone) return code;
  if (raw) return CopyToStdout(report);
  if (!show || show_before) return code;
  return ViewFile(report) == kExitDone ? kExitDone : kExitFailed;
}

}  // namespace

int RunDemo(const std::string& out_path, bool show, OutputFormat format) {
  std::string target;
  if (out_path == "-") {
    return RunRemovingTemporaries(
        [&] { return BuildDemo("", false, true, format); });
  }
  if (!out_path.empty()) {
    std::string error;
    const std::optional<std::string> file = OutputTarget(out_path, &error);
    if (!file) {
      PrintError("--out " + out_path + " " + error);
      return kExitFailed;
    }
    target = *file;
  }
  return RunRemovingTemporaries(
      [&] { return BuildDemo(target, show, false, format); });
}

}  // namespace kavmir_report
