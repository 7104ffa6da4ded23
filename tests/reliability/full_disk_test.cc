// SPDX-License-Identifier: MIT
//
// Table calls on a disk that fills up, for real (native):
//   - a small tmpfs (mounted in a mount namespace of this process's own,
//     so nothing shows outside it; root only) holds the report and a
//     filler file; the free space is swept byte by byte across the pages
//     around what one table needs, and page by page further out, for old
//     texts with and without a 0x1A tail. Each call returns 21 with the old
//     text (cut at its 0x1A) and the whole table, or 48 with the report
//     exactly as it was; no journal or other file stays.
//   - another writer fills the tmpfs to its last byte between two steps:
//     right before a write of the table (which then fails for want of
//     room), or right after one failed for another reason (or its sync),
//     before the report is put back. The put-back needs no room (it writes
//     over bytes the report already holds, then cuts it), so it succeeds:
//     48, the report as it was.
//   - a file size limit (RLIMIT_FSIZE, in a child process that ignores
//     SIGXFSZ) below the report's old size or between it and the old size
//     and the table: 48, the report exactly as it was. A limit below the
//     old size may stop the put-back too, and leave the journal: once the
//     limit is gone, a repair gives back the old report and no journal.
//     A limit just large enough: 21. The sweep runs twice: with the work
//     file read in order, and read in parts of a few records by two
//     threads, so that writes fail while parts are still being read.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "textfile/part_reading.h"
#include "work_generator.h"
#endif

namespace kavmir_test {
namespace {

#if defined(_WIN32)

TEST(FullDiskTest, NativeOnly) {
  GTEST_SKIP() << "full disks are made with tmpfs and RLIMIT_FSIZE: native "
                  "builds only";
}

#else

constexpr char kReport[] = "report.txt";
constexpr char kJournal[] = "report.txt.kavmir-journal";

struct OldText {
  const char* name;
  std::string text;
  // Whether the full-disk sweep goes byte by byte for it (the others share
  // its pages).
  bool by_bytes;
};

// Old reports: ending in the middle of a page without a 0x1A, with one at
// the end, and with one and 120 bytes behind it; and one whose 0x1A opens
// a page, so that cutting the report there would give the page back.
std::vector<OldText> OldTexts() {
  std::string text;
  for (int i = 0; text.size() < 6000; ++i) {
    text += "Old report, line " + std::to_string(i) + "\r\n";
  }
  std::string to_page = text;
  to_page.resize(8192, '.');
  return {{"no 0x1A", text, true},
          {"0x1A at the end", text + "\x1A", false},
          {"0x1A and 120 bytes behind it",
           text + "\x1A" + std::string(120, 'z'), true},
          {"0x1A opening a page, 120 bytes behind it",
           to_page + "\x1A" + std::string(120, 'z'), false}};
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

std::string Kept(const std::string& old) {
  const std::size_t window = old.size() > 128 ? old.size() - 128 : 0;
  return old.substr(0, std::min(old.find('\x1A', window), old.size()));
}

// The work file of the calls (on the ordinary file system) and the table
// it makes: a little over one write block of the file layer.
class Work {
 public:
  Work() {
    WorkFileWriter writer(dir_.Path("work.txt"), WorkKind::kSession,
                          /*seed=*/7);
    EXPECT_TRUE(writer.Write(850) && writer.Close());
    TempDir scratch;
    scratch.Write(kReport, "");
    EXPECT_EQ(WholeDetailTable(RequestFor(scratch.Path(kReport))),
              KAVMIR_RESULT_DONE);
    table_ = scratch.Read(kReport).value_or("");
    EXPECT_GT(table_.size(), 65536u);
  }

  ReportRequest RequestFor(const std::string& report) const {
    ReportRequest request{};
    const std::string work = dir_.Path("work.txt");
    KavmirSetShortText(request.WorkFilePath, sizeof request.WorkFilePath,
                       work.data(), work.size());
    KavmirSetShortText(request.ReportFilePath, sizeof request.ReportFilePath,
                       report.data(), report.size());
    return request;
  }
  const std::string& table() const { return table_; }

 private:
  TempDir dir_;
  std::string table_;
};

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

// --- A tmpfs of the test's own
// --------------------------------------------------

// Why a tmpfs cannot be mounted here ("" when it can): the process goes
// into a mount namespace of its own first, whose mounts nobody else sees.
const std::string& WhyNoTmpfs() {
  static const std::string why = []() -> std::string {
    if (::geteuid() != 0) return "not root";
    if (::unshare(CLONE_NEWNS) != 0) {
      return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making / private: ") + std::strerror(errno);
    }
    return "";
  }();
  return why;
}

class Tmpfs {
 public:
  // Mounts a tmpfs of `bytes` on a fresh folder; ok() tells whether it
  // worked.
  explicit Tmpfs(std::size_t bytes) : root_(dir_.Path("tmpfs")) {
    ::mkdir(root_.c_str(), 0700);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ =
        ::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::string("mount: ") + std::strerror(errno);
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  std::int64_t FreeBytes() const {
    struct statvfs info;
    if (::statvfs(root_.c_str(), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.f_bavail) *
           static_cast<std::int64_t>(info.f_frsize);
  }

 private:
  TempDir dir_;
  std::string root_;
  bool mounted_ = false;
  std::string why_;
};

// A file of a given size, every byte written (a hole takes no room).
class Filler {
 public:
  explicit Filler(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {}
  ~Filler() {
    if (fd_ >= 0) ::close(fd_);
  }
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;

  // False when the room ran out first.
  [[nodiscard]] bool Resize(std::int64_t size) {
    if (size < size_) {
      if (::ftruncate(fd_, size) != 0) return false;
      size_ = size;
    }
    static const std::array<char, 4096> bytes = [] {
      std::array<char, 4096> b;
      b.fill('f');
      return b;
    }();
    while (size_ < size) {
      const auto chunk = static_cast<std::size_t>(
          std::min<std::int64_t>(size - size_, bytes.size()));
      const ssize_t n = ::pwrite(fd_, bytes.data(), chunk, size_);
      if (n <= 0) return false;
      size_ += n;
    }
    return true;
  }
  // Grows the file until the file system is full, to its last byte.
  void FillUp() {
    for (std::size_t chunk : {std::size_t{4096}, std::size_t{1}}) {
      std::array<char, 4096> bytes{};
      while (::pwrite(fd_, bytes.data(), chunk, size_) > 0) {
        size_ += static_cast<std::int64_t>(chunk);
      }
    }
  }

 private:
  int fd_;
  std::int64_t size_ = 0;
};

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WhyNoTmpfs().empty()) {
      GTEST_SKIP() << "no tmpfs of the test's own (" << WhyNoTmpfs()
                   << "): the full-disk cases need root and a private "
                      "mount namespace";
    }
  }
};

// The free space, byte by byte across the pages where one table stops
// fitting, and page by page from no room at all to room to spare.
// Under the address sanitizer every call is several times slower: there
// the byte-by-byte part of the sweep takes every 7th byte (a stride prime
// to the page and to the write blocks), the native run every byte.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kByteStride = 7;
#else
constexpr std::int64_t kByteStride = 1;
#endif

TEST_F(FullDiskTest, EveryFreeSpaceGivesAWholeTableOrTheOldReport) {
  const Work work;
  constexpr std::int64_t kPage = 4096;
  const std::size_t size = 1 << 20;
  for (const OldText& old : OldTexts()) {
    Tmpfs disk(size);
    ASSERT_TRUE(disk.ok()) << disk.why();
    const std::string report = disk.Path(kReport);
    const ReportRequest request = work.RequestFor(report);
    const std::string kept = Kept(old.text);
    const std::string whole = kept + work.table();
    auto write_report = [&] { ASSERT_TRUE(WriteFile(report, old.text)); };
    Filler filler(disk.Path("filler"));
    ASSERT_NO_FATAL_FAILURE(write_report());
    // The filler that leaves just the room of the whole report and a
    // journal page: the boundary is near it.
    const std::int64_t room = disk.FreeBytes();
    const auto page_up = [&](std::int64_t bytes) {
      return (bytes + kPage - 1) / kPage * kPage;
    };
    const std::int64_t need =
        page_up(static_cast<std::int64_t>(whole.size())) -
        page_up(static_cast<std::int64_t>(old.text.size())) + kPage;
    const std::int64_t boundary = room - need;
    ASSERT_GT(boundary, 2 * kPage);

    // Byte by byte across the page where the table stops fitting and the
    // page before it, then page by page from room to spare to no room at
    // all.
    std::vector<std::int64_t> fillers;
    if (old.by_bytes) {
      for (std::int64_t f = boundary - kPage + 1; f <= boundary + kPage;
           f += kByteStride) {
        fillers.push_back(f);
      }
    }
    for (std::int64_t f = boundary - 8 * kPage; f <= room; f += kPage) {
      if (!old.by_bytes || f <= boundary - kPage || f > boundary + kPage) {
        fillers.push_back(f);
      }
    }
    int done = 0;
    int refused = 0;
    std::int64_t least_room_done = -1;
    std::int64_t most_room_refused = -1;
    for (const std::int64_t f : fillers) {
      ASSERT_NO_FATAL_FAILURE(write_report());
      ASSERT_TRUE(filler.Resize(f)) << old.name << ": filler of " << f;
      const std::int64_t free = disk.FreeBytes();
      const std::string what = std::string(old.name) + ", filler " +
                               std::to_string(f) + ", " + std::to_string(free) +
                               " bytes free";
      const int32_t result = WholeDetailTable(request);
      const std::optional<std::string> after = ReadFile(report);
      if (result == KAVMIR_RESULT_DONE) {
        ++done;
        if (least_room_done < 0 || free < least_room_done) {
          least_room_done = free;
        }
        EXPECT_TRUE(after == whole) << what;
      } else {
        ++refused;
        most_room_refused = std::max(most_room_refused, free);
        EXPECT_EQ(result, KAVMIR_RESULT_REPORT_NOT_OPENED) << what;
        EXPECT_TRUE(after == old.text) << what;
      }
      EXPECT_EQ(Names(disk.Path("")),
                (std::set<std::string>{"filler", kReport}))
          << what << ": result " << result;
      if (::testing::Test::HasFailure()) break;
    }
    std::cout << old.name << ": " << fillers.size() << " fillers, " << done
              << " tables whole (the least room " << least_room_done
              << " bytes), " << refused << " refused (the most room "
              << most_room_refused << " bytes); whole report " << whole.size()
              << " bytes\n";
    EXPECT_GT(done, 0) << old.name << ": the sweep never gave room enough";
    EXPECT_GT(refused, 0) << old.name << ": the sweep never filled the disk";
  }
}

// Another writer fills the disk to its last byte between two steps of a
// call, while the report has grown by part of the table or all of it:
//   - right before a write of the table, which then fails for want of
//     room, and the report is put back on the full disk;
//   - right after a write of the table failed for another reason (or the
//     report's sync after the last one), before the report is put back.
// The put-back needs no room: it writes over bytes the report holds, then
// cuts it.
TEST_F(FullDiskTest, ADiskFilledBetweenTwoStepsStillGetsTheOldReport) {
  const Work work;
  for (const OldText& old : OldTexts()) {
    Tmpfs disk(1 << 20);
    ASSERT_TRUE(disk.ok()) << disk.why();
    const std::string report = disk.Path(kReport);
    const ReportRequest request = work.RequestFor(report);
    ASSERT_TRUE(WriteFile(report, old.text));
    int writes = 0;
    int syncs = 0;
    {
      FakePlatform platform;
      ASSERT_EQ(WholeDetailTable(request), KAVMIR_RESULT_DONE);
      writes = platform.count(Op::kWrite);
      syncs = platform.count(Op::kSync);
    }
    struct Case {
      Op op;
      int n;
      bool fails_itself;  // false: the full disk makes it fail
    };
    // The journal's write and sync come first: every later write, and the
    // last sync.
    std::vector<Case> cases;
    for (int n = 2; n <= writes; ++n) {
      cases.push_back({Op::kWrite, n, false});
      cases.push_back({Op::kWrite, n, true});
    }
    cases.push_back({Op::kSync, syncs, true});
    for (const Case& c : cases) {
      const std::string what =
          std::string(old.name) + ", " + std::string(OpName(c.op)) + " #" +
          std::to_string(c.n) +
          (c.fails_itself ? " fails, then the disk is filled"
                          : " on a disk filled right before it");
      ASSERT_TRUE(WriteFile(report, old.text));
      std::int64_t free_after_fill = -1;
      int32_t result = 0;
      {
        Filler other(disk.Path("other"));
        FakePlatform platform;
        if (c.fails_itself) platform.FailNth(c.op, c.n);
        bool failed = false;
        platform.BeforeEachStep([&](Op op, int count) {
          const bool this_one = op == c.op && count == c.n;
          if (free_after_fill < 0 && (c.fails_itself ? failed : this_one)) {
            other.FillUp();
            free_after_fill = disk.FreeBytes();
          }
          if (this_one) failed = true;
        });
        result = WholeDetailTable(request);
      }
      ::unlink(disk.Path("other").c_str());
      EXPECT_EQ(free_after_fill, 0) << what;
      EXPECT_EQ(result, KAVMIR_RESULT_REPORT_NOT_OPENED) << what;
      EXPECT_TRUE(ReadFile(report) == old.text) << what;
      EXPECT_EQ(Names(disk.Path("")), std::set<std::string>{kReport}) << what;
      // (A journal left by a failure here would be played by the next
      // case.)
      ::unlink(disk.Path(kJournal).c_str());
    }
  }
}

// --- A file size limit
// ---------------------------------------------------------

// Runs `call` in a child process whose files may not grow past `limit`
// bytes (SIGXFSZ ignored: a write past it fails with EFBIG); its result.
int32_t UnderLimit(const std::function<int32_t()>& call, rlim_t limit) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(1);
    ::_exit(call());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The limits: every one up to a little past the largest journal (which
// then cannot be written), the bytes around the 0x1A and the old end, a
// stride through the old text and through the table, the block boundaries
// of the file layer, and the bytes around the end of the whole report.
std::vector<std::int64_t> Limits(std::int64_t old_size, std::int64_t first,
                                 std::int64_t whole) {
  std::set<std::int64_t> limits;
  for (std::int64_t l = 0; l <= 200; ++l) limits.insert(l);
  for (std::int64_t l = 200; l < old_size; l += 61) limits.insert(l);
  for (std::int64_t l = old_size; l < whole; l += 4093) limits.insert(l);
  for (std::int64_t d = -2; d <= 2; ++d) {
    limits.insert(first + d);
    limits.insert(old_size + d);
    limits.insert(whole + d);
  }
  for (std::int64_t block = 1; first + block * 65536 < whole; ++block) {
    for (std::int64_t d = -1; d <= 1; ++d) {
      limits.insert(first + block * 65536 + d);
    }
  }
  return {limits.begin(), limits.end()};
}

// The report lies on a tmpfs of the test's own where there is one (its
// syncs cost nothing), else on the ordinary file system.
TEST(FileSizeLimitTest, AnyLimitGivesAWholeTableOrTheOldReport) {
  const Work work;
  // The work file read in order (it is smaller than the first part read in
  // order), then in parts of a few records, by two threads.
  kavmir::PartSizes in_parts;
  in_parts.lead = 4096;
  in_parts.part = 8192;
  in_parts.parts_at_once = 3;
  for (const bool parts : {false, true}) {
    const kavmir::PartSizes kept_sizes = kavmir::SetPartSizesForTesting(
        parts ? in_parts : kavmir::CurrentPartSizes());
    for (const OldText& old : OldTexts()) {
      TempDir plain;
      std::optional<Tmpfs> disk;
      std::string folder = plain.Path("");
      if (WhyNoTmpfs().empty()) {
        disk.emplace(1 << 20);
        ASSERT_TRUE(disk->ok()) << disk->why();
        folder = disk->Path("");
      }
      const std::string report = folder + kReport;
      const std::string journal = folder + kJournal;
      const ReportRequest request = work.RequestFor(report);
      const std::string kept = Kept(old.text);
      const std::string whole = kept + work.table();
      const auto old_size = static_cast<std::int64_t>(old.text.size());
      int journals_left = 0;
      for (const std::int64_t limit :
           Limits(old_size, static_cast<std::int64_t>(kept.size()),
                  static_cast<std::int64_t>(whole.size()))) {
        const std::string what = std::string(old.name) +
                                 (parts ? ", in parts" : ", in order") +
                                 ", limit " + std::to_string(limit);
        ASSERT_TRUE(WriteFile(report, old.text));
        const int32_t result =
            UnderLimit([&] { return WholeDetailTable(request); },
                       static_cast<rlim_t>(limit));
        if (limit >= static_cast<std::int64_t>(whole.size())) {
          EXPECT_EQ(result, KAVMIR_RESULT_DONE) << what;
          EXPECT_TRUE(ReadFile(report) == whole) << what;
          EXPECT_FALSE(ReadFile(journal)) << what;
          continue;
        }
        EXPECT_EQ(result, KAVMIR_RESULT_REPORT_NOT_OPENED) << what;
        EXPECT_TRUE(ReadFile(report) == old.text) << what;
        if (ReadFile(journal)) {
          // Only a limit below the old end can stop the put-back.
          ++journals_left;
          EXPECT_LT(limit, old_size) << what;
          EXPECT_EQ(RepairCall(request), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
              << what;
          EXPECT_TRUE(ReadFile(report) == old.text) << what;
          EXPECT_FALSE(ReadFile(journal)) << what;
        }
        EXPECT_EQ(Names(folder), std::set<std::string>{kReport}) << what;
        if (::testing::Test::HasFailure()) break;
      }
      std::cout << old.name << (parts ? ", in parts" : ", in order")
                << ": the limit stopped the put-back " << journals_left
                << " times\n";
    }
    kavmir::SetPartSizesForTesting(kept_sizes);
  }
}

#endif

}  // namespace
}  // namespace kavmir_test
