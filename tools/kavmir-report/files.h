// Files the command-line host reads and writes itself: whole-file reads,
// the part a table call appended, and reports written under a temporary
// name and renamed when complete.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_

#include <optional>
#include <string>
#include <string_view>

namespace kavmir_report {

// The bytes of a file, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// What a call appended to a file that held `before` and now holds `after`:
// everything behind their longest common prefix. (The library may cut a
// trailing end-of-file byte 0x1A before it appends, so `after` need not
// start with all of `before`.)
std::string_view AppendedPart(std::string_view before, std::string_view after);

// Writes `bytes` to stdout unchanged (binary on Windows); false on error.
bool WriteStdout(std::string_view bytes);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_
