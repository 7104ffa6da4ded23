// SPDX-License-Identifier: MIT
//
// What the importer's tests of reading logs share: a folder of the test's
// own, files written into it, and gzip members as gzip writes them.

#ifndef KAVMIR_IMPORT_LOG_TEST_FILES_H_
#define KAVMIR_IMPORT_LOG_TEST_FILES_H_

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace kavmir_import {

// A gzip member of `text`, at level 6.
inline std::string GzipMember(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(
      deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A test with a folder of its own under the temporary folder, named from
// `prefix`, the run's seed and the test; removed after the test.
class LogFolderTest : public ::testing::Test {
 protected:
  explicit LogFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        (prefix_ +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `bytes` to `name` in the folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Gzip(const std::string& text) { return GzipMember(text); }

  std::filesystem::path folder_;

 private:
  std::string prefix_;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_LOG_TEST_FILES_H_
