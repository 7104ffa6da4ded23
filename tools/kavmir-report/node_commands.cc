// SPDX-License-Identifier: MIT

#include "node_commands.h"

#include <cstdio>

#include "binkd_import.h"
#include "files.h"
#include "host.h"
#include "node_report.h"
#include "platform.h"
#include "report_host.h"

namespace kavmir_report {
namespace {

using kavmir_import::CivilDate;
using kavmir_import::CivilFromDays;
using kavmir_import::DaysFromCivil;
using kavmir_import::ImportOptions;
using kavmir_import::ImportResult;
using kavmir_import::ImportStatus;
using kavmir_import::TimeZone;

// Registers the `import` and `report` subcommands on a CLI11 app and runs whichever one was
// parsed. AddNodeCommands binds every option to a field of NodeCommands. RunNodeCommands then
// dispatches to RunImportBinkd, RunReportBinkd or RunReportWork. Each turns the parsed strings
// into ImportOptions or NodeReportInput, throwing UsageError for bad dates, years, zones or option
// mixes. The binkd report imports into a scratch folder and writes the report from there, inside
// RunRemovingTemporaries. A report to "-" is first written to a scratch file and only then copied
// to standard output.
constexpr const char* kNodeExitCodes =
    "Exit codes: 0 done (perhaps with warnings); 1 other failure; 2 bad "
    "arguments; 5 a log could not be read; 6 a log is not binkd's, or is a "
    "capture of its console.";

// "2026-12-13"; nullopt for anything else, a day that does not exist
// included.
std::optional<CivilDate> ParseDate(const std::string& text) {
  // The length and dash checks fix the YYYY-MM-DD shape before any digit is read, so the loops
  // below never index past the string.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return std::nullopt;
  }
  // parts receives year, month and day in that order; starts and lengths place the fields at
  // offsets 0, 5 and 8 with widths 4, 2 and 2.
  int parts[3] = {};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t at = starts[i]; at < starts[i] + lengths[i]; ++at) {
      if (text[at] < '0' || text[at] > '9') return std::nullopt;
      // Digits accumulate left to right; for "2026-12-13" the year goes 2, 20, 202, 2026.
      parts[i] = parts[i] * 10 + (text[at] - '0');
    }
  }
  // The month is range-checked before DaysInMonth sees it, and the day is checked against that
  // month's length, so "2026-02-30" gives nullopt.
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 ||
      parts[2] > kavmir_import::DaysInMonth(parts[0], parts[1])) {
    return std::nullopt;
  }
  return CivilDate{parts[0], parts[1], parts[2]};
}

std::string DateString(const CivilDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d",
                static_cast<long long>(date.year), date.month, date.day);
  return text;
}

TimeZone ZoneOf(const std::string& name) {
  // An empty --timezone means the machine's zone; a name that fails to load becomes a usage error
  // carrying the loader's message.
  if (name.empty()) return TimeZone::MachineZone();
  std::string error;
  std::optional<TimeZone> zone = TimeZone::Load(name, &error);
  if (!zone) throw UsageError{"--timezone: " + error};
  return *std::move(zone);
}

CivilDate TodayIn(const TimeZone& zone) {
  const std::int64_t now = kavmir_import::CurrentTime();
  // Adds the zone's offset at the current instant to the current time, so the date changes at
  // local midnight rather than UTC midnight.
  return kavmir_import::CivilFromWallSeconds(now + zone.OffsetAt(now)).date;
}

CivilDate AddDays(const CivilDate& date, std::int64_t days) {
  // Works through day numbers, so month and year ends need no special case; for example,
  // 2026-03-01 minus one day is 2026-02-28.
  return CivilFromDays(DaysFromCivil(date) + days);
}

// The options of an import from what the command line said.
ImportOptions OptionsOf(const LogSource& source) {
  ImportOptions options;
  options.logs = source.logs;
  if (options.logs.empty()) throw UsageError{"give at least one LOG"};
  options.zone = ZoneOf(source.timezone);
  // today is computed once here, in the log's zone; SetPeriod and the report both reuse it.
  options.today = TodayIn(options.zone);
  // An empty option yields nullopt, meaning no bound on that side; a malformed one throws a
  // UsageError that names the option.
  const auto date = [](const std::string& text, const char* option) {
    std::optional<CivilDate> parsed;
    if (!text.empty()) {
      parsed = ParseDate(text);
      if (!parsed) {
        throw UsageError{std::string(option) + " '" + text +
                         "' is not a date of the form 2026-12-13"};
      }
    }
    return parsed;
  };
  options.from = date(source.from, "--from");
  options.to = date(source.to, "--to");
  // Only reversed bounds are rejected; equal dates select a single day.
  if (options.from && options.to &&
      DaysFromCivil(*options.from) > DaysFromCivil(*options.to)) {
    throw UsageError{"--from " + source.from + " comes after --to " +
                     source.to};
  }
  if (!source.year.empty()) {
    std::int64_t year = 0;
    // year is accumulated even from non-digit characters, but it is used only when there are
    // exactly four characters and all are digits. So "12a4" and "1969" fail, and four digits keep
    // the year at most 9999.
    bool digits = source.year.size() == 4;
    for (const char c : source.year) {
      digits = digits && c >= '0' && c <= '9';
      year = year * 10 + (c - '0');
    }
    if (!digits || year < 1970) {
      throw UsageError{"--year '" + source.year +
                       "' is not a year from 1970 to 9999"};
    }
    options.year = year;
  }
  return options;
}

// The days of a named period before today.
void SetPeriod(const std::string& period, ImportOptions* options) {
  const CivilDate today = options->today;
  // yesterday sets both bounds to the same day.
  if (period == "yesterday") {
    options->from = options->to = AddDays(today, -1);
  } else if (period == "last-week") {  // Monday to Sunday before this week
    const int weekday = kavmir_import::WeekdayOfDays(DaysFromCivil(today));
    // Steps back from today by a distance derived from WeekdayOfDays to reach this week's Monday.
    // The previous week then runs from seven days before that Monday to the day before it.
    const CivilDate monday = AddDays(today, -((weekday + 6) % 7));
    options->from = AddDays(monday, -7);
    options->to = AddDays(monday, -1);
  } else if (period == "last-month") {
    const CivilDate first_of_month{today.year, today.month, 1};
    // The day before the first of this month is the last day of the previous month, and its year
    // and month give that month's first day. Today 2027-01-15 gives 2026-12-01 to 2026-12-31.
    options->to = AddDays(first_of_month, -1);
    options->from = CivilDate{options->to->year, options->to->month, 1};
  } else {
    throw UsageError{"--period '" + period +
                     "': give yesterday, last-week or last-month"};
  }
}

// Runs an import; prints its failure and returns the exit code, or 0.
int Import(const ImportOptions& options, ImportResult* result) {
  *result = kavmir_import::ImportBinkdLogs(options);
  // Each failure status prints the import's own message and maps to its exit code; kDone prints
  // nothing.
  switch (result->status) {
    case ImportStatus::kDone:
      return kExitDone;
    case ImportStatus::kLogNotRead:
      PrintError(result->error);
      return kExitInputNotRead;
    case ImportStatus::kNotBinkdLog:
      PrintError(result->error);
      return kExitNotBinkdLog;
    case ImportStatus::kOutputFailed:
      PrintError(result->error);
      return kExitFailed;
  }
  // Reached only for a status value outside the cases listed above.
  return kExitFailed;
}

// Warnings a sysop should see whatever the command.
void PrintWarnings(const ImportResult& result) {
  const kavmir_import::ImportCounts& c = result.counts;
  // Counts byte values too large for the work files that were written as 2147483647;
  // RunReportBinkd calls this as well, not only the summary.
  if (c.values_clamped > 0) {
    PrintError("warning: " + std::to_string(c.values_clamped) +
               " values (byte counts of more than 2 GiB) were more than the "
               "work files hold and were written as 2147483647");
  }
}

void PrintSummary(const ImportResult& result, const ImportOptions& options) {
  const kavmir_import::ImportCounts& c = result.counts;
  // Every summary line goes through PrintError, which leaves standard output free for `--json -`.
  std::string text = "imported " + std::to_string(c.sessions) + " sessions (" +
                     std::to_string(c.incoming) + " in, " +
                     std::to_string(c.outgoing) + " out, " +
                     std::to_string(c.aborted) + " aborted) with " +
                     std::to_string(c.links) + " links";
  // The date span is shown only when the import reports both a first and a last day.
  if (result.first_day && result.last_day) {
    text += ", " + DateString(*result.first_day) + " to " +
            DateString(*result.last_day);
  }
  text += " (times in " + result.zone_name + ")";
  PrintError(text);
  std::string counts =
      std::to_string(c.calls_not_connected) + " calls never connected; " +
      std::to_string(c.lines_not_understood) + " of " +
      std::to_string(c.lines_read) + " lines not understood; " +
      std::to_string(c.values_clamped) + " values clamped";
  if (c.sessions_outside > 0) {
    counts += "; " + std::to_string(c.sessions_outside) +
              " sessions outside --from/--to";
  }
  PrintError(counts);
  // Shown only when --year was not given and sessions were imported. It names the source of the
  // assumed year: today's date when the last log is standard input, otherwise that log's
  // modification time.
  if (result.year_inferred && c.sessions > 0) {
    PrintError("the first line's year taken as " +
               std::to_string(result.first_year) + " from " +
               (options.logs.back() == "-"
                    ? std::string("today's date")
                    : options.logs.back() + "'s modification time") +
               " (--year sets it)");
  }
  PrintWarnings(result);
}

void AddSourceOptions(CLI::App* app, LogSource* source) {
  app->add_option("--from", source->from,
                  "first day of sessions to take (their start, in the log's "
                  "local time)")
      ->type_name("YYYY-MM-DD");
  app->add_option("--to", source->to, "last day of sessions to take")
      ->type_name("YYYY-MM-DD");
  app->add_option("--year", source->year,
                  "the year of the first line (binkd writes none); without "
                  "it, the last line is taken to be no later than the last "
                  "log's modification time")
      ->type_name("YYYY");
  app->add_option("--timezone", source->timezone,
                  "the zone of the log's clock, e.g. Europe/Moscow (default: "
                  "this machine's)")
      ->type_name("ZONE");
  // LOG is positional and collects every remaining argument in order; the year inference below
  // relies on the last one being the newest.
  app->add_option("LOG", source->logs,
                  "binkd's log files, oldest first (gzip-compressed ones "
                  "too; - is standard input)")
      ->required();
}

// The form of the report --format names (checked by the parser).
OutputFormat FormatOf(const std::string& name) {
  // The cp866 fallback applies only to a name ParseOutputFormat rejects; the IsMember check in
  // AddFormatOption keeps such names out.
  return ParseOutputFormat(name).value_or(OutputFormat::kCp866);
}

// Adds --format to a report subcommand.
void AddFormatOption(CLI::App* app, std::string* format) {
  // capture_default_str shows the current value of *format as the default, so that string must
  // already hold the default when this is called.
  app->add_option("--format", *format,
                  "what the report file holds: cp866 (the report as the "
                  "library writes it), utf8 (as text for a UTF-8 terminal) "
                  "or html (one web page)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"cp866", "utf8", "html"}))
      ->capture_default_str();
}

// The file an output option names, symbolic links followed; nullopt, with
// a message, when that is not a regular file or none. "-" stays "-".
std::optional<std::string> OutputFile(const char* option,
                                      const std::string& path) {
  // "-" bypasses the target check and is handled later as standard output.
  if (path == "-") return path;
  std::string error;
  // OutputTarget resolves the path; on failure the message is printed after the option name and
  // path, and callers return kExitFailed.
  std::optional<std::string> target = OutputTarget(path, &error);
  if (!target) PrintError(std::string(option) + " " + path + " " + error);
  return target;
}

// Writes the report to `report`, or for "-" into a temporary folder of its
// own and from there to standard output. Runs within
// RunRemovingTemporaries.
int WriteReport(const NodeReportInput& input, const std::string& report) {
  // A named file is written directly, with no scratch copy.
  if (report != "-") return WriteNodeReport(input, report);
  ScratchDir out("kavmir-report-");
  if (!out.ok()) {
    // Nothing is printed while Temporaries is stopping, since the failure then comes from the stop
    // rather than the folder.
    if (!Temporaries::Stopping()) PrintError("cannot make a temporary folder");
    return static_cast<int>(kExitFailed);
  }
  const std::string file = out.File("report.txt");
  const int code = WriteNodeReport(input, file);
  // The report reaches standard output only when WriteNodeReport returned kExitDone; any other
  // code is returned and nothing is copied.
  return code == kExitDone ? CopyToStdout(file) : code;
}

int RunImportBinkd(const NodeCommands& commands) {
  ImportOptions options = OptionsOf(commands.import_source);
  options.out_dir = commands.out_dir;
  options.json_path = commands.json;
  // An empty --json writes no JSON, and "-" passes through unchanged; any other path is resolved
  // by OutputFile first.
  if (!options.json_path.empty() && options.json_path != "-") {
    const std::optional<std::string> json = OutputFile("--json", commands.json);
    if (!json) return kExitFailed;
    options.json_path = *json;
  }
  std::error_code ec;
  // The error code is not checked on its own, because is_directory decides. An already existing
  // folder passes, and ec only adds detail to the message.
  std::filesystem::create_directories(options.out_dir, ec);
  if (!std::filesystem::is_directory(options.out_dir)) {
    PrintError("cannot make the folder " + options.out_dir +
               (ec ? ": " + ec.message() : std::string()));
    return kExitFailed;
  }
  ImportResult result;
  const int code = Import(options, &result);
  // On failure Import has already printed the message, so no summary follows.
  if (code != kExitDone) return code;
  PrintSummary(result, options);
  return kExitDone;
}

int RunReportBinkd(const NodeCommands& commands) {
  ImportOptions options = OptionsOf(commands.report_source);
  if (!commands.period.empty()) {
    // --period sets both bounds itself, so combining it with --from or --to is a usage error.
    if (options.from || options.to) {
      throw UsageError{"give either --period or --from and --to"};
    }
    SetPeriod(commands.period, &options);
  }
  // The report target is checked before any log is read, so a bad path fails fast.
  const std::optional<std::string> report =
      OutputFile("--report", commands.report_binkd_file);
  if (!report) return kExitFailed;
  // The lambda captures options by reference and sets its out_dir to the scratch folder before
  // importing.
  return RunRemovingTemporaries([&] {
    // The import's work files and its spool go into a folder of their own.
    ScratchDir work("kavmir-import-");
    if (!work.ok()) {
      if (!Temporaries::Stopping()) {
        PrintError("cannot make a temporary folder");
      }
      return static_cast<int>(kExitFailed);
    }
    options.out_dir = work.path();
    ImportResult result;
    const int code = Import(options, &result);
    if (code != kExitDone) return code;
    // A stop request that arrives during the import makes the run fail instead of writing a
    // report.
    if (Temporaries::Stopping()) return static_cast<int>(kExitFailed);
    PrintWarnings(result);
    NodeReportInput input;
    input.work_dir = work.path();
    // Explicit bounds, including those set by --period, take precedence over the span the import
    // saw. The report then covers the asked period even when the logs start later or end earlier.
    input.first_day = options.from ? options.from : result.first_day;
    input.last_day = options.to ? options.to : result.last_day;
    input.today = options.today;
    input.format = FormatOf(commands.report_format);
    return WriteReport(input, *report);
  });
}

int RunReportWork(const NodeCommands& commands) {
  NodeReportInput input;
  input.work_dir = commands.work_dir;
  // The report's today comes from the machine's zone, since no --timezone is offered here.
  const TimeZone zone = TimeZone::MachineZone();
  input.today = TodayIn(zone);
  input.format = FormatOf(commands.report_format);
  // Both date options share one parse and error path, writing through pointers into
  // input.first_day and input.last_day; an empty option leaves that bound unset.
  for (const auto& [text, day, option] :
       {std::tuple{&commands.work_from, &input.first_day, "--from"},
        std::tuple{&commands.work_to, &input.last_day, "--to"}}) {
    if (text->empty()) continue;
    *day = ParseDate(*text);
    if (!*day) {
      throw UsageError{std::string(option) + " '" + *text +
                       "' is not a date of the form 2026-12-13"};
    }
  }
  const std::optional<std::string> report =
      OutputFile("--report", commands.report_work_file);
  if (!report) return kExitFailed;
  // Runs inside RunRemovingTemporaries so the scratch folder that WriteReport makes for "-" is
  // removed.
  return RunRemovingTemporaries([&] { return WriteReport(input, *report); });
}

}  // namespace

void AddNodeCommands(CLI::App* app, NodeCommands* c) {
  c->import =
      app->add_subcommand("import", "make work files from a mailer's logs");
  // require_subcommand(1) makes a bare `import` without `binkd` a parse error; `report` below does
  // the same.
  c->import->require_subcommand(1);
  c->import_binkd = c->import->add_subcommand(
      "binkd",
      "work files from binkd's logs: sessions.txt, sessions-numbered.txt, "
      "links.txt, traffic.txt and lines.txt in --out");
  AddSourceOptions(c->import_binkd, &c->import_source);
  // capture_default_str shows the value c->out_dir already holds as the default in the help.
  c->import_binkd
      ->add_option("--out", c->out_dir,
                   "folder for the work files (made if missing; each file "
                   "replaced whole, only when the import succeeds)")
      ->type_name("DIR")
      ->capture_default_str();
  c->import_binkd
      ->add_option("--json", c->json,
                   "also write what was imported, unclamped, as JSON (- for "
                   "standard output)")
      ->type_name("FILE");
  c->import_binkd->footer(
      "Examples:\n"
      "  kavmir-report import binkd --out work /var/log/binkd/binkd\n"
      "  kavmir-report import binkd --json - --out work binkd.1 binkd\n\n" +
      std::string(kNodeExitCodes));

  c->report = app->add_subcommand("report",
                                  "write the complete report of a TCP/IP node");
  c->report->require_subcommand(1);
  c->report_binkd = c->report->add_subcommand(
      "binkd", "the complete report of the node, straight from binkd's logs");
  AddSourceOptions(c->report_binkd, &c->report_source);
  c->report_binkd
      ->add_option("--period", c->period,
                   "yesterday, last-week (Monday to Sunday) or last-month, "
                   "before today")
      ->type_name("PERIOD");
  c->report_binkd
      ->add_option("--report", c->report_binkd_file,
                   "the report file (replaced when the report is whole; - "
                   "for standard output)")
      ->type_name("FILE")
      ->required();
  AddFormatOption(c->report_binkd, &c->report_format);
  c->report_binkd->footer(
      "Examples:\n"
      "  kavmir-report report binkd --period yesterday --report daily.txt "
      "binkd\n"
      "  kavmir-report report binkd --report - binkd | kavmir-report view -\n"
      "\n" +
      std::string(kNodeExitCodes));

  c->report_work = c->report->add_subcommand(
      "work", "the complete report of the node from the work files in DIR");
  c->report_work->add_option("DIR", c->work_dir, "the work folder")->required();
  c->report_work
      ->add_option("--from", c->work_from,
                   "first day of the period (default: the first session's)")
      ->type_name("YYYY-MM-DD");
  c->report_work
      ->add_option("--to", c->work_to,
                   "last day of the period (default: the last session's)")
      ->type_name("YYYY-MM-DD");
  c->report_work
      ->add_option("--report", c->report_work_file,
                   "the report file (replaced when the report is whole; - "
                   "for standard output)")
      ->type_name("FILE")
      ->required();
  AddFormatOption(c->report_work, &c->report_format);
  c->report_work->footer(
      "Examples:\n"
      "  kavmir-report report work work --report week.txt\n"
      "  kavmir-report report work work --from 2026-12-07 --report -\n\n"
      "Exit codes: 0 done; 1 other failure; 2 bad arguments; 4 a work file "
      "could not be read; 5 the lines file has a bad row.");
}

std::optional<int> RunNodeCommands(const NodeCommands& commands) {
  // At most one of these subcommands is parsed per run; nullopt tells the caller that none of them
  // was given.
  if (commands.import_binkd->parsed()) return RunImportBinkd(commands);
  if (commands.report_binkd->parsed()) return RunReportBinkd(commands);
  if (commands.report_work->parsed()) return RunReportWork(commands);
  return std::nullopt;
}

}  // namespace kavmir_report
