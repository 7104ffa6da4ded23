// SPDX-License-Identifier: MIT

#include "call_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace kavmir_fuzz {
namespace {

namespace fs = std::filesystem;

// Each process's folder is this prefix followed by its decimal process id; RemoveDeadFolders reads
// the digits after the prefix back as the owner's id.
constexpr std::string_view kFolderPrefix = "kavmir-fuzz-";
// Worked example: for a 200-byte old report the search for 0x1A starts at offset 72, while a
// report of 128 bytes or fewer is searched whole.
constexpr std::size_t kCutWindow = 128;    // the report tail searched for 0x1A
constexpr std::size_t kLongestLine = 255;  // a built text, without CR LF
// The request record is filled with this byte before the paths are stored, so that every byte the
// harness does not set is nonzero.
constexpr std::uint8_t kUnusedByte = 0xA5;

// --- The process's folder ----------------------------------------------------

// Removes the folders of harness processes that no longer run (they died
// before they could remove their own).
void RemoveDeadFolders(const fs::path& temp) {
  // Errors are collected here rather than thrown; a temp folder that cannot be listed leaves
  // nothing removed, and a failed removal is ignored.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(temp, error)) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 is a starts-with test.
    if (name.rfind(kFolderPrefix, 0) != 0) continue;
    const std::string digits = name.substr(kFolderPrefix.size());
    // Only 1 to 9 decimal digits are taken, so std::stol cannot throw and the value fits a pid_t;
    // names such as the prefix followed by "12a" are skipped.
    if (digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 9) {
      continue;
    }
    const auto pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 only probes for the process; the folder is removed only on ESRCH, so a live process
    // owned by another user (EPERM) keeps its folder.
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
      fs::remove_all(entry.path(), error);
    }
  }
}

// The folder of this process: its work file and report, created on first
// use and removed with everything in it when the process ends.
class Folder {
 public:
  // The function-local static is built on the first call and destroyed at normal exit, which
  // removes the folder; Fail's abort skips that destructor, which is why the next process removes
  // dead folders.
  static const Folder& Get() {
    static const Folder folder;
    return folder;
  }

  const std::string& path() const { return path_string_; }
  const std::string& work() const { return work_; }
  const std::string& report() const { return report_; }

 private:
  Folder() {
    const fs::path temp = fs::temp_directory_path();
    RemoveDeadFolders(temp);
    // The process id keeps harness processes that run at once in separate folders.
    path_ = temp / (std::string(kFolderPrefix) + std::to_string(::getpid()));
    fs::create_directories(path_);
    path_string_ = path_.string();
    work_ = (path_ / "work.txt").string();
    report_ = (path_ / "report.txt").string();
    // Both paths go into ShortText fields, whose length byte counts at most 255; "report.txt" is
    // longer than "work.txt" under the same folder, so checking the report covers both.
    if (report_.size() > 255) Fail("harness", "temporary folder path too long");
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }

  fs::path path_;
  std::string path_string_;
  std::string work_;
  std::string report_;
};

// --- Files -------------------------------------------------------------------

void WriteFile(const std::string& path, std::string_view bytes) {
  // Fail aborts, so a failed open never reaches fwrite; empty bytes still create or truncate the
  // file.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("harness", "cannot write " + path);
  if (!bytes.empty() &&
      std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    Fail("harness", "cannot write " + path);
  }
  std::fclose(file);
}

// The bytes of the file at `path`, or nothing when there is no file.
std::optional<std::string> ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  // Reading stops when fread returns 0, at end of file or on a read error; in either case the
  // bytes read so far are returned.
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

// Puts a file of `state` with `bytes` at `path`. Returns the descriptor
// that holds a locked file's write lock, or -1.
int Lay(const std::string& path, FileState state, std::string_view bytes) {
  std::error_code error;
  // Whatever the previous input left at the path, a file or a folder, is removed first, so each
  // state is laid from nothing and kMissing needs no further step.
  fs::remove_all(path, error);
  switch (state) {
    case FileState::kMissing:
      return -1;
    case FileState::kFolder:
      fs::create_directory(path, error);
      if (error) Fail("harness", "cannot make the folder " + path);
      return -1;
    case FileState::kPresent:
    case FileState::kLocked:
      break;
  }
  WriteFile(path, bytes);
  if (state != FileState::kLocked) return -1;
  // Another writer, as a host that still holds the file: an open file
  // description's write lock, which the library's own opens respect.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock;
  // Zeroing leaves l_start and l_len at 0, which locks the whole file however far it grows, and
  // l_pid at 0, as open file description locks require.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_OFD_SETLK does not wait: a lock it cannot take at once fails here and aborts the run.
  if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    Fail("harness", "cannot lock " + path);
  }
  // The lock lasts until this descriptor is closed, so the caller must pass it to Release after
  // the call.
  return fd;
}

void Release(int fd) {
  // The -1 that Lay returns for every state but kLocked is ignored.
  if (fd >= 0) ::close(fd);
}

// The count includes the "." and ".." entries and the descriptor opendir itself holds; both counts
// around a call carry the same extras, so only their difference is used.
int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) Fail("harness", "cannot list /proc/self/fd");
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

// --- Expectations ------------------------------------------------------------

std::int32_t ExpectedResult(const TableCall& call, const CallPaths& files) {
  // A locked report or a folder at its path counts as not openable; only a present file opens.
  const bool report = files.report == FileState::kPresent;
  const bool work = files.work == FileState::kPresent || !call.opens_work;
  // Worked example: report kLocked and work kMissing give 48 under kReportThenWork but 96 under
  // kWorkThenReport, because the first file that fails decides.
  switch (call.opens) {
    case Opens::kReportThenWork:
      return !report ? KAVMIR_RESULT_REPORT_NOT_OPENED
             : !work ? KAVMIR_RESULT_WORK_FILE_NOT_OPENED
                     : KAVMIR_RESULT_DONE;
    case Opens::kWorkThenReport:
      return !work     ? KAVMIR_RESULT_WORK_FILE_NOT_OPENED
             : !report ? KAVMIR_RESULT_REPORT_NOT_OPENED
                       : KAVMIR_RESULT_DONE;
    case Opens::kWorkThenAnyReport:
      if (!work) return KAVMIR_RESULT_WORK_FILE_NOT_OPENED;
      // Here a missing report is created by the call, so only a locked report or a folder fails.
      return report || files.report == FileState::kMissing
                 ? KAVMIR_RESULT_DONE
                 : KAVMIR_RESULT_REPORT_NOT_OPENED;
    case Opens::kReportOnly:
      // kReportOnly falls through to the report-only test below the switch.
      break;
  }
  return report ? KAVMIR_RESULT_DONE : KAVMIR_RESULT_REPORT_NOT_OPENED;
}

// The old report as appending keeps it: cut before the first 0x1A among
// its last 128 bytes.
std::string_view Kept(std::string_view old) {
  // Worked example: a 300-byte report with 0x1A at offsets 10 and 250 is searched from 172, cut at
  // 250, and keeps its first 250 bytes, the early 0x1A included.
  const std::size_t window =
      old.size() > kCutWindow ? old.size() - kCutWindow : 0;
  const std::size_t cut = old.find('\x1A', window);
  return cut == std::string_view::npos ? old : old.substr(0, cut);
}

// What a call appended to `old`, giving `now`; fails the call unless `now`
// is `old` kept and whole lines behind it.
std::string_view Appended(const TableCall& call, std::string_view old,
                          std::string_view now) {
  // An unchanged report counts as nothing appended and skips every check below.
  if (now == old) return {};
  const std::string_view kept = Kept(old);
  // substr clamps to the size of `now`, so a report that shrank below the kept text fails here
  // too.
  if (now.substr(0, kept.size()) != kept) {
    Fail(call.name, "the report no longer starts with its old text");
  }
  const std::string_view added = now.substr(kept.size());
  // This also rejects an appended part shorter than two bytes.
  if (added.size() < 2 || added.substr(added.size() - 2) != "\r\n") {
    Fail(call.name, "the appended text does not end with CR LF");
  }
  if (!call.texts_from_work_file) return added;
  if (added.find('\x1A') != std::string_view::npos) {
    Fail(call.name, "a 0x1A in the appended text");
  }
  std::size_t line_start = 0;
  // Each CR must be followed by LF; a line's length runs from line_start up to its CR, so "ab\r\n"
  // is 2 bytes and the next search starts at 4.
  for (std::size_t cr = added.find('\r'); cr != std::string_view::npos;
       cr = added.find('\r', line_start)) {
    if (cr + 1 >= added.size() || added[cr + 1] != '\n') {
      Fail(call.name, "a CR without LF in the appended text");
    }
    if (cr - line_start > kLongestLine) {
      Fail(call.name, "an appended line longer than 255 bytes");
    }
    line_start = cr + 2;
  }
  return added;
}

// The request naming the folder's files, in a heap block of its own size;
// the bytes behind each path are poisoned.
struct Request {
  Request(const Folder& folder, std::int32_t line_kind) {
    // The whole record is filled before the fields are set, so LineKind and any padding also start
    // as kUnusedByte.
    std::memset(record.get(), kUnusedByte, sizeof(ReportRequest));
    Store(folder.work(), record->WorkFilePath);
    Store(folder.report(), record->ReportFilePath);
    record->LineKind = line_kind;
  }

  // The path must be at most 255 bytes, which the Folder constructor ensures; the bytes of the
  // field behind the counted text are poisoned, so a library read past the length trips
  // AddressSanitizer.
  void Store(const std::string& path, std::uint8_t* field) {
    field[0] = static_cast<std::uint8_t>(path.size());
    std::memcpy(field + 1, path.data(), path.size());
    poison.BehindText(field, KAVMIR_SHORT_TEXT_SIZE);
  }

  // A heap block of exactly sizeof(ReportRequest), so a read past the record's end lands in
  // AddressSanitizer's redzone.
  std::unique_ptr<ReportRequest> record = std::make_unique<ReportRequest>();
  Poison poison;  // after `record`: unpoisons before it is freed
};

}  // namespace

// --- The call ----------------------------------------------------------------

std::int32_t RunTableCall(const TableCall& call, const CallPaths& files,
                          std::int32_t line_kind) {
  const Folder& folder = Folder::Get();
  // Both locks stay held across the call and are released only after it, just before the checks.
  const int work_lock = Lay(folder.work(), files.work, files.work_bytes);
  const int report_lock = Lay(folder.report(), files.report, files.old_report);
  const Request request(folder, line_kind);

  // Descriptors are counted immediately around the call, so the harness's own lock descriptors
  // appear in both counts.
  const int open_before = OpenDescriptors();
  const std::int32_t result = call.run(request.record.get());
  const int open_after = OpenDescriptors();
  Release(work_lock);
  Release(report_lock);

  const std::int32_t expected = ExpectedResult(call, files);
  if (result != expected) {
    Fail(call.name, "result " + std::to_string(result) + ", expected " +
                        std::to_string(expected));
  }
  if (open_after != open_before) {
    Fail(call.name, "a file stays open after the call");
  }

  // The work file is only read.
  const std::optional<std::string> work = ReadFile(folder.work());
  // A locked work file is compared too, since the library must only read it.
  switch (files.work) {
    case FileState::kPresent:
    case FileState::kLocked:
      if (work != files.work_bytes) Fail(call.name, "the work file changed");
      break;
    case FileState::kMissing:
      if (fs::exists(folder.work())) Fail(call.name, "a work file appeared");
      break;
    case FileState::kFolder:
      if (!fs::is_directory(folder.work())) {
        Fail(call.name, "the work folder is gone");
      }
      break;
  }

  const std::optional<std::string> report = ReadFile(folder.report());
  switch (files.report) {
    case FileState::kMissing:
      // A missing report must stay missing when the call fails; on success it must hold whole CR
      // LF lines, checked as text appended to an empty report.
      if (result != KAVMIR_RESULT_DONE) {
        if (fs::exists(folder.report())) {
          Fail(call.name, "a failed call left a report");
        }
      } else if (!report || Appended(call, "", *report).empty()) {
        Fail(call.name, "no report was written");
      }
      return result;
    case FileState::kFolder:
      if (!fs::is_directory(folder.report())) {
        Fail(call.name, "the report folder is gone");
      }
      return result;
    case FileState::kLocked:
      // The library's opens respect the lock, so the held report must be unchanged whatever the
      // result.
      if (report != files.old_report) {
        Fail(call.name, "a report held by another writer changed");
      }
      return result;
    case FileState::kPresent:
      break;
  }
  if (!report) Fail(call.name, "the report is gone");
  // Either a successful call appended well-formed lines or the report is unchanged, where Appended
  // returns at once.
  if (result == KAVMIR_RESULT_DONE || *report == files.old_report) {
    (void)Appended(call, files.old_report, *report);
    return result;
  }
  // The only change still allowed is the head that a head_before_work table leaves on 96.
  if (result != KAVMIR_RESULT_WORK_FILE_NOT_OPENED || !call.head_before_work) {
    Fail(call.name, "a failed call changed the report");
  }
  // The head left by a 96: the first lines of what the call appends to the
  // same report from an empty work file.
  const std::string head(Appended(call, files.old_report, *report));
  // Both files are laid again as present, so Lay returns -1 and no descriptor is left open; the
  // same request, with its poison still in place, is reused.
  Lay(folder.work(), FileState::kPresent, "");
  Lay(folder.report(), FileState::kPresent, files.old_report);
  if (call.run(request.record.get()) != KAVMIR_RESULT_DONE) {
    Fail(call.name, "no table from an empty work file");
  }
  const std::optional<std::string> whole = ReadFile(folder.report());
  // The head the failed call left must be a prefix of what the full table appends from an empty
  // work file.
  if (!whole ||
      Appended(call, files.old_report, *whole).substr(0, head.size()) != head) {
    Fail(call.name, "a 96 left more than the head of the table");
  }
  return result;
}

// Calling this creates the folder if it does not exist yet.
const std::string& ProcessFolder() { return Folder::Get().path(); }

void Fail(std::string_view call, std::string_view what) {
  // The %.*s precision prints string_views, which need not end in a NUL.
  std::fprintf(stderr, "\n*** %.*s: %.*s\n", static_cast<int>(call.size()),
               call.data(), static_cast<int>(what.size()), what.data());
  // abort runs no static destructors, so the folder stays behind for the next process's
  // RemoveDeadFolders.
  std::abort();
}

// --- Poison ------------------------------------------------------------------

Poison::~Poison() {
  // Every region recorded by Bytes is unpoisoned, making the memory usable again before its owner
  // frees it.
  for (const auto& [begin, size] : regions_) {
    ASAN_UNPOISON_MEMORY_REGION(begin, size);
  }
}

void Poison::Bytes(const void* begin, std::size_t size) {
  // An empty region is neither poisoned nor recorded.
  if (size == 0) return;
  ASAN_POISON_MEMORY_REGION(begin, size);
  regions_.emplace_back(begin, size);
}

void Poison::BehindText(const std::uint8_t* field, std::size_t size) {
  if (size == 0) return;
  // Worked example: in a field of 256 bytes a length byte of 20 gives 21 used bytes and poisons
  // the remaining 235; a length byte of 255 uses all 256 and poisons nothing.
  std::size_t used = std::size_t{1} + field[0];
  if (used > size) used = size;
  Bytes(field + used, size - used);
}

}  // namespace kavmir_fuzz
