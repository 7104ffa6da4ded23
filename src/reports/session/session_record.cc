// SPDX-License-Identifier: MIT

#include "reports/session/session_record.h"

#include "textfile/record_reader.h"

namespace kavmir {

namespace {

// ReadSessionFields takes any Fields type with Integer, Text and Skip steps, both the record
// reader's fields and a FieldCursor, and joins them with &&, so the first step that fails ends the
// chain and the fields after it are not assigned.
template <typename Fields>
bool ReadSessionFields(Fields& fields, SessionLayout layout,
                       SessionRecord* record, bool keep_address = true) {
  // Cleared before reading so that a plain record never keeps a line number left in the struct by
  // an earlier numbered record.
  record->line_number = 0;
  // The steps follow the file's line order: flags, the line number (numbered layout only),
  // address, four skipped lines, speed, bytes sent, bytes received, rate and the two stamps. That
  // makes 12 lines plain and 13 numbered.
  return fields.Integer(&record->flags) &&
         (layout != SessionLayout::kNumbered ||
          fields.Integer(&record->line_number)) &&
         (keep_address ? fields.Text(&record->remote_address)
                       : fields.Skip()) &&
         // Lines 3 to 6: no session report reads them.
         fields.Skip() && fields.Skip() && fields.Skip() && fields.Skip() &&
         fields.Text(&record->connect_speed) &&
         fields.Integer(&record->bytes_sent) &&
         fields.Integer(&record->bytes_received) &&
         fields.Integer(&record->cps) && fields.Text(&record->start_stamp) &&
         fields.Text(&record->end_stamp);
}

}  // namespace

bool ReadSessionRecord(TextFile& file, SessionLayout layout,
                       SessionRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    return ReadSessionFields(fields, layout, record);
  });
}

bool ReadSessionFigures(TextFile& file, SessionLayout layout,
                        SessionRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    return ReadSessionFields(fields, layout, record, /*keep_address=*/false);
  });
}

// The record is a throwaway, since the caller only asks whether every step succeeded.
bool CursorTakesSessionRecord(FieldCursor& cursor, SessionLayout layout) {
  SessionRecord record;
  return ReadSessionFields(cursor, layout, &record);
}

// The success flag is dropped: the caller gets whatever the read filled in, even when a value did
// not convert.
SessionRecord ReadSessionRecord(TextFile& file, SessionLayout layout) {
  SessionRecord record;
  (void)ReadSessionRecord(file, layout, &record);
  return record;
}

}  // namespace kavmir
