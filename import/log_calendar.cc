// SPDX-License-Identifier: MIT

#include "log_calendar.h"

namespace kavmir_import {
namespace {

constexpr std::int64_t kDay = kSecondsPerDay;
constexpr std::int64_t kYear = 366 * kDay;
// A line may stand this far before the latest one and still be in its year.
constexpr std::int64_t kBackwardSlack = kDay;
// A step back of more than this, and at most kFoldMost, sets the fold.
constexpr std::int64_t kFoldLeast = 20 * 60;
constexpr std::int64_t kFoldMost = 3 * 3600;

}  // namespace

std::int64_t LogCalendar::Position(const LogStamp& stamp, std::int32_t year) {
  // The days of a leap year (2000): 29 February has a day of its own. The
  // table gives what DaysFromCivil(2000, month, day) - DaysFromCivil(2000,
  // 1, 1) gives, a day past a month's end included, without its divisions:
  // this runs several times for every line.
  static constexpr std::int64_t kDaysBefore[12] = {
      0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  const std::int64_t ordinal =
      stamp.month >= 1 && stamp.month <= 12
          ? kDaysBefore[stamp.month - 1] + stamp.day - 1
          : DaysFromCivil(2000, stamp.month, stamp.day) -
                DaysFromCivil(2000, 1, 1);
  return year * kYear + ordinal * kDay + stamp.hour * 3600 + stamp.minute * 60 +
         stamp.second;
}

PlacedStamp LogCalendar::Place(const LogStamp& stamp) {
  // Its position in the first line's year; other years are whole
  // multiples of kYear away.
  const std::int64_t base = Position(stamp, 0);
  std::int32_t year_offset = 0;
  bool folded = false;
  if (!placed_any_) {
    placed_any_ = true;
    highest_ = base;
  } else {
    // The year: the one before when the line stands just before the
    // latest one across New Year; else the latest line's year when that
    // does not run back; else the next.
    const std::int32_t year = last_.year_offset;
    const std::int64_t latest = last_position_;
    const std::int64_t before = base + (year - 1) * kYear;
    if (before <= latest && before >= latest - kBackwardSlack) {
      year_offset = year - 1;
    } else if (base + year * kYear >= latest - kBackwardSlack) {
      year_offset = year;
    } else {
      year_offset = year + 1;
    }
  }

  const std::int64_t position = base + year_offset * kYear;
  if (folding_) {
    if (position >= fold_until_) {
      folding_ = false;
    } else {
      folded = true;
    }
  } else if (position < highest_ - kFoldLeast &&
             position >= highest_ - kFoldMost) {
    folding_ = true;
    fold_until_ = highest_;
    folded = true;
  }
  if (position > highest_) highest_ = position;
  // The fields one by one: copying a stamp just put together as a whole
  // would read back bytes still on their way to memory, a stall on every
  // line.
  last_.stamp = stamp;
  last_.year_offset = year_offset;
  last_.folded = folded;
  last_position_ = position;
  PlacedStamp placed;
  placed.stamp = stamp;
  placed.year_offset = year_offset;
  placed.folded = folded;
  return placed;
}

std::int64_t LogCalendar::FirstYearBefore(std::int64_t reference_wall) const {
  const CivilTime reference = CivilFromWallSeconds(reference_wall);
  const LogStamp& s = last_.stamp;
  const LogStamp r{reference.date.month, reference.date.day, reference.hour,
                   reference.minute, reference.second};
  const std::int64_t last_year = Position(s, 0) <= Position(r, 0)
                                     ? reference.date.year
                                     : reference.date.year - 1;
  return last_year - last_.year_offset;
}

CivilTime LogCalendar::Civil(const PlacedStamp& placed,
                             std::int64_t first_year) {
  const LogStamp& s = placed.stamp;
  return CivilFromWallSeconds(
      WallSeconds({{first_year + placed.year_offset, s.month, s.day},
                   s.hour,
                   s.minute,
                   s.second}));
}

std::int64_t LogCalendar::Instant(const PlacedStamp& placed,
                                  std::int64_t first_year,
                                  const TimeZone& zone) {
  return zone.InstantOf(WallSeconds(Civil(placed, first_year)), placed.folded);
}

}  // namespace kavmir_import
