#include "reports/links/traffic_record.h"

namespace kavmir {

TrafficRecord ReadTrafficRecord(TextFile& file) {
  TrafficRecord record;
  record.address = ReadTextLine(file);
  for (std::size_t kind = 0; kind < kMailKinds; ++kind) {
    record.received[kind] = ReadIntegerLine(file);
    record.sent[kind] = ReadIntegerLine(file);
  }
  for (std::int32_t& items : record.items_first) items = ReadIntegerLine(file);
  for (std::int32_t& items : record.items_second) items = ReadIntegerLine(file);
  return record;
}

}  // namespace kavmir
