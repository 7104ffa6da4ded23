// SPDX-License-Identifier: MIT

#include "cli_support.h"

#include <sys/wait.h>

#include <cstdlib>

namespace kavmir_test {
namespace {

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

Result RunCli(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input) {
  std::string command =
      "cd " + Quote(dir.Path("")) + " && " + Quote(KAVMIR_REPORT_PROGRAM);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " <" + (input.empty() ? std::string("/dev/null")
                                   : Quote(dir.Path(input)));
  command +=
      " >" + Quote(dir.Path("stdout")) + " 2>" + Quote(dir.Path("stderr"));
  const int status = std::system(command.c_str());
  Result result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = dir.Read("stdout").value_or("");
  result.err = dir.Read("stderr").value_or("");
  return result;
}

std::string Indented(std::size_t indent, std::vector<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += Cp(line.empty() ? line : Spaces(indent) + line) + "\r\n";
  }
  return out;
}

std::string Shown(std::size_t indent, std::vector<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += (line.empty() ? line : Spaces(indent) + line) + "\n";
  }
  return out;
}

}  // namespace kavmir_test
