// SPDX-License-Identifier: MIT
//
// One table call on the files of a fuzz input, and the checks after it.
//
// RunTableCall lays the files out in this process's own folder (created on
// first use, removed when the process ends; folders left by processes that
// died are removed by the next one), builds the request on a heap block of
// its exact size with the bytes behind each path's counted length poisoned,
// makes the call, and checks what it did:
//
//  - the result is the one the open order gives for the files' states: 21
//    when every file it opens is usable, else 48 or 96 for the first that
//    is not (MakeBusyHistogram creates a missing report);
//  - no descriptor stays open, and the work file is as it was;
//  - on 21 the report starts with the old text, up to where a 0x1A among
//    its last 128 bytes stood, and what follows is whole CR LF lines (or
//    the report is untouched);
//  - on 48 and 96 the report is as it was, except that a table that writes
//    its head before it opens the work file may leave on 96 the first lines
//    of what it writes from an empty work file.
//
// A failed check prints what broke and aborts, which libFuzzer records as a
// crash with its input.

#ifndef KAVMIR_FUZZ_CALL_CHECK_H_
#define KAVMIR_FUZZ_CALL_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace kavmir_fuzz {

// The order in which a table call opens its files.
enum class Opens {
  kReportThenWork,     // 48 before 96
  kWorkThenReport,     // 96 before 48
  kWorkThenAnyReport,  // 96; then a missing report is created, else 48
  kReportOnly,         // 48 or 21: the data comes from memory
};

struct TableCall {
  const char* name;
  Opens opens;
  // The call opens the work file (a transfer table with neither the table
  // nor the chart switched on does not).
  bool opens_work = true;
  // The head of the table is written before the work file is opened.
  bool head_before_work = false;
  // Every text of the table comes from the library or from the work file,
  // whose reading ends at a 0x1A and whose texts end at a CR: the appended
  // part then holds no 0x1A, and every CR in it ends a line (CR LF) of at
  // most 255 bytes.
  bool texts_from_work_file = true;
  // Makes the call with the request that names the laid-out files.
  std::function<std::int32_t(const ReportRequest*)> run;
};

// Makes `call` on `files` with `line_kind` and checks it (above). Returns
// the result code.
std::int32_t RunTableCall(const TableCall& call, const CallPaths& files,
                          std::int32_t line_kind);

// The folder of this process (the one RunTableCall lays its files out in),
// for a harness's own files: created on first use, removed with everything
// in it when the process ends.
const std::string& ProcessFolder();

// Prints "`call`: `what`" and aborts.
[[noreturn]] void Fail(std::string_view call, std::string_view what);

// Host bytes the library must not read, poisoned for AddressSanitizer until
// this object goes out of scope; it must go before the memory it covers is
// freed. ASan poisons in 8-byte granules: of a region that ends inside a
// granule followed by readable bytes, that last granule stays readable.
class Poison {
 public:
  Poison() = default;
  ~Poison();
  Poison(const Poison&) = delete;
  Poison& operator=(const Poison&) = delete;

  void Bytes(const void* begin, std::size_t size);
  // The bytes of a counted text field of `size` bytes (length byte
  // included) behind the text the length byte counts, capped to the field.
  void BehindText(const std::uint8_t* field, std::size_t size);

 private:
  std::vector<std::pair<const void*, std::size_t>> regions_;
};

}  // namespace kavmir_fuzz

#endif  // KAVMIR_FUZZ_CALL_CHECK_H_
