// SPDX-License-Identifier: MIT

#include "reports/occupancy/lines_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <limits>
#include <string_view>

#include "frame/call_files.h"
#include "frame/host_records.h"
#include "page/column_table.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "textfile/part_reading.h"
#include "textfile/text_file.h"

namespace kavmir {
namespace {

// --- Layout ------------------------------------------------------------------

// Captions, each as wide as its column; the frame is 79 characters wide, so
// every line of the table stands at the margin.
constexpr std::string_view kNumberCaption = " # ";
constexpr std::string_view kNameCaption =
    "             Имя линии             "_cp866;
constexpr std::string_view kHoursCaption = "Вpемя "_cp866;
constexpr std::string_view kDatesCaption =
    "             Даты             "_cp866;

constexpr std::size_t kNumberWidth = kNumberCaption.size();  // 3
constexpr std::size_t kNameWidth = kNameCaption.size();      // 35
constexpr std::size_t kHoursWidth = kHoursCaption.size();    // 6
constexpr std::size_t kDatesWidth = kDatesCaption.size();    // 30

// The joined hour text: FromHour and "-" kept to 3 characters, then ToHour,
// kept to 5 in all.
constexpr std::size_t kFromHourKept = 3;
constexpr std::size_t kHoursKept = 5;

// The four columns, all always shown.
enum class LineCell { kNumber, kName, kHours, kDates };
struct Column {
  LineCell cell;
  std::string_view caption;
};
constexpr Column kColumns[] = {
    {LineCell::kNumber, kNumberCaption},
    {LineCell::kName, kNameCaption},
    {LineCell::kHours, kHoursCaption},
    {LineCell::kDates, kDatesCaption},
};

constexpr std::array<std::string_view, 12> kMonthTexts = {
    "-Jan-", "-Feb-", "-Mar-", "-Apr-", "-May-", "-Jun-",
    "-Jul-", "-Aug-", "-Sep-", "-Oct-", "-Nov-", "-Dec-"};

constexpr std::int64_t kDaysPer400Years = 146097;

// --- Calendar ----------------------------------------------------------------

bool IsLeapYear(std::int64_t year) {
  // A remainder of 0 means the same for negative years, so the rule holds
  // for the whole proleptic calendar.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t MonthLength(std::int64_t year, std::int32_t month) {
  constexpr std::array<std::int64_t, 12> kLengths = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[static_cast<std::size_t>(month - 1)];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// --- Cells -------------------------------------------------------------------

// A space and the row number, padded or cut to 3 (row 100 shows " 10").
ShortText NumberCell(std::int64_t number) {
  ShortText cell(" ");
  cell.Append(FormatInteger(static_cast<std::int32_t>(number), 0).view());
  cell.FitRight(kNumberWidth);
  return cell;
}

// A space and the name, padded or cut to 35.
ShortText NameCell(const ShortText& name) {
  ShortText cell(" ");
  cell.Append(name.view());
  cell.FitRight(kNameWidth);
  return cell;
}

// FromHour, "-" and ToHour, right-aligned in 6.
ShortText HoursCell(const ShortText& from_hour, const ShortText& to_hour) {
  ShortText cell = from_hour;
  cell.Append("-").Truncate(kFromHourKept);
  cell.Append(to_hour.view()).Truncate(kHoursKept);
  cell.PadLeft(kHoursWidth);
  cell.Truncate(kHoursWidth);
  return cell;
}

ShortText DateText(const CalendarDate& date) {
  return FormatDate(date.day, date.month, date.year);
}

// A space, the first date, " - " and the second date, padded or cut to 30.
ShortText DatesCell(const CalendarDate& first, const CalendarDate& second) {
  ShortText cell(" ");
  cell.Append(DateText(first).view()).Append(" - ");
  cell.Append(DateText(second).view());
  cell.FitRight(kDatesWidth);
  return cell;
}

// The dates cell of a line `days_back` days back from the reference date.
// Lines of one station mostly share their days back, so the last cell is
// kept and made anew only for another value.
class DatesCells {
 public:
  explicit DatesCells(const CalendarDate& reference) : reference_(reference) {}

  const ShortText& For(std::int32_t days_back) {
    if (!made_ || days_back != days_back_) {
      const CalendarDate first = ShiftDate(reference_, days_back, 0);
      const CalendarDate second = ShiftDate(first, 0, 1);
      cell_ = DatesCell(first, second);
      days_back_ = days_back;
      made_ = true;
    }
    return cell_;
  }

 private:
  CalendarDate reference_;
  bool made_ = false;
  std::int32_t days_back_ = 0;
  ShortText cell_;
};

ShortText BuildLineRow(const ShownColumns<Column>& columns,
                       const LineView& line, std::int64_t number,
                       DatesCells& dates) {
  return columns.Row([&](const Column& column, TextBuilder* row) {
    switch (column.cell) {
      case LineCell::kNumber:
        row->Append(NumberCell(number).view());
        return;
      case LineCell::kName:
        row->Append(NameCell(line.name).view());
        return;
      case LineCell::kHours:
        row->Append(HoursCell(line.from_hour, line.to_hour).view());
        return;
      case LineCell::kDates:
        row->Append(dates.For(line.days_back).view());
        return;
    }
  });
}

}  // namespace

// --- Dates -------------------------------------------------------------------

CalendarDate ShiftDate(const CalendarDate& date, std::int64_t back,
                       std::int64_t forward) {
  // A month outside 1..12 counts on from the year: month 13 is January of
  // the next year, month 0 December of the one before.
  std::int64_t month_index = std::int64_t{date.month} - 1;
  std::int64_t year = date.year + FloorDiv(month_index, 12);
  std::int32_t month =
      static_cast<std::int32_t>(month_index - 12 * FloorDiv(month_index, 12)) +
      1;
  std::int64_t day = std::int64_t{date.day} - back + forward;

  // Every 400 years hold the same 146097 days, so a day count moved by a
  // whole cycle and the year moved by 400 name the same day. This leaves
  // day within (-146097, 146097] and at most some 4800 months to walk.
  if (day <= -kDaysPer400Years) {
    std::int64_t cycles = -day / kDaysPer400Years;
    day += cycles * kDaysPer400Years;
    year -= 400 * cycles;
  } else if (day > kDaysPer400Years) {
    std::int64_t cycles = (day - 1) / kDaysPer400Years;
    day -= cycles * kDaysPer400Years;
    year += 400 * cycles;
  }

  while (day <= 0) {
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += MonthLength(year, month);
  }
  while (day > MonthLength(year, month)) {
    day -= MonthLength(year, month);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return CalendarDate{year, month, static_cast<std::int32_t>(day)};
}

ShortText FormatDate(std::int32_t day, std::int32_t month, std::int64_t year) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
  std::int64_t shown = year < kLowest    ? kLowest
                       : year > kHighest ? kHighest
                                         : year;
  std::size_t month_index = month < 1    ? 0
                            : month > 12 ? 11
                                         : static_cast<std::size_t>(month - 1);
  ShortText text = FormatInteger(day, 0);
  text.Append(kMonthTexts[month_index]);
  text.Append(FormatInteger(static_cast<std::int32_t>(shown), 0).view());
  return text;
}

// The rows of records `number` to `last` (counting from 1), the first of
// them at `record`, into `out`. The pointer steps on one record at a time,
// and only while another row follows, so it never leaves the host's array
// and no offset (i - 1) * 1546 is ever formed. Row numbers are 64 bits
// wide so that a count of 2147483647 ends the loop cleanly.
void WriteRowsOf(TextFile& out, const ShownColumns<Column>& columns,
                 const LineRecord* record, std::int64_t number,
                 std::int64_t last, DatesCells& dates) {
  for (;; ++record) {
    WriteCentred(
        out,
        BuildLineRow(columns, LineView::Of(*record), number, dates).view());
    if (number++ == last) break;
  }
}

// Records a part of the rows holds.
constexpr std::int64_t kLinesPerPart = 2048;

// A part of the rows: records `number` to `last`, the first at `record`.
struct LinesPart {
  const LineRecord* record = nullptr;
  std::int64_t number = 0;
  std::int64_t last = 0;
  RowsPart rows;
  std::exception_ptr error;  // of making the rows, for the calling thread
};

// Every row, in order. Many records are made into rows in parts on two
// threads (each with a date cache of its own), and written in order.
void WriteLineRows(TextFile& report, const ShownColumns<Column>& columns,
                   const LineRecord* first, std::int32_t count,
                   const CalendarDate& reference) {
  if (count < 1) return;
  std::array<DatesCells, 2> dates = {DatesCells(reference),
                                     DatesCells(reference)};
  if (count <= 2 * kLinesPerPart || !CurrentPartSizes().second_thread) {
    WriteRowsOf(report, columns, first, 1, count, dates[0]);
    return;
  }
  std::array<LinesPart, 4> parts;
  InOrder in_order(parts.size(), [&](std::size_t slot, int thread) {
    LinesPart& part = parts[slot];
    try {
      WriteRowsOf(part.rows.rows, columns, part.record, part.number, part.last,
                  dates[static_cast<std::size_t>(thread)]);
    } catch (...) {
      part.error = std::current_exception();
    }
  });
  const LineRecord* record = first;
  std::int64_t number = 1;
  if (!in_order.Start()) {
    WriteRowsOf(report, columns, first, 1, count, dates[0]);
    return;
  }
  for (;;) {
    while (number <= count && in_order.HasRoom()) {
      LinesPart& part = parts[in_order.NextSlot()];
      part.record = record;
      part.number = number;
      part.last = std::min<std::int64_t>(number + kLinesPerPart - 1, count);
      // The next part's first record, when there is one.
      if (part.last < count) record += part.last - number + 1;
      number = part.last + 1;
      in_order.Ready();
    }
    if (in_order.AllUsed()) return;
    LinesPart& part = parts[in_order.WaitForNext()];
    if (part.error) std::rethrow_exception(part.error);
    part.rows.WriteTo(report);
    in_order.Used();
  }
}

// --- The table ---------------------------------------------------------------

std::int32_t MakeLinesTable(const ReportRequest& request,
                            const LineRecord* first, std::int32_t count) {
  CallFiles files(request);
  if (std::int32_t opened = files.OpenReport(); opened != kOpened) {
    return opened;
  }
  TextFile& report = files.report();

  const ShownColumns<Column> columns(kColumns,
                                     [](const Column&) { return true; });
  const TableFrame frame = columns.Frame();
  WriteTableHead(report, frame);

  // The local date, once per call: every row counts from the same day.
  const platform::LocalDate today = files.Today();
  const CalendarDate reference{today.year, today.month, today.day};
  WriteLineRows(report, columns, first, count, reference);

  WriteCentred(report, frame.closing_row.view());
  return files.Finish();
}

}  // namespace kavmir
