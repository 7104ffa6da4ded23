// SPDX-License-Identifier: MIT
//
// Files the command-line host reads and writes itself: a report's end
// before a table call (to show what the call appended, and to put a head
// back), files shown or read in blocks, and where an output goes.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats.h"

namespace kavmir_report {

// The library cuts a trailing end-of-file byte 0x1A within the last 128
// bytes of a report before it appends, so a table begins at most this far
// before the report's old end.
inline constexpr std::size_t kReportTailSize = 128;

// A report's end before a table call.
struct ReportEnd {
  bool known = false;       // the report was there, a regular file, readable
  std::int64_t length = 0;  // its length
  std::string tail;         // its last bytes (up to kReportTailSize)
};

// The end of the report at `path` (not known when it is missing, is not a
// regular file, or cannot be read).
ReportEnd NoteReportEnd(const std::string& path);

// Prints what a table call appended to the report at `path` as UTF-8, a
// block at a time: from the first of the old last bytes that the call
// changed, or from the old end (the whole report when its end was not
// known). Returns an exit code (host.h); failures are printed. When
// standard output cannot be written, a warning says that the table was
// appended all the same and 0 is returned: the report holds the table.
int ShowAppended(const std::string& path, const ReportEnd& before);

// The most a report may hold to be made into a page, which is made whole
// in memory.
inline constexpr std::size_t kPageLimit = std::size_t{256} << 20;

// Prints a CP866 file ("-": standard input) as UTF-8 without the blanks at
// the ends of lines, a block at a time; or, as `format` says, as a page
// (formats.h) titled by the file's name, with the period its head states.
// Returns an exit code; 5 when it cannot be opened or read.
int ViewFile(const std::string& path,
             OutputFormat format = OutputFormat::kUtf8);

// Writes the CP866 report at `report` to the new file `out` as UTF-8 text
// (without the blanks at the ends of lines, LF line ends) or as a page
// with `head`. False, with a message, on failure.
bool WriteReportAs(const std::string& report, const std::string& out,
                   OutputFormat format, const PageHead& head);

// The most a lines file may hold: some thousand lines would be a few
// hundred KiB.
inline constexpr std::size_t kLinesFileLimit = std::size_t{16} << 20;

// The bytes of a small file ("-": standard input), read whole; nullopt,
// with the reason in *error, when it cannot be opened or read, is not a
// regular file, or holds more than `limit` bytes.
std::optional<std::string> ReadSmallFile(const std::string& path,
                                         std::size_t limit, std::string* error);

// The file that an output named `path` is written to: `path` itself, or
// the file at the end of the symbolic links there. nullopt, with the
// reason in *error, when that is a folder, FIFO, socket or device. A
// missing file is fine: the output makes it.
std::optional<std::string> OutputTarget(const std::string& path,
                                        std::string* error);

// Writes `bytes` to stdout unchanged; false on error, with the system's
// reason in *error, or printed ("standard output could not be written:
// No space left on device") when `error` is null.
bool WriteStdout(std::string_view bytes, std::string* error = nullptr);

// Copies standard input into a new file at `path` ("-" given for an input
// that the library must read from a file). Returns an exit code; failures
// are printed.
int CopyStandardInput(const std::string& path);

// Writes the bytes of the file at `path` to standard output unchanged (a
// report given as "-"). Returns an exit code; failures are printed.
int CopyToStdout(const std::string& path);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_FILES_H_
