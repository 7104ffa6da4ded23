// SPDX-License-Identifier: MIT

#include "cli_text.h"

#include <algorithm>
#include <regex>

namespace kavmir_report {
namespace {

// Columns a UTF-8 text takes: its characters (no wide ones in our help).
std::size_t Columns(std::string_view text) {
  // Counts only the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character
  // counts once: "Жx" is three bytes but two columns.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where a broken indented line goes on.
std::size_t HangingOf(std::string_view line, std::size_t hanging) {
  // An unindented or blank line keeps the caller's `hanging`. For an indented one, take "  --out
  // FILE  where to write": the last two-space gap starts at 12 and the word after it at 14, so the
  // line goes on at 14. If the gap lies inside the indent, or only spaces follow it, the line goes
  // on at indent + 2.
  const std::size_t indent = line.find_first_not_of(' ');
  if (indent == 0 || indent == std::string_view::npos) return hanging;
  const std::size_t gap = line.rfind("  ");
  if (gap != std::string_view::npos && gap > indent) {
    const std::size_t after = line.find_first_not_of(' ', gap);
    if (after != std::string_view::npos) return Columns(line.substr(0, after));
  }
  return indent + 2;
}

void WrapLine(std::string_view line, std::size_t width, std::size_t hanging,
              std::string* out) {
  // A line that fits is copied as it stands, including its runs of spaces.
  if (Columns(line) <= width) {
    out->append(line);
    return;
  }
  const std::size_t indent = line.find_first_not_of(' ');
  // Capped at half the width so that continuation lines still have room for words.
  hanging = std::min(HangingOf(line, hanging), width / 2);
  std::string current(line.substr(0, indent));
  std::size_t at = indent;
  bool first_word = true;
  // Each pass takes one word and the spaces after it. A word moves to a new line only when the
  // current text, counting its trailing gap, plus the word would pass `width`. The first word
  // never moves, so an over-long word stays whole.
  while (at < line.size()) {
    const std::size_t space = line.find(' ', at);
    const std::string_view word =
        line.substr(at, space == std::string_view::npos ? std::string_view::npos
                                                        : space - at);
    // The spaces before the word, as the line had them (a column gap).
    std::size_t gap_end = space == std::string_view::npos
                              ? line.size()
                              : line.find_first_not_of(' ', space);
    if (gap_end == std::string_view::npos) gap_end = line.size();
    if (!first_word && Columns(current) + Columns(word) > width) {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      out->append(current).append("\n");
      current.assign(hanging, ' ');
    }
    current.append(word);
    if (space != std::string_view::npos) {
      current.append(line.substr(space, gap_end - space));
    }
    first_word = false;
    at = gap_end;
  }
  while (!current.empty() && current.back() == ' ') current.pop_back();
  out->append(current);
}

}  // namespace

std::string WrapText(std::string_view text, std::size_t width,
                     std::size_t hanging) {
  std::string out;
  std::size_t start = 0;
  // The `<=` lets an empty text, or the part after a final '\n', still pass through WrapLine once.
  // Each '\n' is put back after its line, so "a\n" comes out as "a\n".
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    WrapLine(text.substr(start, end == std::string_view::npos
                                    ? std::string_view::npos
                                    : end - start),
             width, hanging, &out);
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Sets the base formatter's name column to 26. Entry reads it back as column_width_.
WrappingFormatter::WrappingFormatter() { column_width(26); }

std::string WrappingFormatter::Entry(const std::string& name,
                                     const std::string& description) const {
  std::string head = "  " + name;
  if (description.empty()) return head + "\n";
  // When the name and one space reach the column, the description starts on the next line at the
  // column. For example, a 25-column name gives 25 + 1 = 26 >= 26, so it breaks.
  if (Columns(head) + 1 >= column_width_) {
    head += "\n";
    head.append(column_width_, ' ');
  } else {
    head.append(column_width_ - Columns(head), ' ');
  }
  // The description in the right-hand column, every line of it.
  std::string text = WrapText(description, kHelpWidth - column_width_);
  std::string shifted;
  for (const char c : text) {
    shifted += c;
    if (c == '\n') shifted.append(column_width_, ' ');
  }
  return head + shifted + "\n";
}

std::string WrappingFormatter::make_option(const CLI::Option* opt,
                                           bool is_positional) const {
  return Entry(make_option_name(opt, is_positional) + make_option_opts(opt),
               make_option_desc(opt));
}

std::string WrappingFormatter::make_subcommand(const CLI::App* sub) const {
  return Entry(sub->get_display_name(), sub->get_description());
}

std::string WrappingFormatter::make_description(const CLI::App* app) const {
  const std::string text = app->get_description();
  return text.empty() ? std::string() : WrapText(text, kHelpWidth) + "\n";
}

std::string WrappingFormatter::make_footer(const CLI::App* app) const {
  const std::string text = app->get_footer();
  return text.empty() ? std::string() : WrapText(text, kHelpWidth) + "\n";
}

// The message is matched whole against the patterns below, in order, and the first match is
// rewritten. Text that matches none is returned unchanged.
std::string PlainParseError(const CLI::ParseError& error) {
  const std::string what = error.what();
  std::smatch m;
  static const std::regex kTwice(
      R"(^(\S+): At Most \d+ required but received \d+$)");
  static const std::regex kMissing(R"(^(\S+): \d+ required (\S+) missing$)");
  static const std::regex kRange(
      R"(^(\S+): Value (.*) not in range (\S+) to (\S+)$)");
  static const std::regex kMember(R"(^(\S+): (.*) not in \{(.*)\}$)");
  static const std::regex kConvert(R"(^Could not convert: (\S+) = (.*)$)");
  static const std::regex kExtra(
      R"(^The following arguments? (?:was|were) not expected: (.*)$)");
  static const std::regex kExcludes(R"(^(\S+) excludes (\S+)$)");
  static const std::regex kRequired(R"(^(\S+) is required$)");
  if (std::regex_match(what, m, kTwice)) {
    return m[1].str() + " was given more than once";
  }
  if (std::regex_match(what, m, kMissing)) {
    return m[1].str() + " needs a value (" + m[2].str() + ")";
  }
  if (std::regex_match(what, m, kRange)) {
    return m[1].str() + " " + m[2].str() + " is out of range: give " +
           m[3].str() + " to " + m[4].str();
  }
  // Commas in the choice list become spaces: "--format: x not in {a,b}" gives "--format 'x' is
  // none of: a b".
  if (std::regex_match(what, m, kMember)) {
    std::string choices = m[3].str();
    std::replace(choices.begin(), choices.end(), ',', ' ');
    return m[1].str() + " '" + m[2].str() + "' is none of: " + choices;
  }
  if (std::regex_match(what, m, kConvert)) {
    return m[1].str() + " '" + m[2].str() + "' is not a whole number";
  }
  if (std::regex_match(what, m, kExtra)) {
    // An unknown option first: the words after it may be its value.
    const std::string words = m[1].str();
    std::size_t start = 0;
    // Looks for the first listed word that starts with '-'. With "foo --bad" the result is
    // "unknown option --bad". When no word starts with '-', all words are reported as one
    // unexpected argument.
    while (start < words.size()) {
      std::size_t end = words.find(' ', start);
      if (end == std::string::npos) end = words.size();
      if (words[start] == '-') {
        return "unknown option " + words.substr(start, end - start);
      }
      start = end + 1;
    }
    return "unexpected argument " + words;
  }
  if (std::regex_match(what, m, kExcludes)) {
    return m[1].str() + " and " + m[2].str() + " cannot be given together";
  }
  if (std::regex_match(what, m, kRequired)) {
    return m[1].str() + " is required";
  }
  if (what == "A subcommand is required") return "give a subcommand";
  return what;
}

// Levenshtein distance kept in one row. row[j] is the distance from a's first i characters to b's
// first j, and `diagonal` holds the previous row's row[j-1]. For example, "demo" and "dmeo" are 2
// apart.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string ClosestName(std::string_view typed,
                        const std::vector<std::string>& names) {
  std::string best;
  std::size_t best_distance = 0;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(typed, name);
    // On a tie the earlier name stays. An empty `names` leaves `best` empty, and the result is
    // empty.
    if (best.empty() || distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  // Close: at most a third of the name's letters wrong, and never all.
  const std::size_t allowed = std::max<std::size_t>(1, best.size() / 3);
  return !best.empty() && best_distance <= allowed ? best : std::string();
}

}  // namespace kavmir_report
