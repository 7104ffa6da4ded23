// SPDX-License-Identifier: MIT
//
// The case list of a differential run, and the results one build gives.
//
// A case folder holds the work files, the reports as they stand before
// each call and the Dial-Up line records, under relative paths, and the
// list of cases, `cases.txt`: a first line "kavmir-differential-cases 1",
// then one line a case, fields separated by single spaces:
//
//   ID EXPORT FLAVOUR WORK OLD-REPORT LINE-KIND ARGS LINES NUMBER NOTE...
//
//   WORK        the work file's path as the request names it: "-" for no
//               work file (the text functions, MakeLinesTable), "\"\"" for
//               a path of length 0; it may name a file that is missing
//   OLD-REPORT  the report before the call: "-" when there is none
//   LINE-KIND   the request's LineKind, decimal
//   ARGS        the bytes of the switch array, summary switch record or
//               busy period in hexadecimal, "-" for none
//   LINES       the file of LineRecords of MakeLinesTable, "-" for none
//   NUMBER      MakeLinesTable's count, or the text functions' number
//   NOTE        words on the inputs, to the end of the line
//
// A results file holds what one build gave for every case: a first line
// "kavmir-differential-results 1", the lines "build NAME" and
// "date-before YYYY-MM-DD", then per case the line
// "case ID RESULT AFTER REPORT-LENGTH" followed by that many bytes of the
// report after the call and a LF (REPORT-LENGTH -1: no report file), and
// last "date-after YYYY-MM-DD". AFTER is the host's record after the call in
// hexadecimal: the switch bytes (the summaries clear byte 12), the text
// buffer, or the version record.

#ifndef KAVMIR_TESTS_DIFFERENTIAL_CASES_H_
#define KAVMIR_TESTS_DIFFERENTIAL_CASES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_differential {

// The fifteen exports, in ordinal order.
enum class Export {
  kMakeLinkTable,
  kMakeLinkHistogram,
  kMakeBusyHistogram,
  kMakeTransferTable,
  kMakeLinesTable,
  kMakeSummaryTableI,
  kMakeSummaryTable,
  kMakeExtendedTable,
  kMakeDetailTableI,
  kMakeDetailTableM,
  kMakeDetailTable,
  kGetDLLVersionInfo,
  kGetStDayOfWeek,
  kStNma,
  kGetStMonth,
};
inline constexpr std::size_t kExportCount = 15;
inline constexpr std::size_t kTableExportCount = 11;

std::string_view ExportName(Export target);
std::optional<Export> ExportByName(std::string_view name);

// Marks in the WORK field.
inline constexpr std::string_view kNoPath = "-";
inline constexpr std::string_view kEmptyPath = "\"\"";

struct Case {
  int id = 0;
  Export target = Export::kMakeLinkTable;
  std::string flavour;
  std::string work = std::string(kNoPath);
  std::string old_report;  // empty: no report before the call
  std::int32_t line_kind = 0;
  std::string args;   // bytes
  std::string lines;  // empty: none
  std::int32_t number = 0;
  std::string note;
};

struct Result {
  int id = 0;
  std::int32_t result = 0;
  std::string after;                  // bytes
  std::optional<std::string> report;  // nullopt: no report file
};

struct Results {
  std::string build;
  std::string date_before;
  std::string date_after;
  std::vector<Result> results;
};

inline constexpr std::string_view kCaseListName = "cases.txt";

// Each returns false and says why in `error` when the file cannot be read
// or written, or does not follow the form above.
[[nodiscard]] bool WriteCases(const std::string& path,
                              const std::vector<Case>& cases,
                              std::string* error);
[[nodiscard]] bool ReadCases(const std::string& path, std::vector<Case>* cases,
                             std::string* error);
[[nodiscard]] bool ReadResults(const std::string& path, Results* results,
                               std::string* error);

// Writes a results file case by case.
class ResultsWriter {
 public:
  ResultsWriter() = default;
  ~ResultsWriter();
  ResultsWriter(const ResultsWriter&) = delete;
  ResultsWriter& operator=(const ResultsWriter&) = delete;

  [[nodiscard]] bool Open(const std::string& path, std::string_view build,
                          std::string_view date_before);
  void Add(const Result& result);
  // Writes the closing line and closes the file; false when any write
  // failed.
  [[nodiscard]] bool Close(std::string_view date_after);

 private:
  void Put(std::string_view bytes);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// The whole of a file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Creates or empties the file and writes `bytes`; false on failure.
[[nodiscard]] bool WriteWholeFile(const std::string& path,
                                  std::string_view bytes);

// Lower-case hexadecimal of bytes ("-" for none), and back.
std::string ToHex(std::string_view bytes);
[[nodiscard]] bool FromHex(std::string_view hex, std::string* bytes);

}  // namespace kavmir_differential

#endif  // KAVMIR_TESTS_DIFFERENTIAL_CASES_H_
