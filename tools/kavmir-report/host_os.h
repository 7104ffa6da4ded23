// SPDX-License-Identifier: MIT
//
// What kavmir-report asks of the operating system, one file per system
// (host_os_posix.cc, host_os_win32.cc):
//
// - table calls made in a child process, so that a stop (SIGINT, SIGTERM
//   or SIGHUP; on Windows Ctrl-C, Ctrl-Break or closing the console) ends
//   the call at once instead of leaving it to write half a table;
// - jobs that build a report under temporary names, whose temporaries a
//   stop removes before the program ends;
// - files opened to read without waiting on a FIFO, and refused when they
//   are not regular files; a report's end put back; the standard streams.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_HOST_OS_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_HOST_OS_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavmir_report {

// --- Stops -------------------------------------------------------------------

// A request to stop the program.
struct StopSignal {
  int exit_code = 0;  // 128 + the signal: 130, 143, 129; 130 on Windows
  std::string name;   // "SIGINT", "Ctrl-C", ...
};

// The hidden option that makes the program the child of one table call
// (Windows starts the program itself again with it, first on the command
// line; see CallInChild).
inline constexpr const char* kChildCallOption = "--internal-child-call";

// Makes this process the child of a table call: CallInChild then makes the
// call itself and ends the process with its result as the exit code.
void BecomeChildCall();

// How a table call made in a child process ended.
struct ChildCallOutcome {
  bool returned = false;           // the call returned `result`
  std::int32_t result = 0;         // (also when a stop came after it returned)
  std::optional<StopSignal> stop;  // a stop came; the child is gone
  std::string failure;  // neither: the child could not be started, or died
};

// Makes `call` in a child process (fork on POSIX systems; on Windows the
// program itself, started with kChildCallOption) and waits for it. A stop
// that comes meanwhile ends the child at once (SIGKILL, TerminateProcess)
// and waits for it to be gone. Then `finish` runs, whatever happened (but
// not when the child could not be started), with later stops held off: it
// puts the report in order before anything can stop the program.
//
// `input` is what the program read from its standard input before the
// call, when the call needs it: a child started afresh (Windows) reads it
// again from its own standard input, which is given these bytes.
ChildCallOutcome CallInChild(
    const std::function<std::int32_t()>& call,
    const std::function<void(const ChildCallOutcome&)>& finish,
    const std::optional<std::string>& input = std::nullopt);

// Runs `job`, which builds something under temporary names, and returns
// its exit code. On a stop, `remove_temporaries` runs (true when nothing
// is left), then `announce` (told whether nothing is left), and the
// program ends with the stop's exit code. On POSIX systems the job runs on a
// thread of its own and is left where it is: the stop takes effect at once. On
// Windows the temporaries may be held open by the job; then the job is waited
// for (it sees Stopping() in the registry of temporaries and gives up at its
// next step) and they are removed after it.
int RunStoppable(const std::function<int()>& job,
                 const std::function<bool()>& remove_temporaries,
                 const std::function<void(const StopSignal&, bool)>& announce);

// --- Files -------------------------------------------------------------------

// The system's text for an errno value.
std::string ErrnoText(int error);

// Opens `path` to read in binary mode. A path that is not a regular file (a
// folder, FIFO, socket or device) is refused without waiting on it. nullptr on
// failure, with the reason in *error
// ("No such file or directory", "is a FIFO, not a regular file").
std::FILE* OpenToRead(const std::string& path, std::string* error);

// The size of an open file; nullopt when it cannot be had.
std::optional<std::int64_t> SizeOf(std::FILE* file);

// Moves an open file to `offset` from its start.
[[nodiscard]] bool SeekTo(std::FILE* file, std::int64_t offset);

// Why `path` cannot be opened for reading (or, with `for_writing`, for
// writing), in the system's words; empty when it can. Nothing is created,
// nothing waits on a FIFO, and nothing is written.
std::string WhyNotOpened(const std::string& path, bool for_writing);

// Puts the end of the regular file `path` back: cuts it to `length` and
// writes `tail` so that it ends there. False, with the reason in *error,
// when it cannot.
[[nodiscard]] bool PutBackEnd(const std::string& path, std::int64_t length,
                              std::string_view tail, std::string* error);

// Sets a variable of the program's environment, which a child started
// afresh (Windows) inherits.
void SetEnvironment(const std::string& name, const std::string& value);

// Standard output in binary mode (LF stays LF on Windows), and a console
// that shows UTF-8.
void PrepareStandardStreams();

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_HOST_OS_H_
