// SPDX-License-Identifier: MIT

#include "reports/occupancy/busy_histogram.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

#include "frame/call_files.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/session/session_record.h"
#include "textfile/part_reading.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

constexpr std::int32_t kLongestPeriod = 48;  // hours; the axis has 48 steps

// The line above the bars and the start of the axis line.
constexpr std::string_view kTopLine = "               100% ┬"_cp866;
constexpr std::string_view kAxisStart = "                 0% ┼"_cp866;
constexpr std::string_view kAxisLine = "─"_cp866;
constexpr std::string_view kAxisTick = "┬"_cp866;
constexpr std::string_view kAxisEnd = "┐"_cp866;

// The hour label line starts as this many spaces; each label of more than
// one digit (from 11 on) takes one of them off the end.
constexpr std::size_t kHourLineSpaces = 68;

// Row labels, each BusyChart::kLabelWidth characters ending in "│".
constexpr std::string_view kBlankLabel = "                    │"_cp866;
constexpr std::string_view kOccupancyLabel = " Общая занятость    │"_cp866;
constexpr std::string_view kRuleLabel = " ────────────────── │"_cp866;
constexpr std::string_view kSessionsLabel = " Всего сессий       │"_cp866;
constexpr std::string_view kTrafficLabel = " Общий тpафик, b    │"_cp866;
constexpr int kTotalWidth = 17;  // the numbers in rows 9, 6 and 3

// Bar characters: one character shows two neighbouring grid columns.
constexpr std::string_view kBothColumns = "█"_cp866;
constexpr std::string_view kLeftColumn = "▌"_cp866;
constexpr std::string_view kRightColumn = "▐"_cp866;

// --- Reading -----------------------------------------------------------------

// Positions are 64 bits wide throughout. Hours and minutes come from
// two-character texts (-9..99 at most, whatever the text holds) and
// StartHour is a 32-bit value, so a single position stays far inside 64
// bits; the dial-up shifts move by at most 60 * 108 minutes per record, and
// no work file can hold the 10^15 records they would need to overflow.
// Every position is bounded (MarkMinutes, BuildBusyBars) before it indexes
// the map.

// The hour and minute of a time stamp, found by its first ":": the two
// characters before it (fewer when the colon stands earlier) and the two
// after it, each converted with TextToInteger, its error position ignored.
// A stamp without a colon (a record cut short has empty stamps) gives hour
// 0 and minute 0, as empty texts do. (The tables take a stamp's clock by
// its place instead, characters 13 to 17: SessionRecord::StartClock.)
struct StampTime {
  std::int64_t hour = 0;
  std::int64_t minute = 0;
};

StampTime StampTimeOf(const ShortText& stamp) {
  const std::string_view text = stamp.view();
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  // Nearly every stamp has two digits either side of its colon.
  ClockParts parts;
  if (colon >= 2 && colon + 3 <= text.size() &&
      TwoDigitClock(text.data() + colon - 2, &parts)) {
    return {parts.hours, parts.minutes};
  }
  const std::size_t hour_start = colon >= 2 ? colon - 2 : 0;
  StampTime time;
  time.hour = TextToInteger(text.substr(hour_start, colon - hour_start)).value;
  time.minute = TextToInteger(text.substr(colon + 1, 2)).value;
  return time;
}

// Hours forward from x to y on the clock: y - x, or 24 - x + y when y is
// less than x.
std::int64_t HoursForward(std::int64_t x, std::int64_t y) {
  return y >= x ? y - x : 24 - x + y;
}

// Where the dial-up sessions stand: positions count minutes from the full
// hour in which the first of them starts.
struct DialUpPlacement {
  std::int64_t start_shift = 0;
  std::int64_t end_shift = 0;
  std::int64_t next_free = 0;
  std::int64_t prev_end_hour = 0;
  bool seen = false;
};

// What the chart takes of one session's record.
struct BusyFigures {
  bool tcpip = false;
  std::int32_t traffic = 0;  // bytes sent and received
  std::int32_t online = 0;   // minutes of end clock - start clock
  StampTime start;
  StampTime end;
};

BusyFigures FiguresOf(const SessionRecord& record) {
  BusyFigures figures;
  figures.tcpip = record.Has(kSessionTcpIp);
  figures.traffic = WrapAdd(record.bytes_sent, record.bytes_received);
  figures.online = MinutesOf(ClockPartsDifference(
      SplitClock(record.StartClock()), SplitClock(record.EndClock())));
  figures.start = StampTimeOf(record.start_stamp);
  figures.end = StampTimeOf(record.end_stamp);
  return figures;
}

std::int32_t HoldTo32Bits(std::int64_t value) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

// --- Bars --------------------------------------------------------------------

std::int32_t TickStepFor(std::int32_t unit_width) {
  switch (unit_width) {
    case 48:
      return 4;
    case 24:
    case 16:
    case 12:
    case 8:
    case 4:
    case 2:
      return 2;
    case 6:
    case 3:
      return 3;
    default:  // 1
      return 1;
  }
}

// Height in rows (0..12) of a column with `busy` busy minutes out of
// `width`: the share in percent rounded, then its twelfths rounded, both
// halves to even.
std::int32_t BarHeight(std::int32_t busy, std::int64_t width) {
  // Floating-point order: busy / width x 100, rounded; then x 12 / 100,
  // rounded.
  const std::int32_t share = RoundHalfEven(static_cast<double>(busy) /
                                           static_cast<double>(width) * 100.0);
  const std::int32_t height =
      RoundHalfEven(static_cast<double>(share) * 12.0 / 100.0);
  return std::clamp(height, 0, BusyChart::kBarRows);
}

// --- Lines -------------------------------------------------------------------

ShortText OccupancyText(const BusyChart& chart) {
  // Floating-point order: minutes / (H x 60) x 100.
  const double occupancy = static_cast<double>(chart.online_minutes) /
                           static_cast<double>(chart.layout.hour_count * 60) *
                           100.0;
  ShortText text = FormatFixed(occupancy, kTotalWidth, 2);
  text.Append("%").Append("  ").Append(kCellBar);
  return text;
}

// The label of bar row `row` (12 at the top, 1 at the bottom).
ShortText RowLabel(std::int32_t row, const BusyChart& chart) {
  switch (row) {
    case 10:
      return ShortText(kOccupancyLabel);
    case 9:
      return OccupancyText(chart);
    case 8:
    case 5:
      return ShortText(kRuleLabel);
    case 7:
      return ShortText(kSessionsLabel);
    case 6: {
      ShortText text = FormatInteger(chart.session_total, kTotalWidth);
      return text.Append("   ").Append(kCellBar);
    }
    case 4:
      return ShortText(kTrafficLabel);
    case 3: {
      ShortText text = GroupThousands(chart.traffic_total, kTotalWidth);
      return text.Append("   ").Append(kCellBar);
    }
    default:
      return ShortText(kBlankLabel);
  }
}

// The label of row `row` and its 48 bar characters; character j shows grid
// columns 2j - 1 and 2j of the row.
ShortText BarLine(std::int32_t row, const BusyChart& chart) {
  ShortText line = RowLabel(row, chart);
  const auto& cells = chart.bar_grid[static_cast<std::size_t>(row - 1)];
  for (std::size_t j = 0; j < static_cast<std::size_t>(BusyChart::kChartWidth);
       ++j) {
    const bool left = cells[2 * j] != 0;
    const bool right = cells[2 * j + 1] != 0;
    if (left && right) {
      line.Append(kBothColumns);
    } else if (left) {
      line.Append(kLeftColumn);
    } else if (right) {
      line.Append(kRightColumn);
    } else {
      line.Append(' ');
    }
  }
  return line;
}

// "0% ┼", then per label step UnitWidth - 1 characters (a tick on every
// TickStep-th) and a tick; the very last character becomes "┐".
ShortText AxisLine(const BusyLayout& layout) {
  ShortText line(kAxisStart);
  for (std::int32_t step = 0; step < layout.unit_hours; ++step) {
    for (std::int32_t i = 1; i < layout.unit_width; ++i) {
      line.Append(i % layout.tick_step == 0 ? kAxisTick : kAxisLine);
    }
    line.Append(kAxisTick);
  }
  line.ReplaceLast(kAxisEnd);
  return line;
}

// The hour of every label step, each inserted in the column of its tick.
// StartHour comes from the host unchecked, so the hour sums wrap as 32-bit
// values; the line is a ShortText and so at most 255 characters whatever
// they give.
ShortText HourLabelLine(std::int32_t start_hour, const BusyLayout& layout) {
  ShortText line;
  line.AppendRepeated(' ', kHourLineSpaces);
  const bool wraps = WrapAdd(start_hour, layout.unit_hours) > 16;
  for (std::int32_t step = 0; step <= layout.unit_hours; ++step) {
    std::int32_t hour =
        WrapAdd(start_hour, layout.two_hour_mode ? 2 * step : step);
    if (hour >= 24 && wraps) hour -= 24;
    if (hour > 10) line.DropLast();
    const auto column = static_cast<std::size_t>(layout.unit_width * step +
                                                 BusyChart::kLabelWidth - 1);
    line.Insert(column, FormatInteger(hour, 0).view());
  }
  return line;
}

}  // namespace

// --- The steps ---------------------------------------------------------------

BusyLayout ComputeBusyLayout(std::int32_t hour_count) {
  BusyLayout layout;
  // HourCount outside 1..48 has no layout (no divisor of 48 is reached from
  // 0 or above 48, and 0 would divide the occupancy by zero): it is held to
  // the nearer end, and the occupancy divides by that held count too.
  layout.hour_count = std::clamp(hour_count, 1, kLongestPeriod);

  std::int32_t units = layout.hour_count;
  while (kLongestPeriod % units != 0) ++units;
  layout.two_hour_mode = units > 16;
  if (layout.two_hour_mode) units /= 2;
  layout.unit_hours = units;
  layout.unit_width = kLongestPeriod / units;
  layout.tick_step = TickStepFor(layout.unit_width);

  if (layout.two_hour_mode) {
    // Two-hour mode: a label step is 120 minutes, so a column holds
    // 120 / (2 * UnitWidth) minutes - 15 for 12 steps, 30 for 24 - and the
    // 96 columns span exactly the 48 characters of the axis (24 or 48
    // hours), two columns to a character as in one-hour mode. The odd-width
    // rounding of one-hour mode is not applied: 16 minutes would run the
    // bars past the axis. A period longer than the one day the minute map
    // holds shows no bars beyond it.
    layout.column_minutes = 120 / (2 * layout.unit_width);
  } else {
    std::int32_t minutes = 60 / (2 * layout.unit_width);
    if (minutes % 2 == 1) ++minutes;
    if (minutes == 0) minutes = 1;
    layout.column_minutes = minutes;
  }
  return layout;
}

void MarkMinutes(BusyChart& chart, std::int64_t first, std::int64_t last,
                 std::uint8_t value) {
  if (last < first) return;
  const std::int64_t from = std::max<std::int64_t>(first, 0);
  const std::int64_t to =
      std::min<std::int64_t>(last, BusyChart::kMinuteMapSize - 1);
  for (std::int64_t p = from; p <= to; ++p) {
    chart.minute_map[static_cast<std::size_t>(p)] = value;
  }
}

namespace {

// Places one session on the chart, after those before it.
void PlaceSession(const BusyFigures& session, std::int32_t start_hour,
                  BusyChart& chart, DialUpPlacement& dial_up,
                  std::int64_t& dial_up_end, std::int64_t& chart_end) {
  chart.session_total = WrapAdd(chart.session_total, 1);
  chart.traffic_total = WrapAdd(chart.traffic_total, session.traffic);
  chart.online_minutes = WrapAdd(chart.online_minutes, session.online);

  const StampTime start = session.start;
  const StampTime end = session.end;

  if (session.tcpip) {
    // TCP/IP positions count from StartHour:00 and wrap at midnight; the
    // dial-up placement is not touched.
    std::int64_t start_hour_on = start.hour;
    std::int64_t end_hour_on = end.hour;
    if (start_hour_on < start_hour) start_hour_on += 24;
    if (end_hour_on < start_hour) end_hour_on += 24;
    const std::int64_t first = (start_hour_on - start_hour) * 60 + start.minute;
    const std::int64_t last = (end_hour_on - start_hour) * 60 + end.minute;
    MarkMinutes(chart, first, last, 1);
    // A TCP/IP session as the last record: the bars reach its last
    // position, and never stop short of the dial-up sessions before it
    // (read literally, the rule would add this session's end minute to
    // the dial-up shift, which has nothing to do with where it stands).
    chart_end = std::max(dial_up_end, last);
    return;
  }

  if (dial_up.seen) {
    dial_up.start_shift += 60 * HoursForward(dial_up.prev_end_hour, start.hour);
    dial_up.end_shift += 60 * HoursForward(dial_up.prev_end_hour, end.hour);
  } else {
    dial_up.end_shift = 60 * HoursForward(start.hour, end.hour);
  }
  // The gap since the previous dial-up session is cleared, TCP/IP marks
  // in it included; then the session itself is marked.
  MarkMinutes(chart, dial_up.next_free, dial_up.start_shift + start.minute, 0);
  dial_up.next_free = dial_up.start_shift + start.minute;
  dial_up.start_shift += 60 * HoursForward(start.hour, end.hour);
  MarkMinutes(chart, dial_up.next_free, dial_up.end_shift + end.minute, 1);
  dial_up.next_free = dial_up.end_shift + end.minute + 1;
  dial_up.prev_end_hour = end.hour;
  dial_up.seen = true;
  dial_up_end = dial_up.end_shift + end.minute;
  chart_end = dial_up_end;
}

}  // namespace

void ReadBusySessions(TextFile& work, std::int32_t start_hour,
                      BusyChart& chart) {
  chart.session_total = 0;
  chart.traffic_total = 0;
  chart.online_minutes = 0;
  DialUpPlacement dial_up;
  // End position of the last dial-up session, and of the last record.
  std::int64_t dial_up_end = 0;
  std::int64_t chart_end = 0;

  // What the chart takes of each session is worked out as a part of the
  // work file is read (on either of two threads, for a large file); the
  // sessions are placed here, in file order, each after the one before.
  ReadInParts<std::vector<BusyFigures>>(
      work,
      [](TextFile& file, std::int64_t end, std::vector<BusyFigures>& part) {
        SessionRecord record;  // one record at a time, filled in place
        while (file.RecordStartsBefore(end)) {
          ReadSessionFigures(file, SessionLayout::kPlain, &record);
          part.push_back(FiguresOf(record));
        }
      },
      [&](std::vector<BusyFigures>& part) {
        for (const BusyFigures& session : part) {
          PlaceSession(session, start_hour, chart, dial_up, dial_up_end,
                       chart_end);
        }
        part.clear();
      },
      [](FieldCursor& cursor) {
        return CursorTakesSessionRecord(cursor, SessionLayout::kPlain);
      });
  chart.chart_end = HoldTo32Bits(chart_end);
}

void BuildBusyBars(BusyChart& chart) {
  for (auto& row : chart.bar_grid) row.fill(0);
  if (chart.chart_end <= 0) return;
  const std::int64_t width = std::max(chart.layout.column_minutes, 1);
  std::int64_t position = 0;
  // Column c covers positions (c - 1) * width + 1 through c * width, so
  // position 0 is never counted. Columns past the 96th are dropped: with
  // the layouts used that cuts only the last 48 minutes of a 4-hour period.
  for (std::size_t column = 0;
       column < static_cast<std::size_t>(BusyChart::kBarColumns); ++column) {
    std::int32_t busy = 0;
    const std::int64_t last =
        std::min<std::int64_t>(position + width, BusyChart::kMinuteMapSize - 1);
    for (std::int64_t p = position + 1; p <= last; ++p) {
      busy += chart.minute_map[static_cast<std::size_t>(p)];
    }
    const std::int32_t height = BarHeight(busy, width);
    for (std::int32_t row = 0; row < height; ++row) {
      chart.bar_grid[static_cast<std::size_t>(row)][column] = 1;
    }
    position += width;
    if (position >= chart.chart_end) break;
  }
}

void WriteBusyHistogram(TextFile& report, std::int32_t start_hour,
                        const BusyChart& chart) {
  WriteLine(report, kTopLine);
  for (std::int32_t row = BusyChart::kBarRows; row >= 1; --row) {
    WriteLine(report, BarLine(row, chart).view());
  }
  WriteLine(report, AxisLine(chart.layout).view());
  WriteLine(report, HourLabelLine(start_hour, chart.layout).view());
}

ShortText GroupThousands(std::int32_t value, std::uint16_t width) {
  ShortText digits = FormatInteger(value, 0);
  const bool negative = value < 0;
  // A negative value: the separators go among the digits only, and the
  // sign stands in front of them (-1,000, never -,100).
  if (negative) digits = digits.Substring(1, ShortText::kCapacity);
  const std::size_t length = digits.size();
  ShortText text = digits;
  // From the right, so an insertion never moves the place of a later one.
  for (std::size_t k = 3; k < length; k += 3) text.Insert(length - k, ",");
  if (negative) text.Prepend("-");
  text.PadLeft(std::min<std::size_t>(width, ShortText::kCapacity));
  return text;
}

// --- The chart ---------------------------------------------------------------

std::int32_t MakeBusyHistogram(const ReportRequest& request,
                               const BusyPeriod& period) {
  BusyChart chart;  // this call's own map, grid, totals and layout
  CallFiles files(request);
  if (std::int32_t opened = files.OpenWork(); opened != kOpened) {
    return opened;  // the report is not touched
  }
  ReadBusySessions(files.work(), period.StartHour, chart);
  (void)files.work().Close();

  chart.layout = ComputeBusyLayout(period.HourCount);
  BuildBusyBars(chart);

  // A report this call makes gets its path when whole; when someone made
  // the path meanwhile, the chart is appended to that report instead.
  std::int32_t result = kReportAppeared;
  for (int attempt = 0; attempt < 2 && result == kReportAppeared; ++attempt) {
    if (std::int32_t opened = files.OpenOrCreateReport(); opened != kOpened) {
      return opened;
    }
    WriteBusyHistogram(files.report(), period.StartHour, chart);
    result = files.Finish();
  }
  return result == kReportAppeared ? kResultReportNotOpened : result;
}

}  // namespace kavmir
