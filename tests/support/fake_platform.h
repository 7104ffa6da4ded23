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
#include <new>
#include <set>
#include <string_view>

#include "textfile/platform.h"

namespace kavmir_test {

class ForwardingPlatform : public kavmir::platform::Platform {
 public:
  using IoResult = kavmir::platform::IoResult;
  using IoStatus = kavmir::platform::IoStatus;
  using NativeFile = kavmir::platform::NativeFile;
  using LocalDate = kavmir::platform::LocalDate;
  using ShortText = kavmir::ShortText;

  ForwardingPlatform()
      : replaced_(kavmir::platform::SetPlatformForTesting(this)),
        next_(replaced_ != nullptr ? replaced_ : Platform::Default()) {}
  ~ForwardingPlatform() override {
    kavmir::platform::SetPlatformForTesting(replaced_);
  }
  ForwardingPlatform(const ForwardingPlatform&) = delete;
  ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

  IoResult OpenForRead(const ShortText& path, NativeFile* file) override {
    return next_->OpenForRead(path, file);
  }
  IoResult OpenForAppend(const ShortText& path, NativeFile* file) override {
    return next_->OpenForAppend(path, file);
  }
  IoResult CreateNew(const ShortText& path, NativeFile* file) override {
    return next_->CreateNew(path, file);
  }
  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    return next_->Read(file, buffer, size, got);
  }
  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    return next_->Write(file, data, size);
  }
  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    return next_->FileSize(file, size);
  }
  IoResult Seek(NativeFile file, std::int64_t offset) override {
    return next_->Seek(file, offset);
  }
  IoResult Truncate(NativeFile file, std::int64_t size) override {
    return next_->Truncate(file, size);
  }
  IoResult Close(NativeFile file) override { return next_->Close(file); }
  IoResult Remove(const ShortText& path) override {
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
  kRead,
  kWrite,
  kFileSize,
  kSeek,
  kTruncate,
  kClose,
  kRemove,
};
inline constexpr std::size_t kOpCount = 10;

inline std::string_view OpName(Op op) {
  constexpr std::string_view kNames[kOpCount] = {
      "open-for-read", "open-for-append", "create",
      "read",          "write",           "file-size",
      "seek",          "truncate",        "close"};
  return kNames[static_cast<std::size_t>(op)];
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
  // Every call of `op` fails.
  void FailEvery(Op op, IoStatus status = IoStatus::kIoError) {
    fail_every_[Index(op)] = true;
    fail_status_[Index(op)] = status;
  }
  // The n-th open of any kind (read, append or create-new) fails.
  void FailNthOpen(int n) { fail_open_at_ = n; }
  // The n-th call of `op` throws std::bad_alloc instead of returning.
  void ThrowOnNth(Op op, int n) { throw_at_[Index(op)] = n; }

  int count(Op op) const { return counts_[Index(op)]; }
  // Closes that failed on a file something had been written to: whether
  // that output reached the file is not known to the caller.
  int failed_closes_after_writes() const { return failed_closes_after_writes_; }
  int opens() const { return opens_; }
  int open_files() const { return open_files_; }

  IoResult OpenForRead(const ShortText& path, NativeFile* file) override {
    return Open(Op::kOpenForRead, path, file);
  }
  IoResult OpenForAppend(const ShortText& path, NativeFile* file) override {
    return Open(Op::kOpenForAppend, path, file);
  }
  IoResult CreateNew(const ShortText& path, NativeFile* file) override {
    return Open(Op::kCreateNew, path, file);
  }
  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    *got = 0;
    if (Fails(Op::kRead)) return Failure(Op::kRead);
    return next()->Read(file, buffer, size, got);
  }
  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    if (Fails(Op::kWrite)) return Failure(Op::kWrite);
    written_.insert(file);
    return next()->Write(file, data, size);
  }
  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    if (Fails(Op::kFileSize)) return Failure(Op::kFileSize);
    return next()->FileSize(file, size);
  }
  IoResult Seek(NativeFile file, std::int64_t offset) override {
    if (Fails(Op::kSeek)) return Failure(Op::kSeek);
    return next()->Seek(file, offset);
  }
  IoResult Truncate(NativeFile file, std::int64_t size) override {
    if (Fails(Op::kTruncate)) return Failure(Op::kTruncate);
    return next()->Truncate(file, size);
  }
  IoResult Close(NativeFile file) override {
    --open_files_;
    IoResult closed = next()->Close(file);
    const bool written = written_.erase(file) > 0;
    if (Fails(Op::kClose)) {
      if (written) ++failed_closes_after_writes_;
      return Failure(Op::kClose);
    }
    return closed;
  }
  IoResult Remove(const ShortText& path) override {
    if (Fails(Op::kRemove)) return Failure(Op::kRemove);
    return next()->Remove(path);
  }
  LocalDate Today() override { return today; }

 private:
  static std::size_t Index(Op op) { return static_cast<std::size_t>(op); }

  // Counts one call of `op`; true when it is to fail.
  bool Fails(Op op) {
    const int n = ++counts_[Index(op)];
    if (n == throw_at_[Index(op)]) throw std::bad_alloc();
    return fail_every_[Index(op)] || n == fail_at_[Index(op)];
  }
  IoResult Failure(Op op) const {
    IoResult result;
    result.status = fail_status_[Index(op)];
    result.os_code = 5;
    return result;
  }
  IoResult Open(Op op, const ShortText& path, NativeFile* file) {
    *file = kavmir::platform::kNoFile;
    const bool fails = Fails(op);
    const bool open_fails = ++opens_ == fail_open_at_;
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
