// SPDX-License-Identifier: MIT
//
// Imports of hand-made binkd logs, for what a live test cannot make
// cheaply: New Year and the year's inference, both changes of the clock,
// rotation with gzip, the remote's texts in any code page, sizes past 2^32,
// loglevel 2, logs that are not binkd's, damaged and cut lines, periods.
// The logs follow the line shapes binkd 1.1a writes.

#include "binkd_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log_test_files.h"
#include "work_writer.h"

namespace kavmir_import {
namespace {

namespace fs = std::filesystem;

class BinkdImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ =
        fs::temp_directory_path() /
        ("kavmir-import-" + std::string(info->name()) + "-" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / "out" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The records of a work file: `lines` lines each.
  std::vector<std::vector<std::string>> Records(const std::string& name,
                                                std::size_t lines) const {
    const std::string text = Read(name);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << name << " has a line without CR LF";
        break;
      }
      record.push_back(text.substr(at, end - at));
      at = end + 2;
      if (record.size() == lines) {
        records.push_back(std::move(record));
        record.clear();
      }
    }
    EXPECT_TRUE(record.empty()) << name << " ends inside a record";
    return records;
  }

  ImportOptions Options(std::vector<std::string> logs,
                        const std::string& zone = "UTC") {
    ImportOptions options;
    options.logs = std::move(logs);
    std::string error;
    options.zone = TimeZone::Load(zone, &error).value();
    options.out_dir = (folder_ / "out").string();
    options.json_path = (folder_ / "out" / "import.json").string();
    options.today = {2026, 12, 20};
    options.year = 2026;
    return options;
  }

  fs::path folder_;
};

// A whole incoming session of `id` from `remote` between two stamps.
std::string Session(const std::string& id, const std::string& remote,
                    const std::string& start, const std::string& end,
                    const std::string& bytes = "0/0") {
  return "+ " + start + " [" + id + "] incoming session with 10.0.0.1\n" +
         "+ " + start + " [" + id + "] addr: " + remote + "@fidonet\n" + "+ " +
         end + " [" + id + "] done (from " + remote +
         "@fidonet, OK, S/R: 0/0 (" + bytes + " bytes))\n";
}

TEST_F(BinkdImportTest, NewYearWithTheYearGivenOrInferred) {
  const std::string log =
      Write("binkd.log",
            Session("1", "2:1/1", "31 Dec 23:59:00", "01 Jan 00:01:30") +
                Session("2", "2:1/2", "01 Jan 10:00:00", "01 Jan 10:00:10"));
  ImportOptions given = Options({log});
  ImportResult result = ImportBinkdLogs(given);
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  std::vector<std::vector<std::string>> sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0][10], "31 Dec 2026 23:59:00");
  EXPECT_EQ(sessions[0][11], "01 Jan 2027 00:01:30");
  EXPECT_EQ(sessions[1][10], "01 Jan 2027 10:00:00");

  // Without --year: the last line (1 January, 10:00:10) is no later than the
  // log's modification time, here 5 January 2027.
  ImportOptions inferred = Options({log});
  inferred.year.reset();
  inferred.reference_time = DaysFromCivil(2027, 1, 5) * kSecondsPerDay;
  result = ImportBinkdLogs(inferred);
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  EXPECT_EQ(result.first_year, 2026);
  EXPECT_TRUE(result.year_inferred);
  sessions = Records("sessions.txt", 12);
  EXPECT_EQ(sessions[0][10], "31 Dec 2026 23:59:00");
  // Changed on 1 January 2027 at 09:00: the last line must be a year older.
  inferred.reference_time =
      DaysFromCivil(2027, 1, 1) * kSecondsPerDay + 9 * 3600;
  EXPECT_EQ(ImportBinkdLogs(inferred).first_year, 2025);
}

TEST_F(BinkdImportTest, ClockChangesKeepTrueLengths) {
  // Berlin, 2026: 02:00 became 03:00 on 29 March; 03:00 became 02:00 on
  // 25 October.
  const std::string log = Write(
      "binkd.log",
      Session("1", "2:1/1", "29 Mar 01:59:50", "29 Mar 03:00:05") +
          "+ 25 Oct 02:50:00 [2] incoming session with 10.0.0.2\n"
          "+ 25 Oct 02:50:01 [2] addr: 2:1/2@fidonet\n"
          "+ 25 Oct 02:59:59 [3] call to 2:1/3@fidonet\n"
          "? 25 Oct 02:00:01 [3] connection to 2:1/3@fidonet failed: timeout\n"
          "+ 25 Oct 02:10:00 [2] done (from 2:1/2@fidonet, OK, S/R: 0/0 "
          "(0/0 bytes))\n");
  ImportOptions options = Options({log}, "Europe/Berlin");
  const ImportResult result = ImportBinkdLogs(options);
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 2u);
  // 15 seconds across the spring change, not an hour and 15 seconds.
  EXPECT_EQ(sessions[0][10], "29 Mar 2026 01:59:50");
  EXPECT_EQ(sessions[0][11], "29 Mar 2026 02:00:05");
  // 20 minutes across the autumn change: it does not end before it starts.
  EXPECT_EQ(sessions[1][10], "25 Oct 2026 02:50:00");
  EXPECT_EQ(sessions[1][11], "25 Oct 2026 03:10:00");
  const std::string json = Read("import.json");
  EXPECT_NE(json.find("\"start\": \"2026-10-25T02:50:00+02:00\",\"end\": "
                      "\"2026-10-25T02:10:00+01:00\",\"seconds\": 1200"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"seconds\": 15,"), std::string::npos) << json;
  EXPECT_EQ(result.counts.calls_not_connected, 1);
}

std::string Gzip(const std::string& text) { return GzipMember(text); }

TEST_F(BinkdImportTest, RotatedLogsAndKilledAndReusedIds) {
  // A session starts in the rotated, compressed log and ends in the new one;
  // a session killed (its parent says so); a poll client's BEGIN in the
  // middle; the killed session's id reused later.
  const std::string old_log = Write(
      "binkd.log.1.gz",
      Gzip("  13 Dec 09:59:59 [10] BEGIN, binkd/1.1a-115/Linux -s cfg\n"
           "+ 13 Dec 10:00:00 [11] incoming session with 10.0.0.1\n"
           "+ 13 Dec 10:00:01 [11] addr: 2:1/1@fidonet\n"
           "+ 13 Dec 10:00:02 [12] incoming session with 10.0.0.2\n"
           "+ 13 Dec 10:00:03 [12] addr: 2:1/2@fidonet\n"
           "+ 13 Dec 10:00:04 [12] rcvd: 0000aa01.su0 (4096, 4096.00 CPS, "
           "2:1/2@fidonet)\n"));
  const std::string new_log = Write(
      "binkd.log",
      "  13 Dec 10:00:05 [20] BEGIN, binkd/1.1a-115/Linux -p -P 2:1/9 cfg\n"
      "+ 13 Dec 10:00:06 [10] process 12 exited by signal 9\n"
      "+ 13 Dec 10:01:00 [11] done (from 2:1/1@fidonet, OK, S/R: 0/0 (0/0 "
      "bytes))\n"
      "+ 13 Dec 11:00:00 [12] incoming session with 10.0.0.3\n"
      "+ 13 Dec 11:00:01 [12] addr: 2:1/3@fidonet\n"
      "+ 13 Dec 11:00:05 [12] done (from 2:1/3@fidonet, OK, S/R: 0/0 (0/0 "
      "bytes))\n");
  const ImportResult result = ImportBinkdLogs(Options({old_log, new_log}));
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions-numbered.txt", 13);
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0][2], "2:1/1");
  EXPECT_EQ(sessions[0][11], "13 Dec 2026 10:00:00");
  EXPECT_EQ(sessions[0][12], "13 Dec 2026 10:01:00");
  EXPECT_EQ(sessions[1][2], "2:1/2");
  EXPECT_EQ(sessions[1][0],
            std::to_string(kSessionTcpIp | kSessionIncoming | kSessionAborted));
  EXPECT_EQ(sessions[1][1], "2");      // the second session open at the time
  EXPECT_EQ(sessions[1][9], "4096");   // what its lines say it received
  EXPECT_EQ(sessions[1][10], "1024");  // in four seconds
  EXPECT_EQ(sessions[1][12], "13 Dec 2026 10:00:06");
  EXPECT_EQ(sessions[2][2], "2:1/3");
  EXPECT_EQ(sessions[2][1], "1");
  // The path as given, as a JSON string (Windows paths hold backslashes).
  std::string source;
  for (const char ch : old_log)
    source += ch == '\\' ? "\\\\" : std::string(1, ch);
  EXPECT_NE(Read("import.json").find("\"source\": \"" + source + ":2\""),
            std::string::npos);
}

TEST_F(BinkdImportTest, TheRemotesTextsAndBigSizes) {
  // SYS in UTF-8 with a CR, ZYZ in CP866 with 0x1A and a control byte, LOC
  // with a character CP866 lacks; 8589934626 bytes received.
  const std::string log = Write(
      "binkd.log",
      "+ 13 Dec 10:00:00 [1] incoming session with 10.0.0.1\n"
      "- 13 Dec 10:00:00 [1] SYS "
      "\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8"
      "\xD1\x8F\rX\n"
      "- 13 Dec 10:00:00 [1] ZYZ \x88\xA2\xA0\xAD\x1A\x01!\n"
      "- 13 Dec 10:00:00 [1] LOC 5\xE2\x82\xAC town\n"
      "- 13 Dec 10:00:00 [1] VER Mailer/1.0 binkp/1.1\n"
      "+ 13 Dec 10:00:01 [1] addr: 2:1/1@fidonet\n"
      "+ 13 Dec 10:00:01 [1] addr: 2:1/1.5@fidonet\n"
      "+ 13 Dec 10:10:00 [1] rcvd: huge.iso (8589934626, 14316557.71 CPS, "
      "2:1/1@fidonet)\n"
      "+ 13 Dec 10:10:01 [1] done (from 2:1/1@fidonet, OK, S/R: 0/1 "
      "(0/8589934626 bytes))\n");
  const ImportResult result = ImportBinkdLogs(Options({log}));
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0][2], "2:1/1 2:1/1.5");
  EXPECT_EQ(sessions[0][3], "\x91\xE2\xA0\xAD\xE6\xA8\xEF X");  // CP866
  EXPECT_EQ(sessions[0][4], "\x88\xA2\xA0\xAD  !");             // kept, cleaned
  EXPECT_EQ(sessions[0][5], "Mailer/1.0");
  EXPECT_EQ(sessions[0][8], "2147483647");
  EXPECT_EQ(sessions[0][9], "14292736");  // 8589934626 bytes in 601 s
  // The byte count clamped in both session files, the link record and the
  // traffic record.
  EXPECT_EQ(result.counts.values_clamped, 4);
  const std::string json = Read("import.json");
  EXPECT_NE(json.find("\"received\": 8589934626"), std::string::npos);
  EXPECT_NE(json.find("\"sysop\": \"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"
                      "\\u001a\\u0001!\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"location\": \"5\xE2\x82\xAC town\""),
            std::string::npos);
  const auto traffic = Records("traffic.txt", 17);
  ASSERT_EQ(traffic.size(), 1u);
  EXPECT_EQ(traffic[0][5], "2147483647");  // files received, clamped
  EXPECT_EQ(traffic[0][11], "1");          // one file received
}

TEST_F(BinkdImportTest, ByteCountsNearTwoToThe64StopThere) {
  // binkd's sizes are 64-bit; sums of them stop at the largest instead of
  // wrapping, and the JSON writes them unsigned.
  const std::string log = Write(
      "binkd.log",
      Session("1", "2:1/1", "13 Dec 10:00:00", "13 Dec 10:00:10",
              "18446744073709551615/1") +
          Session("2", "2:1/1", "13 Dec 11:00:00", "13 Dec 11:00:10",
                  "9223372036854775808/0") +
          "+ 13 Dec 12:00:00 [3] incoming session with 10.0.0.3\n"
          "+ 13 Dec 12:00:01 [3] addr: 2:1/3@fidonet\n"
          "+ 13 Dec 12:00:02 [3] sent: /f/a (9223372036854775807, 1.00 CPS, "
          "2:1/3@fidonet)\n"
          "+ 13 Dec 12:00:03 [3] sent: /f/b (9223372036854775807, 1.00 CPS, "
          "2:1/3@fidonet)\n"
          "+ 13 Dec 12:00:04 [3] sent: /f/c (9223372036854775807, 1.00 CPS, "
          "2:1/3@fidonet)\n");
  const ImportResult result = ImportBinkdLogs(Options({log}));
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0][7], "2147483647");
  EXPECT_EQ(sessions[0][9], "2147483647");  // a rate, not 0
  const std::string json = Read("import.json");
  EXPECT_NE(json.find("\"sent\": 18446744073709551615,\"received\": 1"),
            std::string::npos);
  EXPECT_NE(json.find("\"sent\": 9223372036854775808,"), std::string::npos);
  // The link of both: its sum stops at 2^64 - 1; the third session's
  // files add up to more than 2^64 too.
  EXPECT_NE(json.find("{\"address\": \"2:1/1\",\"akas\": [\"2:1/1\"],"
                      "\"sessions\": 2,\"sent\": 18446744073709551615,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"sent\": 18446744073709551615,\"received\": 0,"
                      "\"files\": [{\"name\": \"a\""),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find(": -"), std::string::npos);  // nothing negative
}

TEST_F(BinkdImportTest, MonthEndsAndTwoAkasCalledAtOnce) {
  // 2028 is a leap year: 29 February, then 1 March. Two calls at once to
  // two addresses of one node, as binkd makes them for mail queued to
  // both: the one to 2:1/2 is refused busy, the other carries the mail;
  // the node presents 2:1/1 first both times: one link of two sessions.
  const std::string log = Write(
      "binkd.log",
      Session("1", "2:1/9", "28 Feb 23:59:00", "29 Feb 00:00:30") +
          "+ 29 Feb 23:59:59 [10] call to 2:1/1@fidonet\n"
          "+ 29 Feb 23:59:59 [11] call to 2:1/2@fidonet\n"
          "+ 01 Mar 00:00:00 [11] outgoing session with 10.0.0.1:24554\n"
          "+ 01 Mar 00:00:00 [10] outgoing session with 10.0.0.1:24554\n"
          "+ 01 Mar 00:00:00 [10] addr: 2:1/1@fidonet\n"
          "+ 01 Mar 00:00:00 [10] addr: 2:1/2@fidonet\n"
          "+ 01 Mar 00:00:00 [11] addr: 2:1/1@fidonet (n/a or busy)\n"
          "+ 01 Mar 00:00:00 [11] addr: 2:1/2@fidonet (n/a or busy)\n"
          "+ 01 Mar 00:00:01 [11] done (to 2:1/2@fidonet, failed, S/R: 0/0 "
          "(0/0 bytes))\n"
          "+ 01 Mar 00:00:05 [10] sending /o/00010001.out as 1234abcd.pkt "
          "(600)\n"
          "+ 01 Mar 00:00:06 [10] sent: /o/00010001.out (600, 600.00 CPS, "
          "2:1/1@fidonet)\n"
          "+ 01 Mar 00:00:07 [10] sending /o/00010002.out as 1234abce.pkt "
          "(400)\n"
          "+ 01 Mar 00:00:08 [10] sent: /o/00010002.out (400, 400.00 CPS, "
          "2:1/2@fidonet)\n"
          "+ 01 Mar 00:00:09 [10] done (to 2:1/1@fidonet, OK, S/R: 2/0 "
          "(1000/0 bytes))\n");
  ImportOptions options = Options({log});
  options.year = 2028;
  const ImportResult result = ImportBinkdLogs(options);
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions-numbered.txt", 13);
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0][11], "28 Feb 2028 23:59:00");
  EXPECT_EQ(sessions[0][12], "29 Feb 2028 00:00:30");
  // Started in the order of their start lines: the refused call first.
  EXPECT_EQ(sessions[1][2], "2:1/1");
  EXPECT_EQ(sessions[1][0],
            std::to_string(kSessionTcpIp | kSessionOutgoing | kSessionAborted));
  EXPECT_EQ(sessions[1][11], "01 Mar 2028 00:00:00");
  EXPECT_EQ(sessions[2][1], "2");  // open beside the other
  EXPECT_EQ(sessions[2][8], "1000");
  const auto links = Records("links.txt", 13);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0][1], "2:1/1");
  EXPECT_EQ(links[0][2], "2:1/1 2:1/2");
  EXPECT_EQ(links[0][12], "2");
  EXPECT_EQ(result.counts.calls_not_connected, 0);
}

TEST_F(BinkdImportTest, LoglevelTwoAndOldStartLines) {
  const std::string log = Write(
      "binkd.log",
      "\n"
      "+ 13 Dec 10:00:00 [4005] call to 2:5020/100@fidonet\n"
      "+ 13 Dec 10:00:00 [4005] session with node.example (10.0.0.1)\n"
      "+ 13 Dec 10:00:01 [4005] addr: 2:5020/100@fidonet\n"
      "+ 13 Dec 10:00:02 [4005] sending /out/139c0064.out as 8dae49ad.pkt "
      "(530)\n"
      "+ 13 Dec 10:00:03 [4005] sent: /out/139c0064.out (530, 530.00 CPS, "
      "2:5020/100@fidonet)\n"
      "+ 13 Dec 10:00:03 [4005] done (to 2:5020/100@fidonet, OK, S/R: 1/0 "
      "(530/0 bytes))\n"
      "\n"
      "+ 13 Dec 10:05:00 [4006] session with other.example (10.0.0.2)\n"
      "+ 13 Dec 10:05:00 [4006] done (?, failed, S/R: 0/0 (0/0 bytes))\n");
  const ImportResult result = ImportBinkdLogs(Options({log}));
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0][0], std::to_string(kSessionTcpIp | kSessionOutgoing));
  EXPECT_EQ(sessions[0][3], "");  // no SYS line at loglevel 2
  EXPECT_EQ(sessions[1][0],
            std::to_string(kSessionTcpIp | kSessionIncoming | kSessionAborted));
  EXPECT_EQ(sessions[1][1], "?");
  // The "?" session belongs to no link.
  const auto links = Records("links.txt", 13);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0][1], "2:5020/100");
  const auto traffic = Records("traffic.txt", 17);
  EXPECT_EQ(traffic[0][2], "530");  // netmail sent
  EXPECT_EQ(traffic[0][13], "1");   // one netmail item sent
  EXPECT_EQ(result.counts.sessions, 2);
  EXPECT_EQ(result.counts.aborted, 1);
  EXPECT_EQ(result.counts.links, 1);
}

TEST_F(BinkdImportTest, LogsThatAreNotBinkdsAreRefusedAndNothingIsWritten) {
  const std::string good = Write(
      "binkd.log", Session("1", "2:1/1", "13 Dec 10:00:00", "13 Dec 10:00:05"));
  const std::string console = Write(
      "console.txt",
      std::string(30, ' ') + "\r+ 10:00 [1] incoming session with 10.0.0.1\n" +
          std::string(30, ' ') + "\r+ 10:00 [1] addr: 2:1/1@fidonet\n");
  const std::string garbage =
      Write("garbage.txt",
            "hello\nworld\n" +
                Session("1", "2:1/1", "13 Dec 10:00:00", "13 Dec 10:00:05") +
                "more\nnoise\nhere\n");
  struct Case {
    std::string path;
    ImportStatus status;
    std::string says;
  };
  for (const Case& c :
       {Case{console, ImportStatus::kNotBinkdLog, "console"},
        Case{garbage, ImportStatus::kNotBinkdLog, "5 of 8 lines"},
        Case{(folder_ / "none.log").string(), ImportStatus::kLogNotRead,
             "none.log"}}) {
    const ImportResult result = ImportBinkdLogs(Options({good, c.path}));
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(folder_ / "out" / "sessions.txt")) << c.path;
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(folder_ / "out")) {
      ++left;
    }
    EXPECT_EQ(left, 0u) << "temporary files left by " << c.path;
  }
}

TEST_F(BinkdImportTest, DamagedLinesArePassedOverAndCounted) {
  // A line cut at 1023 bytes (a long path), a stray line, a damaged done.
  const std::string path = "/srv/" + std::string(1000, 'p') + "/file.zip";
  const std::string sent_line = "+ 13 Dec 10:00:02 [1] sent: " + path +
                                " (100, 100.00 CPS, 2:1/1@fidonet)";
  const std::string log = Write(
      "binkd.log",
      "+ 13 Dec 10:00:00 [1] incoming session with 10.0.0.1\n"
      "+ 13 Dec 10:00:01 [1] addr: 2:1/1@fidonet\n" +
          sent_line.substr(0, 1023) +
          "\n"
          "something else entirely\n"
          "+ 13 Dec 10:00:03 [1] done (from 2:1/1@fidonet, OK, S/R: 1/0 (10\n"
          "+ 13 Dec 10:00:04 [1] sent: /f/b.zip (200, 200.00 CPS, "
          "2:1/1@fidonet)\n");
  const ImportResult result = ImportBinkdLogs(Options({log}));
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  EXPECT_EQ(result.counts.lines_not_understood, 3);
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 1u);
  // No whole done: aborted at its last line, with the bytes of its lines.
  EXPECT_EQ(sessions[0][0],
            std::to_string(kSessionTcpIp | kSessionIncoming | kSessionAborted));
  EXPECT_EQ(sessions[0][7], "200");
  EXPECT_EQ(sessions[0][11], "13 Dec 2026 10:00:04");
}

TEST_F(BinkdImportTest, PeriodsChooseSessionsByTheirStart) {
  const std::string log = Write(
      "binkd.log",
      "+ 11 Dec 23:00:00 [9] call to 2:1/9@fidonet\n"
      "? 11 Dec 23:00:01 [9] connection to 2:1/9@fidonet failed: refused\n" +
          Session("1", "2:1/1", "11 Dec 23:59:00", "12 Dec 00:05:00") +
          Session("2", "2:1/2", "12 Dec 12:00:00", "12 Dec 12:01:00") +
          Session("3", "2:1/3", "13 Dec 00:00:00", "13 Dec 00:01:00") +
          "+ 13 Dec 01:00:00 [8] call to 2:1/8@fidonet\n"
          "? 13 Dec 01:00:01 [8] connection to 2:1/8@fidonet failed: "
          "refused\n");
  ImportOptions options = Options({log});
  options.from = CivilDate{2026, 12, 12};
  options.to = CivilDate{2026, 12, 12};
  const ImportResult result = ImportBinkdLogs(options);
  ASSERT_EQ(result.status, ImportStatus::kDone) << result.error;
  const auto sessions = Records("sessions.txt", 12);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0][1], "2:1/2");
  EXPECT_EQ(result.counts.sessions_outside, 2);
  EXPECT_EQ(result.counts.calls_not_connected, 0);
  EXPECT_EQ(Read("lines.txt"), "binkd | 8 | 00 | 24\n");
}

}  // namespace
}  // namespace kavmir_import
