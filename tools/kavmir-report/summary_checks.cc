// SPDX-License-Identifier: MIT

#include "summary_checks.h"

#include <cstdio>

#include "kavmir/kavmir.h"
#include "log_input.h"

namespace kavmir_report {
namespace {

// Each session takes this many lines of the work file, so OnlineMinutes finds a session's field by
// taking the running line count modulo 12.
constexpr int kSessionLines = 12;
constexpr int kStartLine = 10;  // 0-based: the start stamp; the end follows

// Empty text counts as all digits, so an empty hour passes PeriodError, and PeriodMinutes then
// reads it as 0.
bool AllDigits(const std::string& text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// There is no overflow check: callers pass at most four digits (end and start of two each), so the
// value stays below 10000.
int Number(const std::string& text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// The minute of the day of a stamp's clock; nullopt when it has none.
std::optional<int> ClockMinute(std::string_view stamp) {
  // The stamp needs at least 17 characters so that substr(12, 5) holds the HH:MM clock in full.
  if (stamp.size() < 17) return std::nullopt;
  const std::string_view clock = stamp.substr(12, 5);
  // Positions 0, 1, 3 and 4 must be digits and position 2 a colon; "09:30" gives 9 * 60 + 30 =
  // 570.
  for (const std::size_t at : {0u, 1u, 3u, 4u}) {
    if (clock[at] < '0' || clock[at] > '9') return std::nullopt;
  }
  if (clock[2] != ':') return std::nullopt;
  const int hours = (clock[0] - '0') * 10 + (clock[1] - '0');
  const int minutes = (clock[3] - '0') * 10 + (clock[4] - '0');
  // "24:00" and "12:60" are refused, so the result stays within 0 to 1439.
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

// Hours are not wrapped, and minutes are zero-padded to two digits: 1500 gives "25:00" and 65
// gives "1:05".
std::string HoursText(std::int64_t minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld",
                static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

}  // namespace

bool CountsHours(const SummaryPeriod& period) {
  return period.tcpip_form || period.line_kind == KAVMIR_LINE_KIND_JOINED ||
         period.line_kind == KAVMIR_LINE_KIND_TCPIP;
}

std::string PeriodError(const SummaryPeriod& period) {
  const bool counts = CountsHours(period);
  // Start is checked before end, and the first bad text returns at once, so the message names only
  // one option.
  for (const auto& [option, text] : {std::pair{"--period-start", &period.start},
                                     std::pair{"--period-end", &period.end}}) {
    if (!AllDigits(*text)) {
      return std::string(option) + " '" + *text + "' is not a number of hours";
    }
    // In the count form the hours are the two texts joined, so two characters each give at most
    // four digits.
    if (text->size() > 2) {
      return std::string(option) + " " + *text +
             ": an hour takes at most 2 characters. For a period of more "
             "than 99 hours give the count split in two, end first, with "
             "--line-kind joined: --period-end 16 --period-start 8 for 168 "
             "hours";
    }
    // 24 is still allowed in the one-day form, while 25 is refused. The count form takes any two
    // digits.
    if (!counts && Number(*text) > 24) {
      return std::string(option) + " " + *text +
             " is not an hour of the day (0 to 24): with this line kind the "
             "period runs from --period-start to --period-end within one "
             "day; for a longer one give --line-kind joined and the hours as "
             "a count, e.g. --period-end 16 --period-start 8 for 168 hours";
    }
  }
  return "";
}

std::int64_t PeriodMinutes(const SummaryPeriod& period) {
  std::int64_t minutes = 0;
  if (CountsHours(period)) {
    // End text comes first: end "16" and start "8" join to "168", and 168 * 60 = 10080 minutes.
    const std::string hours = period.end + period.start;
    minutes = hours.empty() ? 0 : std::int64_t{Number(hours)} * 60;
  } else {
    const int start = period.start.empty() ? 0 : Number(period.start);
    const int end = period.end.empty() ? 0 : Number(period.end);
    // The added 24 keeps a negative difference in range. Start 22 and end 6 give (-16 % 24 + 24) %
    // 24 = 8 hours, which is 480 minutes. Equal hours give 0.
    minutes = ((end - start) % 24 + 24) % 24 * 60;
  }
  // A length of 0 (equal one-day hours, or both counts empty) is taken as a whole day of 1440
  // minutes.
  return minutes == 0 ? 1440 : minutes;
}

std::optional<std::int64_t> OnlineMinutes(const std::string& work_path) {
  kavmir_import::LogInput input({work_path});
  kavmir_import::LogLine line;
  std::int64_t index = 0;
  std::int64_t total = 0;
  std::optional<int> start;
  while (input.Next(&line)) {
    const std::int64_t field = index++ % kSessionLines;
    // Each session overwrites start, so a start stamp without a clock leaves nullopt and keeps an
    // earlier session's start from being used.
    if (field == kStartLine) start = ClockMinute(line.bytes);
    if (field == kStartLine + 1) {
      const std::optional<int> end = ClockMinute(line.bytes);
      // The wrap takes in a session over midnight: 23:50 (1430) to 00:10 (10) gives (-1420 % 1440
      // + 1440) % 1440 = 20 minutes.
      if (start && end) total += ((*end - *start) % 1440 + 1440) % 1440;
    }
  }
  // On a read error the partial total is dropped rather than returned.
  if (!input.error().empty()) return std::nullopt;
  return total;
}

std::string OnlineWarning(const SummaryPeriod& period, std::int64_t online) {
  // Every line kind except joined wraps, and that includes the TCP/IP kind.
  const bool wraps = period.line_kind != KAVMIR_LINE_KIND_JOINED;
  // A sum reaching a full day means the wrapped total seen by the library has already lost whole
  // days.
  if (wraps && online >= 1440) {
    return "the sessions were on line " + HoursText(online) +
           " hours together, but this line kind adds up on-line time within "
           "one day (modulo 24 hours): the on-line time and the share of time "
           "of all sessions are wrong. For a period longer than a day give "
           "--line-kind joined and the hours as a count, e.g. --period-end 16 "
           "--period-start 8 for 168 hours";
  }
  const std::int64_t minutes = PeriodMinutes(period);
  // Checked only after the wrap warning, so at most one warning is returned.
  if (online > minutes) {
    return "the sessions were on line " + HoursText(online) +
           " hours together, longer than the period of " + HoursText(minutes) +
           " hours" +
           (CountsHours(period)
                ? std::string()
                : " (from --period-start to --period-end within one day, "
                  "with this line kind)") +
           ": the share of time comes out over 100%";
  }
  return "";
}

}  // namespace kavmir_report
