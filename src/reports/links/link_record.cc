#include "reports/links/link_record.h"

namespace kavmir {

LinkRecord ReadLinkRecord(TextFile& file) {
  LinkRecord record;
  (void)ReadIntegerLine(file);  // line 1, the host's
  record.address = ReadTextLine(file);
  record.akas = ReadTextLine(file);
  record.station = ReadTextLine(file);
  record.sysop = ReadTextLine(file);
  record.mailer = ReadTextLine(file);
  (void)ReadTextLine(file);  // line 7, the host's
  record.bytes_sent = ReadIntegerLine(file);
  record.bytes_received = ReadIntegerLine(file);
  (void)ReadIntegerLine(file);  // line 10, the host's
  record.time_on_line = ReadTextLine(file);
  (void)ReadTextLine(file);  // line 12, the host's
  record.sessions = ReadIntegerLine(file);
  return record;
}

}  // namespace kavmir
