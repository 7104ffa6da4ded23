// SPDX-License-Identifier: MIT
//
// What crash safety costs the table exports: the report's journal and the
// flushes that make it and the report durable.
//
//   kavmir_crash_safety_benchmark [--records 1000000] [--repeat 3]
//                                 [--calls 300] [--folder DIR]
//                                 [--only EXPORT] [--markdown FILE]
//
// For every table export it times
//   - one-record calls: --calls calls on a work file of one record (the
//     lines table: one host record), each appending to the same report,
//     which grows as a host's does; the time per call;
//   - a large table: the call on a work file of --records records (the
//     lines table: as many host records in memory) on an emptied report;
//     the fastest of --repeat;
// in each of the modes the tree has, one after the other for each export:
//   - as built: the library's own platform;
//   - no flushes: a platform that passes every operation on to the
//     library's own but returns from Sync and SyncFolderOf at once (the
//     journal is written, named and removed in the same order, but nothing
//     waits for stable storage);
//   - flushes timed: passes every operation on and times each Sync (of the
//     report, of the journal) and SyncFolderOf; their totals per call are
//     printed beside.
// The same source (with bench_exports.h) builds on the tree before the
// journal, whose platform has no flushes: there it measures the calls as
// built, and nothing else.
// Work files are the seeded generator's, written once into the folder and
// kept (the same files as kavmir_floor_benchmark's). The folder's file
// system is the one measured.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench_exports.h"
#include "kavmir/kavmir.h"
#include "work_generator.h"

#if __has_include("textfile/report_journal.h")
#define KAVMIR_BENCH_HAS_JOURNAL 1
#include "fake_platform.h"
#else
#define KAVMIR_BENCH_HAS_JOURNAL 0
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavmir_bench::Export;
using kavmir_bench::Exports;
using kavmir_bench::RequestOf;
using kavmir_bench::WorkFile;
using kavmir_test::WorkKind;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// --- The modes
// ------------------------------------------------------------------

#if KAVMIR_BENCH_HAS_JOURNAL

// Nothing handed to stable storage.
class NoFlushes final : public kavmir_test::ForwardingPlatform {
 public:
  IoResult Sync(NativeFile) override { return {}; }
  IoResult SyncFolderOf(std::string_view) override { return {}; }
};

// Every flush timed: of the report, of its journal (the files made new),
// of the folder's names.
class TimedFlushes final : public kavmir_test::ForwardingPlatform {
 public:
  double report_s = 0;
  double journal_s = 0;
  double folder_s = 0;

  IoResult CreateNew(std::string_view path, NativeFile* file) override {
    const IoResult result = ForwardingPlatform::CreateNew(path, file);
    if (result.ok()) made_.insert(*file);
    return result;
  }
  IoResult DiscardNew(NativeFile file) override {
    made_.erase(file);
    return ForwardingPlatform::DiscardNew(file);
  }
  IoResult Close(NativeFile file) override {
    made_.erase(file);
    return ForwardingPlatform::Close(file);
  }
  IoResult Sync(NativeFile file) override {
    const Clock::time_point start = Clock::now();
    const IoResult result = ForwardingPlatform::Sync(file);
    (made_.count(file) > 0 ? journal_s : report_s) +=
        Seconds(Clock::now() - start);
    return result;
  }
  IoResult SyncFolderOf(std::string_view path) override {
    const Clock::time_point start = Clock::now();
    const IoResult result = ForwardingPlatform::SyncFolderOf(path);
    folder_s += Seconds(Clock::now() - start);
    return result;
  }

 private:
  std::set<NativeFile> made_;
};

#endif

enum class Mode { kAsBuilt, kNoFlushes, kFlushesTimed };

std::vector<Mode> Modes() {
#if KAVMIR_BENCH_HAS_JOURNAL
  return {Mode::kAsBuilt, Mode::kNoFlushes, Mode::kFlushesTimed};
#else
  return {Mode::kAsBuilt};
#endif
}

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kAsBuilt:
      return "as built";
    case Mode::kNoFlushes:
      return "no flushes";
    case Mode::kFlushesTimed:
      return "flushes timed";
  }
  return "";
}

// The time of each flush kind, summed over the calls of one measurement.
struct Flushes {
  double report_s = 0;
  double journal_s = 0;
  double folder_s = 0;
};

// Runs `calls` in `mode`; the flushes' times when they are timed.
Flushes InMode(Mode mode, const std::function<void()>& calls) {
  Flushes flushes;
#if KAVMIR_BENCH_HAS_JOURNAL
  if (mode == Mode::kNoFlushes) {
    NoFlushes platform;
    calls();
    return flushes;
  }
  if (mode == Mode::kFlushesTimed) {
    TimedFlushes platform;
    calls();
    flushes.report_s = platform.report_s;
    flushes.journal_s = platform.journal_s;
    flushes.folder_s = platform.folder_s;
    return flushes;
  }
#endif
  (void)mode;
  calls();
  return flushes;
}

// --- The calls
// ------------------------------------------------------------------

struct Row {
  std::string name;
  std::int64_t records;
  Mode mode;
  double call_s;               // per call
  Flushes flushes;             // per call
  std::uint64_t report_bytes;  // of one call
  bool all_done;
};

// One-record calls, `calls` of them on one report; times per call.
Row MeasureOne(const Export& e, Mode mode, const std::string& folder,
               int calls) {
  const std::string work =
      e.passes > 0 ? WorkFile(folder, e.kind, 1) : folder + "/none.txt";
  const std::string report = folder + "/report-one.txt";
  const ReportRequest request = RequestOf(work, report);
  Row row{e.name, 1, mode, 0, {}, 0, true};
  std::ofstream(report, std::ios::trunc).close();
  const Clock::time_point start = Clock::now();
  const Flushes flushes = InMode(mode, [&] {
    for (int i = 0; i < calls; ++i) {
      row.all_done = e.run(request, 1) == KAVMIR_RESULT_DONE && row.all_done;
    }
  });
  row.call_s = Seconds(Clock::now() - start) / calls;
  row.flushes = {flushes.report_s / calls, flushes.journal_s / calls,
                 flushes.folder_s / calls};
  row.report_bytes = fs::file_size(report) / static_cast<std::uint64_t>(calls);
  return row;
}

// A large table on an emptied report, the fastest of `repeat`.
Row MeasureLarge(const Export& e, Mode mode, const std::string& folder,
                 std::int64_t records, int repeat) {
  const std::string work =
      e.passes > 0 ? WorkFile(folder, e.kind, records) : folder + "/none.txt";
  const std::string report = folder + "/report.txt";
  const ReportRequest request = RequestOf(work, report);
  Row row{e.name, records, mode, 1e9, {}, 0, true};
  for (int r = 0; r < repeat; ++r) {
    std::ofstream(report, std::ios::trunc).close();
    const Clock::time_point start = Clock::now();
    int32_t result = 0;
    const Flushes flushes =
        InMode(mode, [&] { result = e.run(request, records); });
    const double took = Seconds(Clock::now() - start);
    row.all_done = row.all_done && result == KAVMIR_RESULT_DONE;
    if (took < row.call_s) {
      row.call_s = took;
      row.flushes = flushes;
    }
    row.report_bytes = fs::file_size(report);
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t records = 1000000;
  int repeat = 3;
  int calls = 300;
  std::string folder = (fs::temp_directory_path() / "kavmir-bench").string();
  std::string only;
  std::string markdown;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--records") records = std::atoll(argv[i + 1]);
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--calls") calls = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--folder") folder = argv[i + 1];
    if (option == "--only") only = argv[i + 1];
    if (option == "--markdown") markdown = argv[i + 1];
  }
  std::vector<Export> exports = Exports();
  if (!only.empty()) {
    std::erase_if(exports, [&](const Export& e) { return e.name != only; });
  }
  fs::create_directories(folder);

  std::vector<Row> rows;
  for (const Export& e : exports) {
    for (Mode mode : Modes())
      rows.push_back(MeasureOne(e, mode, folder, calls));
  }
  for (const Export& e : exports) {
    for (Mode mode : Modes()) {
      rows.push_back(MeasureLarge(e, mode, folder, records, repeat));
    }
  }

  std::string out = KAVMIR_BENCH_HAS_JOURNAL ? "Tree with the journal.\n\n"
                                             : "Tree before the journal.\n\n";
  out +=
      "| Export | Records | Mode | Call ms | Report sync ms | Journal sync "
      "ms | Folder syncs ms | Report bytes | All 21 |\n"
      "|---|---:|---|---:|---:|---:|---:|---:|---|\n";
  bool all_done = true;
  for (const Row& r : rows) {
    // Flushes are timed only in their own mode.
    const auto flush = [&](double s) {
      if (r.mode != Mode::kFlushesTimed) return std::string("-");
      char cell[32];
      std::snprintf(cell, sizeof cell, "%.3f", s * 1e3);
      return std::string(cell);
    };
    char call[32];
    std::snprintf(call, sizeof call, "%.3f", r.call_s * 1e3);
    out += "| " + r.name + " | " + std::to_string(r.records) + " | " +
           ModeName(r.mode) + " | " + call + " | " + flush(r.flushes.report_s) +
           " | " + flush(r.flushes.journal_s) + " | " +
           flush(r.flushes.folder_s) + " | " + std::to_string(r.report_bytes) +
           " | " + (r.all_done ? "yes" : "NO") + " |\n";
    all_done = all_done && r.all_done;
  }
  std::fputs(out.c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << out;
  return all_done ? 0 : 1;
}
