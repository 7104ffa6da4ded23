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
  // 2000 is a leap year: 29 February has a day of its own.
  const std::int64_t ordinal =
      DaysFromCivil(2000, stamp.month, stamp.day) - DaysFromCivil(2000, 1, 1);
  return year * kYear + ordinal * kDay + stamp.hour * 3600 + stamp.minute * 60 +
         stamp.second;
}

PlacedStamp LogCalendar::Place(const LogStamp& stamp) {
  PlacedStamp placed;
  placed.stamp = stamp;
  if (!placed_any_) {
    placed_any_ = true;
    highest_ = Position(stamp, 0);
    last_ = placed;
    return placed;
  }
  // The year: the one before when the line stands just before the latest
  // one across New Year; else the latest line's year when that does not
  // run back; else the next.
  const std::int32_t year = last_.year_offset;
  const std::int64_t latest = Position(last_.stamp, year);
  const std::int64_t before = Position(stamp, year - 1);
  if (before <= latest && before >= latest - kBackwardSlack) {
    placed.year_offset = year - 1;
  } else if (Position(stamp, year) >= latest - kBackwardSlack) {
    placed.year_offset = year;
  } else {
    placed.year_offset = year + 1;
  }

  const std::int64_t position = Position(stamp, placed.year_offset);
  if (folding_) {
    if (position >= fold_until_) {
      folding_ = false;
    } else {
      placed.folded = true;
    }
  } else if (position < highest_ - kFoldLeast &&
             position >= highest_ - kFoldMost) {
    folding_ = true;
    fold_until_ = highest_;
    placed.folded = true;
  }
  if (position > highest_) highest_ = position;
  last_ = placed;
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
