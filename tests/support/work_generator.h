// SPDX-License-Identifier: MIT
//
// Seeded work files and host records, for runs over the whole library.
//
// WorkGenerator writes the four kinds of work file a host hands the library
// (sessions, numbered sessions, links, traffic: CP866, one value a line) and
// the records it passes with a call (switch arrays, the summary switch
// record, the busy period, Dial-Up line records, line kinds), in three
// flavours:
//
//  - realistic: what a mailer's statistics look like: FTN addresses, modem
//    and TCP/IP speeds, byte counts from 0 to a few MB, stamps running
//    forward in time, session flags in their usual mixes, CR LF throughout;
//  - extreme: well-formed files at the limits: 32-bit extremes, 0, negative
//    values, byte counts at the unit boundaries (999, 1000, 1024, 1000.5K),
//    sums that wrap, durations past a day, lines near and past 255 bytes,
//    every flag combination, empty and blank files, records cut short, and
//    quotients that land on a rounding half (87 of 160 minutes, 9 of 56);
//  - hostile: bytes no host writes: random bytes, 0x1A in the middle, LF
//    line ends, stray CR, NUL bytes, malformed integers, huge tokens, a file
//    of another kind.
//
// The same seed gives the same bytes on every platform and compiler: the
// random source is our own (the <random> distributions are the standard
// library's choice). Nothing here uses GoogleTest or the library's
// internals; the records passed with a call are those of the public header,
// and the realistic records of the work files are written by the importer's
// work-file writer (import/work_writer.h), as a host writes them. The
// extreme and hostile flavours put their bytes in by hand.
//
// The realistic flavour is also the way to big work files: WorkFileWriter
// writes records straight into a file through a buffer, about 50 MB/s on
// one core, so a million sessions (some 145 MB) take two or three seconds.

#ifndef KAVMIR_TESTS_SUPPORT_WORK_GENERATOR_H_
#define KAVMIR_TESTS_SUPPORT_WORK_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"
#include "work_writer.h"

namespace kavmir_test {

// A small pseudo-random source (SplitMix64): fast, and the same sequence
// for a seed wherever it runs.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next();
  // A value in [0, bound); 0 when bound is 0.
  std::uint32_t Below(std::uint32_t bound);
  // A value in [low, high]. REQUIRES: low <= high.
  std::int64_t Between(std::int64_t low, std::int64_t high);
  // True in `percent` of the calls (0 to 100).
  bool Percent(std::uint32_t percent) { return Below(100) < percent; }
  // One byte, any value.
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }
  // One element of a non-empty list.
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t state_;
};

enum class WorkKind {
  kSession,          // 12 lines a record
  kNumberedSession,  // 13 lines: the line number after the flags
  kLink,             // 13 lines
  kTraffic,          // 17 lines
};

enum class Flavour { kRealistic, kExtreme, kHostile };

std::string_view WorkKindName(WorkKind kind);
// Lines a record of `kind` has.
std::size_t RecordLines(WorkKind kind);
std::string_view FlavourName(Flavour flavour);

// A generated work file and a few words on what is in it (for the reader
// of a failure: "extreme, 3 records, time 87/160, cut short").
struct GeneratedFile {
  std::string bytes;
  std::string note;
};

// Switch arrays as hosts fill them.
enum class SwitchPattern {
  kAllOn,        // every byte 1
  kAllOff,       // every byte 0
  kRandomBytes,  // any byte value; about half are 0 (any non-zero is on)
  kRandomBits,   // 0 or 1 each
  kOneOn,        // one byte on, the others off
  kOneOff,       // one byte off, the others on (as 0xFF)
};

std::string_view SwitchPatternName(SwitchPattern pattern);

// The Dial-Up line records of one MakeLinesTable call: `records` holds at
// least one record and at least `count` of them (a count of 0 or less
// still comes with one record, since the host passes a valid address).
struct LineRecords {
  std::vector<LineRecord> records;
  std::int32_t count = 0;
  std::string note;
};

class WorkGenerator {
 public:
  explicit WorkGenerator(std::uint64_t seed);

  Random& random() { return random_; }

  // --- Work files -----------------------------------------------------------

  // A whole work file of `kind` in `flavour`. Realistic files hold
  // `records` records; extreme and hostile ones take it as a size hint
  // (they may be empty, cut short or of random bytes).
  GeneratedFile WorkFile(WorkKind kind, Flavour flavour, int records);

  // Realistic link records whose times on line are `minutes`, in order:
  // {87, 73} gives one link 87 of 160 minutes.
  GeneratedFile LinkFileWithTimes(const std::vector<std::int64_t>& minutes);

  // Starts a new realistic file: picks the line's profile (Dial-Up,
  // TCP/IP or both) and sets the clock to the start of a week.
  void BeginRealisticFile();

  // Appends one realistic record of `kind` to `out`, CP866 and CR LF.
  // Successive session records run forward in time from the last
  // BeginRealisticFile().
  void AppendRealisticRecord(WorkKind kind, std::string* out);

  // --- Records passed with a call -----------------------------------------

  SwitchPattern PickSwitchPattern();
  std::vector<std::uint8_t> Switches(SwitchPattern pattern, std::size_t count);

  // The summary switch record: switch bytes by `pattern`, period hour texts
  // and a nominal speed (realistic ones, or anything a field can hold).
  SummarySwitches SummarySwitchRecord(SwitchPattern pattern, Flavour flavour);

  // Start hour and hour count, inside 0..23 and 1..48 for the realistic
  // flavour, often outside (up to the 32-bit extremes) for the others.
  BusyPeriod Period(Flavour flavour);

  // 0, 0x2002, 0x2005, and now and then another value.
  std::int32_t LineKind(Flavour flavour);

  // Dial-Up line records with names, days back and hour texts; counts of
  // 0, negative and several, and for the non-realistic flavours 32-bit
  // extremes of days back and hour texts of any length byte. The bytes the
  // library must not read hold random values.
  LineRecords Lines(Flavour flavour);

  // The report as it stands before a call: missing (nullopt), empty, text
  // of earlier tables, or text with a 0x1A end mark inside or outside the
  // last 128 bytes. `note` says which.
  std::optional<std::string> OldReport(std::string* note);

 private:
  // Realistic records, each appended to `out` with its CR LF line ends.
  void AppendSession(bool numbered, std::string* out);
  void AppendLink(std::string* out);
  void AppendTraffic(std::string* out);
  // Realistic values, appended to `out` without a line end.
  void AppendAddress(std::string* out);
  void AppendStamp(std::int64_t minute, std::string* out);
  std::int32_t ByteCount();

  GeneratedFile ExtremeFile(WorkKind kind, int records);
  GeneratedFile HostileFile(WorkKind kind, int records);
  // The lines of one extreme record of `kind`, each without its line end.
  std::vector<std::string> ExtremeRecord(WorkKind kind);
  // A file whose quotients land on a rounding half.
  GeneratedFile HalfFile(WorkKind kind);

  Random random_;

  // The realistic clock: minutes since 0:00 of the first day of the file,
  // and the profile of the file's line.
  std::int64_t minute_ = 0;
  std::uint32_t tcpip_percent_ = 0;

  // The records the realistic ones are filled in, reused from record to
  // record.
  kavmir_import::WorkSession session_;
  kavmir_import::WorkLink link_;
  kavmir_import::WorkTraffic traffic_;
};

// Writes realistic records of one kind straight into a file, in blocks of
// about a megabyte: the way to work files of a million records.
//
//   WorkFileWriter writer(path, WorkKind::kSession, /*seed=*/7);
//   if (!writer.Write(1000000) || !writer.Close()) ...
//
// The bytes are those WorkGenerator(seed) gives for
// BeginRealisticFile() and `records` AppendRealisticRecord() calls.
class WorkFileWriter {
 public:
  // Creates (or empties) the file at `path`; ok() tells whether that
  // worked.
  WorkFileWriter(const std::string& path, WorkKind kind, std::uint64_t seed);
  ~WorkFileWriter();
  WorkFileWriter(const WorkFileWriter&) = delete;
  WorkFileWriter& operator=(const WorkFileWriter&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  // Appends `records` more records; false once any write failed.
  [[nodiscard]] bool Write(std::uint64_t records);
  // Writes what is buffered and closes the file; false when a write or the
  // close failed. Further calls do nothing and return false.
  [[nodiscard]] bool Close();

 private:
  bool Flush();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  WorkKind kind_;
  WorkGenerator generator_;
  std::string buffer_;
};

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_WORK_GENERATOR_H_
