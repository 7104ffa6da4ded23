// The switch record of the two summary calls.
//
// Bytes 0 to 15 are one-byte switches (0 off, anything else on). Three
// length-prefixed texts follow in the same record: the first and the end
// hour of the reporting period (3 bytes each, at most 2 characters) and the
// line's nominal speed (a full text field). The host owns the record; the
// summary calls read it and clear the speed switch in it.

#ifndef KAVMIR_REPORTS_SUMMARY_SUMMARY_SWITCHES_H_
#define KAVMIR_REPORTS_SUMMARY_SUMMARY_SWITCHES_H_

#include <cstddef>
#include <cstdint>

#include "kavmir/kavmir.h"

namespace kavmir {

enum class SummarySwitch : std::size_t {
  kAllRow = 0,  // the all-sessions row and the label column of the head
  kBbsRow = 1,  // BBS row and BBS bars (dial-up form only)
  kIncomingRow = 2,
  kOutgoingRow = 3,
  kAbortedRow = 4,
  kSentColumn = 5,
  kReceivedColumn = 6,
  kTotalColumn = 7,
  kCpsColumn = 8,
  kOnlineColumn = 9,
  kTimeHistogram = 10,
  kSessionsHistogram = 11,
  kSpeedSection = KAVMIR_SUMMARY_SPEED_SECTION,
  kSessionsShareColumn = 13,
  kTimeShareColumn = 14,
  kBarSpacer = 15,
};

// Offsets and sizes of the texts behind the switches.
inline constexpr std::size_t kPeriodStartHourOffset =
    offsetof(SummarySwitches, PeriodStartHour);
inline constexpr std::size_t kPeriodEndHourOffset =
    offsetof(SummarySwitches, PeriodEndHour);
inline constexpr std::size_t kHourFieldSize = 3;  // length byte + 2 chars
inline constexpr std::size_t kNominalSpeedOffset =
    offsetof(SummarySwitches, NominalSpeed);

inline bool SwitchOn(const std::uint8_t* switches, SummarySwitch which) {
  return switches[static_cast<std::size_t>(which)] != 0;
}

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SUMMARY_SUMMARY_SWITCHES_H_
