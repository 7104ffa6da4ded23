#include "reports/session/session_record.h"

namespace kavmir {

SessionRecord ReadSessionRecord(TextFile& file, SessionLayout layout) {
  SessionRecord record;
  record.flags = ReadIntegerLine(file);
  if (layout == SessionLayout::kNumbered) record.line_number = ReadIntegerLine(file);
  record.remote_address = ReadTextLine(file);
  for (int unused = 0; unused < 4; ++unused) ReadTextLine(file);  // lines 3 to 6
  record.connect_speed = ReadTextLine(file);
  record.bytes_sent = ReadIntegerLine(file);
  record.bytes_received = ReadIntegerLine(file);
  record.cps = ReadIntegerLine(file);
  record.start_stamp = ReadTextLine(file);
  record.end_stamp = ReadTextLine(file);
  return record;
}

}  // namespace kavmir
