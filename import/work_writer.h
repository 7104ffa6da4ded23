// SPDX-License-Identifier: MIT
//
// The work files a host hands the report library, written by the rules
// the library's readers keep (docs/WORK-FILES.md tells every line):
//
//  - CP866 text, one value a line, each line ended by CR LF;
//  - an integer line holds a decimal integer from 0 to 2147483647: larger
//    values are clamped (and counted, so the caller can warn);
//  - a text line holds at most 255 bytes and no control byte: no CR or LF
//    (a remote's text must never add or split a record) and no 0x1A (the
//    readers' end mark). Texts are taken as bytes from anywhere: valid
//    UTF-8 is converted to CP866 ("?" for what CP866 lacks), any other
//    text is kept byte for byte (it is most likely CP866 already); control
//    bytes become spaces.
//
// Four record kinds (session, numbered session, link, traffic) and the rows
// of the lines file that `kavmir-report lines` reads (UTF-8, "|"-separated)
// are written here and nowhere else: the importer, the tests, the
// benchmarks and the fuzz corpus all write through these routines.

#ifndef KAVMIR_IMPORT_WORK_WRITER_H_
#define KAVMIR_IMPORT_WORK_WRITER_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "civil_time.h"

namespace kavmir_import {

// The files of a work folder, as the importer writes them and the node's
// report reads them.
inline constexpr const char* kSessionsFile = "sessions.txt";
inline constexpr const char* kNumberedSessionsFile = "sessions-numbered.txt";
inline constexpr const char* kLinksFile = "links.txt";
inline constexpr const char* kTrafficFile = "traffic.txt";
inline constexpr const char* kLinesFile = "lines.txt";

// Bits of a session record's first line.
inline constexpr std::int32_t kSessionAborted = 0x10;
inline constexpr std::int32_t kSessionIncoming = 0x100;
inline constexpr std::int32_t kSessionBbsCall = 0x1000;
inline constexpr std::int32_t kSessionOutgoing = 0x2000;
inline constexpr std::int32_t kSessionTcpIp = 0x20000;

// The largest value an integer line holds.
inline constexpr std::int64_t kWorkIntegerMax = 2147483647;
// The longest text line, in bytes.
inline constexpr std::size_t kWorkTextMax = 255;

// What the writer had to change to keep the rules; the caller warns.
struct WorkWriteCounts {
  std::int64_t values_clamped = 0;  // integers outside 0..2147483647
  std::int64_t texts_cut = 0;       // texts longer than 255 bytes
  std::int64_t texts_cleaned = 0;   // texts that held control bytes
};

// One session. `line_number` is written only in the numbered form.
struct WorkSession {
  std::int32_t flags = 0;
  std::int64_t line_number = 1;
  std::string address;  // line 2: the remote's FTN address
  std::string akas;     // lines 3 to 6, which the session reports skip:
  std::string station;  //   the remote's addresses (space-separated),
  std::string sysop;    //   station, sysop and mailer, as a link record
  std::string mailer;   //   has them
  std::string speed;    // line 7: connection speed, digits (or a word)
  std::int64_t sent = 0;
  std::int64_t received = 0;
  std::int64_t cps = 0;  // 0 when there is no rate
  std::string start;     // WorkStamp() form: clock in characters 13 to 17
  std::string end;
};

enum class SessionForm {
  kPlain,     // 12 lines
  kNumbered,  // 13 lines: the line number after the flags
};

// One link.
struct WorkLink {
  std::int32_t flags = 0;      // line 1: the session flags its sessions share
  std::string address;         // line 2
  std::string akas;            // line 3: its addresses, space-separated
  std::string station;         // line 4
  std::string sysop;           // line 5
  std::string mailer;          // line 6
  std::string speed;           // line 7: as its sessions' line 7
  std::int64_t sent = 0;       // line 8
  std::int64_t received = 0;   // line 9
  std::int64_t cps = 0;        // line 10: bytes a second over its time
  std::string time = "00:00";  // line 11: time on line, HH:MM (hours may
                               // run past 99)
  std::string last_session;    // line 12: start stamp of its last session
  std::int64_t sessions = 0;   // line 13
};

// Kinds of traffic, in the order of the traffic record.
enum TrafficKind { kNetmail = 0, kEchomail = 1, kFiles = 2, kTics = 3 };
inline constexpr int kTrafficKinds = 4;

// One link's traffic by kind.
struct WorkTraffic {
  std::string address;
  std::array<std::int64_t, kTrafficKinds> bytes_received{};
  std::array<std::int64_t, kTrafficKinds> bytes_sent{};
  std::array<std::int64_t, kTrafficKinds> items_received{};  // lines 10-13
  std::array<std::int64_t, kTrafficKinds> items_sent{};      // lines 14-17
};

// One row of the lines file.
struct WorkLine {
  std::string name;  // UTF-8
  std::int64_t days_back = 0;
  std::string from_hour;  // at most two characters each
  std::string to_hour;
};

// The text of a text line: CP866, at most 255 bytes, no control byte.
std::string WorkText(std::string_view raw, WorkWriteCounts* counts);

// The value of an integer line: `value` clamped to 0..2147483647.
std::int64_t WorkInteger(std::int64_t value, WorkWriteCounts* counts);

// "06 Dec 2026 09:05:10": day, English month, year, clock; characters 13
// to 17 are HH:MM and the first 12 hold no colon.
std::string WorkStamp(const CivilTime& time);

// "HH:MM" of a number of seconds, to the nearest minute (a half minute up);
// hours take as many
// digits as they need (at least two).
std::string WorkDuration(std::int64_t seconds);

// Records, appended to `out` with their CR LF line ends.
void AppendSessionRecord(const WorkSession& session, SessionForm form,
                         std::string* out, WorkWriteCounts* counts);
// A session in both forms, as AppendSessionRecord writes and counts them
// with one call for each, every text converted once. REQUIRES: `plain` and
// `numbered` are different strings.
void AppendSessionRecords(const WorkSession& session, std::string* plain,
                          std::string* numbered, WorkWriteCounts* counts);
void AppendLinkRecord(const WorkLink& link, std::string* out,
                      WorkWriteCounts* counts);
void AppendTrafficRecord(const WorkTraffic& traffic, std::string* out,
                         WorkWriteCounts* counts);

// A row of the lines file, "name | days back | from | to" and LF, which
// its reader always takes back: the name in UTF-8 of CP866 characters, at
// most 255, without "|" or control bytes and not starting with "#"; hours
// cut to two digits.
void AppendLinesRow(const WorkLine& line, std::string* out);

// A work file written through a buffer under a temporary name beside its
// final path, and moved there by Commit() when it is whole; a file never
// committed is removed by the destructor. On Windows, where a rename does
// not replace, the old file is removed first.
class WorkFileOutput {
 public:
  explicit WorkFileOutput(std::string path);
  ~WorkFileOutput();
  WorkFileOutput(const WorkFileOutput&) = delete;
  WorkFileOutput& operator=(const WorkFileOutput&) = delete;

  // Creates the temporary file; false (with a reason) when it cannot.
  [[nodiscard]] bool Open(std::string* error);
  // The buffer records are appended to; flushed as it grows.
  std::string* buffer() { return &buffer_; }
  // Writes the buffer out when it holds more than a block.
  [[nodiscard]] bool MaybeFlush(std::string* error);
  // Writes what is left, flushes and closes the temporary file.
  [[nodiscard]] bool Finish(std::string* error);
  // Moves the finished file to its path.
  [[nodiscard]] bool Commit(std::string* error);

  const std::string& path() const { return path_; }

 private:
  bool Flush(std::string* error);

  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool finished_ = false;
  bool committed_ = false;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_WORK_WRITER_H_
