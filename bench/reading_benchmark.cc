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

#include "kavmir/kavmir.h"
#include "reports/session/detail_table.h"
#include "reports/session/session_record.h"
#include "reports/summary/summary_table.h"
#include "textfile/platform.h"
#include "textfile/text_file.h"

namespace {

namespace fs = std::filesystem;

// Counts the reads that reach the operating system.
class CountingPlatform final : public kavmir::platform::Platform {
 public:
  using IoResult = kavmir::platform::IoResult;
  using NativeFile = kavmir::platform::NativeFile;
  long reads = 0;
  IoResult OpenForRead(const kavmir::ShortText& p, NativeFile* f) override {
    return real_->OpenForRead(p, f);
  }
  IoResult OpenForAppend(const kavmir::ShortText& p, NativeFile* f) override {
    return real_->OpenForAppend(p, f);
  }
  IoResult Create(const kavmir::ShortText& p, NativeFile* f) override {
    return real_->Create(p, f);
  }
  IoResult Read(NativeFile f, void* b, std::size_t n, std::size_t* got) override {
    ++reads;
    return real_->Read(f, b, n, got);
  }
  IoResult Write(NativeFile f, const void* d, std::size_t n) override {
    return real_->Write(f, d, n);
  }
  IoResult FileSize(NativeFile f, std::int64_t* s) override {
    return real_->FileSize(f, s);
  }
  IoResult Seek(NativeFile f, std::int64_t o) override { return real_->Seek(f, o); }
  IoResult Truncate(NativeFile f, std::int64_t s) override {
    return real_->Truncate(f, s);
  }
  IoResult Close(NativeFile f) override { return real_->Close(f); }
  kavmir::platform::LocalDate Today() override { return real_->Today(); }

 private:
  Platform* real_ = Platform::Default();
};

std::string SessionFile(int sessions) {
  fs::path path = fs::temp_directory_path() /
                  ("kavmir_bench_" + std::to_string(sessions) + ".txt");
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < sessions; ++i) {
      out << (i % 2 ? "256" : "8192") << "\r\n2:5020/" << i
          << "\r\n2:5020/1 2:5020/2\r\nStation\r\nSysop\r\nMailer\r\n33600\r\n"
          << i * 7 << "\r\n" << i * 3 << "\r\n" << i % 4000
          << "\r\n13.12.2026  09:05:10\r\n13.12.2026  09:15:59\r\n";
    }
  }
  return path.string();
}

void BM_ReadSessionFile(benchmark::State& state) {
  const int sessions = static_cast<int>(state.range(0));
  const std::string path = SessionFile(sessions);
  CountingPlatform counting;
  kavmir::platform::SetPlatformForTesting(&counting);
  long records = 0;
  for (auto _ : state) {
    kavmir::TextFile file;
    if (!file.OpenForReading(kavmir::ShortText(path))) {
      state.SkipWithError("cannot open");
      break;
    }
    while (!file.AtEndOfData()) {
      kavmir::SessionRecord record =
          kavmir::ReadSessionRecord(file, kavmir::SessionLayout::kPlain);
      benchmark::DoNotOptimize(record);
      ++records;
    }
  }
  kavmir::platform::SetPlatformForTesting(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["reads/iteration"] =
      static_cast<double>(counting.reads) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadSessionFile)->Arg(1000)->Arg(100000);

ReportRequest RequestFor(const std::string& work, const std::string& report) {
  ReportRequest request;
  std::memset(&request, 0, sizeof request);
  kavmir::ShortText(work).StoreInto(request.WorkFilePath);
  kavmir::ShortText(report).StoreInto(request.ReportFilePath);
  return request;
}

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
  std::uint8_t switches[300] = {};
  for (int i = 0; i < 16; ++i) switches[i] = 1;
  const long before = PeakKilobytes();
  for (auto _ : state) {
    std::ofstream(report, std::ios::trunc).put('\n');
    benchmark::DoNotOptimize(kavmir::MakeSummaryTable(
        request, switches, kavmir::SummaryVariant::kDialUp));
  }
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
    std::ofstream(report, std::ios::trunc).put('\n');
    benchmark::DoNotOptimize(kavmir::MakeDetailTable(
        request, switches, kavmir::DetailVariant::kSingleLine));
  }
  state.counters["rows/s"] = benchmark::Counter(
      static_cast<double>(sessions) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DetailTable)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
