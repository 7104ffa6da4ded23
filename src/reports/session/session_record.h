// SPDX-License-Identifier: MIT
//
// The session work file: one record per mail session, one value per line.
//
// SessionRecord has 12 lines; NumberedSessionRecord has the number of the
// line the session ran on as an extra integer after the flags. A reader
// always takes a record whole and in order, so it stays in step with the
// file even where it ignores most fields; the end of the stream is found
// only between records (TextFile::AtEndOfData). Values past the end of a
// file cut short read as 0 and empty texts.

#ifndef KAVMIR_REPORTS_SESSION_SESSION_RECORD_H_
#define KAVMIR_REPORTS_SESSION_SESSION_RECORD_H_

#include <cstdint>
#include <string_view>

#include "base/short_text.h"
#include "textfile/text_file.h"

namespace kavmir {

class FieldCursor;

// SessionFlags bits; other bits are ignored.
inline constexpr std::int32_t kSessionAborted = 0x10;
inline constexpr std::int32_t kSessionIncoming = 0x100;
inline constexpr std::int32_t kSessionBbsCall = 0x1000;
inline constexpr std::int32_t kSessionOutgoing = 0x2000;
inline constexpr std::int32_t kSessionTcpIp = 0x20000;

struct SessionRecord {
  std::int32_t flags = 0;        // SessionFlags
  std::int32_t line_number = 0;  // numbered records only
  ShortText remote_address;
  ShortText connect_speed;  // bits per second as text
  std::int32_t bytes_sent = 0;
  std::int32_t bytes_received = 0;
  std::int32_t cps = 0;  // 0 when the host has no rate
  ShortText start_stamp;
  ShortText end_stamp;

  bool Has(std::int32_t bit) const { return (flags & bit) != 0; }
  // Characters 13 to 17 of the stamps: the HH:MM clock texts (shorter when
  // the stamp is shorter). They view the record's own stamps.
  std::string_view StartClock() const { return ClockOf(start_stamp); }
  std::string_view EndClock() const { return ClockOf(end_stamp); }

 private:
  static std::string_view ClockOf(const ShortText& stamp) {
    const std::string_view text = stamp.view();
    return text.size() > 12 ? text.substr(12, 5) : std::string_view();
  }
};

enum class SessionLayout {
  kPlain,     // SessionRecord, 12 lines
  kNumbered,  // NumberedSessionRecord, 13 lines
};

// Reads one record, every line of it, into `record` (which the caller
// keeps from record to record); false when a value did not convert (it
// reads as 0) or reading failed. REQUIRES: `file` open for reading.
bool ReadSessionRecord(TextFile& file, SessionLayout layout,
                       SessionRecord* record);
// The same, as a value.
SessionRecord ReadSessionRecord(TextFile& file, SessionLayout layout);
// The same, every line read, but the remote's address not kept (it is left
// as it was): what the totals and charts of the sessions take.
bool ReadSessionFigures(TextFile& file, SessionLayout layout,
                        SessionRecord* record);
// Reads one record through `cursor` (record_reader.h): true when it lay
// whole in the cursor's block and read the plain way. For the look for
// record starts of part_reading.h.
bool CursorTakesSessionRecord(FieldCursor& cursor, SessionLayout layout);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SESSION_SESSION_RECORD_H_
