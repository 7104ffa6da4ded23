// SPDX-License-Identifier: MIT

#include "time_zone.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "civil_time.h"

namespace kavmir_import {
namespace {

// --- POSIX TZ rules ---------------------------------------------------------

// A cursor over a rule's text.
struct RuleText {
  // Peek returns '\0' past the end, which no digit, letter or sign matches, so the parsers need no
  // separate bounds checks.
  std::string_view text;
  std::size_t at = 0;

  bool Done() const { return at >= text.size(); }
  char Peek() const { return Done() ? '\0' : text[at]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at;
    return true;
  }
};

// These checks are ASCII-only, so parsing does not depend on the locale.
bool IsAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A zone abbreviation: three or more letters, or <...> of letters, digits
// and signs.
bool TakeName(RuleText* in) {
  // The quoted form allows names such as <+0330>. Both forms need at least three characters, and
  // the quoted one also needs its closing '>'.
  if (in->Take('<')) {
    const std::size_t first = in->at;
    while (!in->Done() && in->Peek() != '>') {
      const char c = in->Peek();
      if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-') return false;
      ++in->at;
    }
    return in->at - first >= 3 && in->Take('>');
  }
  const std::size_t first = in->at;
  while (IsAlpha(in->Peek())) ++in->at;
  return in->at - first >= 3;
}

// Fails as soon as the value passes max, so long digit runs cannot overflow: with max 24, "25"
// fails at its second digit. Leading zeros are accepted.
bool TakeNumber(RuleText* in, int max, int* value) {
  if (!IsDigit(in->Peek())) return false;
  int n = 0;
  while (IsDigit(in->Peek())) {
    n = n * 10 + (in->Peek() - '0');
    if (n > max) return false;
    ++in->at;
  }
  *value = n;
  return true;
}

// [+-]hh[:mm[:ss]] in seconds; hours up to `max_hours`.
bool TakeClock(RuleText* in, int max_hours, std::int32_t* seconds) {
  int sign = 1;
  if (in->Take('-')) {
    sign = -1;
  } else {
    in->Take('+');
  }
  int hours = 0, minutes = 0, secs = 0;
  if (!TakeNumber(in, max_hours, &hours)) return false;
  if (in->Take(':')) {
    if (!TakeNumber(in, 59, &minutes)) return false;
    if (in->Take(':') && !TakeNumber(in, 59, &secs)) return false;
  }
  *seconds = sign * (hours * 3600 + minutes * 60 + secs);
  return true;
}

// Jn counts 1 to 365 and never 29 February, while plain n counts 0 to 365 and does. Mm.w.d takes
// month 1–12, week 1–5 and weekday 0–6. Without "/time" the change is at 02:00, and the time may
// reach 167 hours either way.
bool TakeDate(RuleText* in, PosixRule::Date* date) {
  using Kind = PosixRule::Date::Kind;
  if (in->Take('J')) {
    date->kind = Kind::kJulianNoLeap;
    if (!TakeNumber(in, 365, &date->day) || date->day < 1) return false;
  } else if (in->Take('M')) {
    date->kind = Kind::kMonthWeekDay;
    if (!TakeNumber(in, 12, &date->month) || date->month < 1 ||
        !in->Take('.') || !TakeNumber(in, 5, &date->week) || date->week < 1 ||
        !in->Take('.') || !TakeNumber(in, 6, &date->day)) {
      return false;
    }
  } else {
    date->kind = Kind::kJulianZero;
    if (!TakeNumber(in, 365, &date->day)) return false;
  }
  date->time = 7200;
  if (in->Take('/')) return TakeClock(in, 167, &date->time);
  return true;
}

// Days since 1970-01-01 of a change date in `year`.
std::int64_t DayOf(const PosixRule::Date& date, std::int64_t year) {
  using Kind = PosixRule::Date::Kind;
  const std::int64_t january_first = DaysFromCivil(year, 1, 1);
  switch (date.kind) {
    case Kind::kJulianNoLeap:
      // Days from 60 on shift by one in leap years, so J60 is always 1 March.
      return january_first + date.day - 1 +
             (IsLeapYear(year) && date.day >= 60 ? 1 : 0);
    case Kind::kJulianZero:
      return january_first + date.day;
    case Kind::kMonthWeekDay:
      break;
  }
  // Moves from the 1st to the first matching weekday, adds whole weeks, then steps back a week
  // while past the month's end, so week 5 means the last such weekday. Example: if the 1st falls
  // two days before the wanted weekday, week 2 gives the 10th.
  const std::int64_t first = DaysFromCivil(year, date.month, 1);
  std::int64_t day = first + FloorMod(date.day - WeekdayOfDays(first), 7) +
                     7 * (date.week - 1);
  while (day >= first + DaysInMonth(year, date.month)) day -= 7;
  return day;
}

// --- Zone files -------------------------------------------------------------

std::uint32_t BigEndian32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 |
         static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::int64_t BigEndian64(const unsigned char* p) {
  // The halves are joined as unsigned and then cast, so negative 64-bit times keep their sign.
  return static_cast<std::int64_t>(
      static_cast<std::uint64_t>(BigEndian32(p)) << 32 | BigEndian32(p + 4));
}

// The counts are listed in the file's own order, at header offsets 20 to 40.
struct ZoneFileHeader {
  char version = 0;
  std::uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;

  // Bytes of the data block that follows, with times of `time_size` bytes.
  std::uint64_t DataSize(std::uint64_t time_size) const {
    // Per transition there is a time and a one-byte type index, then six bytes per type, the
    // abbreviation characters, a time plus four bytes per leap record, and one byte per indicator.
    // Example with 32-bit times, 10 transitions, 3 types and 12 characters: 40 + 10 + 18 + 12 =
    // 80.
    return timecnt * time_size + timecnt + typecnt * 6ull + charcnt +
           leapcnt * (time_size + 4) + isstdcnt + isutcnt;
  }
};

bool ReadHeader(std::string_view bytes, std::size_t at, ZoneFileHeader* h) {
  // A header is 44 bytes, starting with the "TZif" magic; its fifth byte is the version.
  if (bytes.size() < at + 44 || bytes.substr(at, 4) != "TZif") return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  h->version = bytes[at + 4];
  h->isutcnt = BigEndian32(p + 20);
  h->isstdcnt = BigEndian32(p + 24);
  h->leapcnt = BigEndian32(p + 28);
  h->timecnt = BigEndian32(p + 32);
  h->typecnt = BigEndian32(p + 36);
  h->charcnt = BigEndian32(p + 40);
  // Counts far beyond any real zone are a damaged file.
  return h->typecnt >= 1 && h->typecnt <= 256 && h->timecnt < (1u << 20) &&
         h->leapcnt < (1u << 16) && h->charcnt < (1u << 16) &&
         (h->isutcnt == 0 || h->isutcnt == h->typecnt) &&
         (h->isstdcnt == 0 || h->isstdcnt == h->typecnt);
}

// Reads in 4096-byte chunks and gives up past 4 MiB. A missing file, an oversized one and a read
// error all give nullopt, which Load treats alike.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char block[4096];
  // read fails on the last partial chunk yet still reports its bytes in gcount, so those bytes are
  // appended before the loop ends.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > (1u << 22)) return std::nullopt;  // not a zone file
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

// A zone name of the database: letters, digits and "/_+-." in parts that
// are not "..", so that it cannot leave the database's folder.
bool IsDatabaseName(std::string_view name) {
  // For example, "America/New_York" passes, while "/etc/x", "a//b", "a/./b" and "../x" fail.
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t part_start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string_view part = name.substr(part_start, i - part_start);
      if (part.empty() || part == "." || part == "..") return false;
      part_start = i + 1;
      continue;
    }
    const char c = name[i];
    if (!IsAlpha(c) && !IsDigit(c) && c != '_' && c != '+' && c != '-' &&
        c != '.') {
      return false;
    }
  }
  return true;
}

}  // namespace

// Offsets are written west-positive and stored east-positive. "EST5EDT,M3.2.0,M11.1.0" gives
// std_offset -18000, and with no daylight offset written, dst_offset is one hour more at -14400. A
// rule with a single name keeps has_dst false, and any text left over fails the parse.
bool PosixRule::Parse(std::string_view text, PosixRule* rule) {
  RuleText in{text};
  PosixRule r;
  std::int32_t west = 0;
  if (!TakeName(&in) || !TakeClock(&in, 24, &west)) return false;
  r.std_offset = -west;
  if (!in.Done()) {
    if (!TakeName(&in)) return false;
    r.has_dst = true;
    r.dst_offset = r.std_offset + 3600;
    if (!in.Done() && in.Peek() != ',') {
      if (!TakeClock(&in, 24, &west)) return false;
      r.dst_offset = -west;
    }
    if (in.Take(',')) {
      if (!TakeDate(&in, &r.start) || !in.Take(',') || !TakeDate(&in, &r.end)) {
        return false;
      }
    } else {  // no dates: the rule the C library assumes (US, since 2007)
      r.start = {Date::Kind::kMonthWeekDay, 0, 2, 3, 7200};
      r.end = {Date::Kind::kMonthWeekDay, 0, 1, 11, 7200};
    }
  }
  if (!in.Done()) return false;
  *rule = r;
  return true;
}

std::int32_t PosixRule::OffsetAt(std::int64_t utc) const {
  if (!has_dst) return std_offset;
  const auto start_of = [&](std::int64_t year) {
    // Start dates are read in standard time and end dates in daylight time, each turned to UTC
    // with its own offset. For EST5EDT in 2024 the start is 10 March 07:00 UTC and the end is 3
    // November 06:00 UTC.
    return DayOf(start, year) * kSecondsPerDay + start.time - std_offset;
  };
  const auto end_of = [&](std::int64_t year) {
    return DayOf(end, year) * kSecondsPerDay + end.time - dst_offset;
  };
  // Finds the year of the instant in standard local time. The neighbouring years are checked too,
  // so a daylight period crossing New Year is found from either side.
  const std::int64_t year =
      CivilFromDays(FloorDiv(utc + std_offset, kSecondsPerDay)).year;
  // Daylight periods run from a start to the next end: in the same year
  // when the start comes first (north), into the next year otherwise.
  for (std::int64_t y = year - 1; y <= year + 1; ++y) {
    const std::int64_t begins = start_of(y);
    const std::int64_t ends = begins < end_of(y) ? end_of(y) : end_of(y + 1);
    if (utc >= begins && utc < ends) return dst_offset;
  }
  return std_offset;
}

TimeZone::TimeZone() = default;

// Files of version '2' and later repeat the data with 64-bit times after the 32-bit block, and
// only that copy is used. A version 1 file is read from its 32-bit block.
std::optional<TimeZone> TimeZone::FromZoneFile(std::string_view bytes,
                                               std::string name) {
  ZoneFileHeader header;
  if (!ReadHeader(bytes, 0, &header)) return std::nullopt;
  std::size_t at = 44;
  std::uint64_t time_size = 4;
  if (header.version >= '2') {
    // Skip the 32-bit block; the 64-bit header and data follow it.
    if (header.DataSize(4) > bytes.size()) return std::nullopt;
    at += static_cast<std::size_t>(header.DataSize(4));
    if (!ReadHeader(bytes, at, &header)) return std::nullopt;
    at += 44;
    time_size = 8;
  }
  if (bytes.size() < at + header.DataSize(time_size)) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);

  TimeZone zone;
  zone.name_ = std::move(name);
  std::vector<std::int64_t> times(header.timecnt);
  for (std::uint32_t i = 0; i < header.timecnt; ++i) {
    // 32-bit times are sign-extended through int32, so times before 1970 stay negative.
    times[i] = time_size == 8
                   ? BigEndian64(p + i * 8)
                   : static_cast<std::int32_t>(BigEndian32(p + i * 4));
  }
  p += header.timecnt * time_size;
  std::vector<std::uint8_t> indices(p, p + header.timecnt);
  p += header.timecnt;
  std::vector<std::int32_t> type_offsets(header.typecnt);
  for (std::uint32_t i = 0; i < header.typecnt; ++i) {
    // Only the first four bytes of each six-byte type record, the UT offset, are used.
    type_offsets[i] = static_cast<std::int32_t>(BigEndian32(p + i * 6));
    // An offset beyond a day either way is no real zone.
    if (type_offsets[i] <= -90000 || type_offsets[i] >= 90000) {
      return std::nullopt;
    }
  }
  // Transitions must strictly increase and point at an existing type, or the file is rejected.
  for (std::uint32_t i = 0; i < header.timecnt; ++i) {
    if (indices[i] >= header.typecnt) return std::nullopt;
    if (i > 0 && times[i] <= times[i - 1]) return std::nullopt;
    zone.transitions_.push_back(times[i]);
    zone.offsets_after_.push_back(type_offsets[indices[i]]);
  }
  // Type 0 applies before the first transition.
  zone.initial_offset_ = type_offsets[0];

  // The footer rule covers instants from the last transition on. An empty rule leaves rule_ unset,
  // and a file with no footer is accepted too.
  if (time_size == 8) {  // the footer: "\n" rule "\n"
    const std::size_t footer =
        at + static_cast<std::size_t>(header.DataSize(8));
    if (footer < bytes.size() && bytes[footer] == '\n') {
      const std::size_t close = bytes.find('\n', footer + 1);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view text =
          bytes.substr(footer + 1, close - footer - 1);
      if (!text.empty()) {
        PosixRule rule;
        if (!PosixRule::Parse(text, &rule)) return std::nullopt;
        zone.rule_ = rule;
      }
    }
  }
  return zone;
}

std::optional<TimeZone> TimeZone::Load(std::string_view name,
                                       std::string* error) {
  // Drops a leading ':', as POSIX TZ allows.
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  if (name.empty()) {
    *error = "an empty time zone name";
    return std::nullopt;
  }
  // These names need no file and get the default zone.
  if (name == "UTC" || name == "UTC0" || name == "Z") return TimeZone();

  std::string path;
  // A name with a slash that fails IsDatabaseName, such as "/etc/localtime", is read as a file
  // path. A database name is looked up under TZDIR when that is set and non-empty, and otherwise
  // under /usr/share/zoneinfo.
  if (name.find('/') != std::string_view::npos && !IsDatabaseName(name)) {
    path = std::string(name);  // a path to a zone file
  } else if (IsDatabaseName(name)) {
    const char* dir = std::getenv("TZDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir
                                                      : "/usr/share/zoneinfo") +
           "/" + std::string(name);
  }
  if (!path.empty()) {
    // A file that reads but does not parse is an error, with no fallback to a rule. A file that
    // cannot be read falls through to parsing the name as a rule.
    if (const std::optional<std::string> bytes = ReadFile(path)) {
      if (std::optional<TimeZone> zone =
              FromZoneFile(*bytes, std::string(name))) {
        return zone;
      }
      *error = path + " is not a zone file";
      return std::nullopt;
    }
  }
  PosixRule rule;
  if (PosixRule::Parse(name, &rule)) {
    // A zone built from a rule has no transitions, so OffsetAt always defers to the rule.
    TimeZone zone;
    zone.name_ = std::string(name);
    zone.initial_offset_ = rule.std_offset;
    zone.rule_ = rule;
    return zone;
  }
  *error = path.empty() ? "'" + std::string(name) +
                              "' is neither a zone name nor a POSIX TZ rule"
                        : "no zone file " + path +
                              " (is tzdata installed?) "
                              "and not a POSIX TZ rule";
  return std::nullopt;
}

// system_offset_, when set, overrides everything else. Past the last transition, or when there are
// none, the footer rule decides. Otherwise the offset is the one after the last transition at or
// before utc. Example: with transitions at 100 and 200 and offsets a and b after them, utc 150
// gives a, utc 50 gives the initial offset, and utc 200 gives the rule or b.
std::int32_t TimeZone::OffsetAt(std::int64_t utc) const {
  if (system_offset_) return system_offset_(utc);
  if (transitions_.empty() || utc >= transitions_.back()) {
    if (rule_) return rule_->OffsetAt(utc);
    return transitions_.empty() ? initial_offset_ : offsets_after_.back();
  }
  const auto next =
      std::upper_bound(transitions_.begin(), transitions_.end(), utc);
  if (next == transitions_.begin()) return initial_offset_;
  return offsets_after_[static_cast<std::size_t>(
      std::distance(transitions_.begin(), next) - 1)];
}

// Turns local wall seconds into UTC instants: none in a skipped hour, two in a repeated one,
// earlier first. Example: a zone going from +2 to +1 at 01:00 UTC shows 02:30 twice, at 00:30 UTC
// under +2 and at 01:30 UTC under +1, and both pass the check.
int TimeZone::InstantsOf(std::int64_t wall, std::int64_t out[2]) const {
  // Every offset in force within a day of the wall clock is a candidate;
  // an instant is a solution when its own offset is the one tried.
  std::int32_t candidates[4];
  candidates[0] = OffsetAt(wall - kSecondsPerDay);
  candidates[1] = OffsetAt(wall + kSecondsPerDay);
  // The offsets in force at the instants the first two guesses give are tried as well.
  candidates[2] = OffsetAt(wall - candidates[0]);
  candidates[3] = OffsetAt(wall - candidates[1]);
  int count = 0;
  for (const std::int32_t offset : candidates) {
    const std::int64_t instant = wall - offset;
    if (OffsetAt(instant) != offset) continue;
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || out[i] == instant;
    if (seen) continue;
    if (count == 2) break;  // two changes within a day: keep the first two
    out[count++] = instant;
  }
  if (count == 2 && out[1] < out[0]) std::swap(out[0], out[1]);
  return count;
}

// An ambiguous wall time gives the earlier instant, or the later one when later is set. A skipped
// time uses the offset from a day before, the one in force before the change. Example: a zone
// going from +1 to +2 at 01:00 UTC skips 02:00–03:00, so 02:30 becomes 01:30 UTC, which reads
// 03:30 local.
std::int64_t TimeZone::InstantOf(std::int64_t wall, bool later) const {
  std::int64_t instants[2];
  switch (InstantsOf(wall, instants)) {
    case 2:
      return later ? instants[1] : instants[0];
    case 1:
      return instants[0];
    default:
      return wall - OffsetAt(wall - kSecondsPerDay);
  }
}

}  // namespace kavmir_import
