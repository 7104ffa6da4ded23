// SPDX-License-Identifier: MIT
//
// Running kavmir-report as a person or a script runs it, and the report
// text the tests expect, written in UTF-8.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_

#include <string>
#include <vector>

#include "test_support.h"

namespace kavmir_test {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs kavmir-report with `args` in `dir`, capturing stdout and stderr
// (into the files "stdout" and "stderr" of `dir`); standard input is the
// file `input` of `dir`, or empty.
Result RunCli(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input = "");

// Lines given in UTF-8, each indented by `indent` spaces, as CP866 CR LF.
std::string Indented(std::size_t indent, std::vector<std::string> lines);

// The same lines as the program shows them: UTF-8 with LF.
std::string Shown(std::size_t indent, std::vector<std::string> lines);

}  // namespace kavmir_test

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_
