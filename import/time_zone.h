// SPDX-License-Identifier: MIT
//
// Time zones from the zone database: which UTC offset is in force at an
// instant, and which instants a local wall clock may stand for.
//
// A zone is read from a compiled zone file (the TZif format of RFC 8536,
// versions 1 to 4, as /usr/share/zoneinfo holds them), or given as a POSIX
// TZ rule ("EST5EDT,M3.2.0,M11.1.0", "UTC0", "<+03>-3"). A zone file's own
// rule (its footer) covers the instants after its last transition. Leap
// second records are skipped: instants are POSIX seconds.
//
// The same zone file gives the same answers on every build; nothing here
// touches the process's TZ or the C library's idea of local time, except
// MachineZone() on Windows, where no zone database is at hand.

#ifndef KAVMIR_IMPORT_TIME_ZONE_H_
#define KAVMIR_IMPORT_TIME_ZONE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_import {

// A POSIX TZ rule: a standard offset and, optionally, a daylight offset
// with the two dates and times of the change each year.
struct PosixRule {
  // How a change date is given: Jn (1..365, 29 February never counted),
  // n (0..365, counting it), or Mm.w.d (day d of week w of month m; week 5
  // is the last).
  struct Date {
    enum class Kind {
      kJulianNoLeap,
      kJulianZero,
      kMonthWeekDay
    } kind = Kind::kMonthWeekDay;
    int day = 0;  // n, or d (0 is Sunday)
    int week = 0;
    int month = 0;
    std::int32_t time =
        7200;  // local seconds after midnight; may be <0 or >24h
  };

  std::int32_t std_offset = 0;  // seconds east of UTC (POSIX writes west)
  bool has_dst = false;
  std::int32_t dst_offset = 0;
  Date start;  // daylight time begins (given in standard time)
  Date end;    // daylight time ends (given in daylight time)

  // Parses a rule; false when it is not one.
  [[nodiscard]] static bool Parse(std::string_view text, PosixRule* rule);
  // The offset in force at a UTC instant.
  std::int32_t OffsetAt(std::int64_t utc) const;
};

class TimeZone {
 public:
  // UTC itself.
  TimeZone();

  // A zone by name: a name of the zone database ("Europe/Moscow"), looked
  // up under $TZDIR, else /usr/share/zoneinfo; a path to a zone file (with
  // a "/"); or a POSIX TZ rule. A leading ":" is dropped. Returns nullopt
  // with a reason in *error when none of these works.
  static std::optional<TimeZone> Load(std::string_view name,
                                      std::string* error);

  // A zone from the bytes of a zone file; nullopt when they are not one.
  static std::optional<TimeZone> FromZoneFile(std::string_view bytes,
                                              std::string name);

  // The zone this machine's local time follows: $TZ when it is set and
  // loads, else /etc/localtime, else UTC (on Windows: the system's own
  // rules, through the C run-time). `name()` says which.
  static TimeZone MachineZone();

  // The offset from UTC, in seconds east, in force at a UTC instant.
  std::int32_t OffsetAt(std::int64_t utc) const;

  // The UTC instants at which the local wall clock reads `wall` (wall
  // seconds, civil_time.h), ascending: one as a rule; two in the hour the
  // clock is set back (first the earlier, in daylight time); none in the
  // hour the clock skips. Returns how many were stored in out[0..1].
  int InstantsOf(std::int64_t wall, std::int64_t out[2]) const;

  // One instant for `wall`: the earlier of two when `later` is false, the
  // later when it is true; a clock time the change skipped is read with the
  // offset in force before the change (so 02:30 on a spring-forward night
  // is 03:30 daylight time).
  std::int64_t InstantOf(std::int64_t wall, bool later) const;

  const std::string& name() const { return name_; }

 private:
  std::string name_ = "UTC";
  // Transitions, ascending, and the offset that starts at each.
  std::vector<std::int64_t> transitions_;
  std::vector<std::int32_t> offsets_after_;
  std::int32_t initial_offset_ = 0;  // before the first transition
  std::optional<PosixRule> rule_;    // after the last transition
  // Windows' system zone: the offset from the C run-time.
  std::function<std::int32_t(std::int64_t)> system_offset_;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_TIME_ZONE_H_
