// SPDX-License-Identifier: MIT
//
// The forms a report is shown or written in for people: UTF-8 text (what a
// terminal shows) and one self-contained HTML page. Both are made from the
// CP866 report the library wrote; the report itself never changes.
//
// UTF-8 text is the report as `view` shows it (kavmir_import::ScreenText)
// with the blanks at the end of every line dropped: the busy chart's hour
// labels run past column 80 in blanks, and an 80-column terminal would wrap
// them.
//
// The page holds the report split into its tables, one <pre> each with an
// anchor, and a table of contents. A table begins at
//   - a host's heading: a line of text, after an empty line (or at the
//     start), with a rule of "─" exactly under it (same indent, same
//     width), as ReportHost::Heading writes it; or
//   - a boxed title of the library: an empty line, then "┌───┐", then
//     "│ TITLE │▐", then "└───┘▐" (each centred), as the summary's charts
//     begin.
// Whatever comes before the first of them (the "created", "from" and "to"
// lines of a whole report) is a block of its own, outside the contents.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_FORMATS_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_FORMATS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_report {

enum class OutputFormat { kCp866, kUtf8, kHtml };

// "cp866", "utf8" or "html"; nullopt for anything else.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

// Drops the blanks (spaces and tabs) at the end of every line of a UTF-8
// text given piece by piece: a run of blanks is held back until the line
// goes on, and dropped when it ends (LF) or the text does. A run longer
// than kMostHeld is no report's margin (an endless input of blanks, say):
// it is let through, so that the memory held stays bounded.
class TrailingBlankTrimmer {
 public:
  static constexpr std::size_t kMostHeld = std::size_t{1} << 16;

  // What of `utf8` can be written now.
  std::string Feed(std::string_view utf8);

 private:
  std::string held_;  // blanks that may end the line
};

// A whole CP866 report as UTF-8 text: ScreenText without the blanks at
// the ends of lines.
std::string TrimmedScreenText(std::string_view cp866);

// `text` with "&", "<" and ">" written as character references (and '"',
// so that it may also stand in an attribute).
std::string HtmlEscape(std::string_view text);

// A part of a report: lines [first, end) of it.
struct ReportPart {
  std::string title;   // empty for the part before the first table
  bool boxed = false;  // begins at a boxed title (a chart of a table)
  std::size_t first = 0;
  std::size_t end = 0;
};

// Splits a report's lines (UTF-8, without line ends) into its parts by the
// rule above. The parts cover every line, in order; the first has no title
// when the report does not begin with a table.
std::vector<ReportPart> SplitReport(const std::vector<std::string>& lines);

// What the page says above the report, in UTF-8.
struct PageHead {
  std::string title;
  std::string period;  // empty: the period is not known
};

// The period of a report from its head: the text after `from_caption` and
// `to_caption` (UTF-8, e.g. "От  :") at the start of two lines before its
// first table, as "FROM — TO"; empty when the head lacks either.
std::string PeriodOfReport(std::string_view cp866,
                           std::string_view from_caption,
                           std::string_view to_caption);

// The page of a CP866 report.
std::string HtmlPage(std::string_view cp866, const PageHead& head);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_FORMATS_H_
