// SPDX-License-Identifier: MIT

#include "reports/links/link_record.h"

#include "base/arithmetic.h"
#include "page/format.h"
#include "textfile/record_reader.h"

namespace kavmir {

namespace {

// The 13 lines of a link record, through `fields`. Lines 1, 7, 10 and 12
// are the host's: read by their kind, not kept. With `keep_texts` false
// only the figures of the totals are kept (and the time on line): the
// other texts are passed over.
template <typename Fields>
bool LinkFields(Fields& fields, LinkRecord* record, bool keep_texts) {
  std::int32_t unused = 0;
  const auto text = [&](ShortText* value) {
    return keep_texts ? fields.Text(value) : fields.Skip();
  };
  const auto count = [&](std::int32_t* value) {
    return fields.Integer(keep_texts ? value : &unused);
  };
  return fields.Integer(&unused) && text(&record->address) &&
         text(&record->akas) && text(&record->station) &&
         text(&record->sysop) && text(&record->mailer) && fields.Skip() &&
         fields.Integer(&record->bytes_sent) &&
         fields.Integer(&record->bytes_received) && fields.Integer(&unused) &&
         fields.Text(&record->time_on_line) && fields.Skip() &&
         count(&record->sessions);
}

}  // namespace

bool ReadLinkRecord(TextFile& file, LinkRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    return LinkFields(fields, record, /*keep_texts=*/true);
  });
}

LinkRecord ReadLinkRecord(TextFile& file) {
  LinkRecord record;
  (void)ReadLinkRecord(file, &record);
  return record;
}

LinkTotals SumLinkFile(TextFile& file) {
  LinkTotals totals;
  LinkRecord record;
  while (!file.AtEndOfData()) {
    // Every line read, but only the figures of the totals kept.
    (void)ReadRecord(file, [&](auto& fields) {
      return LinkFields(fields, &record, /*keep_texts=*/false);
    });
    // The durations added as AddDurations adds them: minutes that wrap.
    totals.time_minutes = WrapAdd(ClockToMinutes(record.time_on_line.view()),
                                  totals.time_minutes);
    totals.traffic = WrapAdd(totals.traffic,
                             WrapAdd(record.bytes_sent, record.bytes_received));
  }
  return totals;
}

}  // namespace kavmir
