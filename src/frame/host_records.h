// SPDX-License-Identifier: MIT
//
// The host's records, decoded once where a call takes them.
//
// A host hands the calls records of its own layout (kavmir.h): the summary
// switch record and the Dial-Up lines. Reports read them through these
// views, which take each field at its place in the record, within its
// size, and so never read a byte the host did not give.

#ifndef KAVMIR_FRAME_HOST_RECORDS_H_
#define KAVMIR_FRAME_HOST_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "base/short_text.h"
#include "kavmir/kavmir.h"

namespace kavmir {

// A length-prefixed text field of a host record, read within its size.
template <std::size_t kSize>
ShortText FieldText(const std::uint8_t (&field)[kSize]) {
  return ShortText::FromField(field, kSize);
}

// A little-endian 32-bit field of a host record.
inline std::int32_t FieldInt32(const std::uint8_t (&field)[4]) {
  const std::uint32_t value =
      std::uint32_t{field[0]} | (std::uint32_t{field[1]} << 8) |
      (std::uint32_t{field[2]} << 16) | (std::uint32_t{field[3]} << 24);
  return static_cast<std::int32_t>(value);
}

// The summary's record: its switch bytes, which the call may change (it
// clears the speed section where a line has none), and the three texts
// behind them.
struct SummaryRecordView {
  std::uint8_t* switches;
  ShortText period_start_hour;
  ShortText period_end_hour;
  ShortText nominal_speed;

  static SummaryRecordView Of(SummarySwitches* record) {
    return {record->Switch, FieldText(record->PeriodStartHour),
            FieldText(record->PeriodEndHour), FieldText(record->NominalSpeed)};
  }
};

// One Dial-Up line of the host's array.
struct LineView {
  ShortText name;
  std::int32_t days_back;
  ShortText from_hour;
  ShortText to_hour;

  static LineView Of(const LineRecord& record) {
    return {FieldText(record.LineName), FieldInt32(record.DaysBack),
            FieldText(record.FromHour), FieldText(record.ToHour)};
  }
};

}  // namespace kavmir

#endif  // KAVMIR_FRAME_HOST_RECORDS_H_
