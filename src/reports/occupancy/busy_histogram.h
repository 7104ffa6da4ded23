// SPDX-License-Identifier: MIT
//
// The busy histogram: how busy one line was over a period of the day.
//
// MakeBusyHistogram reads the session work file, marks every minute a
// session covers in a map of one day (ReadBusySessions), derives the chart
// layout from the length of the period (ComputeBusyLayout), collapses the
// map into bar columns (BuildBusyBars) and appends a chart twelve rows high
// with the period's totals beside the bars (WriteBusyHistogram).
//
// Ownership: all working storage of a call - the minute map, the bar grid,
// the totals and the layout - is one BusyChart object on the call's own
// stack, set up afresh by each call. Nothing is static, so calls on
// different files may run at the same time on different threads.
//
// The work file is read to its end and closed before the report is opened,
// so the two are never open together. The report is created when it cannot
// be appended to.
//
// The steps are declared here so that tests can drive each of them alone.

#ifndef KAVMIR_REPORTS_OCCUPANCY_BUSY_HISTOGRAM_H_
#define KAVMIR_REPORTS_OCCUPANCY_BUSY_HISTOGRAM_H_

#include <array>
#include <cstdint>

#include "base/short_text.h"
#include "kavmir/kavmir.h"
#include "textfile/text_file.h"

namespace kavmir {

// What the period's length makes of the chart.
struct BusyLayout {
  // HourCount held to 1..48: the divisor of the occupancy (HourCount as
  // passed when it lies in that range).
  std::int32_t hour_count = 1;
  std::int32_t unit_hours = 1;      // label steps along the axis
  std::int32_t unit_width = 48;     // characters per label step
  std::int32_t tick_step = 4;       // characters between tick marks
  std::int32_t column_minutes = 1;  // minutes per bar-grid column
  bool two_hour_mode = false;       // each label step is two hours

  friend bool operator==(const BusyLayout&, const BusyLayout&) = default;
};

// The layout of a period of `hour_count` hours. A count outside 1..48 is
// held to the nearer end of that range first.
BusyLayout ComputeBusyLayout(std::int32_t hour_count);

// The working storage of one call.
struct BusyChart {
  // Minute positions 0..1440: one day and one minute from the origin hour.
  static constexpr std::int32_t kMinuteMapSize = 1441;
  static constexpr std::int32_t kBarRows = 12;
  static constexpr std::int32_t kBarColumns = 96;
  // Characters of the chart right of the labels, and of each label.
  static constexpr std::int32_t kChartWidth = 48;
  static constexpr std::int32_t kLabelWidth = 21;

  // 1 where a session covers the minute, 0 elsewhere.
  std::array<std::uint8_t, kMinuteMapSize> minute_map{};
  // bar_grid[r - 1][c - 1] is row r (1 = bottom) of column c (1 = left).
  std::array<std::array<std::uint8_t, kBarColumns>, kBarRows> bar_grid{};
  std::int32_t session_total = 0;  // records read
  std::int32_t traffic_total = 0;  // bytes sent and received, wrapping
  // The sum of the session durations in minutes, as AddDurations adds
  // them: a 32-bit sum that wraps.
  std::int32_t online_minutes = 0;
  std::int32_t chart_end = 0;  // bars are built up to this position
  BusyLayout layout;
};

// Sets the map entries from `first` through `last` to `value`; nothing when
// last < first. Only the part of the span inside the map (0..1440) is set:
// marks before position 0 or past 1440 are dropped.
void MarkMinutes(BusyChart& chart, std::int64_t first, std::int64_t last,
                 std::uint8_t value);

// Reads every SessionRecord of `work` (open for reading) to the end of its
// data: fills the minute map and the totals and sets chart_end.
// `start_hour` is the origin of TCP/IP sessions.
void ReadBusySessions(TextFile& work, std::int32_t start_hour,
                      BusyChart& chart);

// Fills the bar grid from the minute map by chart.layout and
// chart.chart_end. Columns past the 96th are dropped.
void BuildBusyBars(BusyChart& chart);

// Writes the 15 lines of the chart to `report` (open for writing), at the
// left margin.
void WriteBusyHistogram(TextFile& report, std::int32_t start_hour,
                        const BusyChart& chart);

// Decimal text of `value` with a "," between each group of three digits,
// right-aligned in `width` by spaces, never cut: 1048576 gives 1,048,576. A
// negative value keeps its "-" in front of the grouped digits (-1,000).
// Widths past 255 are taken as 255, the longest text there is.
ShortText GroupThousands(std::int32_t value, std::uint16_t width);

// Appends the chart of the sessions in the request's work file over
// `period`. Returns kResultDone; kResultWorkFileNotOpened when the work file
// cannot be opened (the report is then not touched); kResultReportNotOpened
// when the report can be neither appended to nor created.
std::int32_t MakeBusyHistogram(const ReportRequest& request,
                               const BusyPeriod& period);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_OCCUPANCY_BUSY_HISTOGRAM_H_
