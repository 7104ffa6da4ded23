// SPDX-License-Identifier: MIT
//
// What the table benchmarks share: the eleven table exports as a host
// calls them (every switch on, the summary's period 08 to 20 and a nominal
// speed of 33600, the busy chart from 8 for 12 hours, the lines table on
// the host's records in memory), their requests, and the seeded work files
// they read, written once into a folder and kept.

#ifndef KAVMIR_BENCH_BENCH_EXPORTS_H_
#define KAVMIR_BENCH_BENCH_EXPORTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kavmir/kavmir.h"
#include "work_generator.h"

namespace kavmir_bench {

using kavmir_test::WorkKind;

struct Export {
  const char* name;
  WorkKind kind;
  int passes;  // times the call reads its work file
  std::function<int32_t(const ReportRequest&, std::int64_t records)> run;
};

// The lines table's input: the host's records in memory.
inline std::vector<LineRecord>& Lines(std::int64_t records) {
  static std::vector<LineRecord> lines;
  if (static_cast<std::int64_t>(lines.size()) != records) {
    lines.assign(static_cast<std::size_t>(records), LineRecord{});
    for (std::size_t i = 0; i < lines.size(); ++i) {
      LineRecord& line = lines[i];
      const std::string name = "Modem line " + std::to_string(i);
      line.LineName[0] = static_cast<uint8_t>(name.size());
      std::memcpy(line.LineName + 1, name.data(), name.size());
      const auto back = static_cast<uint32_t>(i % 8);
      std::memcpy(line.DaysBack, &back, 4);
      std::memcpy(line.FromHour,
                  "\x02"
                  "08",
                  3);
      std::memcpy(line.ToHour,
                  "\x02"
                  "20",
                  3);
    }
  }
  return lines;
}

inline std::vector<Export> Exports() {
  auto table = [](auto fn) {
    return [fn](const ReportRequest& request, std::int64_t) {
      std::array<uint8_t, sizeof(SummarySwitches)> switches{};
      for (std::size_t i = 0; i < KAVMIR_SUMMARY_SWITCH_COUNT; ++i) {
        switches[i] = 1;
      }
      // The summary's period 08 to 20 and a nominal speed of 33600.
      const char* texts[] = {
          "\x02"
          "08",
          "\x02"
          "20",
          "\x05"
          "33600"};
      std::memcpy(&switches[offsetof(SummarySwitches, PeriodStartHour)],
                  texts[0], 3);
      std::memcpy(&switches[offsetof(SummarySwitches, PeriodEndHour)], texts[1],
                  3);
      std::memcpy(&switches[offsetof(SummarySwitches, NominalSpeed)], texts[2],
                  6);
      return fn(&request, switches.data());
    };
  };
  return {
      {"MakeDetailTable", WorkKind::kSession, 1, table(MakeDetailTable)},
      {"MakeDetailTableM", WorkKind::kNumberedSession, 1,
       table(MakeDetailTableM)},
      {"MakeDetailTableI", WorkKind::kNumberedSession, 1,
       table(MakeDetailTableI)},
      {"MakeSummaryTable", WorkKind::kSession, 1, table(MakeSummaryTable)},
      {"MakeSummaryTableI", WorkKind::kSession, 1, table(MakeSummaryTableI)},
      {"MakeBusyHistogram", WorkKind::kSession, 1,
       [](const ReportRequest& request, std::int64_t) {
         const BusyPeriod period = {8, 12};
         return MakeBusyHistogram(&request, &period);
       }},
      {"MakeLinkTable", WorkKind::kLink, 2, table(MakeLinkTable)},
      {"MakeExtendedTable", WorkKind::kLink, 1, table(MakeExtendedTable)},
      {"MakeLinkHistogram", WorkKind::kLink, 2, table(MakeLinkHistogram)},
      {"MakeTransferTable", WorkKind::kTraffic, 2, table(MakeTransferTable)},
      {"MakeLinesTable", WorkKind::kSession, 0,
       [](const ReportRequest& request, std::int64_t records) {
         const auto count = static_cast<int32_t>(records);
         return MakeLinesTable(&request, Lines(records).data(), &count);
       }},
  };
}

// A request of two paths (both shorter than 256 bytes).
inline ReportRequest RequestOf(const std::string& work,
                               const std::string& report) {
  ReportRequest request{};
  request.WorkFilePath[0] = static_cast<uint8_t>(work.size());
  std::memcpy(request.WorkFilePath + 1, work.data(), work.size());
  request.ReportFilePath[0] = static_cast<uint8_t>(report.size());
  std::memcpy(request.ReportFilePath + 1, report.data(), report.size());
  return request;
}

// The seeded work file of `records` records of `kind` in `folder`, written
// the first time it is asked for.
inline std::string WorkFile(const std::string& folder, WorkKind kind,
                            std::int64_t records) {
  const std::string path = folder + "/" +
                           std::string(kavmir_test::WorkKindName(kind)) + "-" +
                           std::to_string(records) + ".txt";
  if (!std::filesystem::exists(path)) {
    kavmir_test::WorkFileWriter writer(path + ".part", kind, /*seed=*/2026);
    if (!writer.ok() || !writer.Write(static_cast<std::uint64_t>(records)) ||
        !writer.Close()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(2);
    }
    std::filesystem::rename(path + ".part", path);
  }
  return path;
}

}  // namespace kavmir_bench

#endif  // KAVMIR_BENCH_BENCH_EXPORTS_H_
