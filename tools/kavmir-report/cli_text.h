// SPDX-License-Identifier: MIT
//
// What kavmir-report says about its own command line: --help wrapped at 80
// columns, the parser's complaints said plainly in one line, and a close
// name offered for a subcommand that was mistyped.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_CLI_TEXT_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_CLI_TEXT_H_

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_report {

// The width of every --help line.
inline constexpr std::size_t kHelpWidth = 80;

// `text` with every line longer than `width` broken between words. A
// broken line goes on at `hanging` columns; an indented line at the column
// after its last run of two or more spaces (an entry of a list: name, then
// what it is), else two columns deeper. Words are never cut; a single word
// longer than a line stays whole.
std::string WrapText(std::string_view text, std::size_t width,
                     std::size_t hanging = 0);

// CLI11's help, each line at most kHelpWidth columns: the name of an option
// or subcommand in a column of its own, what it does wrapped beside it.
class WrappingFormatter : public CLI::Formatter {
 public:
  WrappingFormatter();
  std::string make_option(const CLI::Option* opt,
                          bool is_positional) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  std::string Entry(const std::string& name,
                    const std::string& description) const;
};

// The parser's complaint in plain words, one line: which option was given
// twice, which value is out of its range, which argument is not known.
std::string PlainParseError(const CLI::ParseError& error);

// The number of single-character edits between `a` and `b`.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The one of `names` closest to `typed`, when it is close enough to be
// what was meant; empty otherwise.
std::string ClosestName(std::string_view typed,
                        const std::vector<std::string>& names);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_CLI_TEXT_H_
