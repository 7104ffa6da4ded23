// SPDX-License-Identifier: MIT
//
// kavmir-report's system services on Windows.
//
// Stops are the console's events: Ctrl-C, Ctrl-Break, and closing the
// console (or logoff, shutdown). Their handler, which Windows runs on a
// thread of its own, sets an event; the flow that waits for a child or a
// job waits for that event too, and does the work. The child of a table
// call is the program itself, started again on the same command line with
// kChildCallOption first; it leaves the console's events to its parent,
// which ends it with TerminateProcess.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_os.h"

namespace kavmir_report {
namespace {

// The exit status of a child ended by its parent: the one Windows gives a
// program ended by Ctrl-C, never a result of the library.
constexpr UINT kEndedByStop = 0xC000013A;

bool g_child_call = false;
std::atomic<DWORD> g_stop_type{0};
std::atomic<bool> g_stopped{false};

HANDLE StopEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  bool first = false;
  if (g_stopped.compare_exchange_strong(first, true)) g_stop_type = type;
  SetEvent(StopEvent());
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) return TRUE;
  // The console is closing (or the user logs off): the program ends when
  // this returns, so it waits for the stop, which ends the program sooner.
  Sleep(INFINITE);
  return TRUE;
}

BOOL WINAPI IgnoreConsoleEvent(DWORD type) {
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

StopSignal StopOf(DWORD type) {
  StopSignal stop;
  stop.exit_code = 130;
  stop.name = type == CTRL_C_EVENT       ? "Ctrl-C"
              : type == CTRL_BREAK_EVENT ? "Ctrl-Break"
              : type == CTRL_CLOSE_EVENT ? "closing the console"
                                         : "logoff or shutdown";
  return stop;
}

// Watches the console's events while it lives.
class StopCatcher {
 public:
  StopCatcher()
      : ok_(StopEvent() != nullptr &&
            SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0) {}
  ~StopCatcher() {
    if (ok_) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  }
  StopCatcher(const StopCatcher&) = delete;
  StopCatcher& operator=(const StopCatcher&) = delete;

  bool ok() const { return ok_; }
  static bool Stopped() {
    return WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0;
  }

 private:
  bool ok_;
};

std::string WindowsErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr
                            ? std::string(text, length)
                            : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && std::strchr("\r\n. ", message.back()) != nullptr) {
    message.pop_back();
  }
  return message;
}

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The program's own command line with the hidden option after the
// program's name (which runs to the next quote when it starts with one,
// else to the first blank).
std::wstring ChildCommandLine(const std::wstring& module) {
  const wchar_t* rest = GetCommandLineW();
  if (*rest == L'"') {
    ++rest;
    while (*rest != L'\0' && *rest != L'"') ++rest;
    if (*rest == L'"') ++rest;
  } else {
    while (*rest != L'\0' && *rest != L' ' && *rest != L'\t') ++rest;
  }
  const std::string option = kChildCallOption;
  return L"\"" + module + L"\" " + std::wstring(option.begin(), option.end()) +
         L" " + rest;
}

HANDLE InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy,
                       0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

void CloseIfOpen(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

struct Job {
  const std::function<int()>* job = nullptr;
  int code = 0;
};

unsigned __stdcall RunJob(void* argument) {
  Job* job = static_cast<Job*>(argument);
  job->code = (*job->job)();
  return 0;
}

bool IsRegular(unsigned short mode) { return (mode & _S_IFMT) == _S_IFREG; }

std::string KindText(unsigned short mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return ErrnoText(EISDIR);
  if ((mode & _S_IFMT) == _S_IFCHR) return "is a device, not a regular file";
  return "is not a regular file";
}

}  // namespace

void BecomeChildCall() { g_child_call = true; }

ChildCallOutcome CallInChild(
    const std::function<std::int32_t()>& call,
    const std::function<void(const ChildCallOutcome&)>& finish,
    const std::optional<std::string>& input) {
  ChildCallOutcome outcome;
  if (g_child_call) {
    SetConsoleCtrlHandler(nullptr, TRUE);             // Ctrl-C is the parent's
    SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);  // and Ctrl-Break
    const std::int32_t result = call();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(result));
  }

  StopCatcher catcher;
  if (!catcher.ok()) {
    outcome.failure =
        "cannot watch the console: " + WindowsErrorText(GetLastError());
    return outcome;
  }
  const std::wstring module = ModulePath();
  if (module.empty()) {
    outcome.failure =
        "cannot find the program's file: " + WindowsErrorText(GetLastError());
    return outcome;
  }
  std::wstring line = ChildCommandLine(module);

  // The child reads its standard input again: it gets what this process
  // read, through a pipe.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE input_write = nullptr;
  if (input) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(&startup.hStdInput, &input_write, &inherited, 0)) {
      outcome.failure =
          "cannot make a pipe: " + WindowsErrorText(GetLastError());
      return outcome;
    }
    SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = InheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  }
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(module.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  if (input) {
    CloseIfOpen(startup.hStdInput);
    CloseIfOpen(startup.hStdOutput);
    CloseIfOpen(startup.hStdError);
  }
  if (!started) {
    CloseIfOpen(input_write);
    outcome.failure = "cannot start the program again for the call: " +
                      WindowsErrorText(start_error);
    return outcome;
  }
  CloseHandle(process.hThread);
  if (input) {
    // A failed write means the child is gone, which its status tells.
    std::size_t done = 0;
    while (done < input->size()) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(
          std::min<std::size_t>(input->size() - done, 1 << 16));
      if (!WriteFile(input_write, input->data() + done, chunk, &put, nullptr) ||
          put == 0) {
        break;
      }
      done += put;
    }
    CloseHandle(input_write);
  }

  HANDLE waits[2] = {process.hProcess, StopEvent()};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (StopCatcher::Stopped()) {
    outcome.stop = StopOf(g_stop_type);
    TerminateProcess(process.hProcess, kEndedByStop);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD status = 0;
  if (!GetExitCodeProcess(process.hProcess, &status)) {
    outcome.failure = "cannot learn how the process of the table call ended: " +
                      WindowsErrorText(GetLastError());
  } else if (status == kEndedByStop && outcome.stop) {
    // ended by the stop, before the call returned
  } else if ((status & 0xC0000000u) == 0xC0000000u) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX",
                  static_cast<unsigned long>(status));
    outcome.failure =
        std::string("the process of the table call ended with status ") + text;
  } else {
    outcome.returned = true;
    outcome.result = static_cast<std::int32_t>(status);
  }
  CloseHandle(process.hProcess);
  finish(outcome);
  return outcome;
}

int RunStoppable(const std::function<int()>& job,
                 const std::function<bool()>& remove_temporaries,
                 const std::function<void(const StopSignal&, bool)>& announce) {
  StopCatcher catcher;
  if (!catcher.ok()) return job();
  Job state;
  state.job = &job;
  const std::uintptr_t started =
      _beginthreadex(nullptr, 0, &RunJob, &state, 0, nullptr);
  if (started == 0) return job();
  const HANDLE thread = reinterpret_cast<HANDLE>(started);
  HANDLE waits[2] = {thread, StopEvent()};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (StopCatcher::Stopped()) {
    const StopSignal stop = StopOf(g_stop_type);
    // Files the job holds open cannot be removed: the job gives up at its
    // next step, and they go after it.
    bool removed = remove_temporaries();
    if (!removed) {
      WaitForSingleObject(thread, INFINITE);
      removed = remove_temporaries();
    }
    announce(stop, removed);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(stop.exit_code));
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return state.code;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::FILE* OpenToRead(const std::string& path, std::string* error) {
  struct __stat64 info;
  if (_stat64(path.c_str(), &info) != 0) {
    *error = ErrnoText(errno);
    return nullptr;
  }
  if (!IsRegular(info.st_mode)) {
    *error = KindText(info.st_mode);
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = ErrnoText(errno);
    return nullptr;
  }
  if (_fstat64(_fileno(file), &info) != 0 || !IsRegular(info.st_mode)) {
    *error = "is not a regular file";
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::optional<std::int64_t> SizeOf(std::FILE* file) {
  struct __stat64 info;
  if (_fstat64(_fileno(file), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0;
}

std::string WhyNotOpened(const std::string& path, bool for_writing) {
  struct __stat64 info;
  if (_stat64(path.c_str(), &info) != 0) return ErrnoText(errno);
  if ((info.st_mode & _S_IFMT) == _S_IFDIR) return ErrnoText(EISDIR);
  if (!IsRegular(info.st_mode))
    return for_writing ? KindText(info.st_mode) : "";
  const int fd =
      _open(path.c_str(), (for_writing ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) return ErrnoText(errno);
  _close(fd);
  return "";
}

bool PutBackEnd(const std::string& path, std::int64_t length,
                std::string_view tail, std::string* error) {
  const HANDLE file = CreateFileA(
      path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = WindowsErrorText(GetLastError());
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *error = "is not a regular file";
    return false;
  }
  LARGE_INTEGER end, from;
  end.QuadPart = length;
  from.QuadPart = length - static_cast<std::int64_t>(tail.size());
  bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
            SetEndOfFile(file) &&
            SetFilePointerEx(file, from, nullptr, FILE_BEGIN);
  std::size_t done = 0;
  while (ok && done < tail.size()) {
    DWORD put = 0;
    ok = WriteFile(file, tail.data() + done,
                   static_cast<DWORD>(tail.size() - done), &put, nullptr) &&
         put > 0;
    done += put;
  }
  if (!ok) *error = WindowsErrorText(GetLastError());
  if (!CloseHandle(file) && ok) {
    *error = WindowsErrorText(GetLastError());
    ok = false;
  }
  return ok;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

void PrepareStandardStreams() {
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
    SetConsoleOutputCP(CP_UTF8);  // show the UTF-8 text on a console
  }
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace kavmir_report
