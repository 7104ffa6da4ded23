// SPDX-License-Identifier: MIT
//
// Host-side check of kavmir.dll as a 32-bit Windows program sees it.
//
// Loads the DLL at run time (no import library), resolves all 15 exports by
// name and by ordinal, and calls each one through a small assembly thunk that
// records ESP around the call. A callee that removes the wrong number of
// argument bytes is reported as a failure instead of taking the host down.
//
// Usage: win32_host_test [path\to\kavmir.dll]
// Without an argument the DLL is taken from this program's own directory.

#if !defined(_WIN32) || defined(_WIN64)
#error "win32_host_test is for 32-bit Windows only"
#endif

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "kavmir/kavmir.h"  // record layouts, names and result codes only

// ---------------------------------------------------------------------------
// Call thunk. cdecl: uint32_t kv_call_probe(fn, args, count).
// Saves ESP, aligns the stack, pushes args[count-1] .. args[0] (so args[0]
// ends up first, as C pushes them), calls fn, records ESP and EAX, then puts
// ESP back from the saved copy whatever the callee did to it.

extern "C" {
uint32_t kv_saved_esp;   // ESP on entry to the thunk, after its own pushes
uint32_t kv_base_esp;    // ESP just before the arguments are pushed
uint32_t kv_after_esp;   // ESP right after the callee returned
uint32_t kv_result_eax;  // EAX right after the callee returned
uint32_t kv_call_probe(const void* fn, const uint32_t* args, uint32_t count);
}

__asm__(
    "  .text\n"
    "  .globl _kv_call_probe\n"
    "  .def _kv_call_probe; .scl 2; .type 32; .endef\n"
    "_kv_call_probe:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl %esp, _kv_saved_esp\n"
    "  movl 8(%ebp), %eax\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "  andl $-16, %esp\n"
    "  leal 0(,%ecx,4), %edx\n"  // pad so ESP is 16-aligned at the call
    "  negl %edx\n"
    "  andl $15, %edx\n"
    "  subl %edx, %esp\n"
    "  movl %esp, _kv_base_esp\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  pushl -4(%esi,%ecx,4)\n"
    "  decl %ecx\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *%eax\n"
    "  movl %esp, _kv_after_esp\n"
    "  movl %eax, _kv_result_eax\n"
    "  movl _kv_saved_esp, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

namespace {

// ---------------------------------------------------------------------------
// Minimal checking.

int g_passed = 0;
int g_failed = 0;
std::string g_context;  // what is being exercised, printed with failures

void Check(bool ok, const char* what, int line) {
  if (ok) {
    ++g_passed;
    return;
  }
  ++g_failed;
  std::printf("FAIL line %d [%s]: %s\n", line, g_context.c_str(), what);
}

void CheckEq(long long got, long long want, const char* what, int line) {
  if (got == want) {
    ++g_passed;
    return;
  }
  ++g_failed;
  std::printf("FAIL line %d [%s]: %s: got %lld, want %lld\n", line,
              g_context.c_str(), what, got, want);
}

#define CHECK(cond) Check(static_cast<bool>(cond), #cond, __LINE__)
#define CHECK_EQ(got, want)                                                \
  CheckEq(static_cast<long long>(got), static_cast<long long>(want), #got, \
          __LINE__)

// ---------------------------------------------------------------------------
// The export table as a host expects it.

struct Export {
  const char* name;
  WORD ordinal;
  uint32_t arg_count;  // 4-byte arguments
  bool callee_pops;    // __stdcall; only GetDLLVersionInfo is cdecl
};

constexpr Export kExports[] = {
    {"MakeLinkTable", 1, 2, true},     {"MakeLinkHistogram", 2, 2, true},
    {"MakeBusyHistogram", 3, 2, true}, {"MakeTransferTable", 4, 2, true},
    {"MakeLinesTable", 5, 3, true},    {"MakeSummaryTableI", 6, 2, true},
    {"MakeSummaryTable", 7, 2, true},  {"MakeExtendedTable", 8, 2, true},
    {"MakeDetailTableI", 9, 2, true},  {"MakeDetailTableM", 10, 2, true},
    {"MakeDetailTable", 11, 2, true},  {"GetDLLVersionInfo", 12, 0, false},
    {"GetStDayOfWeek", 13, 2, true},   {"_stNma", 14, 2, true},
    {"GetStMonth", 15, 2, true},
};

const Export& Find(const char* name) {
  for (const Export& e : kExports) {
    if (std::strcmp(e.name, name) == 0) return e;
  }
  std::printf("internal error: no export entry %s\n", name);
  std::exit(2);
}

HMODULE g_dll = nullptr;

// Calls an export through the thunk, checks the stack came back where the
// calling convention puts it, and returns EAX.
uint32_t Call(const char* name, std::initializer_list<uint32_t> args) {
  const Export& e = Find(name);
  if (args.size() != e.arg_count) {
    std::printf("internal error: %s takes %u arguments\n", name,
                static_cast<unsigned>(e.arg_count));
    std::exit(2);
  }
  FARPROC fn = GetProcAddress(g_dll, name);
  if (fn == nullptr) {
    CHECK(fn != nullptr);
    return 0;
  }
  const uint32_t eax =
      kv_call_probe(reinterpret_cast<const void*>(fn), args.begin(),
                    static_cast<uint32_t>(args.size()));
  // Bytes the callee took off the stack besides its return address.
  const long long removed = static_cast<long long>(kv_after_esp) -
                            (static_cast<long long>(kv_base_esp) -
                             4LL * static_cast<long long>(args.size()));
  CHECK_EQ(removed,
           e.callee_pops ? 4LL * static_cast<long long>(args.size()) : 0LL);
  return eax;
}

uint32_t Arg(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

bool ShortTextIs(const uint8_t* field, const char* text) {
  const size_t n = std::strlen(text);
  return field[0] == n && std::memcmp(field + 1, text, n) == 0;
}

// ---------------------------------------------------------------------------

void TestExportTable() {
  for (const Export& e : kExports) {
    g_context = std::string("resolve ") + e.name;
    FARPROC by_name = GetProcAddress(g_dll, e.name);
    FARPROC by_ordinal = GetProcAddress(g_dll, MAKEINTRESOURCEA(e.ordinal));
    CHECK(by_name != nullptr);
    CHECK(by_ordinal != nullptr);
    CHECK(by_name == by_ordinal);
  }
  // Decorated duplicates and extra ordinals must not be there.
  const char* const kAbsent[] = {
      "MakeLinkTable@8", "_MakeLinkTable@8", "MakeLinesTable@12",
      "_stNma@8",        "__stNma",          "stNma",
      "GetStMonth@8",    "DllMain",          "DllMain@12"};
  for (const char* name : kAbsent) {
    g_context = std::string("absent ") + name;
    CHECK(GetProcAddress(g_dll, name) == nullptr);
  }
  g_context = "absent ordinal 16";
  CHECK(GetProcAddress(g_dll, MAKEINTRESOURCEA(16)) == nullptr);
}

void TestVersionInfo() {
  g_context = "GetDLLVersionInfo";
  const uint32_t first = Call("GetDLLVersionInfo", {});
  const uint32_t second = Call("GetDLLVersionInfo", {});
  CHECK(first != 0);
  CHECK_EQ(second, first);
  if (first == 0) return;
  const uint8_t* rec = reinterpret_cast<const uint8_t*>(first);
  CHECK(ShortTextIs(rec + 0, "2300"));
  CHECK(ShortTextIs(rec + 256, "Main Tivmex DLL"));
  int32_t number = 0;
  std::memcpy(&number, rec + 512, sizeof number);
  CHECK_EQ(number, 22);
}

void TestTexts() {
  // CP866; the 'p' in both words is a Latin p (0x70).
  static const char kSunday[] =
      "\x82\xAE\xE1\xAA\x70\xA5\xE1\xA5\xAD\xEC\xA5";  // Воскpесенье
  static const char kMay[] = "\x8C\xA0\xA9";           // Май
  static const char kTotalPrefix[] = "\x91\xE3\xAC\xAC\xA0\x70\xAD\xA0\xEF";
  struct Case {
    const char* fn;
    int32_t number;
    int length;          // expected length byte
    const char* prefix;  // expected leading bytes, nullptr for "no text"
  };
  const Case kCases[] = {
      {"GetStMonth", 5, 3, kMay},
      {"GetStDayOfWeek", 0, 11, kSunday},
      {"_stNma", KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY, 51, kTotalPrefix},
      {"GetStMonth", 0, 0, nullptr},
      {"GetStMonth", 13, 0, nullptr},
      {"GetStMonth", -1, 0, nullptr},
      {"_stNma", 6, 0, nullptr},
  };
  for (const Case& c : kCases) {
    g_context = std::string(c.fn) + "(" + std::to_string(c.number) + ")";
    uint8_t buf[KAVMIR_SHORT_TEXT_SIZE];
    std::memset(buf, 0xCC, sizeof buf);
    Call(c.fn, {Arg(buf), static_cast<uint32_t>(c.number)});
    CHECK_EQ(buf[0], c.length);
    if (c.prefix != nullptr) {
      CHECK(std::memcmp(buf + 1, c.prefix, std::strlen(c.prefix)) == 0);
    } else {
      bool untouched = true;
      for (size_t i = 1; i < sizeof buf; ++i) untouched &= buf[i] == 0xCC;
      CHECK(untouched);
    }
  }
}

void TestTablesWithMissingFiles() {
  g_context = "temp directory";
  char tmp[MAX_PATH];
  const DWORD n = GetTempPathA(sizeof tmp, tmp);
  CHECK(n > 0 && n < sizeof tmp);
  if (n == 0 || n >= sizeof tmp) return;
  const std::string dir = std::string(tmp) + "kavmir-abi-" +
                          std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(GetTickCount());
  CHECK(CreateDirectoryA(dir.c_str(), nullptr));
  const std::string work = dir + "\\work.dat";
  const std::string report = dir + "\\report.txt";
  CHECK(report.size() < KAVMIR_SHORT_TEXT_SIZE);

  ReportRequest request;
  std::memset(&request, 0, sizeof request);
  KavmirSetShortText(request.WorkFilePath, sizeof request.WorkFilePath,
                     work.data(), work.size());
  KavmirSetShortText(request.ReportFilePath, sizeof request.ReportFilePath,
                     report.data(), report.size());
  request.LineKind = 0;

  uint8_t switches[256] = {};
  const BusyPeriod period = {0, 1};
  LineRecord line;
  std::memset(&line, 0, sizeof line);
  const int32_t line_count = 0;

  // Which file each function opens first decides the code for "missing".
  enum Second { kSwitches, kPeriod, kLines };
  struct Case {
    const char* fn;
    Second second;
    uint32_t expected;
  };
  const Case kCases[] = {
      {"MakeDetailTable", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeDetailTableM", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeDetailTableI", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeLinkTable", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeTransferTable", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeLinkHistogram", kSwitches, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeLinesTable", kLines, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {"MakeExtendedTable", kSwitches, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {"MakeSummaryTable", kSwitches, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {"MakeSummaryTableI", kSwitches, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {"MakeBusyHistogram", kPeriod, KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
  };
  for (const Case& c : kCases) {
    g_context = std::string(c.fn) + " with missing files";
    uint32_t result = 0;
    switch (c.second) {
      case kSwitches:
        result = Call(c.fn, {Arg(&request), Arg(switches)});
        break;
      case kPeriod:
        result = Call(c.fn, {Arg(&request), Arg(&period)});
        break;
      case kLines:
        result = Call(c.fn, {Arg(&request), Arg(&line), Arg(&line_count)});
        break;
    }
    CHECK_EQ(result, c.expected);
  }

  // A failed call leaves nothing behind: the directory is still empty.
  g_context = "temp directory cleanup";
  CHECK(RemoveDirectoryA(dir.c_str()));
}

std::string DefaultDllPath() {
  char exe[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string path(exe, n < sizeof exe ? n : 0);
  const size_t slash = path.find_last_of("\\/");
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + "kavmir.dll";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dll_path = argc > 1 ? argv[1] : DefaultDllPath();
  g_dll = LoadLibraryA(dll_path.c_str());
  if (g_dll == nullptr) {
    std::printf("FAIL: LoadLibraryA(\"%s\") failed, error %lu\n",
                dll_path.c_str(), static_cast<unsigned long>(GetLastError()));
    std::printf("0 passed, 1 failed\n");
    return 1;
  }

  TestExportTable();
  TestVersionInfo();
  TestTexts();
  TestTablesWithMissingFiles();

  g_context = "FreeLibrary";
  CHECK(FreeLibrary(g_dll));

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
