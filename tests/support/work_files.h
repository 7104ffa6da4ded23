// SPDX-License-Identifier: MIT
//
// Work files as the host writes them, for tests and the fuzz seed corpus.
//
// The records are typed (integers as integers, texts in UTF-8 or CP866)
// and written by the importer's work-file writer (import/work_writer.h),
// the one writer of work files, so a test's file is what a host writes.
// The writers below refuse (std::invalid_argument) a record the importer's
// writer would have to change (an integer outside 0..2147483647, a text
// with a control byte, longer than 255 bytes, or in UTF-8 with a character
// CP866 lacks): a test that needs bytes no host writes (a
// malformed integer, a value out of range, an overlong line, LF line ends)
// writes a well-formed file and then edits it with WithLine() or
// WithLineEnds(), which take their bytes as they stand.

#ifndef KAVMIR_TESTS_SUPPORT_WORK_FILES_H_
#define KAVMIR_TESTS_SUPPORT_WORK_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "work_writer.h"

namespace kavmir_test {

// A time stamp whose characters 13 to 17 are `clock` (HH:MM) and whose
// first 12 hold no colon: "13.12.2026  " followed by `clock`.
std::string Stamp(std::string_view clock);

// One session, as kavmir_import::WorkSession with the tests' values. Lines
// 3 to 6 hold what a link work file has there (its addresses, station,
// sysop and mailer), which the session reports skip.
struct Session {
  std::int32_t flags = 0;
  std::int64_t line_number = 1;  // numbered files only
  std::string address = "2:5020/1";
  std::string akas = "2:5020/1 2:5020/2";
  std::string station = "Station";
  std::string sysop = "Sysop";
  std::string mailer = "Mailer";
  std::string speed = "33600";
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::int64_t cps = 0;
  std::string start = Stamp("09:05:10");
  std::string end = Stamp("09:15:59");
};

// A session given by its flags, its two time stamps and its bytes; every
// other line as Session has it.
Session SessionOf(std::int32_t flags, std::string start, std::string end,
                  std::int64_t sent = 0, std::int64_t received = 0);

// The detail tests' two sessions. An ordinary one: incoming, aborted (272),
// line 2, 1001 bytes sent, 999 received, 1234 CPS.
Session OrdinarySession();
// An incoming BBS call (4352) on line 3 from 2:5020/9 at 14400, 10:00 to
// 10:30; a table shows none of its address, counts and rate.
Session BbsCallSession();

// kPlain: 12 lines a session; kNumbered: 13, the line number after the
// flags.
using SessionFile = kavmir_import::SessionForm;

// The session work file of `sessions`.
std::string SessionWorkFile(const std::vector<Session>& sessions,
                            SessionFile kind = SessionFile::kPlain);

// One link of the link work file, as kavmir_import::WorkLink. The lines no
// report uses hold values of their kind that show in every report when a
// reader skips the wrong number of lines: flags 17, "unused line 7",
// "unused line 12", and a rate (line 10) of -3, which LinkWorkFile puts
// over the 0 the writer wrote there.
struct Link {
  std::int32_t flags = 17;
  std::string address = "2:5020/1";
  std::string akas;
  std::string station;
  std::string sysop;
  std::string mailer;
  std::string speed = "unused line 7";
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::string time = "00:00";
  std::string last_session = "unused line 12";
  std::int64_t sessions = 0;
};

// The 13 lines of each link.
std::string LinkWorkFile(const std::vector<Link>& links);

// One record of the traffic work file.
using Traffic = kavmir_import::WorkTraffic;

// A traffic record of `address` and `lines`, the 16 values of lines 2 to
// 17 in their order: bytes received and sent of netmail, echomail, files
// and TICs, then the items received of the four kinds, then the items sent.
Traffic TrafficOf(std::string address, const std::vector<std::int64_t>& lines);

// The 17 lines of each record.
std::string TrafficWorkFile(const std::vector<Traffic>& records);

// --- Bytes no host writes ----------------------------------------------------

// Lines of a record of each kind.
inline constexpr std::size_t kSessionLines = 12;
inline constexpr std::size_t kNumberedSessionLines = 13;
inline constexpr std::size_t kLinkLines = 13;
inline constexpr std::size_t kTrafficLines = 17;

// Lines of a session record of `kind`.
constexpr std::size_t SessionLines(SessionFile kind) {
  return kind == SessionFile::kNumbered ? kNumberedSessionLines : kSessionLines;
}

// `file`, a work file of CR LF lines and records of `record_lines` lines,
// with line `line` (1 for the first) of record `record` (0 for the first)
// replaced by `bytes`, taken as they stand; the line keeps its CR LF.
// Throws std::out_of_range when the file has no such line.
std::string WithLine(std::string file, std::size_t record_lines,
                     std::size_t record, std::size_t line,
                     std::string_view bytes);

// `file` with every CR LF replaced by `line_end`.
std::string WithLineEnds(std::string_view file, std::string_view line_end);

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_WORK_FILES_H_
