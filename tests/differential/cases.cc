// SPDX-License-Identifier: MIT

#include "cases.h"

#include <array>
#include <charconv>
#include <utility>

namespace kavmir_differential {
namespace {

// Reads and writes the two line-based text files of a differential run. WriteCases writes the case
// list in one piece and ReadCases parses it back field by field. ResultsWriter appends to a
// results file one case at a time between Open and Close, and ReadResults parses that file back.
// Both readers walk the text with NextLine, split lines with NextField, and read numbers with
// ParseNumber and byte fields with FromHex. A dash stands for an absent path or an empty byte
// string in both directions, and a results file without its date-after line is rejected.
constexpr std::string_view kCasesHeader = "kavmir-differential-cases 1";
constexpr std::string_view kResultsHeader = "kavmir-differential-results 1";

// The order must match the Export enum, because ExportName indexes this array by the enum value
// and ExportByName turns an index back into an Export.
constexpr std::array<std::string_view, kExportCount> kExportNames = {
    "MakeLinkTable",     "MakeLinkHistogram",
    "MakeBusyHistogram", "MakeTransferTable",
    "MakeLinesTable",    "MakeSummaryTableI",
    "MakeSummaryTable",  "MakeExtendedTable",
    "MakeDetailTableI",  "MakeDetailTableM",
    "MakeDetailTable",   "GetDLLVersionInfo",
    "GetStDayOfWeek",    "_stNma",
    "GetStMonth"};

// Splits off the next field up to a space (or the end) from `rest`.
std::string_view NextField(std::string_view* rest) {
  const std::size_t space = rest->find(' ');
  const std::string_view field = rest->substr(0, space);
  // Drops the field and its one separating space. With no space left, find gives npos, the whole
  // remainder is taken and `rest` becomes empty, so later calls return empty fields, which the
  // parsers then reject.
  rest->remove_prefix(space == std::string_view::npos ? rest->size()
                                                      : space + 1);
  return field;
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const std::from_chars_result parsed =
      std::from_chars(text.data(), end, *value);
  // The whole text must be consumed, so "12x" fails instead of reading 12. A value out of range
  // for T fails through ec.
  return parsed.ec == std::errc() && parsed.ptr == end;
}

std::string FieldOrDash(std::string_view text) {
  // An empty string is written as "-" so no field is ever empty and the single-space split keeps
  // its columns; DashToEmpty undoes this on reading.
  return text.empty() ? std::string(kNoPath) : std::string(text);
}

std::string DashToEmpty(std::string_view field) {
  return field == kNoPath ? std::string() : std::string(field);
}

// Reads one line (without its LF) from `bytes` at `*at`; false at the end.
bool NextLine(std::string_view bytes, std::size_t* at, std::string_view* line) {
  if (*at >= bytes.size()) return false;
  const std::size_t end = bytes.find('\n', *at);
  const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
  *line = bytes.substr(*at, stop - *at);
  *at = stop == bytes.size() ? stop : stop + 1;
  return true;
}

}  // namespace

std::string_view ExportName(Export target) {
  const auto index = static_cast<std::size_t>(target);
  // A value outside the table prints as "?" instead of reading past the array.
  return index < kExportNames.size() ? kExportNames[index] : "?";
}

std::optional<Export> ExportByName(std::string_view name) {
  for (std::size_t i = 0; i < kExportNames.size(); ++i) {
    // Linear search over the fifteen names; the index is the enum value, so "_stNma" at index 13
    // gives Export::kStNma.
    if (kExportNames[i] == name) return static_cast<Export>(i);
  }
  return std::nullopt;
}

// --- Files -------------------------------------------------------------------

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Binary mode, so reports reach the caller byte for byte with no line-end translation on
  // Windows.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  std::size_t got = 0;
  // fread returns 0 both at end of file and on error; ferror below tells the two apart.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes buffered data, so its result counts as well: a write that only fails on
  // flushing still returns false.
  return std::fclose(file) == 0 && written;
}

std::string ToHex(std::string_view bytes) {
  // An empty byte string becomes "-" so ARGS and AFTER are never empty fields; FromHex maps "-"
  // back to no bytes.
  if (bytes.empty()) return std::string(kNoPath);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Two digits per byte, high nibble first: 0xA5 gives "a5".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

bool FromHex(std::string_view hex, std::string* bytes) {
  bytes->clear();
  // The dash is tested before the length check, since its single character would otherwise fail as
  // odd.
  if (hex == kNoPath) return true;
  if (hex.size() % 2 != 0) return false;
  // Only lower-case digits are accepted, matching what ToHex writes; "A5" is rejected.
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // Example: "a5" gives high 10 and low 5, so the byte is 10 * 16 + 5 = 165.
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

// --- The case list -----------------------------------------------------------

bool WriteCases(const std::string& path, const std::vector<Case>& cases,
                std::string* error) {
  // The whole list is built in memory and written with one WriteWholeFile call.
  std::string text(kCasesHeader);
  text += '\n';
  for (const Case& c : cases) {
    // Columns follow the case-list order. FLAVOUR must hold no space, since fields are split on
    // single spaces. NOTE comes last and ReadCases takes the rest of the line for it, so it may
    // hold spaces but no LF.
    text += std::to_string(c.id) + ' ' + std::string(ExportName(c.target)) +
            ' ' + c.flavour + ' ' + FieldOrDash(c.work) + ' ' +
            FieldOrDash(c.old_report) + ' ' + std::to_string(c.line_kind) +
            ' ' + ToHex(c.args) + ' ' + FieldOrDash(c.lines) + ' ' +
            std::to_string(c.number) + ' ' + c.note + '\n';
  }
  if (!WriteWholeFile(path, text)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadCases(const std::string& path, std::vector<Case>* cases,
               std::string* error) {
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    *error = "cannot read " + path;
    return false;
  }
  std::size_t at = 0;
  std::string_view line;
  // The first line must equal the header exactly, so a missing header or another format number
  // rejects the file.
  if (!NextLine(*text, &at, &line) || line != kCasesHeader) {
    *error = path + " is no case list";
    return false;
  }
  // The output is cleared only once the header passes; if a later line is bad, it keeps the cases
  // read before it.
  cases->clear();
  int line_number = 1;
  while (NextLine(*text, &at, &line)) {
    ++line_number;
    // Blank lines are skipped but still counted, so later line numbers stay right.
    if (line.empty()) continue;
    std::string_view rest = line;
    Case c;
    const std::string_view id = NextField(&rest);
    const std::string_view name = NextField(&rest);
    c.flavour = std::string(NextField(&rest));
    // WORK is kept as written, "-" included, because RunCase tells "-" and "\"\"" apart; only
    // OLD-REPORT and LINES turn "-" into empty.
    c.work = std::string(NextField(&rest));
    c.old_report = DashToEmpty(NextField(&rest));
    const std::string_view line_kind = NextField(&rest);
    const std::string_view args = NextField(&rest);
    c.lines = DashToEmpty(NextField(&rest));
    const std::string_view number = NextField(&rest);
    // Whatever follows NUMBER, spaces included, is the note.
    c.note = std::string(rest);
    const std::optional<Export> target = ExportByName(name);
    // All fields are split first and checked together. An unparsable number, unknown export name,
    // bad hex or empty WORK rejects the whole list with the line number.
    if (!ParseNumber(id, &c.id) || !target ||
        !ParseNumber(line_kind, &c.line_kind) || !FromHex(args, &c.args) ||
        !ParseNumber(number, &c.number) || c.work.empty()) {
      *error = path + ":" + std::to_string(line_number) + ": bad case line";
      return false;
    }
    c.target = *target;
    cases->push_back(std::move(c));
  }
  return true;
}

// --- Results -----------------------------------------------------------------

ResultsWriter::~ResultsWriter() {
  // Closes a file left open when Close was never called, for example when a run stops on a bad
  // case. The file then lacks its date-after line, and ReadResults rejects it.
  if (file_ != nullptr) std::fclose(file_);
}

void ResultsWriter::Put(std::string_view bytes) {
  // Does nothing while no file is open. A short write only sets failed_, which Open and Close
  // report, so Add has no result of its own.
  if (file_ != nullptr &&
      std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
  }
}

bool ResultsWriter::Open(const std::string& path, std::string_view build,
                         std::string_view date_before) {
  // "wb" creates the file or empties an existing one.
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return false;
  Put(kResultsHeader);
  Put("\nbuild ");
  Put(build);
  Put("\ndate-before ");
  Put(date_before);
  Put("\n");
  return !failed_;
}

void ResultsWriter::Add(const Result& result) {
  // A missing report is written as length -1 and an empty one as 0, so ReadResults can tell them
  // apart.
  const long long length =
      result.report ? static_cast<long long>(result.report->size()) : -1;
  Put("case " + std::to_string(result.id) + ' ' +
      std::to_string(result.result) + ' ' + ToHex(result.after) + ' ' +
      std::to_string(length) + '\n');
  // The report bytes follow unescaped, and the length, not a line end, marks where they stop, so
  // reports may hold LFs. Example: result 0, no AFTER bytes and report "ab\n" give "case 7 0 -
  // 3\nab\n\n".
  if (result.report) Put(*result.report);
  Put("\n");
}

bool ResultsWriter::Close(std::string_view date_after) {
  // A writer that never opened, or was already closed, returns false without writing.
  if (file_ == nullptr) return false;
  Put("date-after ");
  Put(date_after);
  Put("\n");
  const bool closed = std::fclose(file_) == 0;
  // Reset so the destructor does not close the file a second time.
  file_ = nullptr;
  return closed && !failed_;
}

bool ReadResults(const std::string& path, Results* results,
                 std::string* error) {
  const std::optional<std::string> text = ReadWholeFile(path);
  // Prefixes the path, stores the message and returns false, so each check can end in return
  // bad(...).
  auto bad = [&](std::string_view why) {
    *error = path + ": " + std::string(why);
    return false;
  };
  if (!text) return bad("cannot be read");
  const std::string_view bytes = *text;
  std::size_t at = 0;
  std::string_view line;
  if (!NextLine(bytes, &at, &line) || line != kResultsHeader) {
    return bad("is no results file");
  }
  // build and date_before are not cleared; date_after is, because staying empty marks a run that
  // was cut off.
  results->results.clear();
  results->date_after.clear();
  while (NextLine(bytes, &at, &line)) {
    std::string_view rest = line;
    // Lines are dispatched on their first word; keys may come in any order, and a repeated key
    // overwrites the earlier one.
    const std::string_view key = NextField(&rest);
    if (key == "build") {
      results->build = std::string(rest);
    } else if (key == "date-before") {
      results->date_before = std::string(rest);
    } else if (key == "date-after") {
      results->date_after = std::string(rest);
    } else if (key == "case") {
      Result result;
      long long length = 0;
      const std::string_view id = NextField(&rest);
      const std::string_view code = NextField(&rest);
      const std::string_view after = NextField(&rest);
      // REPORT-LENGTH is the rest of the line and must be a single number of -1 or more.
      if (!ParseNumber(id, &result.id) || !ParseNumber(code, &result.result) ||
          !FromHex(after, &result.after) || !ParseNumber(rest, &length) ||
          length < -1) {
        return bad("bad case line");
      }
      if (length >= 0) {
        const auto size = static_cast<std::size_t>(length);
        // The report must be followed by its LF. For length 3, the bytes at..at+2 are the report
        // and at+3 must be '\n', so at least 4 bytes must remain. The size test runs first, so the
        // index stays inside the text.
        if (bytes.size() - at < size + 1 || bytes[at + size] != '\n') {
          return bad("report of case " + std::string(id) + " cut short");
        }
        // The report is taken by count straight from `at`, not with NextLine, and `at` then moves
        // past its closing LF to the next line.
        result.report = std::string(bytes.substr(at, size));
        at += size + 1;
      } else {
        // With no report, the case's closing LF must follow at once, as Add writes it.
        if (at >= bytes.size() || bytes[at] != '\n') {
          return bad("case " + std::string(id) + " not closed");
        }
        at += 1;
      }
      results->results.push_back(std::move(result));
    } else {
      return bad("unknown line");
    }
  }
  // A run that stopped early has no closing date.
  if (results->date_after.empty()) return bad("incomplete (no date-after)");
  return true;
}

}  // namespace kavmir_differential
