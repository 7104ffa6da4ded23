// SPDX-License-Identifier: MIT
//
// Calls at the same time: the library keeps no state between calls and
// shares none between threads (but the read-only version record), and two
// writers of one report cannot both have it open.
//   - many threads calling every table export on their own files write the
//     same bytes as the same calls made alone;
//   - two calls appending to one report never mix their bytes: each call
//     appends its whole table, or is refused with 48;
//   - the busy chart racing another writer of its report never empties it.
// Results are gathered in the threads and checked on the main thread.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_files.h"

namespace kavmir_test {
namespace {

std::string SessionsFile(int count, SessionFile kind) {
  std::vector<Session> sessions;
  for (int i = 0; i < count; ++i) {
    sessions.push_back(SessionOf(i % 2 ? 0x100 : 0x2010, Stamp("10:00"),
                                 Stamp(i % 3 ? "10:30" : "11:05"), i * 1000,
                                 i * 10));
    sessions.back().line_number = i % 3 + 1;
  }
  return SessionWorkFile(sessions, kind);
}

std::string LinksFile(int count) {
  std::vector<Link> links;
  for (int i = 0; i < count; ++i) {
    links.push_back({.address = "2:5020/" + std::to_string(i),
                     .akas = "2:5020/1 2:5020/2",
                     .sysop = "Sysop",
                     .mailer = "Mailer",
                     .sent = i * 4096,
                     .received = i * 99,
                     .time = "01:" + std::to_string(10 + i % 40),
                     .sessions = i});
  }
  return LinkWorkFile(links);
}

std::string TrafficFile(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) {
    std::vector<std::int64_t> values;
    for (int v = 0; v < 16; ++v) values.push_back(v * i * 31);
    file += TrafficWorkFile({TrafficOf("2:5020/" + std::to_string(i), values)});
  }
  return file;
}

// One table call: its work file and how to make it.
struct TableCall {
  const char* name;
  std::string work;
  std::function<int32_t(const ReportRequest&)> run;
};

std::vector<TableCall> TableCalls() {
  auto with_switches = [](auto fn) {
    return [fn](const ReportRequest& request) {
      // Every switch of every table on; for the summaries a whole record.
      SummarySwitches switches{};
      std::memset(switches.Switch, 1, sizeof switches.Switch);
      return fn(&request, switches.Switch);
    };
  };
  const std::string plain = SessionsFile(200, SessionFile::kPlain);
  const std::string numbered = SessionsFile(200, SessionFile::kNumbered);
  return {
      {"MakeDetailTable", plain, with_switches(MakeDetailTable)},
      {"MakeDetailTableM", numbered, with_switches(MakeDetailTableM)},
      {"MakeDetailTableI", numbered, with_switches(MakeDetailTableI)},
      {"MakeSummaryTable", plain, with_switches(MakeSummaryTable)},
      {"MakeSummaryTableI", plain, with_switches(MakeSummaryTableI)},
      {"MakeLinkTable", LinksFile(100), with_switches(MakeLinkTable)},
      {"MakeExtendedTable", LinksFile(100), with_switches(MakeExtendedTable)},
      {"MakeLinkHistogram", LinksFile(100), with_switches(MakeLinkHistogram)},
      {"MakeTransferTable", TrafficFile(30), with_switches(MakeTransferTable)},
      {"MakeBusyHistogram", plain,
       [](const ReportRequest& request) {
         const BusyPeriod period = {9, 4};
         return MakeBusyHistogram(&request, &period);
       }},
      {"MakeLinesTable", "",
       [](const ReportRequest& request) {
         // Enough lines to keep the report open for a while.
         std::vector<LineRecord> lines(300);
         for (LineRecord& line : lines) {
           line = LineRecord{};
           line.LineName[0] = 1;
           line.LineName[1] = 'A';
         }
         const int32_t count = static_cast<int32_t>(lines.size());
         return MakeLinesTable(&request, lines.data(), &count);
       }},
  };
}

// What one call appended to an empty report, or its result when not 21.
std::string CallAlone(const TableCall& call) {
  CallFolder folder(call.work, "");
  const int32_t result = call.run(folder.request());
  if (result != KAVMIR_RESULT_DONE) return "result " + std::to_string(result);
  return folder.Report();
}

TEST(ConcurrencyTest, ThreadsOnTheirOwnFilesWriteWhatOneCallAloneWrites) {
  const std::vector<TableCall> calls = TableCalls();
  std::vector<std::string> alone;
  for (const TableCall& call : calls) alone.push_back(CallAlone(call));

  constexpr int kThreads = 16;
  constexpr int kRounds = 5;
  // differences[t]: the calls of thread t that wrote something else.
  std::vector<std::vector<std::string>> differences(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
          // Each thread goes through the calls in its own order.
          const TableCall& call =
              calls[(i + static_cast<std::size_t>(t)) % calls.size()];
          const std::size_t index =
              (i + static_cast<std::size_t>(t)) % calls.size();
          if (CallAlone(call) != alone[index]) {
            differences[static_cast<std::size_t>(t)].push_back(call.name);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(differences[static_cast<std::size_t>(t)].empty())
        << "thread " << t << ": "
        << differences[static_cast<std::size_t>(t)].front();
  }
  std::cout << "calls on " << kThreads
            << " threads: " << kThreads * kRounds * calls.size() << "\n";
}

// Splits a report into the old text and the tables behind it; true when
// it is the old text followed by whole copies of `table` only.
bool OldTextAndWholeTables(const std::string& report, const std::string& old,
                           const std::string& table, int* tables) {
  if (report.compare(0, old.size(), old) != 0) return false;
  *tables = 0;
  for (std::size_t at = old.size(); at < report.size(); at += table.size()) {
    if (report.compare(at, table.size(), table) != 0) return false;
    ++*tables;
  }
  return true;
}

TEST(ConcurrencyTest, TwoWritersOfOneReportNeverMixTheirBytes) {
  TableCall detail = TableCalls()[0];
  detail.work = SessionsFile(1000, SessionFile::kPlain);
  const std::string table = CallAlone(detail);
  // More than one 64 KiB block of the file layer: several writes a call.
  ASSERT_GT(table.size(), 65536u);
  constexpr int kRounds = 100;
  int refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    CallFolder folder(detail.work, kOldReport);
    std::array<int32_t, 2> results{};
    std::atomic<bool> go{false};
    std::array<std::thread, 2> writers;
    for (std::size_t w = 0; w < 2; ++w) {
      writers[w] = std::thread([&, w] {
        while (!go) std::this_thread::yield();
        results[w] = detail.run(folder.request());
      });
    }
    go = true;
    for (std::thread& writer : writers) writer.join();
    int done = 0;
    for (int32_t result : results) {
      if (result == KAVMIR_RESULT_DONE) ++done;
      if (result == KAVMIR_RESULT_REPORT_NOT_OPENED) ++refused;
      EXPECT_TRUE(result == KAVMIR_RESULT_DONE ||
                  result == KAVMIR_RESULT_REPORT_NOT_OPENED)
          << result;
    }
    int tables = 0;
    EXPECT_TRUE(
        OldTextAndWholeTables(folder.Report(), kOldReport, table, &tables))
        << "round " << round;
    EXPECT_EQ(tables, done) << "round " << round;
  }
  std::cout << "second writers refused: " << refused << " of " << kRounds
            << " rounds\n";
}

// Another writer appends small tables to the report over and over while the
// busy chart is made: when the chart finds the report held, it must give 48
// and never make the report anew (which would empty it).
TEST(ConcurrencyTest, BusyChartRacingAnotherWriterNeverEmptiesTheReport) {
  const std::vector<TableCall> calls = TableCalls();
  const TableCall& busy = calls[9];
  const TableCall& lines = calls[10];
  const std::string chart = CallAlone(busy);
  const std::string small_table = CallAlone(lines);
  constexpr int kRounds = 600;
  int refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    CallFolder folder(busy.work, kOldReport);
    std::atomic<bool> charting{true};
    std::atomic<int> written{0};
    int32_t busy_result = 0;
    std::thread writer([&] {
      while (charting) {
        (void)lines.run(folder.request());
        ++written;
      }
    });
    while (written == 0) std::this_thread::yield();  // the writer is busy
    busy_result = busy.run(folder.request());
    charting = false;
    writer.join();
    if (busy_result == KAVMIR_RESULT_REPORT_NOT_OPENED) ++refused;
    // The old text, then whole small tables, with the chart among them
    // when it was made.
    const std::string report = folder.Report();
    ASSERT_EQ(report.compare(0, kOldReport.size(), kOldReport), 0)
        << "round " << round << ": the report lost its old text";
    std::size_t at = kOldReport.size();
    bool chart_seen = false;
    while (at < report.size()) {
      if (report.compare(at, small_table.size(), small_table) == 0) {
        at += small_table.size();
      } else if (!chart_seen && report.compare(at, chart.size(), chart) == 0) {
        at += chart.size();
        chart_seen = true;
      } else {
        break;
      }
    }
    EXPECT_EQ(at, report.size()) << "round " << round << ": mixed bytes";
    EXPECT_EQ(chart_seen, busy_result == KAVMIR_RESULT_DONE)
        << "round " << round;
  }
  std::cout << "busy charts refused by the other writer: " << refused << " of "
            << kRounds << " rounds\n";
}

}  // namespace
}  // namespace kavmir_test
