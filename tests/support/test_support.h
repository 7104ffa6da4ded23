// SPDX-License-Identifier: MIT
//
// Helpers of the test programs: CP866 expectations, temporary folders,
// request records, and the shared library loaded as a host loads it.

#ifndef KAVMIR_TESTS_SUPPORT_TEST_SUPPORT_H_
#define KAVMIR_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"

namespace kavmir_test {

// CP866 bytes of a UTF-8 text; a character CP866 lacks fails the test.
std::string Cp(std::string_view utf8);

// --- Expected report text ---------------------------------------------------
//
// Expected lines are written in UTF-8 and turned into the report's bytes
// here: CP866, each line followed by CR LF.

// CP866 lines, each followed by CR LF.
std::string CrLf(std::initializer_list<std::string_view> utf8_lines);
std::string CrLf(const std::vector<std::string>& utf8_lines);

// n copies of a UTF-8 text (one character or more), as UTF-8.
std::string Rep(std::string_view utf8, std::size_t n);
inline std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// A line indented by `indent` spaces (the indent worked out by hand).
std::string At(std::size_t indent, std::string_view utf8);

// A frame line: `left`, then per column `width` times `fill` and `tee`, the
// last `tee` replaced by `right`.
std::string Rule(std::string_view left, std::string_view fill,
                 std::string_view tee, std::string_view right,
                 const std::vector<std::size_t>& widths);

// The six lines of a boxed title: an empty line, the three box lines and
// the shadow, each indented by `indent`, and an empty line.
std::vector<std::string> Boxed(std::string_view title, std::size_t indent);

// Lines one after the other.
std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b);

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Path of a file in the folder (native form, at most 255 bytes).
  std::string Path(std::string_view name) const;
  void Write(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // The names of the files in the folder, in order.
  std::vector<std::string> Names() const;

 private:
  std::string dir_;
};

// A request whose two paths name files of `dir`.
ReportRequest Request(const TempDir& dir, std::string_view work_name,
                      std::string_view report_name, int32_t line_kind = 0);

// The switch array of a table function: `count` bytes, those of `on` 1 and
// the others 0.
template <typename Switch>
std::vector<uint8_t> SwitchesOn(std::size_t count,
                                std::initializer_list<Switch> on) {
  std::vector<uint8_t> bytes(count, 0);
  for (Switch s : on) bytes.at(static_cast<std::size_t>(s)) = 1;
  return bytes;
}

// The fifteen exports, resolved from the shared library at run time.
struct Api {
  using TableFn = int32_t(KAVMIR_CALL*)(const ReportRequest*, uint8_t*);
  using TextFn = void(KAVMIR_CALL*)(uint8_t*, int32_t);
  TableFn MakeLinkTable;
  TableFn MakeLinkHistogram;
  int32_t(KAVMIR_CALL* MakeBusyHistogram)(const ReportRequest*,
                                          const BusyPeriod*);
  TableFn MakeTransferTable;
  int32_t(KAVMIR_CALL* MakeLinesTable)(const ReportRequest*, const LineRecord*,
                                       const int32_t*);
  TableFn MakeSummaryTableI;
  TableFn MakeSummaryTable;
  TableFn MakeExtendedTable;
  TableFn MakeDetailTableI;
  TableFn MakeDetailTableM;
  TableFn MakeDetailTable;
  const VersionInfo* (*GetDLLVersionInfo)(void);
  TextFn GetStDayOfWeek;
  TextFn _stNma;
  TextFn GetStMonth;
};

// Loads the library once (libkavmir.so or kavmir.dll beside the test
// program) and resolves every export; a missing one stays NULL.
const Api& Library();

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_TEST_SUPPORT_H_
