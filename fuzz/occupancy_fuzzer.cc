// SPDX-License-Identifier: MIT
//
// Line occupancy: MakeBusyHistogram with any BusyPeriod on any session work
// file, and MakeLinesTable with any LineRecord array and count, through
// their exports, each with any old report.
//
// Input (fuzz_input.h): report (byte, modulo 2), then
//  - busy histogram: StartHour and HourCount (int32 each), then the files;
//  - lines table: the count (int32; above 150 it is taken modulo 151, a
//    count of 0 or less gets an empty array), then the files, whose work
//    file part holds the records one after the other: LineName's length
//    byte and that many bytes, DaysBack (int32), FromHour and ToHour (3
//    bytes each, taken as they are). Zeros past the end of the input.
//
// The bytes of a LineRecord that the table does not read (the host's
// areas, and the bytes behind each text's counted length) are poisoned.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace {

constexpr std::int32_t kMaxLines = 150;

void BusyHistogram(kavmir_fuzz::InputReader& input) {
  const auto period = std::make_unique<BusyPeriod>();
  period->StartHour = input.Int32();
  period->HourCount = input.Int32();
  const kavmir_fuzz::CallPaths files = input.Files();
  kavmir_fuzz::RunTableCall({.name = "MakeBusyHistogram",
                             .opens = kavmir_fuzz::Opens::kWorkThenAnyReport,
                             .run =
                                 [&](const ReportRequest* request) {
                                   return MakeBusyHistogram(request,
                                                            period.get());
                                 }},
                            files, 0);
}

void LinesTable(kavmir_fuzz::InputReader& input) {
  const auto count = std::make_unique<std::int32_t>(input.Int32());
  if (*count > kMaxLines) *count %= kMaxLines + 1;
  const std::size_t records = *count > 0 ? static_cast<std::size_t>(*count) : 0;
  kavmir_fuzz::CallPaths files = input.Files();

  // The array in a heap block of its own size; unread bytes hold 0xA5.
  std::unique_ptr<LineRecord[]> lines(new LineRecord[records]);
  std::memset(lines.get(), 0xA5, records * sizeof(LineRecord));
  kavmir_fuzz::InputReader fields(
      reinterpret_cast<const std::uint8_t*>(files.work_bytes.data()),
      files.work_bytes.size());
  for (std::size_t i = 0; i < records; ++i) {
    LineRecord& line = lines[i];
    line.LineName[0] = fields.Byte();
    const std::string name = fields.Bytes(line.LineName[0]);
    std::memcpy(line.LineName + 1, name.data(), name.size());
    const std::string days_back = fields.Bytes(sizeof line.DaysBack);
    std::memcpy(line.DaysBack, days_back.data(), days_back.size());
    const std::string from_hour = fields.Bytes(sizeof line.FromHour);
    std::memcpy(line.FromHour, from_hour.data(), from_hour.size());
    const std::string to_hour = fields.Bytes(sizeof line.ToHour);
    std::memcpy(line.ToHour, to_hour.data(), to_hour.size());
  }
  files.work_bytes.clear();  // the table reads no work file

  kavmir_fuzz::Poison poison;
  for (std::size_t i = 0; i < records; ++i) {
    const LineRecord& line = lines[i];
    poison.BehindText(line.LineName, sizeof line.LineName);
    poison.Bytes(line.HostArea1, sizeof line.HostArea1);
    poison.Bytes(line.HostArea2, sizeof line.HostArea2);
    poison.BehindText(line.FromHour, sizeof line.FromHour);
    poison.BehindText(line.ToHour, sizeof line.ToHour);
    poison.Bytes(line.HostArea3, sizeof line.HostArea3);
  }
  kavmir_fuzz::RunTableCall(
      {.name = "MakeLinesTable",
       .opens = kavmir_fuzz::Opens::kReportOnly,
       .texts_from_work_file = false,  // the names come from the records
       .run =
           [&](const ReportRequest* request) {
             return MakeLinesTable(request, lines.get(), count.get());
           }},
      files, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  if (input.Byte() % 2 == 0) {
    BusyHistogram(input);
  } else {
    LinesTable(input);
  }
  return 0;
}
