// SPDX-License-Identifier: MIT
//
// Every table that reads its work file in parts, against the plain way:
// one reading in order from the start on one thread. Parts as small as a
// few records, read by two threads, on realistic, extreme and hostile work
// files and on realistic ones with damage put in (blank lines, a line too
// many, a 0x1A, a cut end, lone CRs and LFs, malformed numbers), so that
// the look for record starts goes wrong now and then and the reading must
// go on in order from where a part really ended.

#include "textfile/part_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_generator.h"

namespace kavmir {
namespace {

using kavmir_test::Flavour;
using kavmir_test::WorkGenerator;
using kavmir_test::WorkKind;

// A table call on the request, every switch on.
using TableCall = std::function<std::int32_t(const ReportRequest&)>;

struct Table {
  const char* name;
  WorkKind kind;
  TableCall call;
};

TableCall WithSwitches(std::int32_t(KAVMIR_CALL* fn)(const ReportRequest*,
                                                     uint8_t*)) {
  return [fn](const ReportRequest& request) {
    std::array<uint8_t, 64> switches;
    switches.fill(1);
    return fn(&request, switches.data());
  };
}

TableCall Summary(std::int32_t(KAVMIR_CALL* fn)(const ReportRequest*,
                                                uint8_t*)) {
  return [fn](const ReportRequest& request) {
    SummarySwitches record{};
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < KAVMIR_SUMMARY_SWITCH_COUNT; ++i) bytes[i] = 1;
    KavmirSetShortText(record.PeriodStartHour, sizeof record.PeriodStartHour,
                       "08", 2);
    KavmirSetShortText(record.PeriodEndHour, sizeof record.PeriodEndHour, "20",
                       2);
    KavmirSetShortText(record.NominalSpeed, sizeof record.NominalSpeed, "33600",
                       5);
    return fn(&request, bytes);
  };
}

const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"detail", WorkKind::kSession, WithSwitches(MakeDetailTable)},
      {"detail M", WorkKind::kNumberedSession, WithSwitches(MakeDetailTableM)},
      {"detail I", WorkKind::kNumberedSession, WithSwitches(MakeDetailTableI)},
      {"summary", WorkKind::kSession, Summary(MakeSummaryTable)},
      {"summary I", WorkKind::kSession, Summary(MakeSummaryTableI)},
      {"busy chart", WorkKind::kSession,
       [](const ReportRequest& request) {
         const BusyPeriod period{20, 14};  // across midnight
         return MakeBusyHistogram(&request, &period);
       }},
      {"link table", WorkKind::kLink, WithSwitches(MakeLinkTable)},
      {"extended", WorkKind::kLink, WithSwitches(MakeExtendedTable)},
      {"link histogram", WorkKind::kLink, WithSwitches(MakeLinkHistogram)},
      {"transfer", WorkKind::kTraffic, WithSwitches(MakeTransferTable)},
  };
  return tables;
}

// Where line `line` (from 0) of `bytes` starts, or npos.
std::size_t LineStart(const std::string& bytes, std::size_t line) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < line && at != std::string::npos; ++n) {
    at = bytes.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at;
}

// Damage a host does not write, put into a realistic file of `kind` at
// random line starts, or between two records.
std::string Damaged(std::string bytes, WorkKind kind,
                    kavmir_test::Random& random) {
  const int damage = 1 + static_cast<int>(random.Below(6));
  for (int d = 0; d < damage; ++d) {
    std::size_t at = random.Below(static_cast<std::uint32_t>(bytes.size()));
    at = bytes.find('\n', at);
    if (at == std::string::npos) continue;
    ++at;  // a line start
    if (random.Percent(30)) {
      // Blank lines between two records.
      const std::size_t record = random.Below(200);
      at = LineStart(bytes, record * kavmir_test::RecordLines(kind));
      if (at != std::string::npos) {
        bytes.insert(at, random.Percent(50) ? "\r\n" : " \r\n\r\n");
      }
      continue;
    }
    switch (random.Below(8)) {
      case 0:
        bytes.insert(at, "\r\n\r\n  \r\n");  // blank lines
        break;
      case 1:
        bytes.insert(at, "12345\r\n");  // a line too many: records shift
        break;
      case 2:
        bytes.insert(at, "\x1A");  // the end of the data
        break;
      case 3:
        bytes.resize(at + random.Below(40));  // cut short
        break;
      case 4:
        bytes.insert(at, "17\n");  // an LF alone
        break;
      case 5:
        bytes.insert(at, "x\r");  // a CR alone
        break;
      case 6:
        bytes.insert(at, "1:30\r\n");  // a malformed number
        break;
      default:
        bytes.insert(at, std::string(300, 'w') + "\r\n");  // a long line
        break;
    }
  }
  return bytes;
}

// The report of `table` on `work`, read with `sizes`.
std::string Report(const Table& table, const std::string& work,
                   const PartSizes& sizes) {
  kavmir_test::CallFolder folder(work);
  const PartSizes kept = SetPartSizesForTesting(sizes);
  const std::int32_t result = table.call(folder.request());
  SetPartSizesForTesting(kept);
  return std::to_string(result) + "\n" + folder.Report();
}

TEST(PartReading, EveryTableReadsInPartsAsInOrder) {
  // The plain way: everything in order on the calling thread.
  PartSizes in_order;
  in_order.lead = kNoPartEnd;
  in_order.second_thread = false;
  // Parts of a few records, read ahead by two threads; and the same parts
  // read in order.
  PartSizes small_parts;
  small_parts.lead = 1500;
  small_parts.part = 2500;
  small_parts.parts_at_once = 3;
  PartSizes small_in_order = small_parts;
  small_in_order.second_thread = false;

  WorkGenerator generator(2027);
  for (WorkKind kind : {WorkKind::kSession, WorkKind::kNumberedSession,
                        WorkKind::kLink, WorkKind::kTraffic}) {
    std::vector<std::string> files;
    for (int n = 0; n < 6; ++n) {
      const std::string realistic =
          generator.WorkFile(kind, Flavour::kRealistic, 400 + 300 * n).bytes;
      files.push_back(n == 0 ? realistic
                             : Damaged(realistic, kind, generator.random()));
    }
    files.push_back(generator.WorkFile(kind, Flavour::kExtreme, 200).bytes);
    files.push_back(generator.WorkFile(kind, Flavour::kHostile, 200).bytes);
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (const Table& table : Tables()) {
        if (table.kind != kind) continue;
        SCOPED_TRACE(std::string(table.name) + ", file " + std::to_string(f));
        const std::string want = Report(table, files[f], in_order);
        EXPECT_TRUE(Report(table, files[f], small_parts) == want);
        EXPECT_TRUE(Report(table, files[f], small_in_order) == want);
      }
    }
  }
}

// The lines table, whose rows of many records are made in parts on two
// threads, against all made in order: the host's records as a generator
// fills them, hostile ones among them, enough for many parts.
TEST(PartReading, TheLinesTableMakesItsRowsInPartsAsInOrder) {
  WorkGenerator generator(2028);
  std::vector<LineRecord> lines;
  while (lines.size() < 20000) {
    const kavmir_test::LineRecords some = generator.Lines(
        lines.size() % 3 == 0 ? Flavour::kHostile : Flavour::kRealistic);
    lines.insert(lines.end(), some.records.begin(), some.records.end());
  }
  const auto count = static_cast<std::int32_t>(lines.size());
  auto report = [&](bool second_thread) {
    kavmir_test::CallFolder folder;
    PartSizes sizes = CurrentPartSizes();
    sizes.second_thread = second_thread;
    const PartSizes kept = SetPartSizesForTesting(sizes);
    const std::int32_t result =
        MakeLinesTable(&folder.request(), lines.data(), &count);
    SetPartSizesForTesting(kept);
    return std::to_string(result) + "\n" + folder.Report();
  };
  const std::string want = report(false);
  EXPECT_GT(want.size(), 20000u * 80u);
  EXPECT_TRUE(report(true) == want);
}

}  // namespace
}  // namespace kavmir
