// Work files as the host writes them, for tests, benchmarks and the fuzz
// seed corpus.
//
// One writer per kind of work file. Values are given as texts (UTF-8,
// converted to CP866), integers included, so that a test can write a
// malformed one; every value stands on a line of its own, ended by CR LF
// unless a test asks for another line end.

#ifndef KAVMIR_TESTS_SUPPORT_WORK_FILES_H_
#define KAVMIR_TESTS_SUPPORT_WORK_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_test {

// A time stamp whose characters 13 to 17 are `clock` (HH:MM) and whose
// first 12 hold no colon: "13.12.2026  " followed by `clock`.
std::string Stamp(std::string_view clock);

// One session. Lines 3 to 6 hold what a link work file has there (its
// addresses, station, sysop and mailer), which the session reports skip.
struct Session {
  std::string flags = "0";
  std::string line_number = "1";  // numbered files only
  std::string address = "2:5020/1";
  std::string akas = "2:5020/1 2:5020/2";
  std::string station = "Station";
  std::string sysop = "Sysop";
  std::string mailer = "Mailer";
  std::string speed = "33600";
  std::string sent = "0";
  std::string received = "0";
  std::string cps = "0";
  std::string start = Stamp("09:05:10");
  std::string end = Stamp("09:15:59");
};

// A session given by its flags, its two time stamps and its bytes; every
// other line as Session has it.
Session SessionOf(std::int32_t flags, std::string start, std::string end,
                  std::int32_t sent = 0, std::int32_t received = 0);

// The detail tests' two sessions. An ordinary one: incoming, aborted (272),
// line 2, 1001 bytes sent, 999 received, 1234 CPS.
Session OrdinarySession();
// An incoming BBS call (4352) on line 3 from 2:5020/9 at 14400, 10:00 to
// 10:30; a table shows none of its address, counts and rate.
Session BbsCallSession();

enum class SessionFile {
  kPlain,     // 12 lines a session
  kNumbered,  // 13 lines: the line number after the flags
};

// The session work file of `sessions`.
std::string SessionWorkFile(const std::vector<Session>& sessions,
                            SessionFile kind = SessionFile::kPlain,
                            std::string_view line_end = "\r\n");

// One link of the link work file; texts in UTF-8.
struct Link {
  std::string address = "2:5020/1";
  std::string akas;
  std::string station;
  std::string sysop;
  std::string mailer;
  std::int32_t sent = 0;
  std::int32_t received = 0;
  std::string time = "00:00";
  std::int32_t sessions = 0;
};

// The 13 lines of each link. The lines no report uses hold values of their
// kind, so a reader that skips the wrong number of lines shows in every
// report.
std::string LinkWorkFile(const std::vector<Link>& links);

// One record of the traffic work file: the address, then `values`, lines 2
// to 17: received and sent netmail, echomail, files, TICs; then the items,
// first group netmail, echomail, files, TICs, second group likewise.
struct Traffic {
  std::string address;
  std::vector<std::string> values;
};

// The 17 lines of each record (the values as given, however many).
std::string TrafficWorkFile(const std::vector<Traffic>& records);

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_WORK_FILES_H_
