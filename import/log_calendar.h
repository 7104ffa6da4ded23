// SPDX-License-Identifier: MIT
//
// The calendar of a log whose lines carry day, month and clock but no year
// and no zone.
//
// Lines are placed one after another, in the order they were written:
//  - years: a line goes into the year that keeps the log moving forward
//    (31 December, then 1 January: a new year), allowing a line to stand
//    up to a day before the latest one (processes write their lines a
//    moment apart, and the clock may be set back an hour), so years are
//    counted from the first line's year, which is found only at the end;
//  - the repeated hour: when the clock goes back by more than 20 minutes
//    and at most 3 hours (the autumn change, or a clock set back by hand),
//    the lines up to the moment the clock passes its earlier highest value
//    are marked as "folded": where the zone says a wall clock happened
//    twice, they stand for the later of the two instants.
//
// Placing needs no zone and no year: the zone and the year are applied
// when the stamps are turned into instants (LogCalendar::Instant).

#ifndef KAVMIR_IMPORT_LOG_CALENDAR_H_
#define KAVMIR_IMPORT_LOG_CALENDAR_H_

#include <cstdint>

#include "civil_time.h"
#include "time_zone.h"

namespace kavmir_import {

// A log line's stamp as written.
struct LogStamp {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// A stamp placed in the log's calendar.
struct PlacedStamp {
  LogStamp stamp;
  std::int32_t year_offset = 0;  // years after the first line's year
  bool folded = false;           // in the repeated hour's second pass
};

class LogCalendar {
 public:
  // Places the stamp of the next line.
  PlacedStamp Place(const LogStamp& stamp);

  // Whether any line has been placed.
  bool empty() const { return !placed_any_; }
  // The last stamp placed, and its Seconds().
  const PlacedStamp& last() const { return last_; }
  std::int64_t last_seconds() const { return last_position_; }

  // The year of the first line, given that the last line placed lies no
  // later than `reference_wall` (the last log file's modification time as
  // a wall clock of the log's zone): the last line's year is that of the
  // reference or the one before, counted back to the first line.
  std::int64_t FirstYearBefore(std::int64_t reference_wall) const;

  // The civil time of a placed stamp once the first line's year is known
  // (29 February of a common year reads as 1 March).
  static CivilTime Civil(const PlacedStamp& placed, std::int64_t first_year);

  // A running count of seconds for a placed stamp, in an artificial
  // calendar (every year 366 days): for order and spans within a log, not
  // for lengths of time.
  static std::int64_t Seconds(const PlacedStamp& placed) {
    return Position(placed.stamp, placed.year_offset);
  }

  // The instant of a placed stamp in `zone`.
  static std::int64_t Instant(const PlacedStamp& placed,
                              std::int64_t first_year, const TimeZone& zone);

 private:
  // Seconds of a stamp in an artificial calendar of 366-day years, counted
  // from the first line's year: every date has its own day, so order and
  // distances hold within a day or so.
  static std::int64_t Position(const LogStamp& stamp, std::int32_t year);

  bool placed_any_ = false;
  PlacedStamp last_;
  std::int64_t last_position_ = 0;  // Seconds(last_)
  std::int64_t highest_ = 0;        // the highest position so far
  bool folding_ = false;
  std::int64_t fold_until_ = 0;  // the highest position before the fold
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_LOG_CALENDAR_H_
