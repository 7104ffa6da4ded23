#include "reports/links/traffic_record.h"

namespace kavmir {

void ReadTrafficRecord(TextFile& file, TrafficRecord* record) {
  ReadTextField(file, &record->address);
  for (MailKind kind : kMailKinds) {
    record->received[kind] = ReadIntegerField(file);
    record->sent[kind] = ReadIntegerField(file);
  }
  for (MailKind kind : kMailKinds) {
    record->items_first[kind] = ReadIntegerField(file);
  }
  for (MailKind kind : kMailKinds) {
    record->items_second[kind] = ReadIntegerField(file);
  }
}

TrafficRecord ReadTrafficRecord(TextFile& file) {
  TrafficRecord record;
  ReadTrafficRecord(file, &record);
  return record;
}

}  // namespace kavmir
