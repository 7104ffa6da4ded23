// SPDX-License-Identifier: MIT
//
// Reports that are not regular files, on POSIX systems: a FIFO nobody
// reads, a socket, a device, a folder are refused for appending before
// anything is written; a link to a regular file is followed.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "test_support.h"
#include "textfile/text_file.h"

namespace kavmir {
namespace {

TEST(TextFilePosixTest, OnlyRegularFilesAreAppendedTo) {
  kavmir_test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0700), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.Path("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(
      ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address),
      0);
  for (const std::string& path : {dir.Path("fifo"), dir.Path("folder"),
                                  socket_path, std::string("/dev/null")}) {
    TextFile file;
    EXPECT_FALSE(file.OpenForAppend(ShortText(path))) << path;
    EXPECT_NE(TakePendingError(), 0) << path;
    EXPECT_FALSE(file.is_open()) << path;
  }
  ::close(listening);
  EXPECT_FALSE(dir.Exists("fifo.kavmir-journal"));

  // A link to a regular file: the file is appended to, the link stays.
  dir.Write("real.txt", "old\x1A");
  ASSERT_EQ(::symlink(dir.Path("real.txt").c_str(), dir.Path("link").c_str()),
            0);
  TextFile file;
  ASSERT_TRUE(file.OpenForAppend(ShortText(dir.Path("link"))));
  file.WriteText("new");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir.Read("real.txt").value(), "oldnew");
  struct stat info;
  ASSERT_EQ(::lstat(dir.Path("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
}  // namespace kavmir
