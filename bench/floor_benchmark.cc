// SPDX-License-Identifier: MIT
//
// Every table export against the floor: reading its work file and writing
// its report bytes with 64 KiB system calls, measured in the same run.
//
//   kavmir_floor_benchmark [--records 100000,1000000] [--repeat 5]
//                          [--folder DIR] [--markdown FILE] [--only EXPORT]
//
// For each export and each record count it prints the call's time (the
// fastest of the repetitions) twice, as built and through a platform that
// returns from the flushes at once (the call's work without them), the
// work file's size, the report's size, the floor for as many passes over
// the work file as the report makes (for the lines table, reading the
// fields of the host's records in memory) without and with one fdatasync
// of the bytes written, the ratios of like to like (the call without
// flushes to the floor; the call as built to the floor with its
// fdatasync), and the peak resident memory the call adds (measured in a
// child process per call). A second table holds calls on a work file of
// one record, as built and without flushes, against opening, reading and
// closing it plus opening, appending to and closing the report.
//
// Work files are realistic ones from the seeded generator, written once
// into the folder (kept between runs). The calls go through the exported
// functions, linked in as a host links the library.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <string>
#include <vector>

#include "bench_exports.h"
#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "work_generator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavmir_bench::Export;
using kavmir_bench::Exports;
using kavmir_bench::Lines;
using kavmir_bench::RequestOf;
using kavmir_bench::WorkFile;
using kavmir_test::WorkKind;

constexpr std::size_t kFloorBlock = 65536;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// --- The floor
// ----------------------------------------------------------------

// Reads `path` to its end with 64 KiB reads; the bytes read.
std::uint64_t ReadWhole(const std::string& path) {
  static std::array<char, kFloorBlock> block;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return total;
}

// Nothing handed to stable storage: a call's work without its flushes.
class NoFlushes final : public kavmir_test::ForwardingPlatform {
 public:
  IoResult Sync(NativeFile) override { return {}; }
  IoResult SyncFolderOf(std::string_view) override { return {}; }
};

// Writes `bytes` bytes to a fresh file with 64 KiB writes; with `durable`,
// then hands them to stable storage (fdatasync), as a call that keeps its
// promise through a power cut must.
void WriteBytes(const std::string& path, std::uint64_t bytes,
                bool durable = false) {
  static std::array<char, kFloorBlock> block = [] {
    std::array<char, kFloorBlock> b;
    b.fill('x');
    return b;
  }();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  while (bytes > 0) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes, block.size()));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    bytes -= n;
  }
  if (durable) (void)::fdatasync(fd);
  ::close(fd);
}

// --- The calls
// ------------------------------------------------------------------

// Reading the lines table's input: the four fields of every record, copied
// out as the table reads them.
std::uint64_t ReadLineFields(std::int64_t records) {
  static std::array<char, 266> fields;
  std::uint64_t sum = 0;
  for (const LineRecord& line : Lines(records)) {
    std::memcpy(fields.data(), line.LineName, 256);
    std::memcpy(fields.data() + 256, line.DaysBack, 4);
    std::memcpy(fields.data() + 260, line.FromHour, 6);
    sum += static_cast<unsigned char>(fields[static_cast<std::size_t>(
        static_cast<unsigned char>(fields[0]))]);
  }
  return sum;
}

// The resident memory now, in KiB.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The resident memory one call adds at its peak, in KiB: the call runs in
// a child process, whose peak is taken against its resident size before
// the call.
long PeakGrowthKiB(const Export& e, const ReportRequest& request,
                   std::int64_t records, const std::string& report) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::ofstream(report, std::ios::trunc).close();
    const long before = ResidentKiB();
    (void)e.run(request, records);
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    const long growth = usage.ru_maxrss - before;
    (void)!::write(pipe_fds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  long growth = -1;
  if (::read(pipe_fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

// Keeps the floor's reading of the line records from being left out.
volatile std::uint64_t volatile_sink = 0;

struct Row {
  std::string name;
  std::int64_t records;
  double call_s;           // as built
  double floor_s;          // reading, writing
  double bare_call_s;      // without the flushes
  double durable_floor_s;  // reading, writing, fdatasync
  int passes;
  std::uint64_t work_bytes;
  std::uint64_t report_bytes;
  long peak_kib;
  int32_t result;
};

Row Measure(const Export& e, const std::string& folder, std::int64_t records,
            int repeat) {
  const std::string work =
      e.passes == 0 ? folder + "/none.txt" : WorkFile(folder, e.kind, records);
  const std::string report = folder + "/report.txt";
  const std::string floor_out = folder + "/floor.txt";
  const ReportRequest request = RequestOf(work, report);
  Row row{e.name, records, 1e9, 1e9, 1e9, 1e9, e.passes, 0, 0, 0, 0};
  row.work_bytes = e.passes == 0 ? 0 : fs::file_size(work);
  // The floor: the same passes over the work file, the same bytes out.
  auto floor = [&](bool durable) {
    std::ofstream(floor_out, std::ios::trunc).close();
    const Clock::time_point start = Clock::now();
    for (int pass = 0; pass < e.passes; ++pass) (void)ReadWhole(work);
    if (e.passes == 0) volatile_sink = ReadLineFields(records);
    WriteBytes(floor_out, row.report_bytes, durable);
    return Seconds(Clock::now() - start);
  };
  for (int r = 0; r < repeat; ++r) {
    std::ofstream(report, std::ios::trunc).close();
    Clock::time_point start = Clock::now();
    row.result = e.run(request, records);
    row.call_s = std::min(row.call_s, Seconds(Clock::now() - start));
    row.report_bytes = fs::file_size(report);
    row.durable_floor_s = std::min(row.durable_floor_s, floor(true));
    std::ofstream(report, std::ios::trunc).close();
    {
      NoFlushes bare;
      start = Clock::now();
      const std::int32_t result = e.run(request, records);
      row.bare_call_s =
          std::min(row.bare_call_s, Seconds(Clock::now() - start));
      if (result != KAVMIR_RESULT_DONE) row.result = result;
    }
    row.floor_s = std::min(row.floor_s, floor(false));
  }
  row.peak_kib = PeakGrowthKiB(e, request, records, report);
  return row;
}

// A call on a one-record work file against opening, reading and closing it
// (as many times as the call reads it) plus opening, appending to and
// closing the report; times per call.
Row MeasureOne(const Export& e, const std::string& folder, int iterations) {
  const std::string work =
      e.passes == 0 ? folder + "/none.txt" : WorkFile(folder, e.kind, 1);
  const std::string report = folder + "/report-one.txt";
  const ReportRequest request = RequestOf(work, report);
  Row row{e.name, 1, 0, 0, 0, 0, e.passes, 0, 0, 0, 0};
  std::ofstream(report, std::ios::trunc).close();
  {
    NoFlushes bare;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < iterations; ++i) row.result = e.run(request, 1);
    row.bare_call_s = Seconds(Clock::now() - start) / iterations;
  }
  std::ofstream(report, std::ios::trunc).close();
  Clock::time_point start = Clock::now();
  for (int i = 0; i < iterations; ++i) row.result = e.run(request, 1);
  row.call_s = Seconds(Clock::now() - start) / iterations;
  const std::uint64_t bytes =
      fs::file_size(report) / static_cast<std::uint64_t>(iterations);
  row.report_bytes = bytes;
  static std::array<char, kFloorBlock> block{};
  start = Clock::now();
  for (int i = 0; i < iterations; ++i) {
    for (int pass = 0; pass < e.passes; ++pass) (void)ReadWhole(work);
    const int fd = ::open(report.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0) {
      (void)!::write(fd, block.data(), static_cast<std::size_t>(bytes));
      ::close(fd);
    }
  }
  row.floor_s = Seconds(Clock::now() - start) / iterations;
  return row;
}

std::vector<std::int64_t> ParseCounts(const char* text) {
  std::vector<std::int64_t> counts;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    counts.push_back(std::strtoll(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::int64_t> counts = {100000, 1000000};
  int repeat = 5;
  std::string folder = (fs::temp_directory_path() / "kavmir-bench").string();
  std::string markdown;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--records") counts = ParseCounts(argv[i + 1]);
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--folder") folder = argv[i + 1];
    if (option == "--markdown") markdown = argv[i + 1];
    if (option == "--only") only = argv[i + 1];
  }
  std::vector<Export> exports = Exports();
  if (!only.empty()) {
    std::erase_if(exports, [&](const Export& e) { return e.name != only; });
  }
  fs::create_directories(folder);

  std::vector<Row> rows;
  for (std::int64_t records : counts) {
    for (const Export& e : exports) {
      rows.push_back(Measure(e, folder, records, repeat));
    }
  }
  std::vector<Row> ones;
  for (const Export& e : exports) ones.push_back(MeasureOne(e, folder, 2000));

  std::string out;
  char line[512];
  // Two comparisons of like with like: the call's work without its
  // flushes against reading and writing the same bytes; the call as built
  // against the same plus one fdatasync of what was written.
  out +=
      "| Export | Records | Work file MB | Report MB | Call ms, no flushes | "
      "Floor ms (passes) | Ratio | Call ms, as built | Floor ms, durable | "
      "Ratio, durable | Peak growth KiB | Result |\n";
  out += "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  bool all_done = true;
  for (const Row& r : rows) {
    std::snprintf(
        line, sizeof line,
        "| %s | %lld | %.1f | %.1f | %.1f | %.1f (%d) | %.2f | %.1f | %.1f | "
        "%.2f | %ld | %d |\n",
        r.name.c_str(), static_cast<long long>(r.records),
        static_cast<double>(r.work_bytes) / 1e6,
        static_cast<double>(r.report_bytes) / 1e6, r.bare_call_s * 1e3,
        r.floor_s * 1e3, r.passes, r.bare_call_s / r.floor_s, r.call_s * 1e3,
        r.durable_floor_s * 1e3, r.call_s / r.durable_floor_s, r.peak_kib,
        r.result);
    out += line;
    all_done = all_done && r.result == KAVMIR_RESULT_DONE;
  }
  out +=
      "\n| Export (one record) | Call us, no flushes | Call us, as built | "
      "Open, read, close + open, append, close us | Ratio, no flushes | "
      "Ratio, as built |\n|---|---:|---:|---:|---:|---:|\n";
  for (const Row& r : ones) {
    std::snprintf(line, sizeof line,
                  "| %s | %.1f | %.1f | %.1f | %.2f | %.2f |\n", r.name.c_str(),
                  r.bare_call_s * 1e6, r.call_s * 1e6, r.floor_s * 1e6,
                  r.bare_call_s / r.floor_s, r.call_s / r.floor_s);
    out += line;
    all_done = all_done && r.result == KAVMIR_RESULT_DONE;
  }
  std::fputs(out.c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << out;
  return all_done ? 0 : 1;
}
