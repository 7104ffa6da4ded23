// SPDX-License-Identifier: MIT
//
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
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_text.h"
#include "cp866.h"
#include "demo.h"
#include "files.h"
#include "formats.h"
#include "host.h"
#include "host_os.h"
#include "kavmir/kavmir.h"
#include "lines_file.h"
#include "node_commands.h"
#include "report_host.h"
#include "summary_checks.h"
#include "switches.h"
#include "table_call.h"
#include "temporaries.h"

namespace kavmir_report {

using kavmir_import::Cp866ToUtf8;
using kavmir_import::ParseLinesFile;
namespace {

using TableFn = std::int32_t(KAVMIR_CALL*)(const ReportRequest*, std::uint8_t*);

// Options of every table subcommand.
struct TableCommand {
  // The subcommand's parser. Main sets it before AddTableOptions runs, which reads it to add the
  // options, and the Run functions later ask it whether it was parsed.
  CLI::App* app = nullptr;
  // False only for `lines` here. It then has no --work option, RequireFiles does not ask for one,
  // and PrepareFiles never treats its work path as standard input.
  bool reads_work_file = true;
  // Passed on to the table call. When it is set, PrepareFiles makes no empty report for --report
  // -, because the call itself makes the report that is missing.
  bool creates_report = false;     // busy
  bool writes_head_first = false;  // links, traffic
  // With this set, the subcommand gets --line-kind and LineKind parses it. Without it, requests
  // and records use kind 0.
  bool takes_line_kind = false;    // the detail tables and the summaries
  // Raw option text. A "-" here stays as given, and PrepareFiles puts the temporary path into
  // TableFiles instead.
  std::string work;
  std::string report;
  // Parsed by ParseLineKind only when takes_line_kind is set. The default, plain, shows in --help
  // through capture_default_str.
  std::string line_kind = "plain";
  bool show = false;
};

// A table subcommand with a switch record.
struct SwitchedCommand : TableCommand {
  // Gives the column descriptions for the help footer and the names ResolveSwitches turns into
  // bytes. PrepareSummary compares its address with kSummaryTcpIpSwitches to tell the TCP/IP
  // summary apart.
  const SwitchTable* table = nullptr;
  // The exported function RunSwitched calls with the filled request and the switch record.
  TableFn function = nullptr;
  // Adds the period and speed options, and makes RunSwitched pass a whole SummarySwitches record
  // instead of the bare switch bytes.
  bool is_summary = false;
  SwitchChoice choice;
  // Kept so that count() can tell whether --columns was given at all, even as '' with no names.
  CLI::Option* columns_option = nullptr;
  // Kept for the same reason for --switches: an empty list given is not the same as the option
  // left out.
  CLI::Option* indices_option = nullptr;
  bool print_switches = false;
  // The texts behind the summary's switch bytes.
  std::string nominal_speed;
  // Stored with at most 2 characters by PrepareSummary, after PeriodError has checked the pair.
  std::string period_start;
  std::string period_end;
};

constexpr const char* kLineKindHelp =
    "line kind: decimal, 0x hexadecimal, or plain (0), joined (0x2002: "
    "several lines as one, on-line time without wrap), tcpip (0x2005)";

// Shared by the footer of the program and of every table subcommand, so the codes stay the same
// everywhere.
constexpr const char* kExitCodes =
    "Exit codes: 0 done (also when --show could not print the table it "
    "appended: a warning says so); 1 other failure; 2 bad arguments; 3 the "
    "report could not be opened (library result 48); 4 the work file could "
    "not be read (96); 5 a lines file, a viewed file or a log could not be "
    "read; 6 a log is not binkd's; 130, 143, 129 stopped by SIGINT (Ctrl-C), "
    "SIGTERM or SIGHUP, the report put back.";

constexpr const char* kDashNote =
    "A FILE of - is standard input for --work and --lines; --report - "
    "prints the table (CP866 bytes, as the library writes them) on standard "
    "output and makes no file.";

// Options are bound to fields of `command` by reference, so the command must stay where it is
// until parsing and the call are over.
void AddTableOptions(TableCommand* command) {
  CLI::App* app = command->app;
  if (command->reads_work_file) {
    app->add_option("--work", command->work,
                    "work file the table reads (- for standard input)")
        ->type_name("FILE");
  }
  // Every table subcommand has --report, and RequireFiles makes it required at run time, not in
  // the parser.
  app->add_option("--report", command->report,
                  "report file the table is appended to (- for standard "
                  "output)")
      ->type_name("FILE");
  if (command->takes_line_kind) {
    app->add_option("--line-kind", command->line_kind, kLineKindHelp)
        ->type_name("N")
        ->capture_default_str();
  }
  app->add_flag("--show", command->show,
                "print what the call appended, as UTF-8");
}

void AddSwitchOptions(SwitchedCommand* command, const std::string& examples) {
  CLI::App* app = command->app;
  // The option pointer is stored because RunSwitched and PrepareSummary ask it, through count(),
  // whether the user named columns.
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
  // --switches sets every byte itself, so the parser rejects it together with --columns or
  // --without, and Main reports that as a usage failure.
  command->indices_option->excludes(command->columns_option)->excludes(without);
  app->add_flag("--print-switches", command->print_switches,
                "print the switch record the call would get, and stop "
                "(nothing is read or written)");
  // Only the two summary subcommands get the three text options of the summary record.
  if (command->is_summary) {
    app->add_option("--nominal-speed", command->nominal_speed,
                    "the line's nominal speed in bps, digits, for the speed "
                    "section (empty when not given)")
        ->type_name("BPS");
    app->add_option("--period-start", command->period_start,
                    "first hour of the period, at most 2 digits (empty when "
                    "not given); plain lines read both hours as hours of "
                    "one day, 0 to 24")
        ->type_name("HH");
    app->add_option("--period-end", command->period_end,
                    "end hour of the period, at most 2 characters; joined "
                    "and TCP/IP lines read end and start as one hour count, "
                    "e.g. --period-end 16 --period-start 8 for 168 hours")
        ->type_name("HH");
  }
  // The footer joins the table's own column list with the examples, the note on "-" and the exit
  // codes.
  app->footer(DescribeColumns(*command->table) + "\n" + examples + "\n" +
              kDashNote + "\n\n" + kExitCodes);
}

// Set in the child of a table call (Windows starts the program again).
bool g_child_call = false;

// The folder of the temporary files that stand for "-", handed to the
// child of a table call that Windows starts afresh.
constexpr const char* kStandardFilesVariable = "KAVMIR_REPORT_STANDARD_FILES";

// The files a table call gets: "-" stands for a temporary file of the
// program's own, the copy of standard input or the report that goes to
// standard output; the temporary folder goes when this does.
struct TableFiles {
  // Either --work as given, or the temporary copy of standard input when --work was "-".
  std::string work;
  std::string report;
  bool report_to_stdout = false;
  // Made only in the parent. In the child it stays null, and the folder's path comes from the
  // environment instead.
  std::unique_ptr<ScratchDir> scratch;
};

// Resolves "-" in --work and --report. Returns an exit code.
int PrepareFiles(const TableCommand& command, TableFiles* files) {
  // The starting point is the options as given, so the early return below leaves files equal to
  // them.
  files->work = command.work;
  files->report = command.report;
  files->report_to_stdout = command.report == "-";
  const bool work_from_stdin = command.reads_work_file && command.work == "-";
  // Neither path is "-": no temporary folder is needed.
  if (!work_from_stdin && !files->report_to_stdout) return kExitDone;
  // The check comes before any folder is made, so this mistake costs no work.
  if (files->report_to_stdout && command.show) {
    throw UsageError{
        "--show cannot be given with --report -: the table goes "
        "to standard output already"};
  }
  std::string folder;
  // The child must find the same files the parent made. The parent exported their folder before
  // the child started, and a missing variable gives kExitFailed with no message.
  if (g_child_call) {
    const char* given = std::getenv(kStandardFilesVariable);
    if (given == nullptr) return kExitFailed;
    folder = given;
  } else {
    // The folder and its files are made inside RunRemovingTemporaries. The lambda's exit code is
    // what comes back and is checked below.
    const int code = RunRemovingTemporaries([&] {
      files->scratch = std::make_unique<ScratchDir>("kavmir-stdin-");
      if (!files->scratch->ok()) {
        // While the program is stopping, it gives no error message for the failed folder.
        if (!Temporaries::Stopping()) {
          PrintError("cannot make a temporary folder");
        }
        return static_cast<int>(kExitFailed);
      }
      if (work_from_stdin) {
        const int copied = CopyStandardInput(files->scratch->File("work.txt"));
        if (copied != kExitDone) return copied;
      }
      // Every table but busy appends to a report that must already exist, so an empty one is made
      // for it to fill.
      if (files->report_to_stdout && !command.creates_report) {
        // Tables append to a report that exists: an empty one.
        std::FILE* empty =
            std::fopen(files->scratch->File("report.txt").c_str(), "wb");
        if (empty == nullptr || std::fclose(empty) != 0) {
          PrintError("cannot make the temporary file " +
                     files->scratch->File("report.txt"));
          return static_cast<int>(kExitFailed);
        }
      }
      return static_cast<int>(kExitDone);
    });
    if (code != kExitDone) return code;
    // The folder is exported so that the child of the table call, which gets this environment,
    // resolves "-" to the same two files.
    folder = files->scratch->path();
    SetEnvironment(kStandardFilesVariable, folder);
  }
  // These names must match the files made above: work.txt for standard input, report.txt for the
  // report.
  const std::filesystem::path base = folder;
  if (work_from_stdin) files->work = (base / "work.txt").string();
  if (files->report_to_stdout) files->report = (base / "report.txt").string();
  return kExitDone;
}

// Reads --line-kind; throws UsageError.
std::int32_t LineKind(const TableCommand& command) {
  std::int32_t kind = 0;
  // The call throws instead of returning a code, so any Run function that reaches it ends as a
  // usage failure with exit code 2.
  if (!ParseLineKind(command.line_kind, &kind)) {
    throw UsageError{"bad --line-kind '" + command.line_kind +
                     "': give plain, joined, tcpip, or a number"};
  }
  return kind;
}

void PrintWarning(const std::string& message) {
  // The child runs the same checks again. Only the parent speaks, so each warning appears once.
  if (g_child_call) return;  // the parent has said it
  PrintError("warning: " + message);
}

// Warns of a line kind the library does not know: it takes it as plain.
void WarnOfLineKind(const TableCommand& command, std::int32_t kind) {
  // No warning for a subcommand without --line-kind, or for the three kinds checked here (0,
  // joined, tcpip). Any other number, such as 7, is warned of.
  if (!command.takes_line_kind || kind == 0 ||
      kind == KAVMIR_LINE_KIND_JOINED || kind == KAVMIR_LINE_KIND_TCPIP) {
    return;
  }
  PrintWarning("--line-kind " + command.line_kind +
               " is none of the kinds the library knows (plain 0, joined "
               "0x2002, tcpip 0x2005): it is taken as plain");
}

// Throws UsageError when an option every call of `command` needs is
// missing.
void RequireFiles(const TableCommand& command) {
  // This runs before PrepareFiles, so a missing option is reported before any temporary folder or
  // copy of standard input exists.
  if (command.reads_work_file && command.work.empty()) {
    throw UsageError{"--work FILE is required"};
  }
  if (command.report.empty()) throw UsageError{"--report FILE is required"};
}

// Fills a request from the common options and the files; throws
// UsageError.
ReportRequest Request(const TableCommand& command, const TableFiles& files) {
  // The request starts zeroed. FillRequest reports which of the two paths does not fit in it, and
  // that becomes a usage error naming the option.
  ReportRequest request{};
  switch (FillRequest(files.work, files.report,
                      command.takes_line_kind ? LineKind(command) : 0,
                      &request)) {
    case LongPath::kWork:
      throw UsageError{LongPathMessage("--work", files.work)};
    case LongPath::kReport:
      throw UsageError{LongPathMessage("--report", files.report)};
    case LongPath::kNone:
      break;
  }
  return request;
}

// The files (standard streams made files) and the request of a call:
// kExitDone, or the exit code of files that could not be prepared.
int PrepareCall(const TableCommand& command, TableFiles* files,
                ReportRequest* request) {
  // The order matters: the options are checked, then "-" is resolved, then the request is filled.
  // The request must hold the resolved paths, not "-".
  RequireFiles(command);
  if (const int code = PrepareFiles(command, files); code != kExitDone) {
    return code;
  }
  *request = Request(command, *files);
  return kExitDone;
}

// Runs a table call of a subcommand (table_call.h); the table goes to
// standard output for --report -.
int CallTable(const TableCommand& command, const TableFiles& files,
              const ReportRequest& request,
              const std::function<std::int32_t()>& call,
              std::optional<std::string> input = std::nullopt) {
  // The TableCall keeps only a pointer to `request`, which the caller owns for the whole call.
  TableCall table;
  table.request = &request;
  table.creates_report = command.creates_report;
  table.writes_head_first = command.writes_head_first;
  table.show = command.show;
  table.input = std::move(input);
  const int code = kavmir_report::CallTable(table, call);
  // Only a parent that called successfully with --report - copies report.txt to standard output.
  // The child leaves the copying to its parent, so the table is printed once.
  if (code != kExitDone || !files.report_to_stdout || g_child_call) {
    return code;
  }
  return CopyToStdout(files.report);
}

// The summary's texts checked and stored; warnings of the traps of the
// period and the speed section. Returns the warning to give after the call
// (on-line time the period cannot hold), which needs the work file.
void PrepareSummary(const SwitchedCommand& command, std::int32_t kind,
                    const std::vector<unsigned char>& bytes,
                    SummarySwitches* summary, SummaryPeriod* period) {
  // The period is filled before it is checked, because PeriodError judges the two hours by the
  // line kind and the summary's form together.
  period->start = command.period_start;
  period->end = command.period_end;
  period->line_kind = kind;
  period->tcpip_form = command.table == &kSummaryTcpIpSwitches;
  // PeriodError returns an empty text when the period is acceptable. Any other text is thrown as
  // the usage message.
  if (const std::string error = PeriodError(*period); !error.empty()) {
    throw UsageError{error};
  }
  // Both hours fit in a 2-character field of the record. A text like "100" fails here even if
  // PeriodError passed it.
  if (!SetShortText(command.period_start, summary->PeriodStartHour, 2) ||
      !SetShortText(command.period_end, summary->PeriodEndHour, 2)) {
    throw UsageError{"an hour of the period takes at most 2 characters"};
  }
  // Only digits pass this loop, and an empty text passes too: it stands for a speed that was not
  // given.
  for (const char c : command.nominal_speed) {
    if (c < '0' || c > '9') {
      throw UsageError{"--nominal-speed '" + command.nominal_speed +
                       "' is not a speed in bps (digits only, e.g. 33600)"};
    }
  }
  // Without a third argument, SetShortText uses its own limit, which the message gives as 255.
  if (!SetShortText(command.nominal_speed, summary->NominalSpeed)) {
    throw UsageError{"--nominal-speed takes at most 255 characters"};
  }
  // The speed section asked for where the library leaves it out.
  const bool asked = !command.nominal_speed.empty() ||
                     (command.columns_option->count() > 0 &&
                      bytes[KAVMIR_SUMMARY_SPEED_SECTION] != 0) ||
                     (command.indices_option->count() > 0 &&
                      bytes[KAVMIR_SUMMARY_SPEED_SECTION] != 0);
  // The speed section counts as asked for when a speed was given, or when --columns or --switches
  // turned its byte on. The TCP/IP summary never has that section.
  if (asked && period->tcpip_form) {
    PrintWarning(
        "the TCP/IP summary has no speed section: "
        "--nominal-speed and switch 12 are not used");
  } else if (asked && (kind == KAVMIR_LINE_KIND_JOINED ||
                       kind == KAVMIR_LINE_KIND_TCPIP)) {
    PrintWarning("the speed section is left out with --line-kind " +
                 command.line_kind +
                 ": the library writes it for plain lines only");
  }
}

// The steps run in order. Switches are resolved and the record built, then warnings are given,
// then --print-switches stops before any file is touched. Only after that are the files prepared
// and the call made.
int RunSwitched(const SwitchedCommand& command) {
  std::vector<unsigned char> bytes;
  std::string error;
  std::vector<std::string> warnings;
  // A copy, because `command` is const and ResolveSwitches must also know whether each option was
  // given.
  SwitchChoice choice = command.choice;
  choice.columns_given = command.columns_option->count() > 0;
  choice.indices_given = command.indices_option->count() > 0;
  if (!ResolveSwitches(*command.table, choice, &bytes, &error, &warnings)) {
    throw UsageError{error};
  }
  const std::int32_t kind = command.takes_line_kind ? LineKind(command) : 0;
  SummarySwitches summary{};
  SummaryPeriod period;
  // A summary gets a pointer to the Switch bytes inside the whole SummarySwitches record. Other
  // tables get the bare bytes in `plain`, and both stay alive until the call below runs.
  std::uint8_t* record = summary.Switch;
  std::vector<std::uint8_t> plain(bytes.begin(), bytes.end());
  if (command.is_summary) {
    // The resolved bytes go into the summary record first. PrepareSummary then adds the texts and
    // may throw, which happens before any file is prepared.
    std::copy(bytes.begin(), bytes.end(), summary.Switch);
    PrepareSummary(command, kind, bytes, &summary, &period);
  } else {
    record = plain.data();
  }
  // Warnings are given by the parent only; the child would repeat them.
  if (!g_child_call) {
    for (const std::string& warning : warnings) PrintWarning(warning);
    WarnOfLineKind(command, kind);
  }
  // This runs after every usage check on the switches and summary texts, so a bad option still
  // fails. No work file or report is opened.
  if (command.print_switches) {
    std::string text = "switches: " + FormatIndices(bytes) + "\n";
    if (command.takes_line_kind) {
      char hex[16];
      // The kind is printed twice: in decimal, and in hex through this buffer, for example 8194
      // (0x2002) for joined.
      std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(kind));
      text += "line-kind: " + std::to_string(kind) + " (" + hex + ")\n";
    }
    if (command.is_summary) {
      text += "period-start: " + command.period_start + "\n";
      text += "period-end: " + command.period_end + "\n";
      text += "nominal-speed: " + command.nominal_speed + "\n";
    }
    return WriteStdout(text) ? kExitDone : kExitFailed;
  }
  TableFiles files;
  ReportRequest request;
  if (const int code = PrepareCall(command, &files, &request);
      code != kExitDone) {
    return code;
  }
  // What the period cannot hold is worked out from the work file before
  // the call, and told when the table is written.
  std::string online_warning;
  // The summary's switch bytes only: other tables have fewer.
  const bool time_shown =
      command.is_summary && (bytes[KAVMIR_SUMMARY_ONLINE] != 0 ||
                             bytes[KAVMIR_SUMMARY_TIME_SHARE] != 0 ||
                             bytes[KAVMIR_SUMMARY_TIME_HISTOGRAM] != 0);
  // The parent works this out before the call, from the resolved work file. When OnlineMinutes
  // returns nothing, no warning is given.
  if (time_shown && !g_child_call) {
    if (const std::optional<std::int64_t> online = OnlineMinutes(files.work)) {
      online_warning = OnlineWarning(period, *online);
    }
  }
  // The lambda captures request and record by reference, so it reads the objects filled above
  // whether it runs here or in the child.
  const int code = CallTable(command, files, request, [&] {
    return command.function(&request, record);
  });
  // The on-line warning is given only when the table was written.
  if (code == kExitDone && !online_warning.empty()) {
    PrintWarning(online_warning);
  }
  return code;
}

// The lines file is read and parsed before PrepareCall. A bad lines file gives kExitInputNotRead
// and leaves no temporary folder behind.
int RunLines(const TableCommand& command, const std::string& lines_path) {
  RequireFiles(command);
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
  TableFiles files;
  ReportRequest request;
  if (const int code = PrepareCall(command, &files, &request);
      code != kExitDone) {
    return code;
  }
  // The library takes the count by pointer, so it is kept in a named int32 that outlives the call.
  const auto count = static_cast<std::int32_t>(lines.size());
  std::optional<std::string> input;
  // When the lines file was standard input, the parent has already used it up. Its text is handed
  // to the call as input, so the child can read it again.
  if (lines_path == "-") input = std::move(*text);
  return CallTable(
      command, files, request,
      [&] { return MakeLinesTable(&request, lines.data(), &count); },
      std::move(input));
}

// A whole number from `low` to `high`; throws UsageError.
int BusyNumber(const char* option, const std::string& text, int low, int high) {
  // At most 3 characters, all digits. Parsing stops adding digits once a non-digit is seen. For
  // example, "7" gives 7; "100" for --hours gives 100 and fails as over 48; "" or "1a" fails as
  // not a whole number.
  int value = 0;
  bool digits = !text.empty() && text.size() <= 3;
  for (const char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) value = value * 10 + (c - '0');
  }
  if (!digits || value < low || value > high) {
    throw UsageError{std::string(option) + " " + text + " is not " +
                     (digits ? "" : "a whole number ") + "from " +
                     std::to_string(low) + " to " + std::to_string(high)};
  }
  return value;
}

int RunBusy(const TableCommand& command, const std::string& start_hour,
            const std::string& hours) {
  // Both numbers are checked before PrepareCall, so a bad hour makes no temporary files.
  BusyPeriod period{};
  period.StartHour = BusyNumber("--start-hour", start_hour, 0, 23);
  period.HourCount = BusyNumber("--hours", hours, 1, 48);
  TableFiles files;
  ReportRequest request;
  if (const int code = PrepareCall(command, &files, &request);
      code != kExitDone) {
    return code;
  }
  return CallTable(command, files, request,
                   [&] { return MakeBusyHistogram(&request, &period); });
}

// One list of library texts: the name used for KIND, the function that gives a text by number, and
// the numbers printed when no NUMBER is given.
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

// With a NUMBER, each chosen list prints exactly one line, which may be empty. Without one, it
// prints every number from first to last whose text is not empty.
int RunNames(const std::string& kind, std::optional<std::int32_t> number,
             bool cp866) {
  std::string out;
  for (const NameList& list : kNameLists) {
    if (kind != "all" && kind != list.kind) continue;
    if (number) {
      const std::string text = LibraryText(list.function, *number);
      // With --cp866, the library's bytes are kept as they are and CR LF ends each line. Otherwise
      // the text is turned into UTF-8 and LF ends each line.
      out += cp866 ? text + "\r\n" : Cp866ToUtf8(text) + "\n";
      continue;
    }
    for (int n = list.first; n <= list.last; ++n) {
      const std::string text = LibraryText(list.function, n);
      if (text.empty()) continue;
      const std::string head =
          std::string(list.kind) + "\t" + std::to_string(n) + "\t";
      out += cp866 ? head + text + "\r\n" : head + Cp866ToUtf8(text) + "\n";
    }
  }
  // All the output is built first and written once. A failed write gives kExitFailed.
  return WriteStdout(out) ? kExitDone : kExitFailed;
}

// The package's version, then the library's version record.
int RunVersion() {
  const VersionInfo* info = GetDLLVersionInfo();
  // The package version is joined into the first literal at compile time. The library's two texts
  // are CP866 and are turned into UTF-8.
  const std::string text =
      "kavmir-report " KAVMIR_PACKAGE_VERSION "\nversion: " +
      Cp866ToUtf8(ShortTextView(info->VersionText)) +
      "\ndescription: " + Cp866ToUtf8(ShortTextView(info->Description)) +
      "\nnumber: " + std::to_string(info->Number) + "\n";
  return WriteStdout(text) ? kExitDone : kExitFailed;
}

// Where the command line is: the subcommands named in it, outermost
// first, and the one they lead to.
struct CommandPath {
  // The subcommand names from the command line, in order. Text() rebuilds the command for the "Try
  // ... --help" hint, for example "kavmir-report summary".
  std::vector<std::string> words;
  CLI::App* app = nullptr;
  std::string Text() const {
    std::string text = "kavmir-report";
    for (const std::string& word : words) text += " " + word;
    return text;
  }
};

// The names of the subcommands of `app`.
std::vector<std::string> SubcommandNames(CLI::App* app) {
  std::vector<std::string> names;
  // An empty filter lists every subcommand of `app`.
  for (const CLI::App* sub : app->get_subcommands({})) {
    names.push_back(sub->get_name());
  }
  return names;
}

// Follows the words of `args` from `app` through its subcommands, as far as
// they name some; *unknown is the first word where a subcommand must stand
// but none is named.
CommandPath FollowSubcommands(CLI::App* app,
                              const std::vector<std::string>& args,
                              std::string* unknown) {
  // Words starting with '-' are passed over, and the walk stops where the reached command has no
  // subcommands. For example, "summary --work day.txt" reaches summary, passes over --work, and
  // stops at day.txt.
  CommandPath path;
  path.app = app;
  for (const std::string& arg : args) {
    // Everything after "--" belongs to the command, not to the search for subcommands.
    if (arg == "--") break;
    if (!arg.empty() && arg[0] == '-') continue;  // no value follows these
    if (path.app->get_subcommands({}).empty()) break;
    CLI::App* sub = nullptr;
    for (CLI::App* candidate : path.app->get_subcommands({})) {
      if (candidate->get_name() == arg) sub = candidate;
    }
    // The walk only sets `unknown` where a subcommand must stand. The caller takes an empty text
    // to mean every word was found.
    if (sub == nullptr) {
      *unknown = arg;
      break;
    }
    path.words.push_back(arg);
    path.app = sub;
  }
  return path;
}

// One line of what is wrong and where to read more; exit code 2.
int UsageFailure(const std::string& message, const CommandPath& path) {
  // Every usage failure ends the same way: one message, a hint to the nearest --help, and exit
  // code 2.
  PrintError(message);
  std::fprintf(stderr, "Try '%s --help'.\n", path.Text().c_str());
  return kExitUsage;
}

int UnknownSubcommand(const std::string& word, const CommandPath& path) {
  std::string message = "unknown subcommand '" + word + "'";
  // ClosestName gives an empty text when no name is close enough, and then no suggestion is added.
  const std::string close = ClosestName(word, SubcommandNames(path.app));
  if (!close.empty()) message += "; did you mean '" + close + "'?";
  return UsageFailure(message, path);
}

// The examples at the foot of a subcommand's --help.
std::string Examples(std::initializer_list<const char*> lines) {
  std::string text = "Examples:\n";
  for (const char* line : lines) text += "  " + std::string(line) + "\n";
  return text;
}

int Main(int argc, char** argv) {
  CLI::App app{
      "kavmir-report: writes the tables and charts of the mailer statistics "
      "reports (CP866, 80 columns) by calling the kavmir library, as a host "
      "program does.",
      "kavmir-report"};
  // The formatter is set on the top command before any subcommand is added.
  app.formatter(std::make_shared<WrappingFormatter>());
  // Exactly one subcommand is required. When none is given, the parser's error is caught below and
  // reworded.
  app.require_subcommand(1);
  app.footer(Examples({"kavmir-report demo", "kavmir-report help summary"}) +
             "\n" + kExitCodes);
  // Asking for the version throws CallForVersion, which is caught below. RunVersion then prints
  // the library's record too, not just this string.
  app.set_version_flag("-V,--version", std::string(KAVMIR_PACKAGE_VERSION),
                       "print the version of the program and the library, "
                       "and stop");

  // The commands are held by pointer because their fields are bound to options. The objects keep
  // their addresses while the vector grows.
  std::vector<std::unique_ptr<SwitchedCommand>> switched;
  // Each switched subcommand is made here, its options added, and the command kept in `switched`,
  // where the run loop looks for the one that was parsed.
  const auto add_switched = [&](const char* name, const char* help,
                                const SwitchTable& table, TableFn function,
                                bool is_summary, bool takes_line_kind,
                                const std::string& examples) {
    auto command = std::make_unique<SwitchedCommand>();
    command->app = app.add_subcommand(name, help);
    command->table = &table;
    command->function = function;
    command->is_summary = is_summary;
    command->takes_line_kind = takes_line_kind;
    AddTableOptions(command.get());
    AddSwitchOptions(command.get(), examples);
    switched.push_back(std::move(command));
  };
  add_switched("detail",
               "session detail table of one line (MakeDetailTable; session "
               "work file)",
               kDetailSwitches, MakeDetailTable, false, true,
               Examples({"kavmir-report detail --work sessions.txt --report "
                         "day.txt --show",
                         "kavmir-report detail --work - --report - "
                         "--columns address,sent < sessions.txt"}));
  add_switched("detail-multi",
               "session detail table of several lines (MakeDetailTableM; "
               "numbered session work file)",
               kDetailSwitches, MakeDetailTableM, false, true,
               Examples({"kavmir-report detail-multi --work "
                         "sessions-numbered.txt --report day.txt"}));
  add_switched("detail-tcpip",
               "session detail table of TCP/IP sessions (MakeDetailTableI; "
               "numbered session work file)",
               kDetailTcpIpSwitches, MakeDetailTableI, false, true,
               Examples({"kavmir-report detail-tcpip --work "
                         "sessions-numbered.txt --report day.txt "
                         "--line-kind tcpip"}));
  add_switched(
      "summary",
      "line summary with its histograms (MakeSummaryTable; session "
      "work file)",
      kSummarySwitches, MakeSummaryTable, true, true,
      Examples({"kavmir-report summary --work day.txt --report r.txt "
                "--period-start 0 --period-end 0",
                "kavmir-report summary --work week.txt --report r.txt "
                "--line-kind joined --period-end 16 --period-start 8"}));
  add_switched("summary-tcpip",
               "TCP/IP line summary with its histograms (MakeSummaryTableI; "
               "session work file)",
               kSummaryTcpIpSwitches, MakeSummaryTableI, true, true,
               Examples({"kavmir-report summary-tcpip --work week.txt "
                         "--report r.txt --line-kind joined"}));
  add_switched("links", "link table (MakeLinkTable; link work file)",
               kLinkSwitches, MakeLinkTable, false, false,
               Examples({"kavmir-report links --work links.txt --report r.txt "
                         "--without mailer"}));
  // back() is the `links` command just added. Like traffic, it is marked as writing its head
  // first.
  switched.back()->writes_head_first = true;
  add_switched("traffic",
               "traffic by mail kind, table and bar chart (MakeTransferTable; "
               "traffic work file)",
               kTrafficSwitches, MakeTransferTable, false, false,
               Examples({"kavmir-report traffic --work traffic.txt --report "
                         "r.txt --show"}));
  switched.back()->writes_head_first = true;
  add_switched("links-extended",
               "sysop, second address and station per link "
               "(MakeExtendedTable; link work file)",
               kExtendedSwitches, MakeExtendedTable, false, false,
               Examples({"kavmir-report links-extended --work links.txt "
                         "--report r.txt"}));
  add_switched("links-histogram",
               "traffic and time bars per link (MakeLinkHistogram; link work "
               "file)",
               kLinkHistogramSwitches, MakeLinkHistogram, false, false,
               Examples({"kavmir-report links-histogram --work links.txt "
                         "--report r.txt --columns skip-empty"}));

  TableCommand lines;
  // `lines` reads a lines file instead of a work file, so it gets no --work option.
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
      Examples({"kavmir-report lines --lines lines.txt --report r.txt",
                "echo 'Modem 1 | 0 | 8 | 20' | kavmir-report lines --lines - "
                "--report -"}) +
      "\n" + kDashNote + "\n\n" + kExitCodes);

  TableCommand busy;
  // busy makes a report that is missing, so "-" needs no empty report for it. It takes no line
  // kind.
  busy.creates_report = true;
  busy.app = app.add_subcommand(
      "busy",
      "busy histogram of one line over a period of the day "
      "(MakeBusyHistogram; session work file). Creates a missing report.");
  AddTableOptions(&busy);
  std::string busy_start;
  std::string busy_hours;
  busy.app->add_option("--start-hour", busy_start, "first hour, 0-23")
      ->type_name("H")
      ->required();
  busy.app->add_option("--hours", busy_hours, "length in hours, 1-48")
      ->type_name("N")
      ->required();
  busy.app->footer(Examples({"kavmir-report busy --work day.txt --report "
                             "busy.txt --start-hour 0 --hours 24"}) +
                   "\n" + kDashNote + "\n\n" + kExitCodes);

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
  // The option is kept so that count() can tell whether NUMBER was given, since 0 is itself a
  // valid number for weekday.
  CLI::Option* names_number_option =
      names->add_option("NUMBER", names_number,
                        "only this number's text (an empty line when it has "
                        "none)");
  names->add_flag("--cp866", names_cp866,
                  "print the CP866 bytes with CR LF, as a report holds them");
  names->footer(Examples({"kavmir-report names month",
                          "kavmir-report names "
                          "weekday 0 --cp866"}));

  CLI::App* version = app.add_subcommand(
      "version",
      "the version of the program and the library's version record "
      "(GetDLLVersionInfo); the same as --version");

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
  view->footer(Examples({"kavmir-report view week.txt | less",
                         "kavmir-report demo --out - | kavmir-report view -"}));

  // repair has its own exit codes, given in its footer.
  CLI::App* repair = app.add_subcommand(
      "repair",
      "put a report back as it was before a table call that was killed while "
      "it wrote, by the journal the call left beside it "
      "(REPORT.kavmir-journal); a report without one is left as it is");
  std::string repair_path;
  repair->add_option("REPORT", repair_path, "the report")->required();
  repair->footer(
      Examples({"kavmir-report repair week.txt"}) +
      "\nExit codes: 0 done (the report was put back, or had nothing to put "
      "back); 1 other failure; 2 bad arguments; 3 the report could not be "
      "opened for writing.");

  // The child of a table call (host_os.h); not for people.
  bool child_call = false;
  // The empty group hides the option from --help. Its value is read only after parsing succeeds.
  app.add_flag(kChildCallOption, child_call)->group("");

  CLI::App* demo = app.add_subcommand(
      "demo",
      "write a complete report of a sample week with every table and chart, "
      "and show it");
  std::string demo_out;
  bool demo_quiet = false;
  demo->add_option("--out", demo_out,
                   "keep the report here (a regular file, replaced when "
                   "complete; a symbolic link is followed; - writes its "
                   "CP866 bytes to standard output instead of showing it); "
                   "without it the report is removed after it is shown")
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
  demo->footer(Examples({"kavmir-report demo | less",
                         "kavmir-report demo --out week.txt --quiet"}));

  // The node subcommands are added to the same parser. RunNodeCommands runs whichever of them was
  // parsed.
  NodeCommands node;
  AddNodeCommands(&app, &node);

  // Subcommands are found before the parser sees them: a mistyped one is
  // named with what it may have meant, and `help` is a subcommand too.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string unknown;
  CommandPath path = FollowSubcommands(&app, args, &unknown);
  if (!unknown.empty() && unknown == "help" && path.words.empty()) {
    // The words after the first "help" are followed again, to find the command whose help is asked
    // for. Options before "help" were already passed over.
    std::vector<std::string> rest(
        std::find(args.begin(), args.end(), "help") + 1, args.end());
    std::string wrong;
    const CommandPath asked = FollowSubcommands(&app, rest, &wrong);
    if (!wrong.empty()) return UnknownSubcommand(wrong, asked);
    // The help of a subcommand is headed by its outer commands. For "help summary" that is just
    // "kavmir-report", and the parser adds the subcommand's own name.
    std::string outer = "kavmir-report";
    for (std::size_t i = 0; i + 1 < asked.words.size(); ++i) {
      outer += " " + asked.words[i];
    }
    // "help" alone prints the program's own help.
    return WriteStdout(asked.words.empty() ? asked.app->help()
                                           : asked.app->help(outer))
               ? kExitDone
               : kExitFailed;
  }
  // Any other unknown word is reported with a suggestion, before the parser could give a less
  // helpful error.
  if (!unknown.empty()) return UnknownSubcommand(unknown, path);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion&) {
    return RunVersion();
  } catch (const CLI::ParseError& e) {
    // --help ends parsing with a success code. app.exit prints the help and returns 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(e);  // --help
    }
    // This compares the parser's own message text, to reword a missing subcommand with the path
    // that needs one.
    if (std::string(e.what()) == "A subcommand is required") {
      return UsageFailure(
          path.words.empty()
              ? "no subcommand given"
              : "no subcommand of '" + path.words.back() + "' given",
          path);
    }
    return UsageFailure(PlainParseError(e), path);
  }

  // Set only after parsing succeeds. BecomeChildCall makes the table calls in this process run
  // directly, as the child.
  g_child_call = child_call;
  if (child_call) BecomeChildCall();
  // A UsageError thrown by any Run function is reported with the command path found before
  // parsing.
  try {
    for (const auto& command : switched) {
      // Exactly one subcommand was required, so the first parsed command found here is the one to
      // run.
      if (command->app->parsed()) return RunSwitched(*command);
    }
    if (lines.app->parsed()) return RunLines(lines, lines_path);
    if (busy.app->parsed()) return RunBusy(busy, busy_start, busy_hours);
    if (names->parsed()) {
      std::optional<std::int32_t> number;
      if (names_number_option->count() > 0) number = names_number;
      return RunNames(names_kind, number, names_cp866);
    }
    if (version->parsed()) return RunVersion();
    if (view->parsed()) {
      // No check for an empty result is needed: the parser already kept --format to the listed
      // names.
      return ViewFile(view_path, *ParseOutputFormat(view_format));
    }
    if (repair->parsed()) return RunRepair(repair_path);
    if (demo->parsed()) {
      return RunDemo(demo_out, !demo_quiet, *ParseOutputFormat(demo_format));
    }
    // RunNodeCommands gives no code when none of its subcommands was parsed, and the program then
    // falls through to kExitUsage.
    if (const std::optional<int> code = RunNodeCommands(node)) return *code;
  } catch (const UsageError& e) {
    return UsageFailure(e.message, path);
  }
  return kExitUsage;
}

}  // namespace
}  // namespace kavmir_report

int main(int argc, char** argv) {
  // This comes before any output. On Windows it switches a console to UTF-8 and puts stdout in
  // binary mode, so the CP866 bytes and CR LF pass unchanged.
  kavmir_report::PrepareStandardStreams();
  try {
    return kavmir_report::Main(argc, argv);
  } catch (const std::exception& e) {
    kavmir_report::PrintError(e.what());
    return kavmir_report::kExitFailed;
  }
}
