#include "reports/links/link_record.h"

#include "base/arithmetic.h"
#include "page/format.h"

namespace kavmir {

void ReadLinkRecord(TextFile& file, LinkRecord* record) {
  (void)ReadIntegerField(file);  // line 1, the host's
  ReadTextField(file, &record->address);
  ReadTextField(file, &record->akas);
  ReadTextField(file, &record->station);
  ReadTextField(file, &record->sysop);
  ReadTextField(file, &record->mailer);
  file.SkipTextField();  // line 7, the host's
  record->bytes_sent = ReadIntegerField(file);
  record->bytes_received = ReadIntegerField(file);
  (void)ReadIntegerField(file);  // line 10, the host's
  ReadTextField(file, &record->time_on_line);
  file.SkipTextField();  // line 12, the host's
  record->sessions = ReadIntegerField(file);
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
    ReadLinkRecord(file, &record);
    // The durations added as AddDurations adds them: minutes that wrap.
    totals.time_minutes = WrapAdd(ClockToMinutes(record.time_on_line.view()),
                                  totals.time_minutes);
    totals.traffic = WrapAdd(totals.traffic,
                             WrapAdd(record.bytes_sent, record.bytes_received));
  }
  return totals;
}

}  // namespace kavmir
