// Reading speed of the session work file through the text-file layer, and
// how many system reads it takes (the layer reads in large blocks, never a
// byte at a time).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "reports/session/detail_table.h"
#include "reports/session/session_record.h"
#include "reports/summary/summary_table.h"
#include "textfile/platform.h"
#include "textfile/text_file.h"
#include "work_files.h"

namespace {

namespace fs = std::filesystem;

// Counts the reads that reach the operating system.
class CountingPlatform final : public kavmir_test::ForwardingPlatform {
 public:
  // Incremented on every call that reaches Read, before forwarding, so calls that fail are counted
  // too.
  long reads = 0;
  IoResult Read(NativeFile f, void* b, std::size_t n,
                std::size_t* got) override {
    ++reads;
    return ForwardingPlatform::Read(f, b, n, got);
  }
};

// Returns a work file in the temporary directory named by the session count, e.g. 1000 gives
// kavmir_bench_1000.txt; it is written only when absent, so later runs and other benchmarks with
// the same count reuse it unchanged.
std::string SessionFile(int sessions) {
  fs::path path = fs::temp_directory_path() /
                  ("kavmir_bench_" + std::to_string(sessions) + ".txt");
  if (!fs::exists(path)) {
    std::vector<kavmir_test::Session> records(
        static_cast<std::size_t>(sessions));
    for (int i = 0; i < sessions; ++i) {
      kavmir_test::Session& s = records[static_cast<std::size_t>(i)];
      // Each field follows from the index alone, so the file comes out the same every time: for i
      // = 3 the session has flags "256" (odd index), address "2:5020/3", sent "21", received "9"
      // and cps "3"; cps wraps after 3999.
      s.flags = i % 2 ? "256" : "8192";
      s.address = "2:5020/" + std::to_string(i);
      s.sent = std::to_string(i * 7);
      s.received = std::to_string(i * 3);
      s.cps = std::to_string(i % 4000);
    }
    // Binary mode writes the text byte for byte, with no line-ending translation.
    std::ofstream out(path, std::ios::binary);
    out << kavmir_test::SessionWorkFile(records);
  }
  return path.string();
}

void BM_ReadSessionFile(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const std::string path = SessionFile(sessions);
  CountingPlatform counting;
  long records = 0;
  // Each iteration opens a fresh TextFile and reads it to the end, so the timing includes opening
  // as well as reading.
  for (auto _ : state) {
    kavmir::TextFile file;
    // Google Benchmark requires leaving the loop after SkipWithError, hence the break.
    if (!file.OpenForReading(kavmir::ShortText(path))) {
      state.SkipWithError("cannot open");
      break;
    }
    // The loop ends only once the reads have consumed the file, so ReadSessionRecord must advance
    // it on every call.
    while (!file.AtEndOfData()) {
      kavmir::SessionRecord record =
          kavmir::ReadSessionRecord(file, kavmir::SessionLayout::kPlain);
      benchmark::DoNotOptimize(record);
      // records sums over all iterations; kIsRate divides it by the run time to give records per
      // second.
      ++records;
    }
  }
  // Every iteration reads the whole file, so e.g. 10 iterations over a 50,000-byte file report
  // 500,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  // Averages the reads counted by counting over the iterations.
  state.counters["reads/iteration"] = static_cast<double>(counting.reads) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadSessionFile)->Arg(1000)->Arg(100000);

// The memset leaves every field of the request other than the two paths zero.
ReportRequest RequestFor(const std::string& work, const std::string& report) {
  ReportRequest request;
  std::memset(&request, 0, sizeof request);
  kavmir::ShortText(work).StoreInto(request.WorkFilePath);
  kavmir::ShortText(report).StoreInto(request.ReportFilePath);
  return request;
}

// ru_maxrss is the process's peak resident set size so far, in kilobytes on Linux; as a peak it
// never falls, so the difference of two readings shows only growth.
long PeakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The summary holds only its totals, so its peak memory does not grow with
// the number of sessions: compare the peak-growth counter at 1000 and at
// 200000 sessions.
void BM_SummaryTable(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const std::string work = SessionFile(sessions);
  const std::string report =
      (fs::temp_directory_path() / "kavmir_bench_summary.txt").string();
  ReportRequest request = RequestFor(work, report);
  // The first 16 of the 300 switches are 1, the rest 0.
  std::uint8_t switches[300] = {};
  for (int i = 0; i < 16; ++i) switches[i] = 1;
  // Read after SessionFile has made the work file, so memory used building it is already in the
  // baseline and only growth during the table runs counts.
  const long before = PeakKilobytes();
  for (auto _ : state) {
    // The temporary stream truncates the report to one newline and closes at the end of the
    // statement, so each run starts from the same file.
    std::ofstream(report, std::ios::trunc).put('\n');
    benchmark::DoNotOptimize(kavmir::MakeSummaryTable(
        request, switches, kavmir::SummaryVariant::kDialUp));
  }
  // Each run counts as all sessions of the work file: sessions times iterations over the run time.
  state.counters["sessions/s"] = benchmark::Counter(
      static_cast<double>(sessions) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["peak_growth_kB"] =
      static_cast<double>(PeakKilobytes() - before);
}
BENCHMARK(BM_SummaryTable)->Arg(1000)->Arg(200000);

// One row per session: the detail table's output speed.
void BM_DetailTable(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const std::string work = SessionFile(sessions);
  const std::string report =
      (fs::temp_directory_path() / "kavmir_bench_detail.txt").string();
  ReportRequest request = RequestFor(work, report);
  std::uint8_t switches[11];
  std::memset(switches, 1, sizeof switches);
  for (auto _ : state) {
    // As in the summary benchmark, the report is reset to a single newline before each run.
    std::ofstream(report, std::ios::trunc).put('\n');
    benchmark::DoNotOptimize(kavmir::MakeDetailTable(
        request, switches, kavmir::DetailVariant::kSingleLine));
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(sessions) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
// Shares the 100000-session file with BM_ReadSessionFile; whichever runs first makes it.
BENCHMARK(BM_DetailTable)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
