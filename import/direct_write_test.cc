// SPDX-License-Identifier: MIT
//
// Sessions written straight into the work files (the year given; by the
// writer thread, and on the caller's thread) beside the plain way through
// the spool (the year inferred): the same bytes in every file for a
// generated log of a busy node, whatever the zone and the period; and a failed
// import shows nothing, also when its JSON goes to standard output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "binkd_import.h"
#include "binkd_log_generator.h"

namespace kavmir_import {
namespace {

namespace fs = std::filesystem;

class DirectWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("kavmir-direct-" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    kavmir_test::BinkdLogOptions log;
    log.bytes = 2'000'000;
    log.first_day = {2025, 12, 1};
    std::string error;
    ASSERT_TRUE(kavmir_test::WriteBinkdLogFiles(
        log, (folder_ / "binkd.log").string(), "", &counts_, &error))
        << error;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ImportOptions Options(const std::string& out, const std::string& zone) {
    ImportOptions options;
    options.logs = {(folder_ / "binkd.log").string()};
    std::string error;
    options.zone = TimeZone::Load(zone, &error).value();
    options.out_dir = (folder_ / out).string();
    options.json_path = (folder_ / out / "import.json").string();
    options.today = {2026, 1, 20};
    fs::create_directories(folder_ / out);
    return options;
  }

  fs::path folder_;
  kavmir_test::BinkdLogCounts counts_;
};

TEST_F(DirectWriteTest, TheSameFilesAsThroughTheSpool) {
  ASSERT_EQ(counts_.first_day.year, 2025);
  ASSERT_EQ(counts_.last_day.year, 2025);  // the log ends before New Year
  struct Case {
    std::string zone;
    std::optional<CivilDate> from, to;
  };
  const CivilDate first = counts_.first_day;
  for (const Case& c :
       {Case{"UTC", {}, {}}, Case{"Europe/Moscow", {}, {}},
        Case{"Europe/Berlin", first, first},  // one day of the log
        Case{"UTC", CivilDate{2025, 11, 1}, CivilDate{2025, 11, 30}}}) {
    const std::string name = c.zone + (c.from ? " period" : "");
    for (const char* out : {"direct", "in-line", "spool"}) {
      fs::remove_all(folder_ / out);
    }
    ImportOptions direct = Options("direct", c.zone);
    direct.year = 2025;
    direct.from = c.from;
    direct.to = c.to;
    // The same on the caller's thread alone.
    ImportOptions in_line = direct;
    in_line.threads = false;
    in_line.out_dir = (folder_ / "in-line").string();
    in_line.json_path = (folder_ / "in-line" / "import.json").string();
    fs::create_directories(folder_ / "in-line");
    ImportOptions spooled = Options("spool", c.zone);
    spooled.from = c.from;
    spooled.to = c.to;
    // Two days after the last line: the year inferred is 2025.
    spooled.reference_time =
        (DaysFromCivil(counts_.last_day) + 2) * kSecondsPerDay;
    const ImportResult a = ImportBinkdLogs(direct);
    const ImportResult b = ImportBinkdLogs(spooled);
    const ImportResult c_line = ImportBinkdLogs(in_line);
    ASSERT_EQ(a.status, ImportStatus::kDone) << a.error;
    ASSERT_EQ(b.status, ImportStatus::kDone) << b.error;
    ASSERT_EQ(c_line.status, ImportStatus::kDone) << c_line.error;
    EXPECT_EQ(c_line.counts.sessions, a.counts.sessions) << name;
    EXPECT_FALSE(a.year_inferred);
    EXPECT_TRUE(b.year_inferred);
    EXPECT_EQ(b.first_year, 2025);
    EXPECT_EQ(a.counts.sessions, b.counts.sessions) << name;
    EXPECT_EQ(a.counts.sessions_outside, b.counts.sessions_outside) << name;
    EXPECT_EQ(a.counts.links, b.counts.links) << name;
    EXPECT_EQ(a.first_day.has_value(), b.first_day.has_value()) << name;
    if (!c.from) {
      EXPECT_EQ(a.counts.sessions, counts_.sessions) << name;
      EXPECT_EQ(a.counts.aborted, counts_.aborted) << name;
    } else if (c.from->month == 11) {
      EXPECT_EQ(a.counts.sessions, 0) << name;
      EXPECT_EQ(a.counts.sessions_outside, counts_.sessions) << name;
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "direct")) {
      const std::string bytes = ReadFile(entry.path());
      for (const char* other : {"spool", "in-line"}) {
        EXPECT_EQ(bytes, ReadFile(folder_ / other / entry.path().filename()))
            << name << ": " << entry.path().filename() << " and " << other;
      }
      ++files;
    }
    EXPECT_EQ(files, 6u) << name;  // five work files and the JSON
  }
}

// The log refused after the sessions of a first, good log were written:
// no work file, no temporary file, and nothing on standard output (the
// JSON there is written only once the logs have been read whole).
TEST_F(DirectWriteTest, AFailedImportLeavesNothing) {
  const std::string garbage = (folder_ / "garbage.txt").string();
  std::ofstream(garbage) << "hello\nworld\n";
  for (const std::string& json : {std::string("file"), std::string("-")}) {
    fs::remove_all(folder_ / "out");
    ImportOptions options = Options("out", "UTC");
    options.year = 2025;
    if (json == "-") options.json_path = "-";
    options.logs.push_back(garbage);
    ::testing::internal::CaptureStdout();
    const ImportResult result = ImportBinkdLogs(options);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.status, ImportStatus::kNotBinkdLog) << json;
    EXPECT_EQ(result.counts.sessions, 0) << json;
    EXPECT_EQ(printed, "") << json;
    EXPECT_TRUE(fs::is_empty(folder_ / "out")) << json;
  }
}

}  // namespace
}  // namespace kavmir_import
