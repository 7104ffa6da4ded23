// kavmir-report: a command-line host of the kavmir library.
//
// Each table subcommand fills the records a host fills, calls one exported
// function through the public header and the shared library, and turns its
// result into an exit code (host.h). The call is made in a child process,
// so that a signal stops it at once and the report is repaired
// (table_call.h). The program never writes into a report itself, except
// to cut off again the head `links` and `traffic` write before they find
// their work file missing: the library appends the tables, and `demo` and
// `report` build their reports under temporary names.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cp866.h"
#include "demo.h"
#include "files.h"
#include "formats.h"
#include "host.h"
#include "host_os.h"
#include "kavmir/kavmir.h"
#include "lines_file.h"
#include "node_commands.h"
#include "switches.h"
#include "table_call.h"

namespace kavmir_report {

using kavmir_import::Cp866ToUtf8;
using kavmir_import::ParseLinesFile;
namespace {

using TableFn = std::int32_t(KAVMIR_CALL*)(const ReportRequest*, std::uint8_t*);

// Options of every table subcommand.
struct TableCommand {
  CLI::App* app = nullptr;
  bool reads_work_file = true;
  bool creates_report = false;     // busy
  bool writes_head_first = false;  // links, traffic
  std::string work;
  std::string report;
  std::string line_kind = "plain";
  bool show = false;
};

// A table subcommand with a switch record.
struct SwitchedCommand : TableCommand {
  const SwitchTable* table = nullptr;
  TableFn function = nullptr;
  bool is_summary = false;
  SwitchChoice choice;
  CLI::Option* columns_option = nullptr;
  CLI::Option* indices_option = nullptr;
  bool print_switches = false;
  // The texts behind the summary's switch bytes.
  std::string nominal_speed;
  std::string period_start;
  std::string period_end;
};

constexpr const char* kLineKindHelp =
    "line kind: decimal, 0x hexadecimal, or plain (0), joined (0x2002: "
    "several lines as one, on-line time without wrap), tcpip (0x2005)";

constexpr const char* kExitCodes =
    "Exit codes: 0 done; 1 other failure; 2 bad arguments; 3 the report "
    "could not be opened (library result 48); 4 the work file could not be "
    "read (96); 5 a lines file, a viewed file or a log could not be read; 6 "
    "a log is not binkd's; 130, 143, 129 stopped by SIGINT (Ctrl-C), SIGTERM "
    "or SIGHUP, the report put back.";

void AddTableOptions(TableCommand* command) {
  CLI::App* app = command->app;
  if (command->reads_work_file) {
    app->add_option("--work", command->work, "work file the table reads")
        ->type_name("FILE");
  }
  app->add_option("--report", command->report,
                  "report file the table is appended to")
      ->type_name("FILE");
  app->add_option("--line-kind", command->line_kind, kLineKindHelp)
      ->type_name("N")
      ->capture_default_str();
  app->add_flag("--show", command->show,
                "print what the call appended, as UTF-8");
}

void AddSwitchOptions(SwitchedCommand* command) {
  CLI::App* app = command->app;
  command->columns_option =
      app->add_option("--columns", command->choice.columns,
                      "only these columns and sections, comma-separated "
                      "('' for none)")
          ->type_name("NAMES");
  CLI::Option* without = app->add_option("--without", command->choice.without,
                                         "leave these columns and sections out")
                             ->type_name("NAMES");
  command->indices_option =
      app->add_option("--switches", command->choice.indices,
                      "exactly these switch bytes on, every other off: "
                      "indices, comma-separated ('' for none)")
          ->type_name("LIST");
  command->indices_option->excludes(command->columns_option)->excludes(without);
  app->add_flag("--print-switches", command->print_switches,
                "print the switch record the call would get, and stop "
                "(nothing is read or written)");
  if (command->is_summary) {
    app->add_option("--nominal-speed", command->nominal_speed,
                    "the line's nominal speed in bps, for the speed section "
                    "(empty when not given)")
        ->type_name("BPS");
    app->add_option("--period-start", command->period_start,
                    "first hour of the period, at most 2 characters "
                    "(empty when not given)")
        ->type_name("HH");
    app->add_option("--period-end", command->period_end,
                    "end hour of the period, at most 2 characters; joined "
                    "and TCP/IP lines read end and start as one hour count, "
                    "e.g. --period-end 16 --period-start 8 for 168 hours")
        ->type_name("HH");
  }
  app->footer(DescribeColumns(*command->table) + "\n" + kExitCodes);
}

// Fills a request from the common options; throws UsageError.
ReportRequest Request(const TableCommand& command) {
  ReportRequest request{};
  if (command.reads_work_file && command.work.empty()) {
    throw UsageError{"--work FILE is required"};
  }
  if (command.report.empty()) throw UsageError{"--report FILE is required"};
  if (!SetShortText(command.work, request.WorkFilePath) ||
      !SetShortText(command.report, request.ReportFilePath)) {
    throw UsageError{"a path is longer than 255 bytes"};
  }
  if (!ParseLineKind(command.line_kind, &request.LineKind)) {
    throw UsageError{"bad --line-kind '" + command.line_kind +
                     "': " + kLineKindHelp};
  }
  return request;
}

// Runs a table call of a subcommand (table_call.h).
int CallTable(const TableCommand& command, const ReportRequest& request,
              const std::function<std::int32_t()>& call,
              std::optional<std::string> input = std::nullopt) {
  TableCall table;
  table.request = &request;
  table.creates_report = command.creates_report;
  table.writes_head_first = command.writes_head_first;
  table.show = command.show;
  table.input = std::move(input);
  return kavmir_report::CallTable(table, call);
}

int RunSwitched(const SwitchedCommand& command) {
  std::vector<unsigned char> bytes;
  std::string error;
  SwitchChoice choice = command.choice;
  choice.columns_given = command.columns_option->count() > 0;
  choice.indices_given = command.indices_option->count() > 0;
  if (!ResolveSwitches(*command.table, choice, &bytes, &error)) {
    throw UsageError{error};
  }
  SummarySwitches summary{};
  std::uint8_t* record = summary.Switch;
  std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
  if (command.is_summary) {
    std::copy(bytes.begin(), bytes.end(), summary.Switch);
    if (!SetShortText(command.period_start, summary.PeriodStartHour, 2) ||
        !SetShortText(command.period_end, summary.PeriodEndHour, 2)) {
      throw UsageError{"an hour of the period takes at most 2 characters"};
    }
    if (!SetShortText(command.nominal_speed, summary.NominalSpeed)) {
      throw UsageError{"--nominal-speed takes at most 255 characters"};
    }
  } else {
    record = plain.data();
  }
  if (command.print_switches) {
    std::int32_t kind = 0;
    if (!ParseLineKind(command.line_kind, &kind)) {
      throw UsageError{"bad --line-kind '" + command.line_kind +
                       "': " + kLineKindHelp};
    }
    std::string text = "switches: " + FormatIndices(bytes) + "\n";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(kind));
    text += "line-kind: " + std::to_string(kind) + " (" + hex + ")\n";
    if (command.is_summary) {
      text += "period-start: " + command.period_start + "\n";
      text += "period-end: " + command.period_end + "\n";
      text += "nominal-speed: " + command.nominal_speed + "\n";
    }
    return WriteStdout(text) ? kExitDone : kExitFailed;
  }
  const ReportRequest request = Request(command);
  return CallTable(command, request,
                   [&] { return command.function(&request, record); });
}

int RunLines(const TableCommand& command, const std::string& lines_path) {
  const ReportRequest request = Request(command);
  std::string error;
  std::optional<std::string> text =
      ReadSmallFile(lines_path, kLinesFileLimit, &error);
  if (!text) {
    PrintError("the lines file " + lines_path + " could not be read: " + error);
    return kExitInputNotRead;
  }
  std::vector<LineRecord> lines;
  if (!ParseLinesFile(*text, &lines, &error)) {
    PrintError("the lines file " + lines_path + ", " + error);
    return kExitInputNotRead;
  }
  const auto count = static_cast<std::int32_t>(lines.size());
  std::optional<std::string> input;
  if (lines_path == "-") input = std::move(*text);
  return CallTable(
      command, request,
      [&] { return MakeLinesTable(&request, lines.data(), &count); },
      std::move(input));
}

int RunBusy(const TableCommand& command, const BusyPeriod& period) {
  const ReportRequest request = Request(command);
  return CallTable(command, request,
                   [&] { return MakeBusyHistogram(&request, &period); });
}

using TextFn = void(KAVMIR_CALL*)(std::uint8_t*, std::int32_t);

struct NameList {
  const char* kind;
  TextFn function;
  int first;
  int last;
};
constexpr NameList kNameLists[] = {
    {"month", GetStMonth, 1, 12},
    {"weekday", GetStDayOfWeek, 0, 6},
    {"caption", _stNma, 1, 21},
};

std::string NameText(TextFn function, std::int32_t number) {
  std::uint8_t buffer[KAVMIR_SHORT_TEXT_SIZE] = {};
  function(buffer, number);
  return std::string(ShortTextView(buffer));
}

int RunNames(const std::string& kind, std::optional<std::int32_t> number,
             bool cp866) {
  std::string out;
  for (const NameList& list : kNameLists) {
    if (kind != "all" && kind != list.kind) continue;
    if (number) {
      const std::string text = NameText(list.function, *number);
      out += cp866 ? text + "\r\n" : Cp866ToUtf8(text) + "\n";
      continue;
    }
    for (int n = list.first; n <= list.last; ++n) {
      const std::string text = NameText(list.function, n);
      if (text.empty()) continue;
      const std::string head =
          std::string(list.kind) + "\t" + std::to_string(n) + "\t";
      out += cp866 ? head + text + "\r\n" : head + Cp866ToUtf8(text) + "\n";
    }
  }
  return WriteStdout(out) ? kExitDone : kExitFailed;
}

int RunVersion() {
  const VersionInfo* info = GetDLLVersionInfo();
  const std::string text =
      "version: " + Cp866ToUtf8(ShortTextView(info->VersionText)) +
      "\ndescription: " + Cp866ToUtf8(ShortTextView(info->Description)) +
      "\nnumber: " + std::to_string(info->Number) + "\n";
  return WriteStdout(text) ? kExitDone : kExitFailed;
}

int Main(int argc, char** argv) {
  CLI::App app{
      "kavmir-report: writes the tables and charts of the mailer statistics "
      "reports (CP866, 80 columns) by calling the kavmir library, as a host "
      "program does.",
      "kavmir-report"};
  app.require_subcommand(1);
  app.footer(kExitCodes);

  std::vector<std::unique_ptr<SwitchedCommand>> switched;
  const auto add_switched = [&](const char* name, const char* help,
                                const SwitchTable& table, TableFn function,
                                bool is_summary) {
    auto command = std::make_unique<SwitchedCommand>();
    command->app = app.add_subcommand(name, help);
    command->table = &table;
    command->function = function;
    command->is_summary = is_summary;
    AddTableOptions(command.get());
    AddSwitchOptions(command.get());
    switched.push_back(std::move(command));
  };
  add_switched("detail",
               "session detail table of one line (MakeDetailTable; session "
               "work file)",
               kDetailSwitches, MakeDetailTable, false);
  add_switched("detail-multi",
               "session detail table of several lines (MakeDetailTableM; "
               "numbered session work file)",
               kDetailSwitches, MakeDetailTableM, false);
  add_switched("detail-tcpip",
               "session detail table of TCP/IP sessions (MakeDetailTableI; "
               "numbered session work file)",
               kDetailTcpIpSwitches, MakeDetailTableI, false);
  add_switched("summary",
               "line summary with its histograms (MakeSummaryTable; session "
               "work file)",
               kSummarySwitches, MakeSummaryTable, true);
  add_switched("summary-tcpip",
               "TCP/IP line summary with its histograms (MakeSummaryTableI; "
               "session work file)",
               kSummaryTcpIpSwitches, MakeSummaryTableI, true);
  add_switched("links", "link table (MakeLinkTable; link work file)",
               kLinkSwitches, MakeLinkTable, false);
  switched.back()->writes_head_first = true;
  add_switched("traffic",
               "traffic by mail kind, table and bar chart (MakeTransferTable; "
               "traffic work file)",
               kTrafficSwitches, MakeTransferTable, false);
  switched.back()->writes_head_first = true;
  add_switched("links-extended",
               "sysop, second address and station per link "
               "(MakeExtendedTable; link work file)",
               kExtendedSwitches, MakeExtendedTable, false);
  add_switched("links-histogram",
               "traffic and time bars per link (MakeLinkHistogram; link work "
               "file)",
               kLinkHistogramSwitches, MakeLinkHistogram, false);

  TableCommand lines;
  lines.reads_work_file = false;
  lines.app = app.add_subcommand(
      "lines", "table of the Dial-Up lines (MakeLinesTable; a lines file)");
  AddTableOptions(&lines);
  std::string lines_path;
  lines.app
      ->add_option("--lines", lines_path,
                   "the lines file (- for standard input)")
      ->type_name("FILE")
      ->required();
  lines.app->footer(
      "The lines file is UTF-8 text, one Dial-Up line a row: name | days back "
      "| from hour | to hour. Blank rows and rows starting with # are "
      "skipped; hours take at most 2 characters and may be empty. The dates "
      "count back from today's local date.\n\n" +
      std::string(kExitCodes));

  TableCommand busy;
  busy.creates_report = true;
  busy.app = app.add_subcommand(
      "busy",
      "busy histogram of one line over a period of the day "
      "(MakeBusyHistogram; session work file). Creates a missing report.");
  AddTableOptions(&busy);
  BusyPeriod period{};
  busy.app->add_option("--start-hour", period.StartHour, "first hour, 0-23")
      ->type_name("H")
      ->required()
      ->check(CLI::Range(0, 23));
  busy.app->add_option("--hours", period.HourCount, "length in hours, 1-48")
      ->type_name("N")
      ->required()
      ->check(CLI::Range(1, 48));
  busy.app->footer(kExitCodes);

  CLI::App* names = app.add_subcommand(
      "names",
      "month, weekday and caption texts of the library (GetStMonth, "
      "GetStDayOfWeek, _stNma)");
  std::string names_kind = "all";
  std::int32_t names_number = 0;
  bool names_cp866 = false;
  names->add_option("KIND", names_kind, "month, weekday, caption or all")
      ->check(CLI::IsMember({"all", "month", "weekday", "caption"}))
      ->capture_default_str();
  CLI::Option* names_number_option =
      names->add_option("NUMBER", names_number,
                        "only this number's text (an empty line when it has "
                        "none)");
  names->add_flag("--cp866", names_cp866,
                  "print the CP866 bytes with CR LF, as a report holds them");

  CLI::App* version = app.add_subcommand("version",
                                         "the library's version record "
                                         "(GetDLLVersionInfo)");

  CLI::App* view = app.add_subcommand(
      "view",
      "print a CP866 report as UTF-8 text or as a web page (the file is not "
      "changed)");
  std::string view_path;
  view->add_option("FILE", view_path, "the report (- for standard input)")
      ->required();
  std::string view_format = "utf8";
  view->add_option("--format", view_format,
                   "utf8 (text, the blanks at the ends of lines dropped) or "
                   "html (one web page, its tables in a table of contents)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"utf8", "html"}))
      ->capture_default_str();

  CLI::App* repair = app.add_subcommand(
      "repair",
      "put a report back as it was before a table call that was killed while "
      "it wrote, by the journal the call left beside it "
      "(REPORT.kavmir-journal); a report without one is left as it is");
  std::string repair_path;
  repair->add_option("REPORT", repair_path, "the report")->required();
  repair->footer(
      "Exit codes: 0 done (the report was put back, or had nothing to put "
      "back); 1 other failure; 2 bad arguments; 3 the report could not be "
      "opened for writing.");

  // The child of a table call (host_os.h); not for people.
  bool child_call = false;
  app.add_flag(kChildCallOption, child_call)->group("");

  CLI::App* demo = app.add_subcommand(
      "demo",
      "write a complete report of a sample week with every table and chart, "
      "and show it");
  std::string demo_out;
  bool demo_quiet = false;
  demo->add_option("--out", demo_out,
                   "keep the report here (a regular file, replaced when "
                   "complete; a symbolic link is followed); without it the "
                   "report is removed after it is shown")
      ->type_name("FILE");
  demo->add_flag("--quiet", demo_quiet, "do not show the report");
  std::string demo_format = "cp866";
  demo->add_option("--format", demo_format,
                   "what --out holds: cp866 (the report as the library "
                   "writes it), utf8 (as text for a UTF-8 terminal) or html "
                   "(one web page)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"cp866", "utf8", "html"}))
      ->capture_default_str();

  NodeCommands node;
  AddNodeCommands(&app, &node);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(e);  // --help
    }
    PrintError(e.what());
    std::cerr << app.help();
    return kExitUsage;
  }

  if (child_call) BecomeChildCall();
  try {
    for (const auto& command : switched) {
      if (command->app->parsed()) return RunSwitched(*command);
    }
    if (lines.app->parsed()) return RunLines(lines, lines_path);
    if (busy.app->parsed()) return RunBusy(busy, period);
    if (names->parsed()) {
      std::optional<std::int32_t> number;
      if (names_number_option->count() > 0) number = names_number;
      return RunNames(names_kind, number, names_cp866);
    }
    if (version->parsed()) return RunVersion();
    if (view->parsed()) {
      return ViewFile(view_path, *ParseOutputFormat(view_format));
    }
    if (repair->parsed()) return RunRepair(repair_path);
    if (demo->parsed()) {
      return RunDemo(demo_out, !demo_quiet, *ParseOutputFormat(demo_format));
    }
    if (const std::optional<int> code = RunNodeCommands(node)) return *code;
  } catch (const UsageError& e) {
    PrintError(e.message);
    std::cerr << app.help();
    return kExitUsage;
  }
  return kExitUsage;
}

}  // namespace
}  // namespace kavmir_report

int main(int argc, char** argv) {
  kavmir_report::PrepareStandardStreams();
  try {
    return kavmir_report::Main(argc, argv);
  } catch (const std::exception& e) {
    kavmir_report::PrintError(e.what());
    return kavmir_report::kExitFailed;
  }
}
