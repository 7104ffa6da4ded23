#include "reports/links/link_record.h"

#include "base/arithmetic.h"
#include "page/format.h"

namespace kavmir {

void ReadLinkRecord(TextFile& file, LinkRecord* record) {
  file.ReadRecord([&](auto& fields) {
    // Lines 1, 7, 10 and 12 are the host's: read by their kind, not kept.
    std::int32_t unused = 0;
    return fields.Integer(&unused) && fields.Text(&record->address) &&
           fields.Text(&record->akas) && fields.Text(&record->station) &&
           fields.Text(&record->sysop) && fields.Text(&record->mailer) &&
           fields.Skip() && fields.Integer(&record->bytes_sent) &&
           fields.Integer(&record->bytes_received) && fields.Integer(&unused) &&
           fields.Text(&record->time_on_line) && fields.Skip() &&
           fields.Integer(&record->sessions);
  });
}

LinkRecord ReadLinkRecord(TextFile& file) {
  LinkRecord record;
  ReadLinkRecord(file, &record);
  return record;
}

LinkTotals SumLinkFile(TextFile& file) {
  LinkTotals totals;
  LinkRecord record;
  while (!file.AtEndOfData()) {
    // Every line read, as ReadLinkRecord reads it, but only the figures of
    // the totals kept.
    file.ReadRecord([&](auto& fields) {
      std::int32_t unused = 0;
      return fields.Integer(&unused) && fields.Skip() && fields.Skip() &&
             fields.Skip() && fields.Skip() && fields.Skip() && fields.Skip() &&
             fields.Integer(&record.bytes_sent) &&
             fields.Integer(&record.bytes_received) &&
             fields.Integer(&unused) && fields.Text(&record.time_on_line) &&
             fields.Skip() && fields.Integer(&unused);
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
