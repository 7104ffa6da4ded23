// POSIX backend of the platform seam.
//
// Divisions: error mapping, locking and opening, the Platform methods, the
// factory. Sharing is enforced with open-file-description locks: a read lock
// while a file is open for reading, a write lock while it is open for
// appending or writing. Unlike classic record locks they also refuse a
// second open of the same file within one process.

#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "textfile/platform.h"

namespace kavmir::platform {
namespace {

IoResult PosixError(int error) {
  IoResult result;
  result.os_code = error;
  if (error == ENOENT || error == ENOTDIR) {
    result.status = IoStatus::kNotFound;
  } else if (error == EAGAIN || error == EACCES) {
    result.status = IoStatus::kSharingRefused;
  } else {
    result.status = IoStatus::kIoError;
  }
  return result;
}

// Takes a whole-file lock of `type` (F_RDLCK or F_WRLCK) without waiting.
// A file system without such locks (EINVAL) is used unlocked.
int LockWholeFile(int fd, short type) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however the file grows
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  int error = errno;
  return error == EINVAL ? 0 : error;
}

IoResult OpenLocked(const ShortText& path, int flags, short lock_type,
                    NativeFile* file) {
  *file = kNoFile;
  std::string c_path;
  if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
  int fd;
  do {
    fd = ::open(c_path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PosixError(errno);
  // A directory opens for reading only (for writing the open itself
  // fails): it is no file to read.
  struct stat info;
  if ((flags & O_ACCMODE) == O_RDONLY && fstat(fd, &info) == 0 &&
      S_ISDIR(info.st_mode)) {
    ::close(fd);
    return PosixError(EISDIR);
  }
  if (int error = LockWholeFile(fd, lock_type); error != 0) {
    // A file this open made is not left behind.
    if ((flags & O_EXCL) != 0) ::unlink(c_path.c_str());
    ::close(fd);
    return PosixError(error);
  }
  *file = fd;
  return {};
}

class PosixPlatform final : public Platform {
 public:
  IoResult OpenForRead(const ShortText& path, NativeFile* file) override {
    return OpenLocked(path, O_RDONLY, F_RDLCK, file);
  }
  IoResult OpenForAppend(const ShortText& path, NativeFile* file) override {
    return OpenLocked(path, O_RDWR, F_WRLCK, file);
  }
  IoResult CreateNew(const ShortText& path, NativeFile* file) override {
    // O_EXCL: an existing path fails with EEXIST, which maps to an I/O
    // error, never to "not found".
    return OpenLocked(path, O_RDWR | O_CREAT | O_EXCL, F_WRLCK, file);
  }

  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    *got = 0;
    ssize_t n;
    do {
      n = ::read(static_cast<int>(file), buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return PosixError(errno);
    *got = static_cast<std::size_t>(n);
    return {};
  }

  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(static_cast<int>(file), p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixError(errno);
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }

  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0) return PosixError(errno);
    *size = static_cast<std::int64_t>(info.st_size);
    return {};
  }

  IoResult Seek(NativeFile file, std::int64_t offset) override {
    if (lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) <
        0) {
      return PosixError(errno);
    }
    return {};
  }

  IoResult Truncate(NativeFile file, std::int64_t size) override {
    if (ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
      return PosixError(errno);
    }
    return {};
  }

  IoResult Close(NativeFile file) override {
    // The lock goes with the last descriptor of the open file description.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
      return PosixError(errno);
    }
    return {};
  }

  IoResult Remove(const ShortText& path) override {
    std::string c_path;
    if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
    if (::unlink(c_path.c_str()) != 0) return PosixError(errno);
    return {};
  }

  LocalDate Today() override {
    std::time_t now = std::time(nullptr);
    struct tm local;
    LocalDate date;
    if (localtime_r(&now, &local) != nullptr) {
      date.year = local.tm_year + 1900;
      date.month = local.tm_mon + 1;
      date.day = local.tm_mday;
    }
    return date;
  }
};

}  // namespace

Platform* Platform::Default() {
  static PosixPlatform platform;
  return &platform;
}

}  // namespace kavmir::platform

#endif  // !_WIN32
