// SPDX-License-Identifier: MIT
//
// The sections under a line summary: the histogram by time, the histogram
// by sessions and the average connection speed.
//
// Each section stands at the left margin under a boxed heading and draws
// horizontal bars of block characters, 40 blocks for 100 %, against a
// fixed scale. The sections read only the LineTotals and the period length
// the summary call gathered and the caller's switch record; they never read
// the work file. Both forms of the summary share one bar routine; what the
// forms differ in comes in as SectionTexts.

#ifndef KAVMIR_REPORTS_SUMMARY_SUMMARY_HISTOGRAMS_H_
#define KAVMIR_REPORTS_SUMMARY_SUMMARY_HISTOGRAMS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/short_text.h"
#include "frame/switches.h"
#include "reports/summary/line_totals.h"
#include "textfile/text_file.h"

namespace kavmir {

// What the sections of one form of the summary differ in.
struct SectionTexts {
  std::string_view time_heading;
  std::string_view whole_line_label;  // 24 characters ending in "│"
  std::string_view sessions_heading;
  bool has_bbs_bars;
  bool has_speed_section;
};

// One line of either histogram: the part X against the whole D.
struct SummaryBar {
  std::string_view label;  // 24 characters ending in "│"
  std::string_view block;  // one block character
  std::int32_t part = 0;
  std::int32_t whole = 1;  // REQUIRES: not 0
  // A group whose presence count is not 0 never shows an empty bar.
  std::int32_t presence = 0;
};

// Bars are not cut at the scale's end, but they stop at 200 blocks (five
// times the full scale): far past the page already, and short enough that
// the share behind the blocks always fits the line's 255 characters. The
// share still tells the true figure.
inline constexpr std::int32_t kMaxBarBlocks = 200;

// The bar behind the label: the blocks, one space, the share and "%".
ShortText SummaryBarText(const SummaryBar& bar);

// Writes the label and the bar text as one line; with `spacer` the axis
// line follows.
void WriteSummaryBar(TextFile& report, const SummaryBar& bar, bool spacer);

// The line of the speed section.
ShortText SpeedLine(const LineTotals& totals, const ShortText& nominal_speed);

// Writes the sections whose switches are on, in their fixed order.
// `period_minutes` is the whole of the whole-line bar (never 0);
// `nominal_speed` is the text of the host's record, used only by the speed
// section.
void WriteSummarySections(TextFile& report, const LineTotals& totals,
                          std::int32_t period_minutes,
                          const SectionTexts& texts,
                          const Switches<KavmirSummarySwitch>& on,
                          const ShortText& nominal_speed);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SUMMARY_SUMMARY_HISTOGRAMS_H_
