#include "reports/links/link_record.h"

#include "base/arithmetic.h"
#include "page/format.h"

namespace kavmir {

LinkRecord ReadLinkRecord(TextFile& file) {
  LinkRecord record;
  (void)ReadIntegerField(file);  // line 1, the host's
  record.address = ReadTextField(file);
  record.akas = ReadTextField(file);
  record.station = ReadTextField(file);
  record.sysop = ReadTextField(file);
  record.mailer = ReadTextField(file);
  (void)ReadTextField(file);  // line 7, the host's
  record.bytes_sent = ReadIntegerField(file);
  record.bytes_received = ReadIntegerField(file);
  (void)ReadIntegerField(file);  // line 10, the host's
  record.time_on_line = ReadTextField(file);
  (void)ReadTextField(file);  // line 12, the host's
  record.sessions = ReadIntegerField(file);
  return record;
}

std::int32_t LinkTotals::TimeMinutesOrOne() const {
  std::int32_t minutes = ClockToMinutes(time.view());
  return minutes == 0 ? 1 : minutes;
}

LinkTotals SumLinkFile(TextFile& file) {
  LinkTotals totals;
  while (!file.AtEndOfData()) {
    const LinkRecord record = ReadLinkRecord(file);
    totals.time = AddDurations(record.time_on_line.view(), totals.time.view());
    totals.traffic = WrapAdd(totals.traffic,
                             WrapAdd(record.bytes_sent, record.bytes_received));
  }
  return totals;
}

}  // namespace kavmir
