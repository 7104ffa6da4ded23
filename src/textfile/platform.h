// SPDX-License-Identifier: MIT
//
// The operating-system seam of the library.
//
// Every file operation and the local date pass through the Platform
// interface, so tests can put a fake in its place and make any operation
// fail. Two backends implement it: platform_posix.cc and platform_win32.cc;
// the build picks one, and no other file knows which.
//
// Sharing rules, the same on both backends:
//   OpenForRead   - existing file, read only; other readers allowed, refused
//                   while anyone has the file open for writing.
//   OpenForAppend - existing regular file (a link to one is followed), read
//                   and write; other readers allowed, a second writer
//                   refused. A missing file is not created; a folder, FIFO,
//                   socket or device is refused before anything is written.
//   CreateNew     - a new file for a path, made and written while nobody
//                   else can open it by that path, and given the path by
//                   Publish only when it is whole (POSIX: a file without a
//                   name in the path's folder, or one of a name no one else
//                   uses; Windows: the file itself, made only if the path is
//                   free and shared with nobody for writing or deleting).
//                   DiscardNew removes that very file, never what stands at
//                   the path.
// Paths are used unchanged as bytes. An empty path, or one holding a NUL
// byte, names no file: opening it fails as NotFound.
//
// Every operation returns an IoResult; on failure its os_code holds the
// operating system's own error code (errno, or GetLastError on Windows).
// Thread behaviour: the default platform is safe to use from several
// threads; SetPlatformForTesting is not.

#ifndef KAVMIR_TEXTFILE_PLATFORM_H_
#define KAVMIR_TEXTFILE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavmir::platform {

enum class IoStatus {
  kOk,
  kNotFound,        // no such file (or an empty or NUL-holding path)
  kSharingRefused,  // someone else holds the file in a conflicting mode
  kExists,          // Publish: the path was taken meanwhile
  kIoError,         // any other failure
};

struct [[nodiscard]] IoResult {
  IoStatus status = IoStatus::kOk;
  std::int32_t os_code = 0;  // errno / GetLastError; 0 when ok
  bool ok() const { return status == IoStatus::kOk; }
};

// An open file of the backend; kNoFile when closed.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

struct LocalDate {
  int year = 1970;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

class Platform {
 public:
  virtual ~Platform() = default;

  // On success *file is the open file; on failure it is kNoFile.
  virtual IoResult OpenForRead(std::string_view path, NativeFile* file) = 0;
  virtual IoResult OpenForAppend(std::string_view path, NativeFile* file) = 0;
  virtual IoResult CreateNew(std::string_view path, NativeFile* file) = 0;
  // Gives a file of CreateNew its path; kExists when the path exists by
  // now (the file is then still open, without the path). The file stays
  // open either way.
  virtual IoResult Publish(NativeFile file, std::string_view path) = 0;
  // Closes a file of CreateNew that was not published, and removes it.
  virtual IoResult DiscardNew(NativeFile file) = 0;

  // Reads up to `size` bytes at the current position; *got = 0 at the end.
  virtual IoResult Read(NativeFile file, void* buffer, std::size_t size,
                        std::size_t* got) = 0;
  // Reads up to `size` bytes at `offset` from the start; *got = 0 at the
  // end. Fails, having taken nothing, for a file without offsets (a pipe,
  // a FIFO). Several threads may read one file so at once. The current
  // position stays where it was, as long as no other thread reads the file
  // at the same time.
  virtual IoResult ReadAt(NativeFile file, std::int64_t offset, void* buffer,
                          std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes at the current position.
  virtual IoResult Write(NativeFile file, const void* data,
                         std::size_t size) = 0;
  virtual IoResult FileSize(NativeFile file, std::int64_t* size) = 0;
  // What tells this file from any other on the machine while it exists
  // (POSIX: device and inode; Windows: volume serial and file index).
  virtual IoResult FileIdentity(NativeFile file, FileId* id) = 0;
  // Moves the current position to `offset` from the start.
  virtual IoResult Seek(NativeFile file, std::int64_t offset) = 0;
  // Cuts the file to `size` bytes.
  virtual IoResult Truncate(NativeFile file, std::int64_t size) = 0;
  // Hands what was written to the file to stable storage: when this
  // returns, a power cut no longer loses it; any error of writing it shows
  // here.
  virtual IoResult Sync(NativeFile file) = 0;
  // Hands the names in the folder of `path` to stable storage (a file made
  // or removed there); nothing to do where the system keeps names safe
  // itself.
  virtual IoResult SyncFolderOf(std::string_view path) = 0;
  virtual IoResult Close(NativeFile file) = 0;
  // Removes the file at `path`. REQUIRES: no open file of it.
  virtual IoResult Remove(std::string_view path) = 0;

  // The current local date.
  virtual LocalDate Today() = 0;

  // The backend of this build.
  static Platform* Default();
};

// The platform every file operation uses: Default() unless a test put
// another one in place.
Platform* CurrentPlatform();

// Test seam: puts `platform` in place (nullptr for the default) and returns
// the one it replaced, so that a test can put that back. Not thread safe;
// call only while no library call runs.
Platform* SetPlatformForTesting(Platform* platform);

// For the backends: the path as a C string in *c_path, or false when it
// names no file (an empty path, or one holding a NUL byte), which the
// backends report as NotFound.
[[nodiscard]] bool UsablePath(std::string_view path, std::string* c_path);

// The folder part of a path ("." for a bare name); each backend knows its
// separators.
std::string FolderOf(std::string_view path);

}  // namespace kavmir::platform

#endif  // KAVMIR_TEXTFILE_PLATFORM_H_
