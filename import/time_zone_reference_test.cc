// SPDX-License-Identifier: MIT
//
// Every zone of the machine's zone database against the C library's own
// reading of it: the offset at every transition and a second before it,
// and every eleven days from 1901 to 2100 (the footer's rules included).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "civil_time.h"
#include "time_zone.h"

namespace kavmir_import {
namespace {

namespace fs = std::filesystem;

// Walks every zone file under the database directory, loads each with TimeZone::Load, and compares
// its OffsetAt with what localtime_r reports once TZ names the same zone. Samples fall every
// eleven days. Where two neighbouring samples differ in our offset, a bisection finds the exact
// second of the change, so both sides of it are checked as well. TZ is saved first and put back,
// with tzset, after the loop, because the test changes the process environment.
const fs::path kDatabase = "/usr/share/zoneinfo";

std::vector<std::string> ZoneNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code, not an exception, ends the walk: a directory that cannot be read stops the
  // listing, and whatever was found so far is returned.
  for (auto it = fs::recursive_directory_iterator(kDatabase, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name =
        it->path().lexically_relative(kDatabase).generic_string();
    // "posix/" repeats the others; "right/" counts leap seconds.
    if (name.rfind("posix/", 0) == 0 || name.rfind("right/", 0) == 0) continue;
    std::ifstream in(it->path(), std::ios::binary);
    char magic[4] = {};
    // Only files that begin with the four magic bytes count as zones; any other regular file fails
    // this and is skipped.
    if (!in.read(magic, 4) || std::string(magic, 4) != "TZif") continue;
    names.push_back(name);
  }
  return names;
}

std::int32_t LibcOffset(std::int64_t utc) {
  const auto t = static_cast<std::time_t>(utc);
  std::tm local{};
  // tm_gmtoff is in seconds east, the same sign as OffsetAt; -1 marks a failed conversion.
  if (localtime_r(&t, &local) == nullptr) return -1;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

TEST(TimeZoneReferenceTest, EveryZoneAgreesWithTheCLibrary) {
  const std::vector<std::string> names = ZoneNames();
  if (names.empty()) GTEST_SKIP() << "no zone database in " << kDatabase;
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved != nullptr ? saved : "";
  int zones = 0;
  for (const std::string& name : names) {
    std::string error;
    const std::optional<TimeZone> zone = TimeZone::Load(name, &error);
    ASSERT_TRUE(zone.has_value()) << name << ": " << error;
    // Setting TZ to the zone's name and calling tzset makes localtime_r read the same zone file.
    setenv("TZ", name.c_str(), 1);
    tzset();
    std::vector<std::int64_t> instants;
    const std::int64_t first = DaysFromCivil(1901, 12, 14) * kSecondsPerDay;
    const std::int64_t last = DaysFromCivil(2100, 1, 1) * kSecondsPerDay;
    // Each step is eleven days plus 3593 seconds, seven seconds short of an hour, so successive
    // samples fall at different times of day rather than always at the same clock time.
    for (std::int64_t t = first; t < last; t += 11 * kSecondsPerDay + 3593) {
      instants.push_back(t);
    }
    // Where the offset changes between two samples, find the change and
    // look at both sides of it.
    int mismatches = 0;
    // At most three mismatches are reported per zone, so one broken zone does not flood the
    // output.
    for (std::size_t i = 0; i < instants.size() && mismatches < 3; ++i) {
      const std::int64_t t = instants[i];
      const std::int32_t ours = zone->OffsetAt(t);
      if (ours != LibcOffset(t)) {
        ADD_FAILURE() << name << " at " << t << ": " << ours << " against "
                      << LibcOffset(t);
        ++mismatches;
      }
      if (i + 1 < instants.size() && ours != zone->OffsetAt(instants[i + 1])) {
        std::int64_t low = t, high = instants[i + 1];
        // Bisection keeps low at our offset at t and high at a different one, and stops when they
        // are one second apart. High is then the first second of the new offset and low the last
        // second of the old one.
        while (high - low > 1) {
          const std::int64_t mid = low + (high - low) / 2;
          (zone->OffsetAt(mid) == ours ? low : high) = mid;
        }
        for (const std::int64_t at : {low, high}) {
          if (zone->OffsetAt(at) != LibcOffset(at)) {
            ADD_FAILURE() << name << " around the change at " << high << ": "
                          << zone->OffsetAt(at) << " against "
                          << LibcOffset(at);
            ++mismatches;
          }
        }
      }
    }
    ++zones;
  }
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // More than 300 loaded zones shows that the walk found a full database, not a handful of files.
  EXPECT_GT(zones, 300);
}

TEST(TimeZoneReferenceTest, NamedZonesFromTheDatabase) {
  if (!fs::exists(kDatabase / "Europe/Berlin")) GTEST_SKIP();
  std::string error;
  const std::optional<TimeZone> berlin =
      TimeZone::Load("Europe/Berlin", &error);
  ASSERT_TRUE(berlin.has_value()) << error;
  std::int64_t instants[2];
  // Berlin sets its clocks back on 25 October 2026, so 02:30 happens twice; it sets them forward
  // on 29 March 2026, so 02:30 is skipped.
  EXPECT_EQ(
      berlin->InstantsOf(WallSeconds({{2026, 10, 25}, 2, 30, 0}), instants), 2);
  EXPECT_EQ(
      berlin->InstantsOf(WallSeconds({{2026, 3, 29}, 2, 30, 0}), instants), 0);
  // An unknown name fails, and the error text names it.
  EXPECT_FALSE(TimeZone::Load("Europe/Nowhere", &error).has_value());
  EXPECT_NE(error.find("Europe/Nowhere"), std::string::npos) << error;
}

}  // namespace
}  // namespace kavmir_import
