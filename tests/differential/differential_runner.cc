// SPDX-License-Identifier: MIT
//
// The differential runner: the same cases through two builds of the
// library, compared byte for byte.
//
//   differential_runner generate --seed S --cases N DIR
//       writes N cases (work files, old reports, line records and the case
//       list cases.txt) into DIR; run natively.
//   differential_runner run DIR OUT
//       runs every case of DIR through the library this program is linked
//       with and writes the results to OUT. The program works in DIR, so
//       every path in the cases is relative and the same folder serves the
//       native build and the DLL under Wine; each build uses a scratch
//       folder of its own there for the report of the call.
//   differential_runner compare DIR A B [--show K]
//       compares two results files of DIR's cases, prints the first K
//       differing cases (10 by default) and "N cases compared, M differ".
//       Exit status 0 when all agree, 1 when some differ, 3 when the local
//       date changed during the runs (the Dial-Up lines table prints dates
//       from it: run again), 2 on bad arguments or files.
//
// The program is a host like any other: it sees the public header and the
// shared library, nothing of the internals.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cases.h"
#include "kavmir/kavmir.h"
#include "work_generator.h"

namespace kavmir_differential {
namespace {

namespace fs = std::filesystem;
using kavmir_test::Flavour;
using kavmir_test::GeneratedFile;
using kavmir_test::SwitchPattern;
using kavmir_test::WorkGenerator;
using kavmir_test::WorkKind;

#if defined(_WIN32)
// Runs a differential test of the library through three commands chosen by Main. generate fills a
// case folder from a seeded WorkGenerator, run passes each case of the folder through the library
// this program links and streams the results through ResultsWriter, and compare reads the case
// list and two results files and reports cases whose return value, record after the call or report
// bytes differ. Inputs go under work/, old/ and lines/ with names built from the case number, and
// cases.txt names them by relative path, which run relies on by changing into the folder first.
// Each run labels its results with kBuildName and uses a scratch folder named after it, so two
// builds can share one case folder.
constexpr std::string_view kBuildName = "win32";
#else
// Every platform other than Windows labels its results "native".
constexpr std::string_view kBuildName = "native";
#endif

// The two 32-bit extremes added to the number sweep of the text functions.
constexpr std::int32_t kInt32Min = INT32_MIN;
constexpr std::int32_t kInt32Max = INT32_MAX;

// The text buffers of the text functions start filled with this byte, so
// that what a call leaves behind the counted text is compared too.
constexpr std::uint8_t kBufferFill = 0xA5;

// Returns 2, the exit status for bad arguments.
int Usage() {
  std::fputs(
      "usage: differential_runner generate --seed S --cases N DIR\n"
      "       differential_runner run DIR OUT\n"
      "       differential_runner compare DIR A B [--show K]\n",
      stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "differential_runner: %s\n", message.c_str());
  return 2;
}

// Today's local date as YYYY-MM-DD, taken before and after a run; compare returns 3 when the dates
// differ.
std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return "unknown";
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local->tm_year + 1900,
                local->tm_mon + 1, local->tm_mday);
  return text;
}

template <typename T>
bool ParseArgument(const char* text, T* value) {
  const std::string_view view(text);
  if (view.empty()) return false;
  const std::from_chars_result parsed =
      std::from_chars(view.data(), view.data() + view.size(), *value);
  // As with the case-list numbers, the whole argument must parse: "--cases 12x" is rejected, not
  // read as 12.
  return parsed.ec == std::errc() && parsed.ptr == view.data() + view.size();
}

// --- generate ----------------------------------------------------------------

// What each table export reads and how many switch bytes it takes (0 for
// the summaries' record, the busy period and the line records).
struct TableExport {
  Export target;
  WorkKind kind;
  std::size_t switches;
};
// The first eleven enum values in enum order. generate cycles through this array by index, so
// table case i goes to entry i mod 11, and the static_assert ties its length to kTableExportCount.
constexpr TableExport kTableExports[] = {
    {Export::kMakeLinkTable, WorkKind::kLink, KAVMIR_LINK_SWITCH_COUNT},
    {Export::kMakeLinkHistogram, WorkKind::kLink,
     KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT},
    {Export::kMakeBusyHistogram, WorkKind::kSession, 0},
    {Export::kMakeTransferTable, WorkKind::kTraffic,
     KAVMIR_TRANSFER_SWITCH_COUNT},
    {Export::kMakeLinesTable, WorkKind::kSession, 0},
    {Export::kMakeSummaryTableI, WorkKind::kSession, 0},
    {Export::kMakeSummaryTable, WorkKind::kSession, 0},
    {Export::kMakeExtendedTable, WorkKind::kLink, KAVMIR_EXTENDED_SWITCH_COUNT},
    {Export::kMakeDetailTableI, WorkKind::kNumberedSession,
     KAVMIR_DETAIL_SWITCH_COUNT},
    {Export::kMakeDetailTableM, WorkKind::kNumberedSession,
     KAVMIR_DETAIL_SWITCH_COUNT},
    {Export::kMakeDetailTable, WorkKind::kSession, KAVMIR_DETAIL_SWITCH_COUNT},
};
static_assert(std::size(kTableExports) == kTableExportCount);

// The switch bytes of a table export that takes a switch array, else 0.
std::size_t SwitchCount(Export target) {
  // Returns 0 for exports listed with 0 and also for those not listed (the text functions and the
  // version record).
  for (const TableExport& table : kTableExports) {
    if (table.target == target) return table.switches;
  }
  return 0;
}

// Example: folder "work", id 42 and ext "txt" give "work/c00042.txt"; ids past 99999 just get more
// digits.
std::string CaseFile(std::string_view folder, int id, std::string_view ext) {
  char name[64];
  std::snprintf(name, sizeof name, "%.*s/c%05d.%.*s",
                static_cast<int>(folder.size()), folder.data(), id,
                static_cast<int>(ext.size()), ext.data());
  return name;
}

std::string RecordBytes(const void* record, std::size_t size) {
  // Copies the record's raw bytes, whatever they are, so ARGS and the line files hold exactly what
  // the host passes.
  return std::string(static_cast<const char*>(record), size);
}

// Writes the inputs of a case that lie in files; false on a failed write.
bool WriteInputs(const fs::path& dir, const Case& c,
                 const std::string& work_bytes,
                 const std::optional<std::string>& old_report,
                 const std::string& line_bytes) {
  // Only work/ paths get a file. "-", "\"\"" and missing/ paths write nothing, so a missing/ path
  // names a file that does not exist.
  if (c.work.compare(0, 5, "work/") == 0 &&
      !WriteWholeFile((dir / c.work).string(), work_bytes)) {
    return false;
  }
  // An old report of length 0 is still written, which gives an empty file rather than none.
  if (old_report &&
      !WriteWholeFile((dir / c.old_report).string(), *old_report)) {
    return false;
  }
  if (!c.lines.empty() &&
      !WriteWholeFile((dir / c.lines).string(), line_bytes)) {
    return false;
  }
  return true;
}

int Generate(std::uint64_t seed, int count, const fs::path& dir) {
  std::error_code error;
  // No missing/ folder is made, so paths under it stay absent.
  for (const char* folder : {"work", "old", "lines"}) {
    fs::create_directories(dir / folder, error);
    if (error) return Fail("cannot make " + (dir / folder).string());
  }
  WorkGenerator generator(seed);
  std::vector<Case> cases;
  int flavour_count[3] = {0, 0, 0};

  // Numbers cases from 1 in the order they are added, and turns the placeholders "work/",
  // "missing/", an old report and "lines/" into per-case names before writing the inputs. A case
  // is appended only when its inputs were written.
  auto add = [&](Case c, const std::string& work_bytes,
                 const std::optional<std::string>& old_report,
                 const std::string& line_bytes) {
    c.id = static_cast<int>(cases.size()) + 1;
    if (c.work.compare(0, 5, "work/") == 0)
      c.work = CaseFile("work", c.id, "txt");
    if (c.work.compare(0, 8, "missing/") == 0) {
      c.work = CaseFile("missing", c.id, "txt");
    }
    if (old_report) c.old_report = CaseFile("old", c.id, "txt");
    if (!c.lines.empty()) c.lines = CaseFile("lines", c.id, "bin");
    if (!WriteInputs(dir, c, work_bytes, old_report, line_bytes)) return false;
    cases.push_back(std::move(c));
    return true;
  };

  // The text functions for every number from -2 to 25 and the 32-bit
  // extremes, and the version record.
  for (Export target :
       {Export::kGetStMonth, Export::kGetStDayOfWeek, Export::kStNma}) {
    // 2 extremes plus -2..25 make 30 numbers per function, so 90 cases, then the version record
    // and the two link cases: 93 fixed cases in all.
    std::vector<std::int32_t> numbers = {kInt32Min, kInt32Max};
    for (std::int32_t n = -2; n <= 25; ++n) numbers.push_back(n);
    for (std::int32_t number : numbers) {
      Case c;
      c.target = target;
      c.flavour = "fixed";
      c.number = number;
      c.note = "number " + std::to_string(number);
      if (!add(std::move(c), "", std::nullopt, "")) return Fail("write failed");
    }
  }
  {
    Case c;
    c.target = Export::kGetDLLVersionInfo;
    c.flavour = "fixed";
    c.note = "the version record";
    if (!add(std::move(c), "", std::nullopt, "")) return Fail("write failed");
  }

  // The two quotients the builds once rounded apart: a link with 87 of 160
  // minutes (54.375 %) and a time bar of 9 of 56 minutes (4.5 blocks).
  for (const auto& [target, times] :
       {std::pair{Export::kMakeLinkTable, std::vector<std::int64_t>{87, 73}},
        std::pair{Export::kMakeLinkHistogram,
                  std::vector<std::int64_t>{9, 47}}}) {
    const GeneratedFile file = generator.LinkFileWithTimes(times);
    Case c;
    c.target = target;
    c.flavour = "fixed";
    c.work = "work/";
    // Every switch byte is 1, as many as the export takes.
    c.args = std::string(SwitchCount(target), '\1');
    c.note = "work: " + file.note + "; report: empty; switches: all on";
    // An empty string as the old report, so an empty report file exists before the call.
    if (!add(std::move(c), file.bytes, std::string(), "")) {
      return Fail("write failed");
    }
  }

  // Table calls, the eleven exports in turn, each with a flavour of its
  // own.
  const int fixed = static_cast<int>(cases.size());
  // Example: the default 3000 leaves 2907 table cases. Any count below 104 still gives the 11
  // table cases, one per export, so the total can exceed the count asked for.
  const int tables =
      std::max(count - fixed, static_cast<int>(kTableExportCount));
  for (int i = 0; i < tables; ++i) {
    const TableExport& table =
        kTableExports[static_cast<std::size_t>(i) % kTableExportCount];
    const std::uint32_t roll = generator.random().Below(100);
    // Rolls 0-39 give realistic, 40-74 extreme and the rest hostile. flavour_count is indexed by
    // the Flavour value and printed as realistic, extreme and hostile from slots 0 to 2.
    const Flavour flavour = roll < 40   ? Flavour::kRealistic
                            : roll < 75 ? Flavour::kExtreme
                                        : Flavour::kHostile;
    ++flavour_count[static_cast<int>(flavour)];
    Case c;
    c.target = table.target;
    c.flavour = std::string(kavmir_test::FlavourName(flavour));
    c.line_kind = generator.LineKind(flavour);
    std::string note;
    std::string work_bytes;
    std::string line_bytes;

    // MakeLinesTable reads line records instead of a work file, so its WORK stays "-".
    if (table.target == Export::kMakeLinesTable) {
      const kavmir_test::LineRecords lines = generator.Lines(flavour);
      c.lines = "lines/";
      c.number = lines.count;
      line_bytes = RecordBytes(lines.records.data(),
                               lines.records.size() * sizeof(LineRecord));
      note = "lines: " + lines.note;
    } else {
      // Realistic files may hold no record; the other flavours get 1 plus Below(12) records.
      const int records =
          flavour == Flavour::kRealistic
              ? static_cast<int>(generator.random().Below(41))
              : 1 + static_cast<int>(generator.random().Below(12));
      // The file is generated even when the path roll below discards it, so the generator draws
      // the same values whatever path is chosen.
      const GeneratedFile file =
          generator.WorkFile(table.kind, flavour, records);
      const std::uint32_t path_roll = generator.random().Below(100);
      // Out of each 100 rolls, 4 name a missing work file and 1 a path of length 0.
      if (path_roll < 4) {
        c.work = "missing/";
        note = "work: missing";
      } else if (path_roll < 5) {
        c.work = std::string(kEmptyPath);
        note = "work: path of length 0";
      } else {
        c.work = "work/";
        work_bytes = file.bytes;
        note = "work: " + file.note;
      }
    }

    // A pattern is drawn for every case, including those that use none, such as the busy histogram
    // and the lines table.
    const SwitchPattern pattern = generator.PickSwitchPattern();
    if (table.target == Export::kMakeSummaryTable ||
        table.target == Export::kMakeSummaryTableI) {
      const SummarySwitches record =
          generator.SummarySwitchRecord(pattern, flavour);
      // The summaries take a whole SummarySwitches record and the busy histogram a BusyPeriod,
      // both stored as raw bytes in ARGS; NeededArgs checks their sizes when the case is run.
      c.args = RecordBytes(&record, sizeof record);
      note += "; switches: " + std::string(SwitchPatternName(pattern));
    } else if (table.target == Export::kMakeBusyHistogram) {
      const BusyPeriod period = generator.Period(flavour);
      c.args = RecordBytes(&period, sizeof period);
      note += "; period: " + std::to_string(period.StartHour) + " for " +
              std::to_string(period.HourCount) + " hours";
    } else if (table.switches > 0) {
      const std::vector<std::uint8_t> bytes =
          generator.Switches(pattern, table.switches);
      c.args = std::string(bytes.begin(), bytes.end());
      note += "; switches: " + std::string(SwitchPatternName(pattern));
    }

    std::string report_note;
    const std::optional<std::string> old_report =
        generator.OldReport(&report_note);
    c.note = note + "; " + report_note + "; line kind " +
             std::to_string(c.line_kind);
    if (!add(std::move(c), work_bytes, old_report, line_bytes)) {
      // cases.size() + 1 is the id add would have given this case.
      return Fail("cannot write the inputs of case " +
                  std::to_string(cases.size() + 1));
    }
  }

  std::string error_text;
  if (!WriteCases((dir / std::string(kCaseListName)).string(), cases,
                  &error_text)) {
    return Fail(error_text);
  }
  int per_export[kExportCount] = {};
  for (const Case& c : cases) ++per_export[static_cast<int>(c.target)];
  std::printf("%zu cases: %d fixed, %d realistic, %d extreme, %d hostile\n",
              cases.size(), fixed, flavour_count[0], flavour_count[1],
              flavour_count[2]);
  for (std::size_t i = 0; i < kExportCount; ++i) {
    const std::string_view name = ExportName(static_cast<Export>(i));
    std::printf("  %-18.*s %d\n", static_cast<int>(name.size()), name.data(),
                per_export[i]);
  }
  return 0;
}

// --- run ---------------------------------------------------------------------

// The switch bytes a table export needs at least, or 0 when it takes none.
std::size_t NeededArgs(Export target) {
  switch (target) {
    case Export::kMakeSummaryTable:
    case Export::kMakeSummaryTableI:
      return sizeof(SummarySwitches);
    case Export::kMakeBusyHistogram:
      return sizeof(BusyPeriod);
    default:
      // Everything else needs its switch count, which is 0 for the lines table, the text functions
      // and the version record.
      return SwitchCount(target);
  }
}

// Runs one case in the case folder (the current directory); false when its
// inputs are not as the case list says.
bool RunCase(const Case& c, const std::string& report_path, Result* result,
             std::string* error) {
  // Run reuses one Result for all cases, so each field is reset here.
  result->id = c.id;
  result->result = 0;
  result->after.clear();
  result->report.reset();

  // The text functions and the version record touch no file.
  if (c.target == Export::kGetDLLVersionInfo) {
    const VersionInfo* info = GetDLLVersionInfo();
    // The version record becomes AFTER. report stays nullopt, so the results file gets length -1.
    result->after = RecordBytes(info, sizeof *info);
    return true;
  }
  if (c.target == Export::kGetStMonth || c.target == Export::kGetStDayOfWeek ||
      c.target == Export::kStNma) {
    std::uint8_t buffer[KAVMIR_SHORT_TEXT_SIZE];
    std::memset(buffer, kBufferFill, sizeof buffer);
    if (c.target == Export::kGetStMonth) GetStMonth(buffer, c.number);
    if (c.target == Export::kGetStDayOfWeek) GetStDayOfWeek(buffer, c.number);
    // Each text function gets NUMBER, and AFTER is the whole KAVMIR_SHORT_TEXT_SIZE buffer.
    if (c.target == Export::kStNma) _stNma(buffer, c.number);
    result->after = RecordBytes(buffer, sizeof buffer);
    return true;
  }

  // The report as it stood before the call.
  std::error_code ignored;
  // The scratch report is removed first so a case without an old report starts with no file,
  // whatever the previous case left. The error is ignored because the file may well not exist.
  fs::remove(report_path, ignored);
  if (!c.old_report.empty()) {
    // The old report's path is relative to the case folder, which is the current directory.
    const std::optional<std::string> old = ReadWholeFile(c.old_report);
    if (!old || !WriteWholeFile(report_path, *old)) {
      *error = "cannot set up the report of case " + std::to_string(c.id);
      return false;
    }
  }

  ReportRequest request;
  std::memset(&request, 0, sizeof request);
  // "-" and "\"\"" both leave WorkFilePath zero-filled, so the two give the same request.
  if (c.work != kNoPath && c.work != kEmptyPath) {
    KavmirSetShortText(request.WorkFilePath, sizeof request.WorkFilePath,
                       c.work.data(), c.work.size());
  }
  KavmirSetShortText(request.ReportFilePath, sizeof request.ReportFilePath,
                     report_path.data(), report_path.size());
  request.LineKind = c.line_kind;

  // Exactly as many bytes as the case holds, so that a read past them is
  // a fault the sanitizers see.
  std::vector<std::uint8_t> args(c.args.begin(), c.args.end());
  // Too few bytes means the case list does not match its export, so the run stops rather than
  // making the call.
  if (args.size() < NeededArgs(c.target)) {
    *error = "case " + std::to_string(c.id) + " has too few argument bytes";
    return false;
  }

  switch (c.target) {
    case Export::kMakeLinkTable:
      result->result = MakeLinkTable(&request, args.data());
      break;
    case Export::kMakeLinkHistogram:
      result->result = MakeLinkHistogram(&request, args.data());
      break;
    case Export::kMakeBusyHistogram: {
      BusyPeriod period;
      // The period is copied out of the byte vector, which need not be aligned for the struct.
      std::memcpy(&period, args.data(), sizeof period);
      result->result = MakeBusyHistogram(&request, &period);
      break;
    }
    case Export::kMakeTransferTable:
      result->result = MakeTransferTable(&request, args.data());
      break;
    case Export::kMakeLinesTable: {
      const std::optional<std::string> bytes = ReadWholeFile(c.lines);
      // At least one record is required even when NUMBER is 0 or negative. Example: -3 needs 1
      // record, 5 needs 5.
      const std::size_t needed =
          static_cast<std::size_t>(std::max<std::int32_t>(c.number, 1));
      if (!bytes || bytes->size() % sizeof(LineRecord) != 0 ||
          bytes->size() / sizeof(LineRecord) < needed) {
        *error = "case " + std::to_string(c.id) + ": too few line records";
        return false;
      }
      std::vector<LineRecord> records(bytes->size() / sizeof(LineRecord));
      std::memcpy(records.data(), bytes->data(), bytes->size());
      const std::int32_t line_count = c.number;
      // The call gets a pointer to a copy of NUMBER.
      result->result = MakeLinesTable(&request, records.data(), &line_count);
      break;
    }
    case Export::kMakeSummaryTableI:
      result->result = MakeSummaryTableI(&request, args.data());
      break;
    case Export::kMakeSummaryTable:
      result->result = MakeSummaryTable(&request, args.data());
      break;
    case Export::kMakeExtendedTable:
      result->result = MakeExtendedTable(&request, args.data());
      break;
    case Export::kMakeDetailTableI:
      result->result = MakeDetailTableI(&request, args.data());
      break;
    case Export::kMakeDetailTableM:
      result->result = MakeDetailTableM(&request, args.data());
      break;
    case Export::kMakeDetailTable:
      result->result = MakeDetailTable(&request, args.data());
      break;
    default:
      *error = "case " + std::to_string(c.id) + ": no such table export";
      return false;
  }
  // AFTER is the argument bytes after the call, so writes into the switch array are compared. For
  // the busy histogram these are the untouched ARGS bytes, not the period copy passed to the call.
  result->after = std::string(args.begin(), args.end());
  // A report the call did not create, or that cannot be read, becomes nullopt.
  result->report = ReadWholeFile(report_path);
  return true;
}

int Run(const fs::path& dir, const fs::path& out) {
  std::error_code error;
  // OUT is made absolute before the directory change, which would otherwise make a relative OUT
  // resolve inside DIR.
  const fs::path out_path = fs::absolute(out, error);
  if (error) return Fail("bad output path " + out.string());
  fs::current_path(dir, error);
  if (error) return Fail("cannot work in " + dir.string());

  std::vector<Case> cases;
  std::string error_text;
  if (!ReadCases(std::string(kCaseListName), &cases, &error_text)) {
    return Fail(error_text);
  }
  const std::string scratch = "scratch-" + std::string(kBuildName);
  fs::create_directories(scratch, error);
  if (error) return Fail("cannot make " + scratch);
  const std::string report_path = scratch + "/report.txt";

  ResultsWriter writer;
  if (!writer.Open(out_path.string(), kBuildName, LocalDate())) {
    return Fail("cannot write " + out_path.string());
  }
  // Only the case loop is timed.
  const auto started = std::chrono::steady_clock::now();
  Result result;
  for (const Case& c : cases) {
    // The first case with bad inputs stops the run. The writer is then destroyed without Close, so
    // OUT lacks date-after and compare rejects it.
    if (!RunCase(c, report_path, &result, &error_text)) return Fail(error_text);
    writer.Add(result);
  }
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - started;
  if (!writer.Close(LocalDate())) {
    return Fail("cannot write " + out_path.string());
  }
  std::printf("%s: %zu cases run in %.2f s\n", std::string(kBuildName).c_str(),
              cases.size(), took.count());
  return 0;
}

// --- compare -----------------------------------------------------------------

// Bytes as hexadecimal pairs and, beside them, as text ("." for others).
std::string HexLine(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
    hex.push_back(' ');
    // Example: "A\n" gives "41 0a |A.|".
    text.push_back(byte >= 0x20 && byte < 0x7F ? c : '.');
  }
  return hex + "|" + text + "|";
}

// The first difference of two byte strings, a window of bytes around it
// from each, and where it lies.
void PrintDifference(std::string_view what, std::string_view a,
                     std::string_view b, std::string_view name_a,
                     std::string_view name_b) {
  // `at` becomes the length of the common prefix; when one string is a prefix of the other, it is
  // the shorter length.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(
              a.begin(),
              a.begin() + static_cast<std::ptrdiff_t>(std::min(at, a.size())),
              '\n'));
  std::printf(
      "    %.*s: %zu and %zu bytes, first difference at byte %zu "
      "(line %zu)\n",
      static_cast<int>(what.size()), what.data(), a.size(), b.size(), at, line);
  // The window starts up to 8 bytes before the difference and is 24 bytes long: a difference at
  // byte 30 shows bytes 22 to 45. It is empty when a string has no bytes from there.
  const std::size_t from = at > 8 ? at - 8 : 0;
  for (const auto& [name, bytes] :
       {std::pair{name_a, a}, std::pair{name_b, b}}) {
    const std::string_view window =
        from < bytes.size() ? bytes.substr(from, 24) : std::string_view();
    std::printf("      %-6.*s @%zu: %s\n", static_cast<int>(name.size()),
                name.data(), from, HexLine(window).c_str());
  }
}

int Compare(const fs::path& dir, const std::string& path_a,
            const std::string& path_b, int show) {
  std::vector<Case> cases;
  Results a;
  Results b;
  std::string error_text;
  if (!ReadCases((dir / std::string(kCaseListName)).string(), &cases,
                 &error_text) ||
      !ReadResults(path_a, &a, &error_text) ||
      !ReadResults(path_b, &b, &error_text)) {
    return Fail(error_text);
  }
  // All four dates must be equal: within each run and between the two runs.
  if (a.date_before != a.date_after || b.date_before != b.date_after ||
      a.date_before != b.date_before) {
    std::printf(
        "the local date changed during the runs (%s/%s, %s/%s): "
        "the Dial-Up lines tables cannot agree; run again\n",
        a.date_before.c_str(), a.date_after.c_str(), b.date_before.c_str(),
        b.date_after.c_str());
    return 3;
  }
  std::map<int, const Result*> by_id_a;
  std::map<int, const Result*> by_id_b;
  // Results are indexed by id; for a repeated id the last one wins.
  for (const Result& r : a.results) by_id_a[r.id] = &r;
  for (const Result& r : b.results) by_id_b[r.id] = &r;

  int compared = 0;
  int differ = 0;
  int per_export[kExportCount] = {};
  // The case list drives the loop, so results with ids not in it are ignored, and a case missing
  // from either file counts as differing.
  for (const Case& c : cases) {
    ++compared;
    const auto found_a = by_id_a.find(c.id);
    const auto found_b = by_id_b.find(c.id);
    const Result* ra = found_a == by_id_a.end() ? nullptr : found_a->second;
    const Result* rb = found_b == by_id_b.end() ? nullptr : found_b->second;
    const bool same = ra != nullptr && rb != nullptr &&
                      ra->result == rb->result && ra->after == rb->after &&
                      ra->report == rb->report;
    if (same) continue;
    ++differ;
    ++per_export[static_cast<int>(c.target)];
    // Cases past `show` are still counted and tallied per export but not printed; a `show` of 0 or
    // less prints none.
    if (differ > show) continue;
    const std::string_view name = ExportName(c.target);
    std::printf("case %d %.*s (%s): %s\n", c.id, static_cast<int>(name.size()),
                name.data(), c.flavour.c_str(), c.note.c_str());
    if (ra == nullptr || rb == nullptr) {
      std::printf("    no result from %s\n",
                  ra == nullptr ? a.build.c_str() : b.build.c_str());
      continue;
    }
    std::printf("    result: %s %d, %s %d\n", a.build.c_str(), ra->result,
                b.build.c_str(), rb->result);
    if (ra->after != rb->after) {
      PrintDifference("record after the call", ra->after, rb->after, a.build,
                      b.build);
    }
    if (ra->report != rb->report) {
      if (!ra->report || !rb->report) {
        std::printf("    report: %s in %s, %s in %s\n",
                    ra->report ? "present" : "missing", a.build.c_str(),
                    rb->report ? "present" : "missing", b.build.c_str());
      } else {
        PrintDifference("report", *ra->report, *rb->report, a.build, b.build);
      }
    }
  }
  if (differ > 0) {
    std::printf("differing cases by export:");
    for (std::size_t i = 0; i < kExportCount; ++i) {
      if (per_export[i] == 0) continue;
      const std::string_view name = ExportName(static_cast<Export>(i));
      std::printf(" %.*s %d", static_cast<int>(name.size()), name.data(),
                  per_export[i]);
    }
    std::printf("\n");
  }
  std::printf("%d cases compared, %d differ\n", compared, differ);
  // 1 when any case differs; date changes and bad inputs have already returned 3 and 2.
  return differ == 0 ? 0 : 1;
}

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "generate") {
    std::uint64_t seed = 1;
    // Defaults when not given: seed 1 and 3000 cases.
    int count = 3000;
    const char* dir = nullptr;
    for (int i = 2; i < argc; ++i) {
      const std::string_view arg = argv[i];
      // A "--seed" or "--cases" with no value after it falls through to the DIR branch and is
      // taken as the folder.
      if (arg == "--seed" && i + 1 < argc) {
        if (!ParseArgument(argv[++i], &seed)) return Usage();
      } else if (arg == "--cases" && i + 1 < argc) {
        if (!ParseArgument(argv[++i], &count) || count < 1) return Usage();
      } else if (dir == nullptr) {
        dir = argv[i];
      } else {
        return Usage();
      }
    }
    if (dir == nullptr) return Usage();
    return Generate(seed, count, dir);
  }
  // run takes exactly DIR and OUT.
  if (command == "run" && argc == 4) return Run(argv[2], argv[3]);
  // compare takes DIR, A and B, optionally followed by "--show K" in that order.
  if (command == "compare" && (argc == 5 || argc == 7)) {
    int show = 10;
    if (argc == 7 && (std::string_view(argv[5]) != "--show" ||
                      !ParseArgument(argv[6], &show))) {
      return Usage();
    }
    return Compare(argv[2], argv[3], argv[4], show);
  }
  return Usage();
}

}  // namespace
}  // namespace kavmir_differential

int main(int argc, char** argv) {
  return kavmir_differential::Main(argc, argv);
}
