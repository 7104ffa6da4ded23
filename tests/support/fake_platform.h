// A platform for tests: passes every operation to the real one, counts the
// files held open, and fails chosen operations on request.

#ifndef KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include "textfile/platform.h"

namespace kavmir_test {

class FakePlatform final : public kavmir::platform::Platform {
 public:
  using IoResult = kavmir::platform::IoResult;
  using NativeFile = kavmir::platform::NativeFile;
  using ShortText = kavmir::ShortText;

  // Installs itself for the lifetime of the object.
  FakePlatform() { kavmir::platform::SetPlatformForTesting(this); }
  ~FakePlatform() override { kavmir::platform::SetPlatformForTesting(nullptr); }

  // The n-th open of any kind (counting from 1) fails; 0 for none.
  int fail_open_number = 0;
  // Every Create fails.
  bool fail_create = false;
  // Every Write fails.
  bool fail_write = false;
  // The date Today() gives.
  kavmir::platform::LocalDate today{2026, 12, 13};

  int opens() const { return opens_; }
  int open_files() const { return open_files_; }

  IoResult OpenForRead(const ShortText& path, NativeFile* file) override {
    return Counted(real_->OpenForRead(path, file), file);
  }
  IoResult OpenForAppend(const ShortText& path, NativeFile* file) override {
    return Counted(real_->OpenForAppend(path, file), file);
  }
  IoResult Create(const ShortText& path, NativeFile* file) override {
    if (fail_create) {
      ++opens_;
      *file = kavmir::platform::kNoFile;
      return Failure();
    }
    return Counted(real_->Create(path, file), file);
  }
  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    return real_->Read(file, buffer, size, got);
  }
  IoResult Write(NativeFile file, const void* data,
                 std::size_t size) override {
    if (fail_write) return Failure();
    return real_->Write(file, data, size);
  }
  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    return real_->FileSize(file, size);
  }
  IoResult Seek(NativeFile file, std::int64_t offset) override {
    return real_->Seek(file, offset);
  }
  IoResult Truncate(NativeFile file, std::int64_t size) override {
    return real_->Truncate(file, size);
  }
  IoResult Close(NativeFile file) override {
    --open_files_;
    return real_->Close(file);
  }
  kavmir::platform::LocalDate Today() override { return today; }

 private:
  static IoResult Failure() {
    IoResult result;
    result.status = kavmir::platform::IoStatus::kIoError;
    result.os_code = 5;
    return result;
  }
  IoResult Counted(IoResult result, NativeFile* file) {
    ++opens_;
    if (result.ok() && opens_ == fail_open_number) {
      real_->Close(*file);
      *file = kavmir::platform::kNoFile;
      return Failure();
    }
    if (result.ok()) ++open_files_;
    return result;
  }

  kavmir::platform::Platform* real_ = kavmir::platform::Platform::Default();
  int opens_ = 0;
  int open_files_ = 0;
};

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_FAKE_PLATFORM_H_
