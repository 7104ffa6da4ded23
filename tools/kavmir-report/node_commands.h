// SPDX-License-Identifier: MIT
//
// The subcommands for a real node's reports:
//
//   import binkd [--out DIR] [--from DATE] [--to DATE] [--year YYYY]
//                [--timezone ZONE] [--json FILE] LOG...
//   report binkd [--from DATE --to DATE | --period PERIOD] [--year YYYY]
//                [--timezone ZONE] [--format FORMAT] --report FILE LOG...
//   report work DIR [--from DATE --to DATE] [--format FORMAT] --report FILE
//
// `import binkd` turns binkd's logs into work files (and a JSON account);
// `report binkd` makes the complete report of the node from its logs in
// one step; `report work` makes it from work files already in DIR.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_NODE_COMMANDS_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_NODE_COMMANDS_H_

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kavmir_report {

// What the command line said about where and when a log's lines are.
struct LogSource {
  std::vector<std::string> logs;
  std::string from;
  std::string to;
  std::string year;
  std::string timezone;
};

struct NodeCommands {
  CLI::App* import = nullptr;
  CLI::App* import_binkd = nullptr;
  LogSource import_source;
  std::string out_dir = ".";
  std::string json;

  CLI::App* report = nullptr;
  CLI::App* report_binkd = nullptr;
  LogSource report_source;
  std::string period;
  std::string report_binkd_file;
  std::string report_format = "cp866";  // of both report subcommands

  CLI::App* report_work = nullptr;
  std::string work_dir;
  std::string work_from;
  std::string work_to;
  std::string report_work_file;
};

// Adds the subcommands to `app`.
void AddNodeCommands(CLI::App* app, NodeCommands* commands);

// Runs the one that was parsed, if any; throws UsageError.
std::optional<int> RunNodeCommands(const NodeCommands& commands);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_NODE_COMMANDS_H_
