#include "reports/links/traffic_record.h"

namespace kavmir {

TrafficRecord ReadTrafficRecord(TextFile& file) {
  TrafficRecord record;
  record.address = ReadTextField(file);
  for (MailKind kind : kMailKinds) {
    record.received[kind] = ReadIntegerField(file);
    record.sent[kind] = ReadIntegerField(file);
  }
  for (MailKind kind : kMailKinds)
    record.items_first[kind] = ReadIntegerField(file);
  for (MailKind kind : kMailKinds)
    record.items_second[kind] = ReadIntegerField(file);
  return record;
}

}  // namespace kavmir
