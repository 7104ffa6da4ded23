// SPDX-License-Identifier: MIT

#include "node_report.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "files.h"
#include "host.h"
#include "kavmir/kavmir.h"
#include "lines_file.h"
#include "log_input.h"
#include "report_host.h"
#include "work_writer.h"

namespace kavmir_report {
namespace fs = std::filesystem;
namespace {

using kavmir_import::CivilDate;
using kavmir_import::DaysFromCivil;
using kavmir_import::WeekdayOfDays;

// Each session in the session work file is a record of twelve lines; these indexes pick lines
// within that record.
constexpr int kSessionLines = 12;
constexpr int kStartLine = 10;  // 0-based: the start stamp

// The date of a work-file stamp "DD Mon YYYY HH:MM:SS"; nullopt when the
// stamp has another form (a host's own).
std::optional<CivilDate> StampDate(std::string_view stamp) {
  // The stamp is read by fixed positions: two day digits at 0, a space at 2, three month letters
  // at 3, a space at 6 and four year digits at 7. Anything after position 10, such as the time, is
  // not checked.
  static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                                   "May", "Jun", "Jul", "Aug",
                                                   "Sep", "Oct", "Nov", "Dec"};
  if (stamp.size() < 11 || stamp[2] != ' ' || stamp[6] != ' ') {
    return std::nullopt;
  }
  const auto digits = [&](std::size_t at, std::size_t count, int* value) {
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (stamp[i] < '0' || stamp[i] > '9') return false;
      n = n * 10 + (stamp[i] - '0');
    }
    *value = n;
    return true;
  };
  int day = 0, year = 0;
  int month = 0;
  for (int i = 0; i < 12; ++i) {
    if (stamp.substr(3, 3) == kMonths[i]) month = i + 1;
  }
  // The day is checked against the length of its month, so a stamp naming a day past the month's
  // end gives nullopt, just like a stamp of another form.
  if (month == 0 || !digits(0, 2, &day) || !digits(7, 4, &year) || day < 1 ||
      day > kavmir_import::DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return CivilDate{year, month, day};
}

// What the report needs to know of the session work file: the first and
// last day, and the sessions of the last day copied to `last_day_file`.
struct SessionScan {
  // These stay empty when no start stamp parses; the caller then falls back to a one-day period.
  std::optional<CivilDate> first, last;
  bool dated = true;  // every stamp had the form the importer writes
  std::int64_t sessions = 0;
  // Once the sum reaches 2^40, no more is added. The total then only shows that the sum is far
  // past the 2 GiB warning, not the real amount.
  std::int64_t bytes = 0;  // sent and received, all sessions (capped)
};

constexpr int kSentLine = 7;      // 0-based: bytes sent
constexpr int kReceivedLine = 8;  // and received

bool ScanSessions(const std::string& path, SessionScan* scan) {
  kavmir_import::LogInput input({path});
  kavmir_import::LogLine line;
  std::int64_t index = 0;
  while (input.Next(&line)) {
    const std::int64_t field = index % kSessionLines;
    if ((field == kSentLine || field == kReceivedLine) &&
        scan->bytes < (std::int64_t{1} << 40)) {
      std::int64_t value = 0;
      // Only the leading digits count, at most ten of them, so "1234 bytes" gives 1234 and a line
      // without a leading digit adds 0.
      for (const char c : line.bytes.substr(0, 10)) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
      }
      scan->bytes += value;
    }
    if (field == kStartLine) {
      ++scan->sessions;
      const std::optional<CivilDate> date = StampDate(line.bytes);
      if (!date) {
        // One stamp of another form is enough to mark the whole file undated; the caller then
        // charts all sessions rather than the last day.
        scan->dated = false;
      } else {
        const std::int64_t days = DaysFromCivil(*date);
        if (!scan->first || days < DaysFromCivil(*scan->first)) {
          scan->first = date;
        }
        if (!scan->last || days > DaysFromCivil(*scan->last)) {
          scan->last = date;
        }
      }
    }
    ++index;
  }
  // Sessions already counted are kept, but any read error reported by LogInput fails the scan.
  return input.error().empty();
}

// Copies the sessions that start on `day` into `out_path`.
bool CopyDay(const std::string& path, const CivilDate& day,
             const std::string& out_path) {
  kavmir_import::LogInput input({path});
  kavmir_import::LogLine line;
  std::vector<std::string> record;
  std::string out;
  std::FILE* file = std::fopen(out_path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  const std::int64_t wanted = DaysFromCivil(day);
  while (input.Next(&line)) {
    record.emplace_back(line.bytes);
    // Lines are collected until a full twelve-line record is held. A last record of fewer than
    // twelve lines is never looked at or written.
    if (record.size() < kSessionLines) continue;
    const std::optional<CivilDate> date = StampDate(record[kStartLine]);
    if (date && DaysFromCivil(*date) == wanted) {
      // Kept records are written back with CR LF line ends, whatever their ends were in the input.
      for (const std::string& text : record) out += text + "\r\n";
    }
    record.clear();
    // Output is flushed in chunks of a little over 64 KiB, so memory stays bounded on large work
    // files.
    if (out.size() > (1 << 16)) {
      ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
      out.clear();
    }
  }
  ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
  // fclose runs even when an earlier write failed, so the handle is always released; its result is
  // then combined with the earlier ones.
  ok = std::fclose(file) == 0 && ok;
  return ok && input.error().empty();
}

// The most sessions open at once: the highest line number of the numbered
// session work file.
std::int64_t MostLines(const std::string& path) {
  kavmir_import::LogInput input({path});
  kavmir_import::LogLine line;
  std::int64_t index = 0;
  // Starting at 1 means an empty file, or one without a usable number, still counts as one session
  // at a time.
  std::int64_t most = 1;
  while (input.Next(&line)) {
    // The numbered file has thirteen lines per record; the line at position 1 of each record holds
    // its number.
    if (index % (kSessionLines + 1) == 1) {
      std::int64_t value = 0;
      // A number must be all digits and shorter than twelve characters. That keeps the value
      // within 64 bits, and a line such as "3a" is skipped entirely.
      bool digits = !line.bytes.empty() && line.bytes.size() < 12;
      for (const char c : line.bytes) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) value = value * 10 + (c - '0');
      }
      if (digits && value > most) most = value;
    }
    ++index;
  }
  return most;
}

std::string DateOf(const CivilDate& date) {
  return DateText(date.year, date.month, date.day,
                  WeekdayOfDays(DaysFromCivil(date)));
}

}  // namespace

// Days and lines below 1 are raised to 1. For example, 7 days with up to 3 sessions at once give 7
// x 24 x 3 = 504 hours. 30 days with 20 sessions give 14400, which is reported as 9999 with
// *capped set.
std::int64_t PeriodHours(std::int64_t days, std::int64_t lines, bool* capped) {
  const std::int64_t hours =
      std::max<std::int64_t>(days, 1) * 24 * std::max<std::int64_t>(lines, 1);
  *capped = hours > 9999;
  return *capped ? 9999 : hours;
}

int WriteNodeReport(const NodeReportInput& input,
                    const std::string& report_path) {
  const auto started = std::chrono::steady_clock::now();
  const auto work = [&](const char* name) {
    return input.work_dir + "/" + name;
  };
  const std::string sessions = work(kavmir_import::kSessionsFile);
  const std::string numbered = work(kavmir_import::kNumberedSessionsFile);
  const std::string links = work(kavmir_import::kLinksFile);
  const std::string traffic = work(kavmir_import::kTrafficFile);
  // Every work file is opened once before anything is built, so a missing file stops the run
  // before any report work starts. errno is read right after the failed open.
  for (const std::string& path : {sessions, numbered, links, traffic}) {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      PrintError("the work file " + path +
                 " could not be opened: " + std::strerror(errno));
      return kExitWorkFileNotOpened;
    }
  }

  SessionScan scan;
  if (!ScanSessions(sessions, &scan)) {
    PrintError("the work file " + sessions + " could not be read");
    return kExitWorkFileNotOpened;
  }
  // Days given on the command line win over the days found in the sessions file; each end is
  // chosen separately.
  const std::optional<CivilDate> first =
      input.first_day ? input.first_day : scan.first;
  const std::optional<CivilDate> last =
      input.last_day ? input.last_day : scan.last;
  // The count of days is inclusive: a first and last on the same day give 1. Without both ends the
  // period is one day.
  const std::int64_t days =
      first && last ? DaysFromCivil(*last) - DaysFromCivil(*first) + 1 : 1;
  const std::int64_t lines_at_once = MostLines(numbered);
  bool capped = false;
  const std::string hours =
      std::to_string(PeriodHours(days, lines_at_once, &capped));
  if (capped) {
    PrintError("warning: " + std::to_string(days) + " days of up to " +
               std::to_string(lines_at_once) +
               " sessions at once are more than 9999 hours, the longest "
               "period the summary takes; its shares of time may pass 100%");
  }

  // This checks the total found by ScanSessions, which stays near 2^40 when it is very large, so
  // the test still fires.
  if (scan.bytes > 2147483647) {
    PrintError(
        "warning: the sessions of the period moved more than 2 GiB; the "
        "library sums bytes in 32 bits, so the report's totals of bytes "
        "come out wrong (report a shorter period, such as --period "
        "last-week)");
  }

  // The lines table: the work folder's lines file, else one TCP/IP line.
  std::vector<LineRecord> lines;
  std::string error;
  const std::string lines_path = work(kavmir_import::kLinesFile);
  std::error_code missing;
  // symlink_status does not follow links, so a link named lines.txt counts as present even when
  // its target is missing. Reading it then fails with an input error.
  if (fs::exists(fs::symlink_status(lines_path, missing))) {
    const std::optional<std::string> lines_text =
        ReadSmallFile(lines_path, kLinesFileLimit, &error);
    if (!lines_text) {
      PrintError("the lines file " + lines_path +
                 " could not be read: " + error);
      return kExitInputNotRead;
    }
    if (!kavmir_import::ParseLinesFile(*lines_text, &lines, &error)) {
      PrintError("the lines file " + work(kavmir_import::kLinesFile) + ", " +
                 error);
      return kExitInputNotRead;
    }
  } else {
    kavmir_import::WorkLine row;
    row.name = "TCP/IP";
    // days_back counts from today back to the first day, for example 3 when the first session was
    // three days ago. It is 0 when no first day is known.
    row.days_back =
        first ? DaysFromCivil(input.today) - DaysFromCivil(*first) : 0;
    row.from_hour = "00";
    row.to_hour = "24";
    std::string text;
    kavmir_import::AppendLinesRow(row, &text);
    // The made-up row goes through the same parser as a lines file, so it is held to the same
    // checks.
    if (!kavmir_import::ParseLinesFile(text, &lines, &error)) {
      PrintError("the lines row: " + error);
      return kExitFailed;
    }
  }

  // The busy chart shows the last day: a day's chart of several days'
  // sessions would count their time against one day.
  ScratchDir scratch("kavmir-report-");
  if (!scratch.ok()) {
    // No message is printed during a stop, since the stop handler reports it.
    if (!Temporaries::Stopping()) PrintError("cannot make a temporary folder");
    return kExitFailed;
  }
  std::string busy_sessions = sessions;
  // Only when the last day is known and every stamp parsed is the busy chart limited to that day.
  // Otherwise it reads the whole sessions file.
  if (last && scan.dated) {
    busy_sessions = scratch.File("last-day.txt");
    if (!CopyDay(sessions, *last, busy_sessions)) {
      PrintError("cannot write " + busy_sessions);
      return kExitFailed;
    }
  }

  const auto caption = [](std::int32_t number) {
    return LibraryText(_stNma, number);
  };
  // Checked again before the report file is started, since copying the last day may have taken
  // long.
  if (Temporaries::Stopping()) return kExitFailed;
  ReportOutput output;
  output.format = input.format;
  output.head.title = "Статистика узла";
  if (first && last)
    output.head.period = PeriodText(DateOf(*first), DateOf(*last));
  // Each host call appends to the same report file, so the order of calls here is the order of
  // sections in the report. The first failing call ends the build.
  const auto build = [&](ReportHost& host) {
    std::string head =
        caption(KAVMIR_CAPTION_CREATED) + ": " + DateOf(input.today) + "\r\n";
    if (first && last) {
      head += caption(KAVMIR_CAPTION_FROM) + " " + DateOf(*first) + "\r\n";
      head += caption(KAVMIR_CAPTION_TO) + " " + DateOf(*last) + "\r\n";
    }
    if (!host.Write(head) ||
        !host.Heading(caption(KAVMIR_CAPTION_DIALUP_LINES)) ||
        !host.Lines(lines)) {
      return false;
    }

    // The TCP/IP summary over the period: on-line time summed without
    // wrapping, against days x 24 hours x the lines in use.
    SummarySwitches summary{};
    for (std::uint8_t& on : summary.Switch) on = 1;
    // Every summary switch is on except the bar spacer.
    summary.Switch[KAVMIR_SUMMARY_BAR_SPACER] = 0;
    (void)SetShortText(hours.substr(0, 2), summary.PeriodEndHour, 2);
    (void)SetShortText(hours.size() > 2 ? hours.substr(2) : "",
                       summary.PeriodStartHour, 2);
    std::uint8_t detail[KAVMIR_DETAIL_SWITCH_COUNT];
    for (std::uint8_t& on : detail) on = 1;
    // The busy histogram covers hours 0 to 24, the whole day.
    BusyPeriod whole_day{0, 24};
    if (!host.Heading(caption(KAVMIR_CAPTION_TCPIP_STATISTICS)) ||
        !host.Table(MakeSummaryTableI, sessions, KAVMIR_LINE_KIND_JOINED,
                    summary.Switch) ||
        !host.Heading(caption(KAVMIR_CAPTION_SESSION_DETAIL)) ||
        !host.Table(MakeDetailTableI, numbered, KAVMIR_LINE_KIND_TCPIP,
                    detail) ||
        !host.Heading(last ? caption(KAVMIR_CAPTION_BUSY_HISTOGRAM) + ", " +
                                 DateOf(*last)
                           : caption(KAVMIR_CAPTION_BUSY_HISTOGRAM)) ||
        !host.Table(MakeBusyHistogram, busy_sessions, 0, &whole_day)) {
      return false;
    }

    std::uint8_t link_table[KAVMIR_LINK_SWITCH_COUNT];
    for (std::uint8_t& on : link_table) on = 1;
    std::uint8_t extended[KAVMIR_EXTENDED_SWITCH_COUNT] = {1, 1, 1};
    std::uint8_t histogram[KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT] = {};
    // The link histogram has only its skip-empty switch on.
    histogram[KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY] = 1;
    std::uint8_t by_kind[KAVMIR_TRANSFER_SWITCH_COUNT] = {};
    // Only these six transfer switches are on; the others stay zero.
    for (int index : {KAVMIR_TRANSFER_ADDRESS, KAVMIR_TRANSFER_NETMAIL,
                      KAVMIR_TRANSFER_ECHOMAIL, KAVMIR_TRANSFER_FILES,
                      KAVMIR_TRANSFER_BAR_CHART, KAVMIR_TRANSFER_TABLE}) {
      by_kind[index] = 1;
    }
    if (!host.Heading(caption(KAVMIR_CAPTION_LINK_TABLE)) ||
        !host.Table(MakeLinkTable, links, 0, link_table) ||
        !host.Heading(caption(KAVMIR_CAPTION_LINK_EXTRA)) ||
        !host.Table(MakeExtendedTable, links, 0, extended) ||
        !host.Heading(caption(KAVMIR_CAPTION_TRAFFIC_TIME_HISTOGRAM)) ||
        !host.Table(MakeLinkHistogram, links, 0, histogram) ||
        !host.Heading(caption(KAVMIR_CAPTION_TRAFFIC_DETAIL)) ||
        !host.Table(MakeTransferTable, traffic, 0, by_kind)) {
      return false;
    }
    // The elapsed time counts from the start of WriteNodeReport, so it includes the scans and the
    // copy, not only the tables.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    return host.Write("\r\n" + caption(KAVMIR_CAPTION_TIME_USED) + " " +
                      std::to_string(elapsed.count()) + " ms\r\n");
  };
  return BuildReportFile(report_path, build, output);
}

}  // namespace kavmir_report
