// SPDX-License-Identifier: MIT
//
// The traffic work file: one record per link, how its traffic divides among
// the kinds of mail.
//
// A TrafficRecord is 17 lines with one value per line: the link's FTN
// address as a text line, then 16 integer lines - the bytes received and
// sent per kind, then the item counts in two groups of four. The reader
// always takes a record whole and in order, so it stays in step with the
// file; the end of the stream is found between records
// (TextFile::AtEndOfData). Values past the end of a file cut short read as
// 0 and an empty address. A malformed integer is left in the pending error
// of the text-file layer for the caller to look at.
//
// Plain value type; the caller owns the file.

#ifndef KAVMIR_REPORTS_LINKS_TRAFFIC_RECORD_H_
#define KAVMIR_REPORTS_LINKS_TRAFFIC_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/short_text.h"
#include "textfile/text_file.h"

namespace kavmir {

class FieldCursor;

// The kinds of mail, in the order the work file and the reports give them.
enum class MailKind : std::size_t { kNetmail, kEchomail, kFiles, kTics };
inline constexpr std::array<MailKind, 4> kMailKinds = {
    MailKind::kNetmail, MailKind::kEchomail, MailKind::kFiles, MailKind::kTics};

// One figure per kind of mail.
struct PerMailKind {
  std::array<std::int32_t, kMailKinds.size()> values = {};

  std::int32_t& operator[](MailKind kind) {
    return values[static_cast<std::size_t>(kind)];
  }
  std::int32_t operator[](MailKind kind) const {
    return values[static_cast<std::size_t>(kind)];
  }
  friend bool operator==(const PerMailKind&, const PerMailKind&) = default;
};

struct TrafficRecord {
  ShortText address;          // line 1
  PerMailKind received = {};  // lines 2, 4, 6, 8
  PerMailKind sent = {};      // lines 3, 5, 7, 9
  // Item counts in two groups (lines 10 to 13 and 14 to 17). Which group
  // counts the items sent and which the items received is the host's
  // business: the reports show only their sum.
  PerMailKind items_first = {};
  PerMailKind items_second = {};
};

// Reads one record, all 17 lines, into `record` (which the caller keeps
// from record to record); false when a value did not convert (it reads as
// 0) or reading failed. REQUIRES: `file` open for reading.
bool ReadTrafficRecord(TextFile& file, TrafficRecord* record);
// The same, as a value.
TrafficRecord ReadTrafficRecord(TextFile& file);
// Reads one record through `cursor` (record_reader.h): true when it lay
// whole in the cursor's block and read the plain way. For the look for
// record starts of part_reading.h.
bool CursorTakesTrafficRecord(FieldCursor& cursor);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_TRAFFIC_RECORD_H_
