// SPDX-License-Identifier: MIT
//
// A node's day from binkd's log to its report: the work files the import
// writes, and the tables the library makes of them, worked out by hand
// from the log below; then the whole report in one command, and the exit
// codes of what can go wrong.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace {

using kavmir_test::Cp;
using kavmir_test::CrLf;
using kavmir_test::Indented;
using kavmir_test::Rep;
using kavmir_test::Result;
using kavmir_test::RunCli;
using kavmir_test::Shown;
using kavmir_test::Spaces;
using kavmir_test::TempDir;

// 13 December 2026 at node 2:5020/100, loglevel 3:
//  09:00 a call to 2:5020/400 that never connects;
//  S1 10:00:00-10:02:30 in from 2:5020/200 (AKA 2:5020/201): receives a
//     netmail packet of 1536 bytes and an echomail bundle of 2048, sends a
//     nodelist of 10240;
//  S2 11:00:00-11:00:30 out to 2:5020/300: the remote closes, failed;
//  S3 12:00:00-12:10:00 out, called 2:5020/201, answered by 2:5020/200:
//     receives a file of 1048576 bytes and its TIC of 300;
//  S4 12:05:00-12:06:00 in from 2:5020/300 while S3 runs: sends a netmail
//     packet of 500 bytes.
// The station of 2:5020/200 is in UTF-8, the sysop of 2:5020/300 in CP866.
const char kLog[] =
    "\n"
    "+ 13 Dec 09:00:00 [100] call to 2:5020/400@fidonet\n"
    "? 13 Dec 09:00:01 [100] connection to 2:5020/400@fidonet failed: "
    "Connection refused\n"
    "- 13 Dec 10:00:00 [50] incoming from 10.0.0.2 (40000)\n"
    "\n"
    "+ 13 Dec 10:00:00 [101] incoming session with 10.0.0.2\n"
    "- 13 Dec 10:00:00 [101] SYS \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0"
    "\xB8\xD1\x8F \xD0\x91\n"
    "- 13 Dec 10:00:00 [101] ZYZ Ivan Petrov\n"
    "- 13 Dec 10:00:00 [101] LOC Moscow\n"
    "- 13 Dec 10:00:00 [101] VER binkd/1.1a-115/Linux binkp/1.1\n"
    "+ 13 Dec 10:00:00 [101] addr: 2:5020/200@fidonet\n"
    "+ 13 Dec 10:00:00 [101] addr: 2:5020/201@fidonet\n"
    "+ 13 Dec 10:00:01 [101] sending /srv/fido/files/nodelist.z50 as "
    "nodelist.z50 (10240)\n"
    "- 13 Dec 10:00:02 [101] receiving 1a2b3c4d.pkt (1536 byte(s), off 0)\n"
    "+ 13 Dec 10:00:40 [101] rcvd: 1a2b3c4d.pkt (1536, 40.42 CPS, "
    "2:5020/200@fidonet)\n"
    "+ 13 Dec 10:01:20 [101] rcvd: 0000fe01.mo0 (2048, 51.20 CPS, "
    "2:5020/200@fidonet)\n"
    "+ 13 Dec 10:02:29 [101] sent: /srv/fido/files/nodelist.z50 (10240, "
    "69.19 CPS, 2:5020/200@fidonet)\n"
    "+ 13 Dec 10:02:30 [101] done (from 2:5020/200@fidonet, OK, S/R: 1/2 "
    "(10240/3584 bytes))\n"
    "+ 13 Dec 11:00:00 [102] call to 2:5020/300@fidonet\n"
    "+ 13 Dec 11:00:00 [102] outgoing session with 10.0.0.3:24554\n"
    "? 13 Dec 11:00:30 [102] recv: connection closed by foreign host\n"
    "+ 13 Dec 11:00:30 [102] done (to 2:5020/300@fidonet, failed, S/R: 0/0 "
    "(0/0 bytes))\n"
    "+ 13 Dec 12:00:00 [103] call to 2:5020/201@fidonet\n"
    "+ 13 Dec 12:00:00 [103] outgoing session with 10.0.0.2:24554\n"
    "- 13 Dec 12:00:00 [103] SYS \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0"
    "\xB8\xD1\x8F \xD0\x91\n"
    "- 13 Dec 12:00:00 [103] ZYZ Ivan Petrov\n"
    "- 13 Dec 12:00:00 [103] VER binkd/1.1a-115/Linux binkp/1.1\n"
    "+ 13 Dec 12:00:01 [103] addr: 2:5020/200@fidonet\n"
    "+ 13 Dec 12:00:01 [103] addr: 2:5020/201@fidonet\n"
    "- 13 Dec 12:05:00 [50] incoming from 10.0.0.3 (40001)\n"
    "+ 13 Dec 12:05:00 [104] incoming session with 10.0.0.3\n"
    "- 13 Dec 12:05:00 [104] SYS Point Station\n"
    "- 13 Dec 12:05:00 [104] ZYZ \x8F\xF1\xE2\xE0\n"
    "- 13 Dec 12:05:00 [104] VER BinkIT/2.0 binkp/1.1\n"
    "+ 13 Dec 12:05:00 [104] addr: 2:5020/300@fidonet\n"
    "+ 13 Dec 12:05:10 [104] sending /srv/fido/outbound/139c012c.out as "
    "5f5e5d5c.pkt (500)\n"
    "+ 13 Dec 12:05:59 [104] sent: /srv/fido/outbound/139c012c.out (500, "
    "10.20 CPS, 2:5020/300@fidonet)\n"
    "+ 13 Dec 12:06:00 [104] done (from 2:5020/300@fidonet, OK, S/R: 1/0 "
    "(500/0 bytes))\n"
    "+ 13 Dec 12:09:00 [103] rcvd: bigfile.zip (1048576, 1747.63 CPS, "
    "2:5020/200@fidonet)\n"
    "+ 13 Dec 12:09:59 [103] rcvd: bigfile.tic (300, 300.00 CPS, "
    "2:5020/200@fidonet)\n"
    "+ 13 Dec 12:10:00 [103] done (to 2:5020/201@fidonet, OK, S/R: 0/2 "
    "(0/1048876 bytes))\n";

// The day as the import is told it: 2026 in UTC.
const std::vector<std::string> kImport = {"import",     "binkd",  "--out",
                                          "work",       "--year", "2026",
                                          "--timezone", "UTC",    "binkd.log"};

// "Станция Б" and "Пётр" in CP866, as the work files hold them.
const std::string kStation = Cp("Станция Б");
const std::string kSysop = Cp("Пётр");

// Days from 13 December 2026 to today in UTC, for the lines file.
long DaysSinceTheLog() {
  const std::time_t now = std::time(nullptr);
  return static_cast<long>(now / 86400) - 20800;  // 20800: 2026-12-13
}

TEST(NodeTest, ImportWritesTheWorkFiles) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  const Result r = RunCli(dir, kImport);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("imported 4 sessions (2 in, 2 out, 1 aborted) with 2 "
                       "links, 2026-12-13 to 2026-12-13 (times in UTC)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 calls never connected; 0 of 41 lines not "
                       "understood; 0 values clamped"),
            std::string::npos)
      << r.err;

  // Flags: 0x20000 TCP/IP, 0x100 in, 0x2000 out, 0x10 aborted. CPS: bytes
  // over true seconds, 13824/150, 0, 1048876/600, 500/60.
  const std::string s1 = "2:5020/200\r\n2:5020/200 2:5020/201\r\n" + kStation +
                         "\r\nIvan Petrov\r\nbinkd/1.1a-115/Linux\r\nTCP\r\n"
                         "10240\r\n3584\r\n92\r\n13 Dec 2026 10:00:00\r\n"
                         "13 Dec 2026 10:02:30\r\n";
  const std::string s2 =
      "2:5020/300\r\n\r\n\r\n\r\n\r\nTCP\r\n0\r\n0\r\n0\r\n"
      "13 Dec 2026 11:00:00\r\n13 Dec 2026 11:00:30\r\n";
  const std::string s3 = "2:5020/200\r\n2:5020/200 2:5020/201\r\n" + kStation +
                         "\r\nIvan Petrov\r\nbinkd/1.1a-115/Linux\r\nTCP\r\n"
                         "0\r\n1048876\r\n1748\r\n13 Dec 2026 12:00:00\r\n"
                         "13 Dec 2026 12:10:00\r\n";
  const std::string s4 = "2:5020/300\r\n2:5020/300\r\nPoint Station\r\n" +
                         kSysop +
                         "\r\nBinkIT/2.0\r\nTCP\r\n500\r\n0\r\n8\r\n"
                         "13 Dec 2026 12:05:00\r\n13 Dec 2026 12:06:00\r\n";
  EXPECT_EQ(dir.Read("work/sessions.txt"), "131328\r\n" + s1 + "139280\r\n" +
                                               s2 + "139264\r\n" + s3 +
                                               "131328\r\n" + s4);
  // S4 started while S3 held line 1.
  EXPECT_EQ(dir.Read("work/sessions-numbered.txt"),
            "131328\r\n1\r\n" + s1 + "139280\r\n1\r\n" + s2 +
                "139264\r\n1\r\n" + s3 + "131328\r\n2\r\n" + s4);
  // Links, the busiest first: 2:5020/200 with S1 and S3 (750 s, 13 min
  // rounded, 1062700 bytes / 750 s), 2:5020/300 with S2 and S4 (90 s).
  EXPECT_EQ(dir.Read("work/links.txt"),
            "139520\r\n2:5020/200\r\n2:5020/200 2:5020/201\r\n" + kStation +
                "\r\nIvan Petrov\r\nbinkd/1.1a-115/Linux\r\nTCP\r\n10240\r\n"
                "1052460\r\n1416\r\n00:13\r\n13 Dec 2026 12:00:00\r\n2\r\n"
                "139520\r\n2:5020/300\r\n2:5020/300\r\nPoint Station\r\n" +
                kSysop +
                "\r\nBinkIT/2.0\r\nTCP\r\n500\r\n0\r\n5\r\n00:02\r\n"
                "13 Dec 2026 12:05:00\r\n2\r\n");
  // Bytes received and sent of netmail, echomail, files, TICs; items
  // received, then sent.
  EXPECT_EQ(
      dir.Read("work/traffic.txt"),
      CrLf({"2:5020/200", "1536", "0", "2048",       "0", "1048576", "10240",
            "300",        "0",    "1", "1",          "1", "1",       "0",
            "0",          "1",    "0", "2:5020/300", "0", "500",     "0",
            "0",          "0",    "0", "0",          "0", "0",       "0",
            "0",          "0",    "1", "0",          "0", "0"}));
  EXPECT_EQ(dir.Read("work/lines.txt"),
            "binkd | " + std::to_string(DaysSinceTheLog()) + " | 00 | 24\n");
}

// The link table: T = 13 + 2 minutes; 13/15 and 2/15 of it.
const std::vector<std::string> kLinkTable = {
    "╔" + Rep("═", 17) + "╤═══╤" + Rep("═", 6) + "╤" + Rep("═", 6) + "╤" +
        Rep("═", 6) + "╤" + Rep("═", 7) + "╤" + Rep("═", 7) + "╤" +
        Rep("═", 18) + "╗",
    "║    FTN Адpес    │ N │Посл. │Получ.│Всего │Hа лин.│ %Time │      "
    "Мейлеp      ║",
    "╟" + Rep("─", 17) + "┼───┼" + Rep("─", 6) + "┼" + Rep("─", 6) + "┼" +
        Rep("─", 6) + "┼" + Rep("─", 7) + "┼" + Rep("─", 7) + "┼" +
        Rep("─", 18) + "╢",
    "║ 2:5020/200      │  2│ 10.0K│  1.0M│  1.0M│ 00:13 │ 86.67%│"
    "binkd/1.1a-115/Lin║",
    "║ 2:5020/300      │  2│  500b│    0b│  500b│ 00:02 │ 13.33%│BinkIT/2.0"
    "        ║",
    "╚" + Rep("═", 17) + "╧═══╧" + Rep("═", 6) + "╧" + Rep("═", 6) + "╧" +
        Rep("═", 6) + "╧" + Rep("═", 7) + "╧" + Rep("═", 7) + "╧" +
        Rep("═", 18) + "╝",
};

// The TCP/IP detail table: clock differences of HH:MM, bytes by the
// byte-count rule (3584 is 3.5K, 13824 is 13.5K, 1048876 is 1.0M).
const std::vector<std::string> kDetailTable = {
    "╔═══╤═══╤" + Rep("═", 18) + "╤" + Rep("═", 6) + "╤" + Rep("═", 6) + "╤" +
        Rep("═", 6) + "╤" + Rep("═", 9) + "╤═════╤═════╤" + Rep("═", 7) + "╗",
    "║ 1 │ # │   FTN Адpес      │Посл. │Получ.│Всего │   CPS   │Hачал│Конец│"
    " Всего ║",
    "╟───┼───┼" + Rep("─", 18) + "┼" + Rep("─", 6) + "┼" + Rep("─", 6) + "┼" +
        Rep("─", 6) + "┼" + Rep("─", 9) + "┼─────┼─────┼" + Rep("─", 7) + "╢",
    "║ IT│  1│2:5020/200        │10.0K │ 3.5K │13.5K │       92│10:00│10:02│"
    " 00:02 ║",
    "║ AT│  1│2:5020/300        │   0b │   0b │   0b │      n/a│11:00│11:00│"
    " 00:00 ║",
    "║  T│  1│2:5020/200        │   0b │ 1.0M │ 1.0M │     1748│12:00│12:10│"
    " 00:10 ║",
    "║ IT│  2│2:5020/300        │ 500b │   0b │ 500b │        8│12:05│12:06│"
    " 00:01 ║",
    "╚═══╧═══╧" + Rep("═", 18) + "╧" + Rep("═", 6) + "╧" + Rep("═", 6) + "╧" +
        Rep("═", 6) + "╧" + Rep("═", 9) + "╧═════╧═════╧" + Rep("═", 7) + "╝",
    "  \x04  Легенда:",
    "            1 - Статус",
    "            # - Hомеp линии",
    "            I - Входящая сессия",
    "            A - Пpеpванная сессия",
};

// The TCP/IP summary of the day: two lines at once, so 48 hours; on-line
// 13 minutes (2 + 0 + 10 + 1) of 2880; CPS means 1848/3, 100/2, 1748/1.
const std::vector<std::string> kSummaryTable = {
    "╔" + Rep("═", 24) + "╤" + Rep("═", 6) + "╤" + Rep("═", 6) + "╤" +
        Rep("═", 6) + "╤" + Rep("═", 7) + "╤" + Rep("═", 7) + "╤" +
        Rep("═", 7) + "╤" + Rep("═", 7) + "╗",
    "║" + Spaces(24) + "│ Посл.│Получ.│Всего │Сp. CPS│Hа лин.│% Сесс.│% Вpемя║",
    "╟" + Rep("─", 24) + "┼" + Rep("─", 6) + "┼" + Rep("─", 6) + "┼" +
        Rep("─", 6) + "┼" + Rep("─", 7) + "┼" + Rep("─", 7) + "┼" +
        Rep("─", 7) + "┼" + Rep("─", 7) + "╢",
    "║ Всего сессий         4 │10.5K │ 1.0M │ 1.0M │ 616.0 │ 00:13 │100.00%│"
    "  0.45%║",
    "║ Входящих сессий      2 │10.5K │ 3.5K │14.0K │ 50.0  │ 00:03 │ 50.00%│"
    " 23.08%║",
    "║ Исходящих сессий     2 │   0b │ 1.0M │ 1.0M │ 1748.0│ 00:10 │ 50.00%│"
    " 76.92%║",
    "║ Пpеpванных сессий    1 │  --  │  --  │  --  │  --   │ 00:00 │ 25.00%│"
    "  0.00%║",
    "╚" + Rep("═", 24) + "╧" + Rep("═", 6) + "╧" + Rep("═", 6) + "╧" +
        Rep("═", 6) + "╧" + Rep("═", 7) + "╧" + Rep("═", 7) + "╧" +
        Rep("═", 7) + "╧" + Rep("═", 7) + "╝",
};

TEST(NodeTest, TheLibraryReportsTheImportedDay) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  ASSERT_EQ(RunCli(dir, kImport).code, 0);
  dir.Write("report.txt", "");
  ASSERT_EQ(RunCli(dir, {"links", "--work", "work/links.txt", "--report",
                         "report.txt"})
                .code,
            0);
  EXPECT_EQ(dir.Read("report.txt"), Indented(0, kLinkTable));

  dir.Write("report.txt", "");
  ASSERT_EQ(RunCli(dir, {"detail-tcpip", "--work", "work/sessions-numbered.txt",
                         "--report", "report.txt"})
                .code,
            0);
  EXPECT_EQ(dir.Read("report.txt"), Indented(0, kDetailTable));

  dir.Write("report.txt", "");
  ASSERT_EQ(
      RunCli(dir, {"summary-tcpip", "--work", "work/sessions.txt", "--report",
                   "report.txt", "--line-kind", "joined", "--period-end", "48",
                   "--without", "time-histogram,sessions-histogram"})
          .code,
      0);
  EXPECT_EQ(dir.Read("report.txt"), Indented(0, kSummaryTable));
}

TEST(NodeTest, TheWholeReportInOneCommand) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  const Result r =
      RunCli(dir, {"report", "binkd", "--from", "2026-12-13", "--to",
                   "2026-12-13", "--year", "2026", "--timezone", "UTC",
                   "--report", "day.txt", "binkd.log"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");  // nothing to warn about
  const std::string report = dir.Read("day.txt").value_or("");
  for (const auto* table : {&kLinkTable, &kDetailTable, &kSummaryTable}) {
    EXPECT_NE(report.find(Indented(0, *table)), std::string::npos)
        << (*table)[3];
  }
  EXPECT_NE(report.find(Cp("От  : Воскpесенье, 13 Декабpь 2026\r\nДо  : "
                           "Воскpесенье, 13 Декабpь 2026\r\n")),
            std::string::npos);
  // The busy chart of the day: 13 minutes on line of 1440 (S1 2, S2 0,
  // S3 10, S4 1: the library counts clock minutes).
  EXPECT_NE(report.find(Cp("             0.90%  │")), std::string::npos);
  // Nothing else is left beside the report.
  EXPECT_FALSE(dir.Exists("work"));

  // The same from the work files.
  ASSERT_EQ(RunCli(dir, kImport).code, 0);
  const Result again =
      RunCli(dir, {"report", "work", "work", "--report", "again.txt"});
  ASSERT_EQ(again.code, 0) << again.err;
  const std::string from_work = dir.Read("again.txt").value_or("");
  EXPECT_NE(from_work.find(Indented(0, kSummaryTable)), std::string::npos);
}

TEST(NodeTest, TheReportAsTextAndAsAPage) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  const Result page =
      RunCli(dir, {"report", "binkd", "--from", "2026-12-13", "--to",
                   "2026-12-13", "--year", "2026", "--timezone", "UTC",
                   "--format", "html", "--report", "day.html", "binkd.log"});
  ASSERT_EQ(page.code, 0) << page.err;
  const std::string html = dir.Read("day.html").value_or("");
  EXPECT_EQ(html.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_NE(html.find("<h1>Статистика узла<span class=\"period\">"
                      "Воскpесенье, 13 Декабpь 2026 — Воскpесенье, 13 "
                      "Декабpь 2026</span></h1>"),
            std::string::npos);
  std::string table = Shown(0, kLinkTable);
  table.pop_back();  // the last line ends the <pre>, or another line follows
  EXPECT_NE(html.find(table), std::string::npos);
  EXPECT_NE(html.find(">Таблица по линкам</a>"), std::string::npos);

  ASSERT_EQ(RunCli(dir, kImport).code, 0);
  const Result text = RunCli(dir, {"report", "work", "work", "--format", "utf8",
                                   "--report", "day.txt"});
  ASSERT_EQ(text.code, 0) << text.err;
  const std::string utf8 = dir.Read("day.txt").value_or("");
  EXPECT_NE(utf8.find(Shown(0, kSummaryTable)), std::string::npos);
  EXPECT_EQ(utf8.find('\r'), std::string::npos);
  EXPECT_EQ(utf8.find(" \n"), std::string::npos);
  // Only the two outputs and the work folder are left.
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"binkd.log", "day.html", "day.txt",
                                      "stderr", "stdout", "work"}));
}

TEST(NodeTest, WhatCanGoWrong) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  dir.Write("console.txt",
            "+ 10:00 [101] incoming session with 10.0.0.2\n"
            "+ 10:00 [101] addr: 2:5020/200@fidonet\n");
  dir.Write("notes.txt", "Shopping list\nmilk\nbread\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {{"import", "binkd", "--out", "w", "missing.log"}, 5, "missing.log"},
      {{"import", "binkd", "--out", "w", "console.txt"}, 6, "console"},
      {{"import", "binkd", "--out", "w", "binkd.log", "notes.txt"},
       6,
       "notes.txt does not look like a binkd log"},
      {{"import", "binkd", "--from", "13.12.2026", "binkd.log"}, 2, "--from"},
      {{"import", "binkd", "--from", "2026-12-14", "--to", "2026-12-13",
        "binkd.log"},
       2,
       "comes after"},
      {{"import", "binkd", "--year", "26", "binkd.log"}, 2, "--year"},
      {{"import", "binkd", "--timezone", "Mars/Olympus", "binkd.log"},
       2,
       "Mars/Olympus"},
      {{"import", "binkd"}, 2, "LOG"},
      {{"report", "binkd", "--period", "last-week", "--from", "2026-12-01",
        "--report", "r.txt", "binkd.log"},
       2,
       "either --period"},
      {{"report", "binkd", "--period", "fortnight", "--report", "r.txt",
        "binkd.log"},
       2,
       "fortnight"},
      {{"report", "work", "nowhere", "--report", "r.txt"}, 4, "nowhere"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.code, c.code)
        << c.args[0] << " " << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A failed import writes nothing, a failed report leaves no file.
  EXPECT_FALSE(dir.Exists("w/sessions.txt"));
  EXPECT_FALSE(dir.Exists("r.txt"));
}

TEST(NodeTest, StandardInputAndJson) {
  TempDir dir;
  dir.Write("binkd.log", kLog);
  // The log on standard input, the JSON on standard output.
  const Result piped =
      RunCli(dir,
             {"import", "binkd", "--out", "w", "--year", "2026", "--timezone",
              "Europe/Moscow", "--json", "-", "-"},
             "binkd.log");
  ASSERT_EQ(piped.code, 0) << piped.err;
  // Moscow is three hours east of UTC, all year.
  EXPECT_NE(piped.out.find("{\"start\": \"2026-12-13T10:00:00+03:00\","
                           "\"end\": \"2026-12-13T10:02:30+03:00\","
                           "\"seconds\": 150,\"direction\": \"in\","
                           "\"aborted\": false,\"line\": 1,"
                           "\"remote\": \"2:5020/200\","
                           "\"akas\": [\"2:5020/200\",\"2:5020/201\"],"
                           "\"station\": \"Станция Б\","
                           "\"sysop\": \"Ivan Petrov\","
                           "\"location\": \"Moscow\","),
            std::string::npos)
      << piped.out;
  EXPECT_NE(piped.out.find("\"sysop\": \"Пётр\""), std::string::npos);
  EXPECT_NE(piped.out.find("{\"name\": \"5f5e5d5c.pkt\",\"way\": \"sent\","
                           "\"size\": 500,\"kind\": \"netmail\"}"),
            std::string::npos);
  EXPECT_NE(piped.out.find("\"source\": \"-:6\""), std::string::npos);
  EXPECT_NE(piped.out.find("\"calls_not_connected\": 1"), std::string::npos);
}

}  // namespace
