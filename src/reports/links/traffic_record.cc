// SPDX-License-Identifier: MIT

#include "reports/links/traffic_record.h"

#include "textfile/record_reader.h"

namespace kavmir {

namespace {

// Used by both the file reader and the cursor check, so both take the fields in one order; it
// stops at the first field that fails, leaving the later fields untouched.
template <typename Fields>
bool TrafficFields(Fields& fields, TrafficRecord* record) {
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
}

}  // namespace

bool ReadTrafficRecord(TextFile& file, TrafficRecord* record) {
  return ReadRecord(
      file, [&](auto& fields) { return TrafficFields(fields, record); });
}

// The record is thrown away; only whether the cursor took every field matters.
bool CursorTakesTrafficRecord(FieldCursor& cursor) {
  TrafficRecord record;
  return TrafficFields(cursor, &record);
}

TrafficRecord ReadTrafficRecord(TextFile& file) {
  TrafficRecord record;
  (void)ReadTrafficRecord(file, &record);
  return record;
}

}  // namespace kavmir
