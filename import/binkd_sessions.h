// SPDX-License-Identifier: MIT
//
// binkd's sessions, put together from the lines of its log.
//
// binkd writes each session from a process of its own (a forked child), so
// the lines of concurrent sessions interleave and only the process id in
// brackets tells them apart. The tracker keeps one open session per id:
//
//  - a session starts at "incoming session with" / "outgoing session with"
//    (before 1.0: "session with HOST (IP)", outgoing when a "call to" of
//    the same process came before it);
//  - it ends at its "done (...)" line; when the process was killed its
//    parent writes "process PID exited by signal N" (the session ends
//    there), and when the process ended otherwise ("rc(PID)=N"), was
//    replaced by a new start line or a BEGIN of the same id (ids are
//    reused), went silent for two days while the log went on, or the log
//    ended, the session ends at its own last line. Only a "done ... OK"
//    makes a session whole; all others are aborted;
//  - the remote is the first "addr:" line (its main address, also when the
//    session was refused busy), else the address of the "done" line, else
//    the address the process called, else "?";
//  - bytes are those of the "done" line, or the sum of the "sent:" and
//    "rcvd:" lines of a session without one; files come from those lines,
//    their kind from their names.
//
// A "call to" that never reaches a session start (the next line of its
// process says "connection ... failed", or the process ends) is a call
// that did not connect; it is counted, with its day, not made a session.
//
// Finished sessions are handed to the sink in the order they started, each
// with its slot (the sink may take the session's contents, or swap them
// for others: the tracker clears what it gets back before using it again): the
// lowest number not held by a session still open when it started. The tracker
// holds only open sessions and those that started after the oldest open one, so
// its memory follows the sessions in flight, not the length of the log.

#ifndef KAVMIR_IMPORT_BINKD_SESSIONS_H_
#define KAVMIR_IMPORT_BINKD_SESSIONS_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "binkd_line.h"
#include "log_calendar.h"
#include "work_writer.h"

namespace kavmir_import {

// A sum of byte counts that stops at the largest count instead of
// wrapping: binkd's sizes are 64-bit, and sums of them may pass 2^64.
inline std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// Kind of a file by its name: "*.pkt" (and a sent "*.?ut") netmail;
// "*.su? *.mo? *.tu? *.we? *.th? *.fr? *.sa?" echomail bundles; "*.?ic"
// TIC files; everything else files. Case does not matter.
TrafficKind KindOfFile(std::string_view name, std::string_view local_path);

struct SessionFile {
  std::string name;  // the name on the wire
  bool sent = false;
  std::uint64_t size = 0;
  TrafficKind kind = kFiles;
};

struct ImportedSession {
  std::uint64_t sequence = 0;  // 0 for the first session to start
  std::int64_t slot = 1;
  PlacedStamp start;
  PlacedStamp end;
  bool outgoing = false;
  bool aborted = true;
  bool killed = false;
  std::string remote = "?";       // main address, no domain
  std::vector<std::string> akas;  // as presented, main first, no domains
  std::string station, sysop, location, mailer;  // raw bytes
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::vector<SessionFile> files;
  std::size_t source_file = 0;  // the start line's file and line
  std::int64_t source_line = 0;
};

// Exchanges two sessions member by member: cheaper than the general
// std::swap (a move into a temporary and two moves back), and every
// string keeps its room on one side or the other.
void SwapSessions(ImportedSession* a, ImportedSession* b) noexcept;

class BinkdSessionTracker {
 public:
  using Sink = std::function<void(ImportedSession&&)>;

  explicit BinkdSessionTracker(Sink sink);
  ~BinkdSessionTracker();
  BinkdSessionTracker(const BinkdSessionTracker&) = delete;
  BinkdSessionTracker& operator=(const BinkdSessionTracker&) = delete;

  // Takes the next line of the log (in the order of the files and lines),
  // placed in the log's calendar; `position` is the calendar's running
  // second count of it (LogCalendar::Seconds).
  void Line(const BinkdLine& line, const PlacedStamp& stamp,
            std::int64_t position, std::size_t file, std::int64_t number);

  // The end of the log: every open session ends at its last line, every
  // pending call did not connect, every session is handed on.
  void Finish();

  // Calls that never became a session, by the day of their "call to".
  const std::map<std::tuple<std::int32_t, int, int>, std::int64_t>&
  calls_not_connected() const {
    return calls_not_connected_;
  }
  // The node's own addresses, where the log gives them (loglevel 5).
  const std::vector<std::string>& own_addresses() const {
    return own_addresses_;
  }
  // The most sessions open at once.
  std::size_t most_open() const { return most_open_; }

 private:
  struct Open;
  struct Call {
    std::string address;
    PlacedStamp stamp;
  };

  void Start(const BinkdLine& line, const PlacedStamp& stamp,
             std::int64_t position, std::size_t file, std::int64_t number);
  // Ends the session of `id` (which must be open): at `at`, or at its own
  // last line when `at` is null.
  void End(std::uint32_t id, const PlacedStamp* at);
  void CallNotConnected(const Call& call);
  void Emit();

  Sink sink_;
  std::unordered_map<std::uint32_t, std::unique_ptr<Open>> open_;
  std::map<std::uint64_t, Open*> open_by_sequence_;  // owned by open_
  std::unordered_map<std::uint32_t, Call> calls_;
  // Sessions by start order from the oldest one not yet handed on; a null
  // entry is a session still open.
  std::deque<std::unique_ptr<ImportedSession>> waiting_;
  std::uint64_t first_waiting_ = 0;  // sequence of waiting_.front()
  std::uint64_t next_sequence_ = 0;
  std::vector<bool> slots_;  // slot n + 1 held by an open session
  std::map<std::tuple<std::int32_t, int, int>, std::int64_t>
      calls_not_connected_;
  std::vector<std::string> own_addresses_;
  std::size_t most_open_ = 0;
  // Records of ended sessions kept for the next ones, with the room of
  // their strings and lists: a busy log starts hundreds of thousands.
  std::vector<std::unique_ptr<Open>> spare_opens_;
  std::vector<std::unique_ptr<ImportedSession>> spare_sessions_;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_BINKD_SESSIONS_H_
