// SPDX-License-Identifier: MIT
//
// Zones without the database: POSIX rules (north and south, odd dates and
// times), the two changes of a year resolved both ways, and zone files
// built here byte by byte, damaged ones refused.

#include "time_zone.h"

#include <gtest/gtest.h>

#include <string>

#include "civil_time.h"

namespace kavmir_import {
namespace {

// Wall seconds for a civil date and time. Under UTC rules these equal the UTC instant, so the
// tests below use Wall both for wall clocks and for UTC instants.
std::int64_t Wall(std::int64_t year, int month, int day, int hour, int minute,
                  int second = 0) {
  return WallSeconds({{year, month, day}, hour, minute, second});
}

// A failed load is recorded as a test failure, but a UTC zone is still returned so the rest of the
// test runs.
TimeZone Zone(std::string_view name) {
  std::string error;
  std::optional<TimeZone> zone = TimeZone::Load(name, &error);
  EXPECT_TRUE(zone.has_value()) << name << ": " << error;
  return zone.value_or(TimeZone());
}

TEST(PosixRuleTest, ParsesAndRefuses) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t std_offset;
    bool dst;
    std::int32_t dst_offset;
  };
  // POSIX writes offsets west of UTC, so EST5 gives -18000 seconds east. A daylight name with no
  // offset is one hour ahead of standard, as EST5EDT's -14400 shows. Names in angle brackets may
  // hold signs and digits, and change times may be negative or pass 24 hours. The refused rows
  // lack an offset, have a one-letter name, month 13, week 6, one change date, a 25-hour offset, a
  // trailing space, or a zone name.
  const Case cases[] = {
      {"UTC0", true, 0, false, 0},
      {"EST5EDT,M3.2.0,M11.1.0", true, -18000, true, -14400},
      {"EST5EDT", true, -18000, true, -14400},  // the C library's default dates
      {"<+03>-3", true, 10800, false, 0},
      {"<-0330>3:30", true, -12600, false, 0},
      {"IST-2IDT,M3.4.4/26,M10.5.0", true, 7200, true, 10800},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", true, 36000, true, 39600},
      {"NZST-12NZDT-13,M9.5.0,M4.1.0/3", true, 43200, true, 46800},
      {"XXX3YYY,J60/-1,300/25:30", true, -10800, true, -7200},
      {"", false, 0, false, 0},
      {"EST", false, 0, false, 0},
      {"E5", false, 0, false, 0},
      {"EST5EDT,M13.1.0,M11.1.0", false, 0, false, 0},
      {"EST5EDT,M3.6.0,M11.1.0", false, 0, false, 0},
      {"EST5EDT,M3.2.0", false, 0, false, 0},
      {"EST25", false, 0, false, 0},
      {"EST5 ", false, 0, false, 0},
      {"Europe/Nowhere", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    PosixRule rule;
    // ASSERT stops at the first case whose acceptance is wrong; the daylight offset is compared
    // only where the case has daylight time.
    ASSERT_EQ(PosixRule::Parse(c.text, &rule), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(rule.std_offset, c.std_offset) << c.text;
    EXPECT_EQ(rule.has_dst, c.dst) << c.text;
    if (c.dst) {
      EXPECT_EQ(rule.dst_offset, c.dst_offset) << c.text;
    }
  }
}

TEST(TimeZoneTest, NorthernRuleChangesAtTheGivenLocalTimes) {
  // The rule changes on the last Sunday of March at 02:00 standard time and on the last Sunday of
  // October at 03:00 daylight time; in 2026 both fall at 01:00 UTC.
  const TimeZone zone = Zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026: summer time from 29 March 01:00 UTC to 25 October 01:00 UTC.
  const std::int64_t spring = Wall(2026, 3, 29, 1, 0);
  const std::int64_t autumn = Wall(2026, 10, 25, 1, 0);
  EXPECT_EQ(zone.OffsetAt(spring - 1), 3600);
  EXPECT_EQ(zone.OffsetAt(spring), 7200);
  EXPECT_EQ(zone.OffsetAt(autumn - 1), 7200);
  EXPECT_EQ(zone.OffsetAt(autumn), 3600);
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 1, 1, 0, 0)), 3600);
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 7, 1, 0, 0)), 7200);

  std::int64_t instants[2];
  // 02:30 on 29 March never happens; read with winter time it is 03:30.
  EXPECT_EQ(zone.InstantsOf(Wall(2026, 3, 29, 2, 30), instants), 0);
  // 02:30 read with the winter offset of +1h is 01:30 UTC, thirty minutes after the change.
  EXPECT_EQ(zone.InstantOf(Wall(2026, 3, 29, 2, 30), false), spring + 30 * 60);
  // 02:30 on 25 October happens twice, an hour apart.
  ASSERT_EQ(zone.InstantsOf(Wall(2026, 10, 25, 2, 30), instants), 2);
  // 02:30 in daylight time (+2h) is 00:30 UTC, and in standard time (+1h) it is 01:30 UTC, one on
  // each side of the 01:00 UTC change.
  EXPECT_EQ(instants[0], autumn - 30 * 60);
  EXPECT_EQ(instants[1], autumn + 30 * 60);
  EXPECT_EQ(zone.InstantOf(Wall(2026, 10, 25, 2, 30), false), instants[0]);
  EXPECT_EQ(zone.InstantOf(Wall(2026, 10, 25, 2, 30), true), instants[1]);
  // An ordinary hour has one instant.
  ASSERT_EQ(zone.InstantsOf(Wall(2026, 10, 25, 3, 30), instants), 1);
  // 03:30 at +1h is 02:30 UTC, ninety minutes after the change.
  EXPECT_EQ(instants[0], autumn + 90 * 60);
}

TEST(TimeZoneTest, SouthernRuleSpansNewYear) {
  const TimeZone zone = Zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
  // In the south, daylight time runs from early October to early April and so spans the new year:
  // January and late December read +11h, July +10h.
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 1, 1, 0, 0)), 39600);
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 12, 31, 23, 0)), 39600);
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 7, 1, 0, 0)), 36000);
  // 5 April 2026, 03:00 summer time = 16:00 UTC the day before.
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 4, 4, 16, 0) - 1), 39600);
  EXPECT_EQ(zone.OffsetAt(Wall(2026, 4, 4, 16, 0)), 36000);
}

TEST(TimeZoneTest, UtcAndFixedOffsets) {
  std::int64_t instants[2];
  EXPECT_EQ(Zone("UTC").OffsetAt(0), 0);
  // The leading colon is dropped; in UTC a wall time is its own instant, so 1000 gives 1000.
  EXPECT_EQ(Zone(":UTC").InstantsOf(1000, instants), 1);
  EXPECT_EQ(instants[0], 1000);
  // Five and a half hours east, written -5:30 in POSIX, is 5.5 × 3600 = 19800 seconds.
  EXPECT_EQ(Zone("<+0530>-5:30").OffsetAt(123456789), 19800);
  std::string error;
  EXPECT_FALSE(TimeZone::Load("", &error).has_value());
  // This path is not accepted as a zone, and the error text is filled in.
  EXPECT_FALSE(TimeZone::Load("../../etc/passwd", &error).has_value());
  EXPECT_FALSE(error.empty());
}

// --- Zone files built by hand
// -------------------------------------------------

void Put32(std::string* out, std::uint32_t v) {
  // Big-endian, most significant byte first, which is how the zone file's counts and offsets are
  // stored.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>(v >> shift));
  }
}
void Put64(std::string* out, std::int64_t v) {
  // The high 32 bits go first, then the low 32; going through uint64 keeps the shift of a negative
  // time well defined.
  Put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
  Put32(out, static_cast<std::uint32_t>(v));
}

// A version 2 file: an empty version 1 block, then transitions at `times`
// to types 1, 0, 1, ... (type 0: +1h, type 1: +2h), and the footer.
std::string ZoneFile(const std::vector<std::int64_t>& times,
                     const std::string& footer) {
  std::string file;
  const auto header = [&](std::uint32_t timecnt, std::uint32_t typecnt,
                          std::uint32_t charcnt) {
    // The magic with version "2", then 15 reserved bytes, then the six counts in the file's order,
    // 44 bytes in all.
    file += "TZif2";
    file += std::string(15, '\0');
    Put32(&file, 0);  // isutcnt
    Put32(&file, 0);  // isstdcnt
    Put32(&file, 0);  // leapcnt
    Put32(&file, timecnt);
    Put32(&file, typecnt);
    Put32(&file, charcnt);
  };
  // The version 1 block has no transitions, one type of +1h (offset, isdst 0, name index 0) and
  // its four name bytes.
  header(0, 1, 4);
  Put32(&file, 3600);
  file += std::string("\0\0", 2);
  file += std::string("CET\0", 4);
  // The version 2 block holds 8-byte times, one type index per transition, the two types and nine
  // name bytes.
  header(static_cast<std::uint32_t>(times.size()), 2, 9);
  for (const std::int64_t t : times) Put64(&file, t);
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Transition i gets type 1 (+2h) when i is even and type 0 (+1h) when it is odd.
    file.push_back(static_cast<char>(i % 2 == 0 ? 1 : 0));
  }
  Put32(&file, 3600);
  file += std::string("\0\0", 2);
  Put32(&file, 7200);
  // Type 1 is daylight time (isdst 1), and its name starts at byte 4, "CEST".
  file += std::string("\1\4", 2);
  file += std::string("CET\0CEST\0", 9);
  // The footer rule sits between two newlines after the version 2 data.
  file += "\n" + footer + "\n";
  return file;
}

TEST(TimeZoneTest, ZoneFileTransitionsThenItsFooter) {
  // The 1990 changes fall at 01:00 UTC on 25 March and on 28 October.
  const std::int64_t summer = Wall(1990, 3, 25, 1, 0);
  const std::int64_t winter = Wall(1990, 10, 28, 1, 0);
  const std::optional<TimeZone> zone = TimeZone::FromZoneFile(
      ZoneFile({summer, winter}, "CET-1CEST,M3.5.0,M10.5.0/3"), "Test/Zone");
  ASSERT_TRUE(zone.has_value());
  EXPECT_EQ(zone->name(), "Test/Zone");
  // Before the first transition the zone reads +1h.
  EXPECT_EQ(zone->OffsetAt(summer - 1), 3600);
  EXPECT_EQ(zone->OffsetAt(summer), 7200);
  EXPECT_EQ(zone->OffsetAt(winter), 3600);
  // After the last transition the footer rules: summer of 2026.
  EXPECT_EQ(zone->OffsetAt(Wall(2026, 7, 1, 0, 0)), 7200);
  EXPECT_EQ(zone->OffsetAt(Wall(2026, 12, 1, 0, 0)), 3600);
}

TEST(TimeZoneTest, DamagedZoneFilesAreRefused) {
  const std::string good = ZoneFile({0, 100}, "CET-1");
  ASSERT_TRUE(TimeZone::FromZoneFile(good, "x").has_value());
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  std::string descending = ZoneFile({100, 0}, "CET-1");
  std::string bad_footer = ZoneFile({0, 100}, "not a rule");
  std::string bad_type = good;
  // Searching from offset 10 skips the first magic and finds the second header. Adding 44 skips
  // that header and 16 skips the two 8-byte times, reaching the first type index; 7 points past
  // the two types.
  bad_type[good.find("TZif2", 10) + 44 + 16] = 7;  // first transition's type
  for (const std::string& bytes :
       {bad_magic, descending, bad_footer, bad_type,
        good.substr(0, good.size() / 2), std::string()}) {
    EXPECT_FALSE(TimeZone::FromZoneFile(bytes, "x").has_value());
  }
}

}  // namespace
}  // namespace kavmir_import
