// SPDX-License-Identifier: MIT
//
// The rollback journal of a report.
//
// Before the first byte of a table reaches a report, the call writes what
// that table will overwrite into a journal beside the report: the report's
// old length, the offset from which the table is written (its old end, or
// the 0x1A the old text ends with) and the old bytes from there to the old
// end (at most 128). The journal is written whole, handed to stable
// storage and only then given its name, so it is either complete or not
// there. When the call ends, well or not, the report is whole or as it was,
// and the journal goes: its removal is the moment the table counts.
//
// A call that dies in between (the host killed or crashed, the power cut)
// leaves the journal. Whoever opens the report for writing next finds it,
// under the report's lock, and first puts the report back: the old bytes at
// the offset, the old length. So a report is always whole or as it was
// once it is used again. A journal whose check sum does not match is one
// that was being written when the call died, before the report was
// touched: it is removed, and the report left as it is. So is a journal of
// another file than the one now at the report's path (the report was
// removed or replaced since): the journal names the file it was written
// for by its identity on the machine.
//
// The journal of REPORT is REPORT.kavmir-journal:
//
//   bytes   field
//   8       "KAVMIRJ1"
//   8       old length of the report, little-endian signed
//   8       offset the table is written from, little-endian signed
//   16      the report's identity: volume and file (platform::FileId),
//           little-endian
//   4       n = old length - offset (0 to 128), little-endian
//   n       the report's old bytes from the offset on
//   4       FNV-1a (32 bits) of every byte before it, little-endian
//
// Only a holder of the report's write lock reads, writes or removes its
// journal.

#ifndef KAVMIR_TEXTFILE_REPORT_JOURNAL_H_
#define KAVMIR_TEXTFILE_REPORT_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "textfile/platform.h"

namespace kavmir {

struct ReportJournal {
  platform::FileId report;  // the file the journal was written for
  std::int64_t old_size = 0;
  std::int64_t first = 0;  // the table is written from here
  std::string tail;        // the old bytes [first, old_size)

  static constexpr std::size_t kMaxTail = 128;
};

// "REPORT.kavmir-journal".
std::string JournalPath(std::string_view report_path);

// The journal's bytes, and back; Decode fails on anything but a whole
// journal.
std::string EncodeJournal(const ReportJournal& journal);
[[nodiscard]] bool DecodeJournal(std::string_view bytes,
                                 ReportJournal* journal);

// Writes the journal of `report_path` whole and durable, then names it.
// REQUIRES: the report's write lock; no journal there.
platform::IoResult WriteJournal(platform::Platform& platform,
                                std::string_view report_path,
                                const ReportJournal& journal);

// The journal of `report_path`: kOk with *found false when there is none;
// *found true with *whole false for a journal that was cut short in its
// writing.
platform::IoResult ReadJournal(platform::Platform& platform,
                               std::string_view report_path, bool* found,
                               bool* whole, ReportJournal* journal);

// Removes the journal of `report_path`, and tries to make that outlive a
// power cut (a failure of that is no failure: a journal that comes back
// puts back the old report, which is all it can do). kOk when there is no
// journal any more.
platform::IoResult RemoveJournal(platform::Platform& platform,
                                 std::string_view report_path);

// Puts the open report back to the journal's state: the old bytes at the
// offset, the old length, handed to stable storage. The file position is
// left anywhere.
platform::IoResult RestoreFromJournal(platform::Platform& platform,
                                      platform::NativeFile report,
                                      const ReportJournal& journal);

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_REPORT_JOURNAL_H_
