// SPDX-License-Identifier: MIT
//
// What the command-line host shares between its subcommands: exit codes,
// request records, and turning a table call's result into a message a
// person can act on.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_HOST_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_HOST_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "kavmir/kavmir.h"

namespace kavmir_report {

// Exit codes of kavmir-report.
enum ExitCode : int {
  kExitDone = 0,               // the table was appended (or the text shown)
  kExitFailed = 1,             // anything else went wrong (a message says)
  kExitUsage = 2,              // bad arguments; the usage was printed
  kExitReportNotOpened = 3,    // the report could not be opened (result 48)
  kExitWorkFileNotOpened = 4,  // the work file could not be read (96)
  kExitInputNotRead = 5,       // a lines file, a viewed file or a log is
                               // unreadable
  kExitNotBinkdLog = 6,        // a log is not binkd's (or a console capture)
};

// A usage error found after parsing: the subcommand's usage follows it.
struct UsageError {
  std::string message;
};

// Stores `text` as a 256-byte ShortText field; false when it is longer than
// 255 bytes (the field is then left as it was).
[[nodiscard]] bool SetShortText(std::string_view text, std::uint8_t* field);

// Stores `text` as a ShortText of at most `max_length` characters.
[[nodiscard]] bool SetShortText(std::string_view text, std::uint8_t* field,
                                std::size_t max_length);

// Which path of a request did not fit its field.
enum class LongPath { kNone, kWork, kReport };

// The request of a table call, made one way for every call the program
// makes: the two paths (the work path may be empty) and the line kind.
// Returns the path that is longer than 255 bytes, work first, or kNone.
[[nodiscard]] LongPath FillRequest(std::string_view work,
                                   std::string_view report,
                                   std::int32_t line_kind,
                                   ReportRequest* request);

// The text of a 256-byte ShortText field.
std::string_view ShortTextView(const std::uint8_t* field);

// Reads a line kind: decimal (optionally signed), hexadecimal with 0x (up to
// eight digits, taken as 32-bit), or one of the names "plain" (0), "joined"
// (0x2002) and "tcpip" (0x2005). False when it is none of these.
[[nodiscard]] bool ParseLineKind(std::string_view text, std::int32_t* kind);

// "--work PATH: the path is 300 bytes long; the library takes at most 255".
std::string LongPathMessage(std::string_view option, std::string_view path);

// Prints "kavmir-report: <message>" to stderr.
void PrintError(std::string_view message);

// Turns a table function's result into an exit code, printing what a person
// can do about a failure, with the system's reason where there is one. A
// report that exists and opens but could not be appended to (48) is looked
// into further: its folder's free space, then a small file made, written
// and removed beside it, name the reason ("No space left on device",
// "Read-only file system"). `creates_report` is true for the one table that
// creates a missing report.
int ExitCodeOfResult(std::int32_t result, const ReportRequest& request,
                     bool creates_report);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_HOST_H_
