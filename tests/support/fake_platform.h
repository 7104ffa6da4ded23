// SPDX-License-Identifier: MIT
//
// Platforms for tests.
//
// ForwardingPlatform puts itself in place of the current platform for its
// lifetime, passes every operation on to the platform it replaced, and puts
// that one back when it goes, so fakes nest. FakePlatform builds on it: it
// counts every operation by kind, keeps count of the files held open, fails
// chosen occurrences of any operation (or throws there), and gives a fixed
// local date.
//
// Not thread safe: a test installs a fake only while no library call runs.

#ifndef KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "textfile/platform.h"

namespace kavmir_test {

class ForwardingPlatform : public kavmir::platform::Platform {
 public:
  using IoResult = kavmir::platform::IoResult;
  using IoStatus = kavmir::platform::IoStatus;
  using NativeFile = kavmir::platform::NativeFile;
  using LocalDate = kavmir::platform::LocalDate;

  ForwardingPlatform()
      : replaced_(kavmir::platform::SetPlatformForTesting(this)),
        next_(replaced_ != nullptr ? replaced_ : Platform::Default()) {}
  ~ForwardingPlatform() override {
    kavmir::platform::SetPlatformForTesting(replaced_);
  }
  ForwardingPlatform(const ForwardingPlatform&) = delete;
  ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

  IoResult OpenForRead(std::string_view path, NativeFile* file) override {
    return next_->OpenForRead(path, file);
  }
  IoResult OpenForAppend(std::string_view path, NativeFile* file) override {
    return next_->OpenForAppend(path, file);
  }
  IoResult CreateNew(std::string_view path, NativeFile* file) override {
    return next_->CreateNew(path, file);
  }
  IoResult Publish(NativeFile file, std::string_view path) override {
    return next_->Publish(file, path);
  }
  IoResult DiscardNew(NativeFile file) override {
    return next_->DiscardNew(file);
  }
  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    return next_->Read(file, buffer, size, got);
  }
  IoResult ReadAt(NativeFile file, std::int64_t offset, void* buffer,
                  std::size_t size, std::size_t* got) override {
    return next_->ReadAt(file, offset, buffer, size, got);
  }
  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    return next_->Write(file, data, size);
  }
  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    return next_->FileSize(file, size);
  }
  IoResult FileIdentity(NativeFile file,
                        kavmir::platform::FileId* id) override {
    return next_->FileIdentity(file, id);
  }
  IoResult Seek(NativeFile file, std::int64_t offset) override {
    return next_->Seek(file, offset);
  }
  IoResult Truncate(NativeFile file, std::int64_t size) override {
    return next_->Truncate(file, size);
  }
  IoResult Sync(NativeFile file) override { return next_->Sync(file); }
  IoResult SyncFolderOf(std::string_view path) override {
    return next_->SyncFolderOf(path);
  }
  IoResult Close(NativeFile file) override { return next_->Close(file); }
  IoResult Remove(std::string_view path) override {
    return next_->Remove(path);
  }
  LocalDate Today() override { return next_->Today(); }

 protected:
  Platform* next() const { return next_; }

 private:
  Platform* replaced_;  // what SetPlatformForTesting had before
  Platform* next_;      // where operations go: replaced_ or the default
};

// The operations of the platform, for counting and failing.
enum class Op : std::size_t {
  kOpenForRead,
  kOpenForAppend,
  kCreateNew,
  kPublish,
  kDiscardNew,
  kRead,
  kReadAt,
  kWrite,
  kFileSize,
  kFileIdentity,
  kSeek,
  kTruncate,
  kSync,
  kSyncFolder,
  kClose,
  kRemove,
};
inline constexpr std::size_t kOpCount =
    static_cast<std::size_t>(Op::kRemove) + 1;

// The name of an operation in test messages. No default: the compiler
// names an operation added to Op without a name here.
inline std::string_view OpName(Op op) {
  switch (op) {
    case Op::kOpenForRead:
      return "open-for-read";
    case Op::kOpenForAppend:
      return "open-for-append";
    case Op::kCreateNew:
      return "create";
    case Op::kPublish:
      return "publish";
    case Op::kDiscardNew:
      return "discard-new";
    case Op::kRead:
      return "read";
    case Op::kReadAt:
      return "read-at";
    case Op::kWrite:
      return "write";
    case Op::kFileSize:
      return "file-size";
    case Op::kFileIdentity:
      return "file-identity";
    case Op::kSeek:
      return "seek";
    case Op::kTruncate:
      return "truncate";
    case Op::kSync:
      return "sync";
    case Op::kSyncFolder:
      return "sync-folder";
    case Op::kClose:
      return "close";
    case Op::kRemove:
      return "remove";
  }
  return "not-an-op";
}

class FakePlatform final : public ForwardingPlatform {
 public:
  // The date Today() gives.
  LocalDate today{2026, 12, 13};

  // The n-th call (counting from 1, from the fake's start) of `op` fails
  // with `status`; a failed open has opened nothing, a failed close has
  // still closed the file (as the systems do).
  void FailNth(Op op, int n, IoStatus status = IoStatus::kIoError) {
    fail_at_[Index(op)] = n;
    fail_status_[Index(op)] = status;
  }
  // Also the n-th call of `op` fails (failures of several operations, or
  // several of one, may be set this way).
  void AlsoFailNth(Op op, int n, IoStatus status = IoStatus::kIoError) {
    also_fail_.push_back({op, n, status});
  }
  // `step` runs before every operation, with the operation and its number
  // (counting from 1 per kind): another writer acting between two steps.
  void BeforeEachStep(std::function<void(Op, int)> step) {
    before_step_ = std::move(step);
  }
  // Every call of `op` fails.
  void FailEvery(Op op, IoStatus status = IoStatus::kIoError) {
    fail_every_[Index(op)] = true;
    fail_status_[Index(op)] = status;
  }
  // The n-th open of any kind (read, append or create-new) of a report or
  // a work file fails; opens of a report's journal do not count (their
  // failures are those of their operations).
  void FailNthOpen(int n) { fail_open_at_ = n; }
  // The n-th call of `op` throws std::bad_alloc instead of returning.
  void ThrowOnNth(Op op, int n) { throw_at_[Index(op)] = n; }

  int count(Op op) const { return counts_[Index(op)]; }
  // The calls of each operation up to the first that failed, that one
  // included (all zero while none has failed).
  std::array<int, kOpCount> counts_at_first_failure() const {
    return counts_at_failure_;
  }
  // Closes that failed on a file something had been written to: whether
  // that output reached the file is not known to the caller.
  int failed_closes_after_writes() const { return failed_closes_after_writes_; }
  int opens() const { return opens_; }
  int open_files() const { return open_files_; }

  IoResult OpenForRead(std::string_view path, NativeFile* file) override {
    return Open(Op::kOpenForRead, path, file);
  }
  IoResult OpenForAppend(std::string_view path, NativeFile* file) override {
    return Open(Op::kOpenForAppend, path, file);
  }
  IoResult CreateNew(std::string_view path, NativeFile* file) override {
    return Open(Op::kCreateNew, path, file);
  }
  IoResult Publish(NativeFile file, std::string_view path) override {
    Step(Op::kPublish);
    if (Fails(Op::kPublish)) return Failure(Op::kPublish);
    return next()->Publish(file, path);
  }
  // Like a close, a discard closes the file even when it fails.
  IoResult DiscardNew(NativeFile file) override {
    Step(Op::kDiscardNew);
    --open_files_;
    written_.erase(file);
    IoResult discarded = next()->DiscardNew(file);
    if (Fails(Op::kDiscardNew)) return Failure(Op::kDiscardNew);
    return discarded;
  }
  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    *got = 0;
    Step(Op::kRead);
    if (Fails(Op::kRead)) return Failure(Op::kRead);
    return next()->Read(file, buffer, size, got);
  }
  IoResult ReadAt(NativeFile file, std::int64_t offset, void* buffer,
                  std::size_t size, std::size_t* got) override {
    *got = 0;
    Step(Op::kReadAt);
    if (Fails(Op::kReadAt)) return Failure(Op::kReadAt);
    return next()->ReadAt(file, offset, buffer, size, got);
  }
  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    Step(Op::kWrite);
    if (Fails(Op::kWrite)) return Failure(Op::kWrite);
    written_.insert(file);
    return next()->Write(file, data, size);
  }
  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    Step(Op::kFileSize);
    if (Fails(Op::kFileSize)) return Failure(Op::kFileSize);
    return next()->FileSize(file, size);
  }
  IoResult FileIdentity(NativeFile file,
                        kavmir::platform::FileId* id) override {
    Step(Op::kFileIdentity);
    if (Fails(Op::kFileIdentity)) return Failure(Op::kFileIdentity);
    return next()->FileIdentity(file, id);
  }
  IoResult Seek(NativeFile file, std::int64_t offset) override {
    Step(Op::kSeek);
    if (Fails(Op::kSeek)) return Failure(Op::kSeek);
    return next()->Seek(file, offset);
  }
  IoResult Truncate(NativeFile file, std::int64_t size) override {
    Step(Op::kTruncate);
    if (Fails(Op::kTruncate)) return Failure(Op::kTruncate);
    return next()->Truncate(file, size);
  }
  IoResult Sync(NativeFile file) override {
    Step(Op::kSync);
    if (Fails(Op::kSync)) return Failure(Op::kSync);
    return next()->Sync(file);
  }
  IoResult SyncFolderOf(std::string_view path) override {
    Step(Op::kSyncFolder);
    if (Fails(Op::kSyncFolder)) return Failure(Op::kSyncFolder);
    return next()->SyncFolderOf(path);
  }
  IoResult Close(NativeFile file) override {
    Step(Op::kClose);
    --open_files_;
    IoResult closed = next()->Close(file);
    const bool written = written_.erase(file) > 0;
    if (Fails(Op::kClose)) {
      if (written) ++failed_closes_after_writes_;
      return Failure(Op::kClose);
    }
    return closed;
  }
  IoResult Remove(std::string_view path) override {
    Step(Op::kRemove);
    if (Fails(Op::kRemove)) return Failure(Op::kRemove);
    return next()->Remove(path);
  }
  LocalDate Today() override { return today; }

 private:
  static std::size_t Index(Op op) { return static_cast<std::size_t>(op); }

  // Runs the hook of another writer before an operation; it runs with
  // this fake out of the way, on the platform the fake replaced.
  void Step(Op op) {
    if (!before_step_ || in_step_) return;
    in_step_ = true;
    kavmir::platform::Platform* mine =
        kavmir::platform::SetPlatformForTesting(next());
    before_step_(op, counts_[Index(op)] + 1);
    kavmir::platform::SetPlatformForTesting(mine);
    in_step_ = false;
  }
  // Counts one call of `op`; true when it is to fail.
  bool Fails(Op op) {
    const int n = ++counts_[Index(op)];
    if (n == throw_at_[Index(op)]) throw std::bad_alloc();
    also_status_.reset();
    bool fails = fail_every_[Index(op)] || n == fail_at_[Index(op)];
    for (const AlsoFail& also : also_fail_) {
      if (also.op == op && also.n == n) {
        also_status_ = also.status;
        fails = true;
      }
    }
    if (fails && !failed_yet_) {
      failed_yet_ = true;
      counts_at_failure_ = counts_;
    }
    return fails;
  }
  IoResult Failure(Op op) const {
    IoResult result;
    result.status = also_status_.value_or(fail_status_[Index(op)]);
    result.os_code = 5;
    return result;
  }

  struct AlsoFail {
    Op op;
    int n;
    IoStatus status;
  };
  std::vector<AlsoFail> also_fail_;
  std::optional<IoStatus> also_status_;
  std::function<void(Op, int)> before_step_;
  bool in_step_ = false;
  IoResult Open(Op op, std::string_view path, NativeFile* file) {
    *file = kavmir::platform::kNoFile;
    Step(op);
    const bool fails = Fails(op);
    const bool journal = path.ends_with(".kavmir-journal");
    const bool open_fails = !journal && ++opens_ == fail_open_at_;
    if (fails || open_fails) return Failure(op);
    IoResult result;
    switch (op) {
      case Op::kOpenForRead:
        result = next()->OpenForRead(path, file);
        break;
      case Op::kOpenForAppend:
        result = next()->OpenForAppend(path, file);
        break;
      default:
        result = next()->CreateNew(path, file);
        break;
    }
    if (result.ok()) ++open_files_;
    return result;
  }

  std::array<int, kOpCount> counts_{};
  std::array<int, kOpCount> counts_at_failure_{};
  bool failed_yet_ = false;
  std::array<int, kOpCount> fail_at_{};
  std::array<int, kOpCount> throw_at_{};
  std::array<IoStatus, kOpCount> fail_status_ = [] {
    std::array<IoStatus, kOpCount> statuses;
    statuses.fill(IoStatus::kIoError);
    return statuses;
  }();
  std::array<bool, kOpCount> fail_every_{};
  std::set<NativeFile> written_;  // open files something was written to
  int failed_closes_after_writes_ = 0;
  int fail_open_at_ = 0;
  int opens_ = 0;
  int open_files_ = 0;
};

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_
