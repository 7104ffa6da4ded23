// Feeds arbitrary bytes to every report as its work file (and as the
// switches, the period and the line records), so that hostile input shows
// up as a crash or, under the sanitizers, as undefined behaviour.
//
// Input: the first 64 bytes choose switches, line kind, period and line
// records; the rest is the work file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/short_text.h"
#include "kavmir/kavmir.h"
#include "reports/links/extended_table.h"
#include "reports/links/link_histogram.h"
#include "reports/links/link_table.h"
#include "reports/links/transfer_table.h"
#include "reports/occupancy/busy_histogram.h"
#include "reports/occupancy/lines_table.h"
#include "reports/session/detail_table.h"
#include "reports/summary/summary_table.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
  static const std::string folder = [] {
    fs::path path = fs::temp_directory_path() /
                    ("kavmir_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path.string();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::uint8_t head[64] = {};
  std::memcpy(head, data, size < sizeof head ? size : sizeof head);
  const std::size_t skip = size < sizeof head ? size : sizeof head;

  const std::string work = Folder() + "/work.txt";
  const std::string report = Folder() + "/report.txt";
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + skip),
              static_cast<std::streamsize>(size - skip));
  }

  ReportRequest request;
  std::memset(&request, 0, sizeof request);
  kavmir::ShortText(work).StoreInto(request.WorkFilePath);
  kavmir::ShortText(report).StoreInto(request.ReportFilePath);
  std::int32_t kinds[] = {0, 0x2002, 0x2005, -1};
  request.LineKind = kinds[head[0] % 4];

  // Switch bytes, then the summary's texts with hostile length bytes.
  std::uint8_t switches[22 + 256];
  std::memset(switches, 0, sizeof switches);
  // Switch i is bit i%8 of head[1 + i/8], kept as the masked bit rather than 0 or 1: head[1] =
  // 0x0A gives switches[1] = 2 and switches[3] = 8, and every other switch from that byte is 0.
  for (int i = 0; i < 16; ++i) switches[i] = head[1 + i / 8] & (1u << (i % 8));
  std::memcpy(switches + 16, head + 3, 6);
  // The length byte may claim up to 255 bytes while only 8 are filled from head. The rest stay
  // zero from the memset, and 23 + 255 = 278 keeps even the longest claim inside the array.
  switches[22] = head[9];
  std::memcpy(switches + 23, head + 10, 8);

  BusyPeriod period;
  // The period is raw bytes taken from head at offset 18, so any bit pattern reaches
  // MakeBusyHistogram, including ones no caller would build.
  std::memcpy(&period, head + 18, sizeof period);

  LineRecord lines[2];
  std::memset(lines, 0, sizeof lines);
  // Both records get the same bytes from head[26..36], and every other field stays zero from the
  // memset.
  for (LineRecord& line : lines) {
    line.LineName[0] = head[26];
    std::memcpy(line.DaysBack, head + 27, 4);
    std::memcpy(line.FromHour, head + 31, 3);
    std::memcpy(line.ToHour, head + 34, 3);
  }

  // head[37] picks one of 11 reports: pick = 20 gives 20 % 11 = 9, the busy histogram. Only a
  // remainder of 10 reaches the default case.
  const std::uint8_t pick = head[37];
  // The report file is reset to the same two bytes before every call, so each run starts from the
  // same old report and not from whatever the previous run left there.
  std::ofstream(report, std::ios::trunc).write("x\x1A", 2);
  // Return values are ignored: only a crash or a sanitizer report counts as a finding.
  switch (pick % 11) {
    case 0:
      kavmir::MakeDetailTable(request, switches,
                              kavmir::DetailVariant::kSingleLine);
      break;
    case 1:
      kavmir::MakeDetailTable(request, switches,
                              kavmir::DetailVariant::kMultiLine);
      break;
    case 2:
      kavmir::MakeDetailTable(request, switches, kavmir::DetailVariant::kTcpIp);
      break;
    case 3:
      kavmir::MakeSummaryTable(request, switches,
                               kavmir::SummaryVariant::kDialUp);
      break;
    case 4:
      kavmir::MakeSummaryTable(request, switches,
                               kavmir::SummaryVariant::kTcpIp);
      break;
    case 5:
      kavmir::MakeLinkTable(request, switches);
      break;
    case 6:
      kavmir::MakeExtendedTable(request, switches);
      break;
    case 7:
      kavmir::MakeLinkHistogram(request, switches);
      break;
    case 8:
      kavmir::MakeTransferTable(request, switches);
      break;
    case 9:
      kavmir::MakeBusyHistogram(request, period);
      break;
    default:
      kavmir::MakeLinesTable(request, lines,
                             static_cast<std::int32_t>(head[38] % 3));
      break;
  }
  return 0;
}
