// SPDX-License-Identifier: MIT

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "page/cp866.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace kavmir_test {
namespace fs = std::filesystem;

std::string Cp(std::string_view utf8) {
  std::string out;
  if (!kavmir::Utf8ToCp866(utf8, &out)) {
    ADD_FAILURE() << "not a CP866 text: " << utf8;
  }
  return out;
}

// A line with a character CP866 lacks fails the test but still gets its CR LF, so the remaining
// lines stay in place.
std::string CrLf(std::initializer_list<std::string_view> utf8_lines) {
  std::string out;
  for (std::string_view line : utf8_lines) out += Cp(line) + "\r\n";
  return out;
}

std::string CrLf(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const std::string& line : utf8_lines) out += Cp(line) + "\r\n";
  return out;
}

std::string Rep(std::string_view utf8, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += utf8;
  return out;
}

std::string At(std::size_t indent, std::string_view utf8) {
  return Spaces(indent) + std::string(utf8);
}

// With widths {3, 2} and "┌", "─", "┬", "┐" the line is "┌───┬──┐"; empty widths give `left`
// alone.
std::string Rule(std::string_view left, std::string_view fill,
                 std::string_view tee, std::string_view right,
                 const std::vector<std::size_t>& widths) {
  std::string line(left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    line += Rep(fill, widths[i]);
    line += i + 1 < widths.size() ? tee : right;
  }
  return line;
}

std::vector<std::string> Boxed(std::string_view title, std::size_t indent) {
  // The title's length is taken in CP866 bytes, one per character, not in UTF-8 bytes. For a
  // four-letter title the top line has 6 dashes and the shadow 7 blocks.
  const std::size_t length = Cp(title).size();
  return {"",
          At(indent, "┌" + Rep("─", length + 2) + "┐ "),
          At(indent, "│ " + std::string(title) + " │▐"),
          At(indent, "└" + Rep("─", length + 2) + "┘▐"),
          At(indent, "  " + Rep("▀", length + 3)),
          ""};
}

// `a` is taken by value, so the result is built in that copy and neither argument changes.
std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace {

long ProcessId() {
#if defined(_WIN32)
  return static_cast<long>(::GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

}  // namespace

TempDir::TempDir() {
  // The process id keeps test programs running at once apart, and the atomic counter keeps several
  // folders of one process apart.
  static std::atomic<int> counter{0};
  fs::path path =
      fs::temp_directory_path() / ("kavmir_" + std::to_string(ProcessId()) +
                                   "_" + std::to_string(counter++));
  // Removing first clears a folder left by an earlier run that had the same process id.
  fs::remove_all(path);
  fs::create_directories(path);
  dir_ = path.string();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string TempDir::Path(std::string_view name) const {
  return (fs::path(dir_) / std::string(name)).string();
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE returns from Write only; the calling test goes on after recording the failure.
  ASSERT_TRUE(out.good()) << "cannot write " << Path(name);
}

std::optional<std::string> TempDir::Read(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty file gives an empty string.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(std::string_view name) const {
  return fs::exists(Path(name));
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  // Through the error_code, a folder that cannot be listed gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ReportRequest Request(const TempDir& dir, std::string_view work_name,
                      std::string_view report_name, int32_t line_kind) {
  ReportRequest request;
  // Zeroing the whole record first leaves every byte that no field is set to at 0.
  std::memset(&request, 0, sizeof request);
  const std::string work = dir.Path(work_name);
  const std::string report = dir.Path(report_name);
  // The test fails unless KavmirSetShortText returns the path's full length.
  EXPECT_EQ(
      KavmirSetShortText(request.WorkFilePath, sizeof request.WorkFilePath,
                         work.data(), work.size()),
      work.size());
  EXPECT_EQ(
      KavmirSetShortText(request.ReportFilePath, sizeof request.ReportFilePath,
                         report.data(), report.size()),
      report.size());
  request.LineKind = line_kind;
  return request;
}

namespace {

#if defined(_WIN32)
using Handle = HMODULE;
Handle OpenLibrary() { return ::LoadLibraryA("kavmir.dll"); }
void* Symbol(Handle h, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(h, name));
}
#else
using Handle = void*;
Handle OpenLibrary() {
  // RTLD_NOW resolves every symbol at load time, so an unresolved one fails the load instead of a
  // later call; RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
  // later.
  return ::dlopen(KAVMIR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
}
void* Symbol(Handle h, const char* name) { return ::dlsym(h, name); }
#endif

template <typename Fn>
void Resolve(Handle h, const char* name, Fn* fn) {
  // A missing export leaves its member null, and callers check for that.
  void* address = Symbol(h, name);  // NULL when missing: the ABI test says
  // memcpy moves the address into the function pointer without casting between object and function
  // pointer types.
  std::memcpy(fn, &address, sizeof address);
}

Api LoadApi() {
  Api api{};
  Handle h = OpenLibrary();
  // If the load fails, the test records one failure and every member of the returned Api stays
  // null.
  if (h == nullptr) {
    ADD_FAILURE() << "cannot load the library";
    return api;
  }
// The macro turns the member name into the export name, so each member is filled with the export
// of the same name.
#define KAVMIR_RESOLVE(name) Resolve(h, #name, &api.name)
  KAVMIR_RESOLVE(MakeLinkTable);
  KAVMIR_RESOLVE(MakeLinkHistogram);
  KAVMIR_RESOLVE(MakeBusyHistogram);
  KAVMIR_RESOLVE(MakeTransferTable);
  KAVMIR_RESOLVE(MakeLinesTable);
  KAVMIR_RESOLVE(MakeSummaryTableI);
  KAVMIR_RESOLVE(MakeSummaryTable);
  KAVMIR_RESOLVE(MakeExtendedTable);
  KAVMIR_RESOLVE(MakeDetailTableI);
  KAVMIR_RESOLVE(MakeDetailTableM);
  KAVMIR_RESOLVE(MakeDetailTable);
  KAVMIR_RESOLVE(GetDLLVersionInfo);
  KAVMIR_RESOLVE(GetStDayOfWeek);
  KAVMIR_RESOLVE(_stNma);
  KAVMIR_RESOLVE(GetStMonth);
#undef KAVMIR_RESOLVE
  return api;
}

}  // namespace

const Api& Library() {
  // The static local loads the library on the first call only, so a failed load is reported once
  // and not retried; the handle is not kept, and the library stays loaded for the rest of the
  // program.
  static const Api api = LoadApi();
  return api;
}

}  // namespace kavmir_test
