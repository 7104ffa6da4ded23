// SPDX-License-Identifier: MIT
//
// The inner routines of the reports (Google Benchmark): value formatting,
// integer and clock conversions, and the record readers over realistic
// work files. The exact decimal engine that FormatFixed is checked against
// runs beside it for comparison.
//
//   kavmir_benchmark [--benchmark_filter=Format] [--benchmark_min_time=0.1]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/integer_text.h"
#include "base/short_text.h"
#include "clock_texts.h"
#include "exact_fixed.h"
#include "page/format.h"
#include "reports/links/link_record.h"
#include "reports/links/traffic_record.h"
#include "reports/session/session_record.h"
#include "textfile/text_file.h"
#include "work_generator.h"

namespace {

namespace fs = std::filesystem;
using kavmir_test::WorkKind;

// Values as the reports format them: shares in percent, quotients of byte
// counts, averages; a fixed list cycled through.
std::vector<double> Reals() {
  // The fixed seed gives the same 1024 values on every run, so runs compare.
  kavmir_test::Random random(3);
  std::vector<double> reals;
  for (int i = 0; i < 1024; ++i) {
    const auto part = static_cast<double>(random.Below(100000));
    // Adding 1 keeps whole from being zero when Below yields zero.
    const auto whole = static_cast<double>(1 + random.Below(100000));
    // The quotient times 100 is a percentage, e.g. part 250 over whole 1000 gives 25.0.
    reals.push_back(part / whole * 100.0);
  }
  return reals;
}

// Values on a rounding half of one decimal: the ones the exact way decides.
std::vector<double> Halves() {
  std::vector<double> halves;
  // Each value, such as 1.25, is exact in binary and lies exactly midway between two one-decimal
  // values, here 1.2 and 1.3.
  for (int i = 0; i < 1024; ++i) halves.push_back(i + 0.25);
  return halves;
}

// values supplies the inputs, so the captures below run the same loop over the shares list and
// over the halves.
void BM_FormatFixed(benchmark::State& state, std::vector<double> (*values)()) {
  const std::vector<double> reals = values();
  std::size_t i = 0;
  for (auto _ : state) {
    // The index modulo the list size cycles through the values and wraps at 1024, so consecutive
    // iterations format different values.
    benchmark::DoNotOptimize(
        kavmir::FormatFixed(reals[i++ % reals.size()], 6, 1));
  }
}
BENCHMARK_CAPTURE(BM_FormatFixed, shares, Reals);
BENCHMARK_CAPTURE(BM_FormatFixed, on_a_half, Halves);

// Same Reals list and arguments as the shares variant of BM_FormatFixed, so the two timings
// compare directly.
void BM_ExactFormatFixed(benchmark::State& state) {
  const std::vector<double> reals = Reals();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kavmir_test::ExactFormatFixed(reals[i++ % reals.size()], 6, 1));
  }
}
BENCHMARK(BM_ExactFormatFixed);

// Byte counts of every size a session has: bytes, kilobytes, megabytes.
std::vector<std::int32_t> ByteCounts() {
  kavmir_test::Random random(5);
  std::vector<std::int32_t> counts;
  for (int i = 0; i < 1024; ++i) {
    // The bound 1u << (4 + e) is drawn first and the count below it, so sizes spread over many
    // magnitudes instead of lying mostly near the largest; e = 6 gives a bound of 1024.
    counts.push_back(
        static_cast<std::int32_t>(random.Below(1u << (4 + random.Below(27)))));
  }
  return counts;
}

void BM_FormatByteCount(benchmark::State& state) {
  const std::vector<std::int32_t> counts = ByteCounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kavmir::FormatByteCount(counts[i++ % counts.size()]));
  }
}
BENCHMARK(BM_FormatByteCount);

void BM_ByteCountText(benchmark::State& state) {
  const std::vector<std::int32_t> counts = ByteCounts();
  std::size_t i = 0;
  // The buffer is reused each iteration; ClobberMemory below makes its writes count as visible so
  // they are not dropped.
  char text[kavmir::kByteCountTextSize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavmir::ByteCountText(
        counts[i++ % counts.size()], kavmir::ByteUnit::kWith, text));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ByteCountText);

void BM_TextToInteger(benchmark::State& state) {
  // Cycles plain decimals and the largest int32 along with a negative, a $ prefix, an embedded
  // letter and leading spaces, so the mean covers more than plain digits.
  const std::vector<std::string> texts = {"0",      "8192", "33600",
                                          "123456", "-42",  "2147483647",
                                          "$1F",    "12x4", "  77"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kavmir::TextToInteger(texts[i++ % texts.size()]));
  }
}
BENCHMARK(BM_TextToInteger);

// --- Clocks

const std::vector<std::string>& ClockTexts() {
  // Static, so built once; "1:2" and "125:40" are not two-digit times within a day.
  static const std::vector<std::string> texts = {
      "00:00", "07:05", "12:30", "23:59", "09:41", "18:07", "1:2", "125:40"};
  return texts;
}

void BM_SplitClock(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kavmir::SplitClock(ClockTexts()[i++ % ClockTexts().size()]));
  }
}
BENCHMARK(BM_SplitClock);

void BM_SplitClockText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kavmir::SplitClockText(ClockTexts()[i++ % ClockTexts().size()]));
  }
}
BENCHMARK(BM_SplitClockText);

// A session's duration added to a sum: in parts, as the reports keep it,
// and with the sum carried as text from one step to the next.
void BM_ClockSumInParts(benchmark::State& state) {
  kavmir::ClockParts sum;
  std::size_t i = 0;
  for (auto _ : state) {
    // start takes index i before the increment and end the next one, so pairs run 00:00 to 07:05,
    // 07:05 to 12:30 and on, wrapping from 125:40 back to 00:00.
    const std::string& start = ClockTexts()[i++ % ClockTexts().size()];
    const std::string& end = ClockTexts()[i % ClockTexts().size()];
    // sum persists between iterations, so each step adds one more difference to a running total.
    sum = kavmir::AddClockParts(
        sum, kavmir::ClockPartsDifference(kavmir::SplitClock(start),
                                          kavmir::SplitClock(end)));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ClockSumInParts);

void BM_ClockSumInText(benchmark::State& state) {
  // The sum starts as the text 00:00, and each step replaces it with the text sum of it and the
  // next difference.
  kavmir::ShortText sum("00:00");
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& start = ClockTexts()[i++ % ClockTexts().size()];
    const std::string& end = ClockTexts()[i % ClockTexts().size()];
    sum = kavmir_test::AddClockTimes(
        sum.view(), kavmir::ClockDifference(start, end).view());
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ClockSumInText);

void BM_ClockText(benchmark::State& state) {
  char text[kavmir::kClockTextSize];
  std::int32_t minutes = 0;
  for (auto _ : state) {
    // minutes modulo 1440 cycles 0 through 1439, the minutes of one day (24 × 60).
    benchmark::DoNotOptimize(
        kavmir::ClockText(kavmir::PartsOfMinutes(minutes++ % 1440), text));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClockText);

// --- Record readers

// A realistic work file of 20,000 records, made once.
std::string WorkFile(WorkKind kind) {
  const fs::path path = fs::temp_directory_path() /
                        ("kavmir-routines-" +
                         std::string(kavmir_test::WorkKindName(kind)) + ".txt");
  if (!fs::exists(path)) {
    // Writing a .part file and renaming it only after a successful write and close keeps a partial
    // file from appearing at the final path, which the exists check would accept.
    kavmir_test::WorkFileWriter writer(path.string() + ".part", kind, 7);
    // On failure an empty path is returned, which ReadWholeFile passes to OpenForReading.
    if (!writer.Write(20000) || !writer.Close()) return {};
    fs::rename(path.string() + ".part", path);
  }
  return path.string();
}

// read_one must consume one record per call: records counts the calls, and the loop ends only when
// AtEndOfData turns true.
template <typename ReadOne>
void ReadWholeFile(benchmark::State& state, WorkKind kind, ReadOne read_one) {
  const std::string path = WorkFile(kind);
  std::int64_t records = 0;
  for (auto _ : state) {
    kavmir::TextFile file;
    if (!file.OpenForReading(kavmir::ShortText(path))) {
      state.SkipWithError("cannot open the work file");
      break;
    }
    while (!file.AtEndOfData()) {
      read_one(file);
      ++records;
    }
    (void)file.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
  state.counters["records"] = benchmark::Counter(static_cast<double>(records),
                                                 benchmark::Counter::kIsRate);
}

void BM_ReadSessionRecord(benchmark::State& state) {
  // The record lives outside the lambda and is filled through its pointer, so the same object is
  // reused for every record read.
  kavmir::SessionRecord record;
  ReadWholeFile(state, WorkKind::kSession, [&](kavmir::TextFile& file) {
    kavmir::ReadSessionRecord(file, kavmir::SessionLayout::kPlain, &record);
    benchmark::DoNotOptimize(record);
  });
}
BENCHMARK(BM_ReadSessionRecord);

void BM_ReadNumberedSessionRecord(benchmark::State& state) {
  kavmir::SessionRecord record;
  ReadWholeFile(state, WorkKind::kNumberedSession, [&](kavmir::TextFile& file) {
    // The numbered layout is paired with the numbered work file; each reader needs the kind of
    // file its layout matches.
    kavmir::ReadSessionRecord(file, kavmir::SessionLayout::kNumbered, &record);
    benchmark::DoNotOptimize(record);
  });
}
BENCHMARK(BM_ReadNumberedSessionRecord);

void BM_ReadLinkRecord(benchmark::State& state) {
  kavmir::LinkRecord record;
  ReadWholeFile(state, WorkKind::kLink, [&](kavmir::TextFile& file) {
    kavmir::ReadLinkRecord(file, &record);
    benchmark::DoNotOptimize(record);
  });
}
BENCHMARK(BM_ReadLinkRecord);

void BM_ReadTrafficRecord(benchmark::State& state) {
  kavmir::TrafficRecord record;
  ReadWholeFile(state, WorkKind::kTraffic, [&](kavmir::TextFile& file) {
    kavmir::ReadTrafficRecord(file, &record);
    benchmark::DoNotOptimize(record);
  });
}
BENCHMARK(BM_ReadTrafficRecord);

}  // namespace

BENCHMARK_MAIN();
