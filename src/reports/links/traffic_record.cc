// SPDX-License-Identifier: MIT

#include "reports/links/traffic_record.h"

#include "textfile/record_reader.h"

namespace kavmir {

bool ReadTrafficRecord(TextFile& file, TrafficRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    if (!fields.Text(&record->address)) return false;
    for (MailKind kind : kMailKinds) {
      if (!fields.Integer(&record->received[kind]) ||
          !fields.Integer(&record->sent[kind])) {
        return false;
      }
    }
    for (MailKind kind : kMailKinds) {
      if (!fields.Integer(&record->items_first[kind])) return false;
    }
    for (MailKind kind : kMailKinds) {
      if (!fields.Integer(&record->items_second[kind])) return false;
    }
    return true;
  });
}

TrafficRecord ReadTrafficRecord(TextFile& file) {
  TrafficRecord record;
  (void)ReadTrafficRecord(file, &record);
  return record;
}

}  // namespace kavmir
