// SPDX-License-Identifier: MIT
//
// Every file operation of every table call fails in turn, at each of its
// occurrences, and the call keeps its promise:
//   - the result is 21, 48 or 96, and no file stays open;
//   - 48 leaves the report byte for byte as it was (its 0x1A tail included;
//     a report the busy chart would have made does not exist), and no
//     journal behind;
//   - 96 leaves it as it was, but for what the link and traffic tables
//     write before they open their work file (a head, or the table before
//     the bar chart): a part of their whole output, up to a line end;
//   - 21 means the whole output is there: the same report as without the
//     failure, unless the failing operation was a read of the work file,
//     which ends its data early; the table is then whole but shorter.
// Then every pair: a failure, and a second one in what follows it (the
// put-back): the report is as it was, or a journal is left, and the next
// call that opens the report puts it back exactly. And another writer that
// tries the report between any two steps of a call loses nothing: it is
// refused while the call holds the report, and appends whole before or
// after it.
//
// The exported functions are linked in, so the fake platform sees every
// operation. Opens also fail as a second writer's lock would refuse them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir_test {
namespace {

using IoStatus = kavmir::platform::IoStatus;

// An old report whose last bytes hold a 0x1A: any write would cut it off.
const std::string kOldText = "Old report\r\nwith two lines\r\n\x1A";

// --- Work files
// ----------------------------------------------------------------

// More sessions than fit one read or one write buffer of the file layer.
std::string Sessions(SessionFile kind) {
  std::vector<Session> sessions;
  for (int i = 0; i < 300; ++i) {
    Session s;
    s.flags = i % 3 == 0 ? 0x100 : (i % 3 == 1 ? 0x2000 : 0x10);
    s.line_number = i % 4 + 1;
    s.address = "2:5020/" + std::to_string(i);
    s.sent = i * 1021;
    s.received = i * 77;
    s.cps = i % 7 == 0 ? 0 : 1200 + i;
    const int start = (i * 7) % 1440;
    const int end = (start + 3 + i % 40) % 1440;
    auto clock = [](int minutes) {
      char text[6] = {static_cast<char>('0' + minutes / 600),
                      static_cast<char>('0' + minutes / 60 % 10),
                      ':',
                      static_cast<char>('0' + minutes % 60 / 10),
                      static_cast<char>('0' + minutes % 10),
                      0};
      return std::string(text);
    };
    s.start = Stamp(clock(start));
    s.end = Stamp(clock(end));
    sessions.push_back(s);
  }
  return SessionWorkFile(sessions, kind);
}

std::string Links() {
  std::vector<Link> links;
  for (int i = 0; i < 200; ++i) {
    links.push_back(
        {.address = "2:5020/" + std::to_string(i),
         .akas = "2:5020/" + std::to_string(i) + " 2:5030/1",
         .station = "Station " + std::to_string(i),
         .sysop = "Sysop " + std::to_string(i),
         .mailer = "Mailer",
         .sent = i * 1000,
         .received = i * 333,
         .time = std::to_string(i % 30) + ":" + std::to_string(10 + i % 50),
         .sessions = i});
  }
  return LinkWorkFile(links);
}

std::string Traffic() {
  std::string file;
  for (int i = 0; i < 60; ++i) {
    std::vector<std::int64_t> values;
    for (int v = 0; v < 16; ++v) values.push_back(i * v * 97);
    file += TrafficWorkFile({TrafficOf("2:5020/" + std::to_string(i), values)});
  }
  return file;
}

// --- The calls
// -----------------------------------------------------------------

struct Call {
  const char* name;
  std::string work;
  // Tables whose head (or table before the chart) stays on 96.
  bool keeps_head_on_96;
  // Whether the last line is the same however many records were read.
  bool ends_alike;
  // Runs the export on the request.
  std::function<int32_t(const ReportRequest&)> run;
};

std::vector<Call> Calls() {
  auto table = [](auto fn, int32_t line_kind = 0) {
    return [fn, line_kind](const ReportRequest& request) {
      ReportRequest r = request;
      r.LineKind = line_kind;
      // Every switch of every table on; for the summaries a whole record.
      SummarySwitches switches;
      std::memset(&switches, 1, sizeof switches);
      KavmirSetShortText(switches.PeriodStartHour,
                         sizeof switches.PeriodStartHour, "08", 2);
      KavmirSetShortText(switches.PeriodEndHour, sizeof switches.PeriodEndHour,
                         "20", 2);
      KavmirSetShortText(switches.NominalSpeed, sizeof switches.NominalSpeed,
                         "33600", 5);
      return fn(&r, switches.Switch);
    };
  };
  const std::string plain = Sessions(SessionFile::kPlain);
  const std::string numbered = Sessions(SessionFile::kNumbered);
  return {
      {"MakeDetailTable", plain, false, true,
       table(MakeDetailTable, KAVMIR_LINE_KIND_TCPIP)},
      {"MakeDetailTableM", numbered, false, true, table(MakeDetailTableM)},
      {"MakeDetailTableI", numbered, false, true, table(MakeDetailTableI)},
      {"MakeSummaryTable", plain, false, false, table(MakeSummaryTable)},
      {"MakeSummaryTableI", plain, false, false, table(MakeSummaryTableI)},
      {"MakeLinkTable", Links(), true, true, table(MakeLinkTable)},
      {"MakeExtendedTable", Links(), false, true, table(MakeExtendedTable)},
      {"MakeLinkHistogram", Links(), false, true, table(MakeLinkHistogram)},
      {"MakeTransferTable", Traffic(), true, true, table(MakeTransferTable)},
      {"MakeBusyHistogram", plain, false, true,
       [](const ReportRequest& request) {
         const BusyPeriod period = {0, 24};
         return MakeBusyHistogram(&request, &period);
       }},
      {"MakeLinesTable", "", false, true,
       [](const ReportRequest& request) {
         std::vector<LineRecord> lines(3);
         for (LineRecord& line : lines) {
           line = LineRecord{};
           line.LineName[0] = 5;
           for (int i = 0; i < 5; ++i) {
             line.LineName[i + 1] = static_cast<uint8_t>("Modem"[i]);
           }
         }
         const int32_t count = 3;
         return MakeLinesTable(&request, lines.data(), &count);
       }},
  };
}

// A failure to inject: the n-th call of an operation.
struct Failure {
  Op op;
  int n;
  IoStatus status = IoStatus::kIoError;
};

// What one run of a call with its failures injected left.
struct RunResult {
  int32_t result = 0;
  std::optional<std::string> report;  // nullopt: no report file
  bool journal = false;               // a journal was left
  int open_files = 0;
  std::array<int, kOpCount> counts{};
  // Calls of each operation up to the first failure, that one included.
  std::array<int, kOpCount> counts_at_failure{};
  std::vector<std::string> other_files;  // left beside report and work
  std::optional<std::string> repaired;   // the report after a repair call
  bool journal_after_repair = false;
};

// A call that opens the report and stops: any journal is played first.
// (MakeDetailTable opens the report before its work file, and an empty
// work path opens nothing.)
int32_t Repair(const ReportRequest& request) {
  ReportRequest repair = request;
  repair.WorkFilePath[0] = 0;
  std::array<uint8_t, KAVMIR_DETAIL_SWITCH_COUNT> switches{};
  return MakeDetailTable(&repair, switches.data());
}

RunResult RunOnce(const Call& call,
                  const std::optional<std::string>& old_report,
                  const std::vector<Failure>& failures = {},
                  bool repair = false) {
  CallFolder folder(call.work, old_report);
  RunResult run;
  {
    FakePlatform platform;
    for (std::size_t i = 0; i < failures.size(); ++i) {
      const Failure& f = failures[i];
      if (i == 0) {
        platform.FailNth(f.op, f.n, f.status);
      } else {
        platform.AlsoFailNth(f.op, f.n, f.status);
      }
    }
    run.result = call.run(folder.request());
    run.open_files = platform.open_files();
    for (std::size_t op = 0; op < kOpCount; ++op) {
      run.counts[op] = platform.count(static_cast<Op>(op));
    }
    run.counts_at_failure = platform.counts_at_first_failure();
  }
  run.report = folder.dir().Read("report.txt");
  run.journal = folder.dir().Exists("report.txt.kavmir-journal");
  for (const std::string& name : folder.dir().Names()) {
    if (name != "report.txt" && name != "work.txt" &&
        name != "report.txt.kavmir-journal") {
      run.other_files.push_back(name);
    }
  }
  if (repair && run.report) {
    EXPECT_EQ(Repair(folder.request()), KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
    run.repaired = folder.dir().Read("report.txt");
    run.journal_after_repair = folder.dir().Exists("report.txt.kavmir-journal");
  }
  return run;
}

// The old report as a call that writes keeps it: cut at its 0x1A.
std::string Kept(const std::string& old_report) {
  return old_report.substr(0, old_report.find('\x1A'));
}

// The last line of a report, with its line end.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() >= 2 ? text.rfind("\r\n", text.size() - 3)
                                           : std::string::npos;
  return end == std::string::npos ? text : text.substr(end + 2);
}

bool EndsALine(const std::string& text) {
  return text.empty() || (text.size() >= 2 && text.ends_with("\r\n"));
}

bool IsOpen(Op op) {
  return op == Op::kOpenForRead || op == Op::kOpenForAppend ||
         op == Op::kCreateNew;
}

// The old reports of a call: the busy chart also makes a missing report;
// every other call needs one.
std::vector<std::optional<std::string>> OldReports(const Call& call) {
  std::vector<std::optional<std::string>> old_reports = {kOldText};
  if (std::string(call.name) == "MakeBusyHistogram") {
    old_reports.push_back(std::nullopt);
  }
  return old_reports;
}

// The messages below name the operation that failed: every one by a name
// of its own.
TEST(FaultInjectionTest, EveryOperationHasItsOwnName) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kOpCount; ++i) {
    const std::string_view name = OpName(static_cast<Op>(i));
    EXPECT_FALSE(name.empty()) << i;
    EXPECT_NE(name, "not-an-op") << i;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), kOpCount);
}

TEST(FaultInjectionTest, EveryFailingOperationKeepsThePromise) {
  int injected = 0;
  for (const Call& call : Calls()) {
    for (const std::optional<std::string>& old_report : OldReports(call)) {
      const RunResult good = RunOnce(call, old_report);
      ASSERT_EQ(good.result, KAVMIR_RESULT_DONE) << call.name;
      ASSERT_TRUE(good.report.has_value()) << call.name;
      const std::string kept = Kept(old_report.value_or(""));
      ASSERT_TRUE(good.report->starts_with(kept)) << call.name;
      const std::string whole = good.report->substr(kept.size());

      for (std::size_t index = 0; index < kOpCount; ++index) {
        const Op op = static_cast<Op>(index);
        for (IoStatus status :
             {IoStatus::kIoError, IoStatus::kSharingRefused}) {
          if (status == IoStatus::kSharingRefused && !IsOpen(op)) continue;
          for (int n = 1; n <= good.counts[index]; ++n) {
            ++injected;
            const RunResult run = RunOnce(call, old_report, {{op, n, status}});
            const std::string what =
                std::string(call.name) + (old_report ? "" : " (new report)") +
                ": " + std::string(OpName(op)) + " #" + std::to_string(n) +
                (status == IoStatus::kSharingRefused ? " refused" : " fails");
            EXPECT_EQ(run.open_files, 0) << what;
            EXPECT_FALSE(run.journal) << what;
            EXPECT_TRUE(run.other_files.empty())
                << what << ": " << run.other_files.front();
            switch (run.result) {
              case KAVMIR_RESULT_REPORT_NOT_OPENED:
                EXPECT_EQ(run.report, old_report) << what;
                break;
              case KAVMIR_RESULT_WORK_FILE_NOT_OPENED:
                if (call.keeps_head_on_96 && run.report != old_report) {
                  // What was written before the work file failed to open.
                  ASSERT_TRUE(run.report.has_value()) << what;
                  ASSERT_TRUE(run.report->starts_with(kept)) << what;
                  const std::string part = run.report->substr(kept.size());
                  EXPECT_TRUE(whole.starts_with(part)) << what;
                  EXPECT_TRUE(EndsALine(part)) << what;
                } else {
                  EXPECT_EQ(run.report, old_report) << what;
                }
                break;
              case KAVMIR_RESULT_DONE:
                if (op == Op::kRead) {
                  // The work file's data ended early: a whole, shorter
                  // table behind the old text.
                  ASSERT_TRUE(run.report.has_value()) << what;
                  EXPECT_TRUE(run.report->starts_with(kept)) << what;
                  EXPECT_TRUE(EndsALine(*run.report)) << what;
                  if (call.ends_alike) {
                    EXPECT_TRUE(run.report->ends_with(LastLine(whole))) << what;
                  }
                } else {
                  EXPECT_EQ(run.report, good.report) << what;
                }
                break;
              default:
                ADD_FAILURE() << what << ": result " << run.result;
            }
          }
        }
      }
    }
  }
  std::cout << "faults injected: " << injected << "\n";
}

// A failure while the report is written, then a second one in what the
// call does after it (the put-back of the report, the removal of its
// journal): whatever the report holds then, a journal is left when it is
// not as it was, and the next call that opens the report puts it back
// exactly and takes the journal away.
TEST(FaultInjectionTest, AFailedPutBackLeavesTheJournalThatRepairsIt) {
  int pairs = 0;
  for (const Call& call : Calls()) {
    const std::optional<std::string> old_report = kOldText;
    const RunResult good = RunOnce(call, old_report);
    ASSERT_EQ(good.result, KAVMIR_RESULT_DONE) << call.name;
    // First failures among the steps that touch the report or its journal.
    for (Op first : {Op::kWrite, Op::kSeek, Op::kSync, Op::kTruncate,
                     Op::kRemove, Op::kPublish, Op::kSyncFolder}) {
      for (int n = 1; n <= good.counts[static_cast<std::size_t>(first)]; ++n) {
        const RunResult once = RunOnce(call, old_report, {{first, n}});
        if (once.result != KAVMIR_RESULT_REPORT_NOT_OPENED) continue;
        for (std::size_t index = 0; index < kOpCount; ++index) {
          const Op second = static_cast<Op>(index);
          for (int m = once.counts_at_failure[index] + 1;
               m <= once.counts[index]; ++m) {
            if (second == first && m == n) continue;
            ++pairs;
            const RunResult run =
                RunOnce(call, old_report, {{first, n}, {second, m}}, true);
            const std::string what =
                std::string(call.name) + ": " + std::string(OpName(first)) +
                " #" + std::to_string(n) + ", then " +
                std::string(OpName(second)) + " #" + std::to_string(m);
            EXPECT_EQ(run.result, KAVMIR_RESULT_REPORT_NOT_OPENED) << what;
            EXPECT_EQ(run.open_files, 0) << what;
            if (run.report != old_report) {
              EXPECT_TRUE(run.journal) << what;
            }
            EXPECT_TRUE(run.repaired == old_report) << what;
            EXPECT_FALSE(run.journal_after_repair) << what;
          }
        }
      }
    }
  }
  std::cout << "pairs injected: " << pairs << "\n";
}

// Another writer tries the same report between two steps of a call, at
// every step in turn: while the call holds the report it is refused (48)
// and has nothing to lose; before or after, it appends whole. Either way
// the call's own table is whole, and no byte of the other's is lost.
TEST(FaultInjectionTest, AnotherWriterBetweenAnyTwoStepsLosesNothing) {
  const std::vector<Call> calls = Calls();
  const Call* lines = nullptr;
  for (const Call& call : calls) {
    if (std::string(call.name) == "MakeLinesTable") lines = &call;
  }
  ASSERT_NE(lines, nullptr);
  int steps_tried = 0;
  for (const Call& call : calls) {
    for (const std::optional<std::string>& old_report : OldReports(call)) {
      const RunResult good = RunOnce(call, old_report);
      ASSERT_EQ(good.result, KAVMIR_RESULT_DONE) << call.name;
      int total = 0;
      for (const int count : good.counts) total += count;
      for (int step = 1; step <= total; ++step) {
        ++steps_tried;
        CallFolder folder(call.work, old_report);
        int32_t other = 0;
        bool made_by_program = false;
        int seen = 0;
        std::string other_before;
        {
          FakePlatform platform;
          platform.BeforeEachStep([&](Op, int) {
            if (++seen != step) return;
            // A report that does not exist yet is made by the other writer
            // as a plain program makes a file (never over an existing one).
            if (!old_report && !folder.dir().Exists("report.txt")) {
              std::FILE* made =
                  std::fopen(folder.dir().Path("report.txt").c_str(), "wbx");
              if (made != nullptr) {
                std::fputs("made by another program\r\n", made);
                std::fclose(made);
                other = KAVMIR_RESULT_DONE;
                made_by_program = true;
                other_before = "made by another program\r\n";
              }
              return;
            }
            other_before = folder.dir().Read("report.txt").value_or("");
            other = lines->run(folder.request());
          });
          ASSERT_EQ(call.run(folder.request()), KAVMIR_RESULT_DONE)
              << call.name << " step " << step;
        }
        const std::string what = std::string(call.name) +
                                 (old_report ? "" : " (new report)") +
                                 " step " + std::to_string(step);
        const std::string after = folder.dir().Read("report.txt").value_or("");
        const std::string kept = Kept(old_report.value_or(""));
        const std::string ours = good.report->substr(kept.size());
        const RunResult lines_alone = RunOnce(*lines, kOldReport);
        const std::string theirs =
            lines_alone.report->substr(kOldReport.size());
        if (other == KAVMIR_RESULT_REPORT_NOT_OPENED || other == 0) {
          EXPECT_TRUE(after == kept + ours) << what << ": other " << other;
        } else {
          ASSERT_EQ(other, KAVMIR_RESULT_DONE) << what;
          if (made_by_program) {
            // Made by another program before the chart's report got its
            // name: the chart is appended to it.
            EXPECT_TRUE(after == other_before + ours) << what;
          } else {
            EXPECT_TRUE(after == kept + theirs + ours ||
                        after == kept + ours + theirs)
                << what;
          }
        }
        EXPECT_FALSE(folder.dir().Exists("report.txt.kavmir-journal")) << what;
      }
    }
  }
  std::cout << "steps with another writer: " << steps_tried << "\n";
}

}  // namespace
}  // namespace kavmir_test
