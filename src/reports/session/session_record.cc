#include "reports/session/session_record.h"

namespace kavmir {

void ReadSessionRecord(TextFile& file, SessionLayout layout,
                       SessionRecord* record) {
  record->flags = ReadIntegerField(file);
  record->line_number =
      layout == SessionLayout::kNumbered ? ReadIntegerField(file) : 0;
  ReadTextField(file, &record->remote_address);
  for (int unused = 0; unused < 4; ++unused) file.SkipTextField();  // 3 to 6
  ReadTextField(file, &record->connect_speed);
  record->bytes_sent = ReadIntegerField(file);
  record->bytes_received = ReadIntegerField(file);
  record->cps = ReadIntegerField(file);
  ReadTextField(file, &record->start_stamp);
  ReadTextField(file, &record->end_stamp);
}

SessionRecord ReadSessionRecord(TextFile& file, SessionLayout layout) {
  SessionRecord record;
  ReadSessionRecord(file, layout, &record);
  return record;
}

}  // namespace kavmir
