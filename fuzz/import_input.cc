// SPDX-License-Identifier: MIT

#include "import_input.h"

#include <stdexcept>

namespace kavmir_fuzz {
namespace {

// Where the first line "=== next log ===" starts: at the start of `logs`,
// or after an LF.
std::size_t FirstNextLog(std::string_view logs) {
  // Only matches at the start of `logs` or right after an LF count, so a marker in the middle of a
  // line is skipped; for "x=== next log ===\n" the match at 1 fails since the byte before it is
  // 'x'.
  for (std::size_t at = logs.find(kImportNextLog); at != std::string_view::npos;
       at = logs.find(kImportNextLog, at + 1)) {
    if (at == 0 || logs[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

}  // namespace

ImportInput ReadImportInput(const std::uint8_t* data, std::size_t size) {
  ImportInput input;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Missing header bytes read as 0, so an empty input gives options 0, year 0 and one empty log.
  input.options = bytes.size() > 0 ? static_cast<std::uint8_t>(bytes[0]) : 0;
  input.year = bytes.size() > 1 ? static_cast<std::uint8_t>(bytes[1]) : 0;
  const std::string_view logs = bytes.size() > 2 ? bytes.substr(2) : "";
  const std::size_t at = FirstNextLog(logs);
  if (at == std::string_view::npos) {
    input.first = logs;
  } else {
    input.first = logs.substr(0, at);
    // The marker line itself is dropped, and `second` is set even when nothing follows it.
    input.second = logs.substr(at + kImportNextLog.size());
  }
  return input;
}

std::string WriteImportInput(const ImportInput& input) {
  std::string bytes;
  bytes += static_cast<char>(input.options);
  bytes += static_cast<char>(input.year);
  bytes += input.first;
  if (FirstNextLog(input.first) != std::string_view::npos) {
    throw std::invalid_argument("the first log holds the line that ends it");
  }
  if (input.second) {
    // Without a final LF the marker would sit mid-line and read back as part of one log; an empty
    // first log passes because a match at 0 counts.
    if (!input.first.empty() && input.first.back() != '\n') {
      throw std::invalid_argument("a first log of two must end with an LF");
    }
    bytes += kImportNextLog;
    bytes += *input.second;
  }
  return bytes;
}

}  // namespace kavmir_fuzz
