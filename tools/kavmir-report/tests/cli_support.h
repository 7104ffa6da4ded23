// SPDX-License-Identifier: MIT
//
// Running kavmir-report as a person or a script runs it, and the report
// text the tests expect, written in UTF-8.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace kavmir_test {

struct Result {
  int code = -1;   // the exit code; -1 when the program did not exit
  int signal = 0;  // the signal that ended it (WaitCli)
  std::string out;
  std::string err;
};

// Runs kavmir-report with `args` in `dir`, capturing stdout and stderr
// (into the files "stdout" and "stderr" of `dir`); standard input is the
// file `input` of `dir`, or empty. `environment` is added to the program's
// environment; `out` (an absolute path) takes standard output instead.
Result RunCli(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input = "",
              const std::map<std::string, std::string>& environment = {},
              const std::string& out = "");

// Runs kavmir-report as RunCli does (`input` a file of `dir` or an
// absolute path), under a shell's limits: at most `memory_kib` KiB of
// address space (none when 0) and `seconds` of time, after which `timeout`
// ends it (exit code 124). With `discard_output` its standard output goes
// to /dev/null.
Result RunCliLimited(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input, long memory_kib, int seconds,
                     bool discard_output = false);

// Starts kavmir-report with `args` in `dir` and leaves it running, in a
// process group of its own (so that a signal can go to the whole group, as
// a terminal sends Ctrl-C). Standard input is empty; standard output and
// error go to the files "stdout" and "stderr" of `dir`. `environment` is
// added to the program's environment.
pid_t StartCli(const TempDir& dir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {});

// Waits at most `seconds` for a program StartCli started to end: its exit
// code, or the signal that ended it. When it does not end in time its
// group is killed, and the code is -1 with no signal.
Result WaitCli(const TempDir& dir, pid_t pid, double seconds);

// Lines given in UTF-8, each indented by `indent` spaces, as CP866 CR LF.
std::string Indented(std::size_t indent, std::vector<std::string> lines);

// The same lines as the program shows them: UTF-8 with LF.
std::string Shown(std::size_t indent, std::vector<std::string> lines);

}  // namespace kavmir_test

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_TESTS_CLI_SUPPORT_H_
