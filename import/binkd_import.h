// SPDX-License-Identifier: MIT
//
// The import of binkd's logs into work files: one pass over the logs. With
// the year given, each session is written as the pass hands it on;
// otherwise the sessions are spooled and written in a second pass, once
// the year is known.
//
//   ImportOptions options;
//   options.logs = {"binkd.log.1.gz", "binkd.log"};
//   options.out_dir = "work";
//   ImportResult result = ImportBinkdLogs(options);
//
// writes into out_dir, each file whole or not at all, and only when the
// import succeeds:
//   sessions.txt           session records in start order
//   sessions-numbered.txt  the same with each session's slot as its line
//   links.txt, traffic.txt one record per link (by its main address)
//   lines.txt              the node's TCP/IP line for `kavmir-report lines`
// and, when asked, a JSON account of what was imported (unclamped).
//
// Stamps are the log's local wall clock in the zone given; the year is
// given or inferred (the last line lies no later than the last log's
// modification time). Lengths of sessions are true elapsed seconds, so a
// session across a change of the clock is as long as it really was.

#ifndef KAVMIR_IMPORT_BINKD_IMPORT_H_
#define KAVMIR_IMPORT_BINKD_IMPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "civil_time.h"
#include "time_zone.h"

namespace kavmir_import {

struct ImportOptions {
  std::vector<std::string> logs;     // read in this order; "-" is stdin
  std::optional<CivilDate> from;     // sessions that start on these days of
  std::optional<CivilDate> to;       // the log's calendar (both inclusive)
  std::optional<std::int64_t> year;  // the year of the first line
  TimeZone zone;
  std::string out_dir;    // the work files; "" writes none
  std::string json_path;  // "" none, "-" standard output
  // Today's date in the zone, for the lines file's days back.
  CivilDate today;
  // The time the last log was last changed, for the year; nullopt takes
  // the last log's own modification time (the current time for stdin).
  std::optional<std::int64_t> reference_time;
  // Where the spool goes when there is no out_dir.
  std::string scratch_dir;
  // Two threads beside the caller's while the logs are read: one reads
  // (and inflates) each named log ahead, one writes the sessions when the
  // year is given. False does everything on the caller's thread; the
  // results are the same.
  bool threads = true;
};

struct ImportCounts {
  std::int64_t sessions = 0;  // in the period
  std::int64_t incoming = 0;
  std::int64_t outgoing = 0;
  std::int64_t aborted = 0;
  std::int64_t links = 0;
  std::int64_t calls_not_connected = 0;
  std::int64_t lines_not_understood = 0;  // in all the logs
  std::int64_t values_clamped = 0;        // in the work files
  std::int64_t texts_cut = 0;
  std::int64_t texts_cleaned = 0;
  std::int64_t lines_cut = 0;  // longer than the reader keeps
  std::int64_t lines_read = 0;
  std::int64_t sessions_outside = 0;  // read but outside --from/--to
};

enum class ImportStatus {
  kDone,
  kLogNotRead,    // a log could not be opened or read
  kNotBinkdLog,   // most lines of a log are not binkd's, or a console capture
  kOutputFailed,  // a work file or the JSON could not be written
};

struct ImportResult {
  ImportStatus status = ImportStatus::kDone;
  std::string error;  // what went wrong, for a person
  ImportCounts counts;
  std::int64_t first_year = 0;  // the year of the first line
  bool year_inferred = false;
  std::optional<CivilDate> first_day;  // days of the sessions imported
  std::optional<CivilDate> last_day;
  std::int64_t slots = 0;    // the most sessions open at once
  std::string node_address;  // our main address, if the log said
  std::string zone_name;
};

ImportResult ImportBinkdLogs(const ImportOptions& options);

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_BINKD_IMPORT_H_
