#include "reports/session/session_record.h"

namespace kavmir {

SessionRecord ReadSessionRecord(TextFile& file, SessionLayout layout) {
  SessionRecord record;
  record.flags = ReadIntegerField(file);
  if (layout == SessionLayout::kNumbered)
    record.line_number = ReadIntegerField(file);
  record.remote_address = ReadTextField(file);
  for (int unused = 0; unused < 4; ++unused)
    ReadTextField(file);  // lines 3 to 6
  record.connect_speed = ReadTextField(file);
  record.bytes_sent = ReadIntegerField(file);
  record.bytes_received = ReadIntegerField(file);
  record.cps = ReadIntegerField(file);
  record.start_stamp = ReadTextField(file);
  record.end_stamp = ReadTextField(file);
  return record;
}

}  // namespace kavmir
