// SPDX-License-Identifier: MIT

#include "reports/links/link_histogram.h"

#include <cstddef>
#include <string_view>

#include "base/short_text.h"
#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/links/link_record.h"
#include "textfile/part_reading.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// Columns, counting from 1: the address ends in column 17, "│" stands in
// columns 19 and 49, the bar fields take columns 20 to 47 and 50 to 77.
constexpr std::size_t kLabelWidth = 17;
constexpr std::size_t kBarField = 28;
constexpr std::string_view kFieldEnd = " │"_cp866;

constexpr std::string_view kTrafficBlock = "▒"_cp866;
constexpr std::string_view kTimeBlock = "█"_cp866;
constexpr std::string_view kSpaceFill = " ";
constexpr std::string_view kDotFill = "∙"_cp866;

// The small diamond that brackets the two headings.
constexpr char kDiamond = '\x04';
constexpr std::string_view kTrafficHeading = " Тpафик "_cp866;
constexpr std::string_view kTimeHeading = " Вpемя "_cp866;
constexpr std::size_t kTrafficHeadingIndent = 28;
constexpr std::size_t kTimeHeadingGap = 21;

// Second head line and the line between rows (switch 0).
constexpr std::string_view kSpacerLine =
    "                  │                             │"_cp866;
constexpr std::string_view kScaleLine =
    "                  0     25%    50%    75%   100% 0    25%    50%    75%    100%"_cp866;

// --- Lines -------------------------------------------------------------------

ShortText FirstHeadLine() {
  ShortText line;
  line.AppendRepeated(' ', kTrafficHeadingIndent)
      .Append(kDiamond)
      .Append(kTrafficHeading)
      .Append(kDiamond)
      .AppendRepeated(' ', kTimeHeadingGap)
      .Append(kDiamond)
      .Append(kTimeHeading)
      .Append(kDiamond);
  return line;
}

// Under each bar field: four sections of six "─", the first three closed by
// "┬", the last by "┐".
void AppendAxisField(ShortText& line) {
  for (int section = 0; section < 4; ++section) {
    line.AppendRepeated("─"_cp866, 6)
        .Append(section < 3 ? "┬"_cp866 : "┐"_cp866);
  }
}

ShortText AxisLine() {
  ShortText line;
  line.AppendRepeated(' ', kLabelWidth + 1).Append("├"_cp866);
  AppendAxisField(line);
  line.Append(" └"_cp866);
  AppendAxisField(line);
  return line;
}

// Traffic bar: the share rounded to a whole percent first, then to
// characters. The link's traffic is the same 32-bit wrapping sum as the
// total's terms; a total of 0 is taken as 1.
std::int32_t TrafficBarLength(std::int32_t traffic,
                              std::int32_t total_traffic) {
  if (total_traffic == 0) total_traffic = 1;
  // Floating-point order: traffic / total x 100, rounded; then x 28 / 100,
  // rounded. Other orders round some shares differently.
  std::int32_t share =
      RoundHalfEven(static_cast<double>(traffic) /
                    static_cast<double>(total_traffic) * 100.0);
  return RoundHalfEven(static_cast<double>(share) *
                       static_cast<double>(kBarField) / 100.0);
}

// Time bar: rounded once. REQUIRES: total_minutes != 0.
std::int32_t TimeBarLength(std::int32_t minutes, std::int32_t total_minutes) {
  // Floating-point order: t / T x 2800 / 100, in this order: 9 of 56
  // minutes is 4.500000000000001 blocks this way, and 4.5 (4 blocks) by
  // others.
  return RoundHalfEven(static_cast<double>(minutes) /
                       static_cast<double>(total_minutes) *
                       static_cast<double>(kBarField * 100) / 100.0);
}

// A bar of `length` blocks, then `fill` up to the width of the field; a bar
// longer than the field is written whole (the line's 255 characters bound
// it). A negative length - a negative count or a wrapped total in the work
// file - draws an empty bar.
void AppendBarField(ShortText& line, std::string_view block,
                    std::int32_t length, std::string_view fill) {
  std::size_t blocks = 0;
  if (length > 0) {
    blocks = static_cast<std::size_t>(length);
    if (blocks > ShortText::kCapacity) blocks = ShortText::kCapacity;
  }
  line.AppendRepeated(block, blocks);
  if (blocks < kBarField) line.AppendRepeated(fill, kBarField - blocks);
}

// The address right-aligned in 17 (a longer one written whole), then " │".
ShortText RowLabel(const ShortText& address) {
  ShortText label = address;
  label.PadLeft(kLabelWidth);
  label.Append(kFieldEnd);
  return label;
}

}  // namespace

// --- The chart ---------------------------------------------------------------

std::int32_t MakeLinkHistogram(const ReportRequest& request,
                               const std::uint8_t* switches) {
  const Switches<KavmirLinkHistogramSwitch> on(switches);
  const bool spacer_after_rows = on.On(KAVMIR_LINK_HISTOGRAM_SPACER);
  const bool skip_empty_rows = on.On(KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY);
  const std::string_view fill =
      on.On(KAVMIR_LINK_HISTOGRAM_DOTTED) ? kDotFill : kSpaceFill;

  CallFiles files(request);
  if (std::int32_t result = files.OpenBoth(OpenOrder::kReportFirst);
      result != kOpened) {
    return result;
  }

  // First pass: the traffic and the time on line of all links.
  const LinkTotals totals = SumLinkFile(files.work());
  (void)files.work().Close();

  // Nothing is written before the second opening succeeds.
  if (std::int32_t result = files.OpenWork(); result != kOpened) {
    return result;
  }
  TextFile& report = files.report();
  WriteLine(report, FirstHeadLine().view());
  WriteLine(report, kSpacerLine);

  const std::int32_t total_minutes = totals.TimeMinutesOrOne();
  WriteRowsInParts<LinkRecord>(
      files.work(), report,
      [](TextFile& file, LinkRecord* record) {
        ReadLinkAddressAndFigures(file, record);
      },
      [&](const LinkRecord& record, TextFile& out) {
        const std::int32_t traffic_bar = TrafficBarLength(
            WrapAdd(record.bytes_sent, record.bytes_received), totals.traffic);
        const std::int32_t time_bar = TimeBarLength(
            ClockToMinutes(record.time_on_line.view()), total_minutes);
        // A bar of negative length is empty like one of length 0.
        if (skip_empty_rows && traffic_bar <= 0 && time_bar <= 0) return;

        ShortText line = RowLabel(record.address);
        AppendBarField(line, kTrafficBlock, traffic_bar, fill);
        line.Append(kFieldEnd);
        AppendBarField(line, kTimeBlock, time_bar, fill);
        WriteLine(out, line.view());
        if (spacer_after_rows) WriteLine(out, kSpacerLine);
      },
      CursorTakesLinkRecord);

  WriteLine(report, AxisLine().view());
  WriteLine(report, kScaleLine);
  return files.Finish();
}

}  // namespace kavmir
