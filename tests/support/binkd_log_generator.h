// SPDX-License-Identifier: MIT
//
// Seeded logs of a busy binkd node, line for line in the shapes binkd 1.1a
// writes: for the importer's benchmark, and for tests that need a log too
// long to write by hand.
//
// The node runs binkd as a daemon (a server manager and a client manager,
// each with its process id) for months on end. Links call in and are
// called, several at once: each session is written by a child process of
// its own, so the lines of concurrent sessions interleave and only the id
// in brackets tells them apart. What a log of such a node holds:
//
//  - sessions in and out with their banner (SYS ZYZ LOC NDL TIME VER at
//    loglevel 3), the remote's AKAs ("addr:"), options, "sending ... as
//    ...", "sent:", "receiving", "NAME -> PATH", "rcvd:" (netmail .pkt,
//    echomail bundles .su0 .mo1 ..., echomail .pkt, TICs and their files,
//    other files), and the "done" line with the counts and byte sums of
//    its "sent:" and "rcvd:" lines;
//  - calls that never connect, busy refusals both ways, probes of the port,
//    sessions cut by the remote or a timeout, now and then a session killed
//    by a signal (its parent writes "process N exited by signal 9") and a
//    restart of the daemon; poll clients (`binkd -p -P ADDR`) with their
//    own process now and then;
//  - the loglevel-4 lines (BEGIN, trying, connected, session closed, rc())
//    and the blank line before a process's first line;
//  - a few hundred links, whose texts are ASCII, CP866 or UTF-8 bytes;
//  - dates running forward over months and New Year, with no year in the
//    lines; process ids that wrap at pid_max and are reused.
//
// The same seed and options give the same bytes everywhere (the random
// source is kavmir_test::Random). Nothing here uses GoogleTest; the log's
// own counts come back in BinkdLogCounts, as the importer should find them.
//
// It makes some 280 MB of log a second on one core (a gigabyte in 3.5 s,
// about 6 s with the writing of the file); gzip at level 6 adds some 20 s
// a gigabyte. With the default options a gigabyte is a year of a busy hub
// (1800 sessions and calls a day, 1 December to 21 November), 100 MB its
// first five weeks (over New Year).

#ifndef KAVMIR_TESTS_SUPPORT_BINKD_LOG_GENERATOR_H_
#define KAVMIR_TESTS_SUPPORT_BINKD_LOG_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "civil_time.h"

namespace kavmir_test {

// Changes whenever the bytes a seed gives change: logs kept between runs
// carry it in their names.
constexpr int kBinkdLogGeneratorVersion = 1;

struct BinkdLogOptions {
  std::uint64_t seed = 2026;
  // The log ends at the first line past this many bytes on which no
  // session is open: new sessions stop here, open ones run to their end.
  std::uint64_t bytes = 1 << 20;
  // The day of the first line (wall clock, no zone).
  kavmir_import::CivilDate first_day{2025, 12, 1};
  int loglevel = 4;  // 2, 3 or 4
  int links = 300;
  // Sessions and calls a day, on average (more at night, bursts when the
  // node calls out after tossing).
  int sessions_per_day = 1800;
  std::uint32_t pid_max = 32768;
};

// What a generated log holds, counted as the importer counts it.
struct BinkdLogCounts {
  std::uint64_t bytes = 0;
  std::int64_t lines = 0;  // blank lines included
  std::int64_t blank_lines = 0;
  std::int64_t sessions = 0;  // session starts
  std::int64_t incoming = 0;  // with the probes of no known remote
  std::int64_t outgoing = 0;
  std::int64_t aborted = 0;  // all but those that end "done (..., OK, ...)"
  std::int64_t killed = 0;   // ended by their parent's "exited by signal"
  std::int64_t calls_not_connected = 0;
  std::int64_t links = 0;  // distinct main addresses of sessions
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
  std::int64_t daemon_starts = 0;
  std::int64_t poll_clients = 0;
  kavmir_import::CivilDate first_day;  // of the first and last line
  kavmir_import::CivilDate last_day;
};

class BinkdLogGenerator {
 public:
  // Takes each block of the log's bytes; false stops the writing.
  using Sink = std::function<bool(std::string_view)>;

  explicit BinkdLogGenerator(const BinkdLogOptions& options);
  ~BinkdLogGenerator();
  BinkdLogGenerator(const BinkdLogGenerator&) = delete;
  BinkdLogGenerator& operator=(const BinkdLogGenerator&) = delete;

  // Writes the whole log to `sink`, in blocks of about a megabyte; false
  // when the sink said so.
  [[nodiscard]] bool Write(const Sink& sink);
  const BinkdLogCounts& counts() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes one generated log to `plain_path` and, compressed as gzip -6
// does, to `gzip_path` (either may be ""; both hold the same log). False
// with a reason in *error when a file cannot be written.
[[nodiscard]] bool WriteBinkdLogFiles(const BinkdLogOptions& options,
                                      const std::string& plain_path,
                                      const std::string& gzip_path,
                                      BinkdLogCounts* counts,
                                      std::string* error);

// "100M" (10^6 bytes), "1G", "64K", "12345": bytes; nullopt-like 0 for
// anything else.
std::uint64_t ParseByteSize(std::string_view text);

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_BINKD_LOG_GENERATOR_H_
