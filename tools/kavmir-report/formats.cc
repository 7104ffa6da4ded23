// SPDX-License-Identifier: MIT

#include "formats.h"

#include "cp866.h"

namespace kavmir_report {
namespace {

// Turns a CP866 report into UTF-8 text and into a standalone HTML page. LinesOf converts the
// report and trims its lines. SplitReport cuts those lines into parts at host headings (a text
// over a rule of '─' as wide as it) and at boxed titles. HtmlPage then writes one pre per part,
// with a table of contents that nests a table's boxed charts under it. PeriodOfReport takes the
// period from captions in the untitled part before the first title, and TrailingBlankTrimmer keeps
// its held blanks between calls so that text can be fed in blocks.
constexpr std::string_view kRule = "─";
// A boxed title: "┌───┐", "│ TITLE │▐", "└───┘▐".
constexpr std::string_view kBoxTopLeft = "┌";
constexpr std::string_view kBoxTopRight = "┐";
constexpr std::string_view kBoxTitleHead = "│ ";
constexpr std::string_view kBoxTitleTail = " │▐";
constexpr std::string_view kBoxBottomLeft = "└";
constexpr std::string_view kBoxBottomRight = "┘▐";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Characters of a UTF-8 text (its bytes but the continuation bytes).
std::size_t CharCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    // Skips the 10xxxxxx continuation bytes, so '─', three bytes long, counts as one character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::size_t IndentOf(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

bool IsEmptyLine(std::string_view line) {
  return IndentOf(line) == line.size();
}

// `text` is `piece` `count` times, count > 0.
bool IsRepeated(std::string_view text, std::string_view piece,
                std::size_t* count) {
  // piece must not be empty; every call here passes kRule.
  if (text.empty() || text.size() % piece.size() != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += piece.size()) {
    if (text.substr(at, piece.size()) != piece) return false;
  }
  *count = text.size() / piece.size();
  return true;
}

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         text.substr(text.size() - tail.size()) == tail;
}

// A host's heading at `at`: the text, and the rule under it.
bool HeadingAt(const std::vector<std::string>& lines, std::size_t at,
               std::string* title) {
  // A heading needs a following line, and an empty line never starts one.
  if (at + 1 >= lines.size() || IsEmptyLine(lines[at])) return false;
  const std::string_view text = lines[at];
  const std::string_view rule = lines[at + 1];
  const std::size_t indent = IndentOf(text);
  std::size_t width = 0;
  // The rule must start at the heading's indent and hold one '─' for each character of the text: "
  // Итоги" (5 characters after 2 blanks) needs "  ─────".
  if (IndentOf(rule) != indent ||
      !IsRepeated(rule.substr(indent), kRule, &width) ||
      width != CharCount(text.substr(indent))) {
    return false;
  }
  *title = std::string(text.substr(indent));
  return true;
}

// A boxed title at `at`: the box's top, its text and its bottom.
bool BoxAt(const std::vector<std::string>& lines, std::size_t at,
           std::string* title) {
  // Each of the three lines is stripped of its own indent, so the box lines may be indented
  // differently.
  if (at + 2 >= lines.size()) return false;
  std::string_view top = lines[at];
  std::string_view middle = lines[at + 1];
  std::string_view bottom = lines[at + 2];
  top.remove_prefix(IndentOf(top));
  middle.remove_prefix(IndentOf(middle));
  bottom.remove_prefix(IndentOf(bottom));
  // width counts the '─' of the top. The bottom must have the same count, and the middle must be
  // width + 3 characters long: ┌───┐ has width 3, so a one-character title gives │ T │▐, which is
  // 6 characters.
  std::size_t width = 0;
  std::size_t bottom_width = 0;
  if (!StartsWith(top, kBoxTopLeft) || !EndsWith(top, kBoxTopRight) ||
      !IsRepeated(
          top.substr(kBoxTopLeft.size(),
                     top.size() - kBoxTopLeft.size() - kBoxTopRight.size()),
          kRule, &width)) {
    return false;
  }
  if (!StartsWith(bottom, kBoxBottomLeft) ||
      !EndsWith(bottom, kBoxBottomRight) ||
      !IsRepeated(bottom.substr(kBoxBottomLeft.size(),
                                bottom.size() - kBoxBottomLeft.size() -
                                    kBoxBottomRight.size()),
                  kRule, &bottom_width) ||
      bottom_width != width) {
    return false;
  }
  // The title fills the box but for a blank each side.
  if (!StartsWith(middle, kBoxTitleHead) || !EndsWith(middle, kBoxTitleTail) ||
      middle.size() < kBoxTitleHead.size() + kBoxTitleTail.size() ||
      CharCount(middle) != width + 3) {
    return false;
  }
  *title = std::string(middle.substr(
      kBoxTitleHead.size(),
      middle.size() - kBoxTitleHead.size() - kBoxTitleTail.size()));
  return true;
}

// The lines of a report as UTF-8 text, the blanks at their ends dropped.
std::vector<std::string> LinesOf(std::string_view cp866) {
  const std::string text = TrimmedScreenText(cp866);
  std::vector<std::string> lines;
  std::size_t at = 0;
  // A final newline adds no empty line, and a last line without one is still kept.
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Colours follow the reader's light or dark setting; pre keeps every report line unwrapped and
// scrolls sideways instead.
constexpr const char* kStyle = R"(:root {
  color-scheme: light dark;
  --text: #1d1d1b;
  --page: #fbfbf7;
  --link: #1f4fa8;
  --line: #c8c8c0;
}
@media (prefers-color-scheme: dark) {
  :root {
    --text: #dcdcd4;
    --page: #17191d;
    --link: #8fb6ff;
    --line: #45474d;
  }
}
body {
  margin: 1.5em auto;
  padding: 0 1em;
  max-width: 60em;
  color: var(--text);
  background: var(--page);
  font-family: system-ui, -apple-system, "Segoe UI", sans-serif;
}
a { color: var(--link); }
h1 { font-size: 1.4em; margin: 0 0 .8em; }
h1 .period { display: block; font-size: .75em; font-weight: normal; }
nav { border-bottom: 1px solid var(--line); margin-bottom: 1.5em; }
nav h2 { font-size: 1.1em; margin: 0 0 .4em; }
nav ul { margin: 0 0 1em; padding-left: 1.5em; }
nav ul ul { margin: 0; }
pre {
  font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas,
    "Courier New", monospace;
  font-size: 15px;
  /* The box-drawing characters fill the font's whole height: lines no
     farther apart than that make the frames join. */
  line-height: 1.15;
  font-variant-ligatures: none;
  font-kerning: none;
  letter-spacing: 0;
  tab-size: 8;
  margin: 0 0 1.5em;
  overflow-x: auto;
}
)";

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
  if (name == "cp866") return OutputFormat::kCp866;
  if (name == "utf8") return OutputFormat::kUtf8;
  if (name == "html") return OutputFormat::kHtml;
  return std::nullopt;
}

// Blanks are held back until the next character shows whether they end a line: a newline drops
// them, and anything else writes them first. Once kMostHeld blanks are held, the next blank writes
// them out, which keeps memory bounded; only the blanks still held at a line end are dropped.
// Blanks held when the input ends are never written.
std::string TrailingBlankTrimmer::Feed(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    if (IsBlank(c)) {
      if (held_.size() == kMostHeld) {
        out += held_;
        held_.clear();
      }
      held_.push_back(c);
      continue;
    }
    if (c == '\n') {
      held_.clear();
    } else {
      out += held_;
      held_.clear();
    }
    out.push_back(c);
  }
  return out;
}

std::string TrimmedScreenText(std::string_view cp866) {
  TrailingBlankTrimmer trimmer;
  return trimmer.Feed(kavmir_import::ScreenText(cp866));
}

// '"' is escaped so the text can sit inside a double-quoted attribute; apostrophes are left as
// they are.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::vector<ReportPart> SplitReport(const std::vector<std::string>& lines) {
  std::vector<ReportPart> parts(1);
  // Where the text of the current part ends: its last line that is not
  // empty, plus one; a box right under a heading belongs to the heading.
  std::size_t text_end = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // Titles are recognized only on the first line or right after an empty line.
    const bool after_empty = at == 0 || IsEmptyLine(lines[at - 1]);
    std::string title;
    bool boxed = false;
    if (after_empty && HeadingAt(lines, at, &title)) {
      boxed = false;
    } else if (after_empty && BoxAt(lines, at, &title)) {
      boxed = true;
      const ReportPart& current = parts.back();
      // If the heading's part so far holds only the heading and its rule, the box is that
      // heading's own and starts no part. Example: heading at 10, rule at 11, blank at 12, box at
      // 13; text_end is 12, which is not above 10 + 2, so the box stays in part 10.
      const bool heading_alone = !current.title.empty() && !current.boxed &&
                                 text_end <= current.first + 2;
      if (heading_alone) title.clear();
    }
    if (!title.empty()) {
      // Each new title closes the previous part at the title's own line.
      parts.back().end = at;
      parts.push_back({std::move(title), boxed, at, at});
      // text_end restarts so that only the new part's own lines are measured.
      text_end = at;
    }
    if (!IsEmptyLine(lines[at])) text_end = at + 1;
  }
  parts.back().end = lines.size();
  // A first part of nothing but empty lines is no part.
  bool first_empty = parts.size() > 1;
  for (std::size_t at = 0; first_empty && at < parts[0].end; ++at) {
    first_empty = IsEmptyLine(lines[at]);
  }
  // When no title was found, the only part is kept even when it is all empty lines.
  if (first_empty) parts.erase(parts.begin());
  return parts;
}

std::string PeriodOfReport(std::string_view cp866,
                           std::string_view from_caption,
                           std::string_view to_caption) {
  const std::vector<std::string> lines = LinesOf(cp866);
  const std::vector<ReportPart> parts = SplitReport(lines);
  // Captions are searched only in the untitled head part; a report that opens with a title yields
  // no period.
  const std::size_t head_end =
      !parts.empty() && parts[0].title.empty() ? parts[0].end : 0;
  std::string from, to;
  const auto after = [](std::string_view line, std::string_view caption,
                        std::string* text) {
    // A caption counts only when a blank follows it: "From" matches "From   1 March" and gives "1
    // March", but not "Fromage". The first match for each caption wins.
    if (caption.empty() || !StartsWith(line, caption) ||
        line.size() == caption.size() || !IsBlank(line[caption.size()])) {
      return;
    }
    line.remove_prefix(caption.size());
    line.remove_prefix(IndentOf(line));
    if (!line.empty() && text->empty()) *text = std::string(line);
  };
  for (std::size_t at = 0; at < head_end; ++at) {
    after(lines[at], from_caption, &from);
    after(lines[at], to_caption, &to);
  }
  // Both ends are needed; otherwise the result is empty, and HtmlPage prints its no-period text.
  if (from.empty() || to.empty()) return "";
  return from + " — " + to;
}

std::string HtmlPage(std::string_view cp866, const PageHead& head) {
  const std::vector<std::string> lines = LinesOf(cp866);
  const std::vector<ReportPart> parts = SplitReport(lines);
  // The head values are escaped once here and used in both the title and the h1.
  const std::string title = HtmlEscape(head.title);
  const std::string period = HtmlEscape(head.period);

  std::string page = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n";
  page += "<meta charset=\"utf-8\">\n";
  page +=
      "<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\">\n";
  page += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  page += "<title>" + title;
  if (!period.empty()) page += " — " + period;
  page += "</title>\n<style>\n";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n<h1>" + title;
  page += "<span class=\"period\">";
  page += period.empty() ? std::string("Период отчёта не указан") : period;
  page += "</span></h1>\n";

  // The anchors: "table-N" by the tables' order, "head" for the part
  // before them.
  std::vector<std::string> ids;
  // Every titled part gets a number, boxed or not: head, table, chart, table gives head, table-1,
  // table-2, table-3.
  int number = 0;
  for (const ReportPart& part : parts) {
    ids.push_back(part.title.empty() ? std::string("head")
                                     : "table-" + std::to_string(++number));
  }
  if (number > 0) {
    // The charts of a table are listed under it.
    page += "<nav>\n<h2>Содержание</h2>\n<ul>";
    bool open_item = false;
    bool open_charts = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].title.empty()) continue;
      // A boxed part nests only while a top-level item is open; a box before any heading is a
      // top-level item. Example: heading A, box B, heading C gives A with a sublist holding B,
      // then C.
      const bool nested = parts[i].boxed && open_item;
      if (!nested) {
        if (open_charts) page += "</ul>";
        if (open_item) page += "</li>";
        open_charts = false;
      } else if (!open_charts) {
        page += "\n<ul>";
        open_charts = true;
      }
      page += "\n<li><a href=\"#" + ids[i] + "\">" +
              HtmlEscape(parts[i].title) + "</a>";
      if (nested) {
        page += "</li>";
      } else {
        open_item = true;
      }
    }
    if (open_charts) page += "</ul>";
    if (open_item) page += "</li>";
    page += "\n</ul>\n</nav>\n";
  }
  page += "<main>\n";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Empty lines at both ends of a part are left out of its pre; a part of only empty lines still
    // gets an empty pre, so its anchor exists.
    std::size_t first = parts[i].first;
    std::size_t end = parts[i].end;
    while (first < end && IsEmptyLine(lines[first])) ++first;
    while (end > first && IsEmptyLine(lines[end - 1])) --end;
    page += "<pre id=\"" + ids[i] + "\">";
    for (std::size_t at = first; at < end; ++at) {
      page += HtmlEscape(lines[at]);
      // No newline follows the last line, so the pre ends right at its text.
      if (at + 1 < end) page += '\n';
    }
    page += "</pre>\n";
  }
  page += "</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace kavmir_report
