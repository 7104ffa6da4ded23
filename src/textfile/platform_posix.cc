// SPDX-License-Identifier: MIT
//
// POSIX backend of the platform seam.
//
// Divisions: error mapping, locking and opening, new files, the Platform
// methods, the factory. Sharing is enforced with open-file-description
// locks: a read lock while a file is open for reading, a write lock while
// it is open for appending or writing. Unlike classic record locks they
// also refuse a second open of the same file within one process.
//
// A new file is made without a name (O_TMPFILE) in the folder of its path
// and linked to the path when whole (linkat fails when the path exists);
// where the file system has no such files, it is made under a name of its
// own beside the path and linked from there.

#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include "textfile/platform.h"

namespace kavmir::platform {
namespace {

// --- Error mapping
// ------------------------------------------------------------

IoResult PosixError(int error) {
  IoResult result;
  result.os_code = error;
  if (error == ENOENT || error == ENOTDIR) {
    result.status = IoStatus::kNotFound;
  } else if (error == EAGAIN || error == EACCES) {
    result.status = IoStatus::kSharingRefused;
  } else if (error == EEXIST) {
    result.status = IoStatus::kExists;
  } else {
    result.status = IoStatus::kIoError;
  }
  return result;
}

// --- Locking and opening
// ------------------------------------------------------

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

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens an existing file and locks it. A file to read must not be a folder;
// a file to write must be a regular file: it is opened without waiting (a
// FIFO nobody reads would block) and refused before anything is written.
IoResult OpenExisting(std::string_view path, int flags, short lock_type,
                      NativeFile* file) {
  *file = kNoFile;
  std::string c_path;
  if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  const int fd = OpenRetrying(c_path.c_str(),
                              flags | (writing ? O_NONBLOCK | O_NOCTTY : 0), 0);
  if (fd < 0) return PosixError(errno);
  struct stat info;
  int refused = 0;
  if (fstat(fd, &info) != 0) {
    refused = errno;
  } else if (S_ISDIR(info.st_mode)) {
    refused = EISDIR;  // no file to read, nor to write
  } else if (writing && !S_ISREG(info.st_mode)) {
    refused = EINVAL;  // a FIFO, socket or device
  } else if (writing && fcntl(fd, F_SETFL, flags & ~O_ACCMODE) != 0) {
    refused = errno;  // back to blocking writes
  } else {
    refused = LockWholeFile(fd, lock_type);
  }
  if (refused != 0) {
    ::close(fd);
    return PosixError(refused);
  }
  *file = fd;
  return {};
}

// --- New files ------------------------------------------------------------

// New files made under a name of their own, by descriptor: that name, to
// link from and to remove.
class NamedNewFiles {
 public:
  void Add(int fd, std::string name) {
    std::lock_guard<std::mutex> hold(mutex_);
    names_[fd] = std::move(name);
  }
  // The name of `fd` ("" for a file without a name), forgotten when
  // `forget`.
  std::string Take(int fd, bool forget) {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto found = names_.find(fd);
    if (found == names_.end()) return {};
    std::string name = found->second;
    if (forget) names_.erase(found);
    return name;
  }

 private:
  std::mutex mutex_;
  std::map<int, std::string> names_;
};

NamedNewFiles& NamedFiles() {
  static NamedNewFiles files;
  return files;
}

// A file without a name in `folder`, or -1 (errno set) where the file
// system has none or they cannot be linked later (no /proc).
int UnnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
  static const bool proc_fd = ::access("/proc/self/fd", X_OK) == 0;
  if (proc_fd) return OpenRetrying(folder.c_str(), O_TMPFILE | O_RDWR, 0666);
#endif
  errno = EOPNOTSUPP;
  return -1;
}

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

class PosixPlatform final : public Platform {
 public:
  IoResult OpenForRead(std::string_view path, NativeFile* file) override {
    return OpenExisting(path, O_RDONLY, F_RDLCK, file);
  }
  IoResult OpenForAppend(std::string_view path, NativeFile* file) override {
    return OpenExisting(path, O_RDWR, F_WRLCK, file);
  }

  IoResult CreateNew(std::string_view path, NativeFile* file) override {
    *file = kNoFile;
    std::string c_path;
    if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
    // A path that exists is never made anew.
    struct stat info;
    if (::lstat(c_path.c_str(), &info) == 0) return PosixError(EEXIST);
    int fd = UnnamedFile(FolderOf(c_path));
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return PosixError(errno);  // the folder is missing or closed to us
    }
    std::string name;
    if (fd < 0) {
      std::random_device random;
      for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = c_path + ".kavmir-new-" + std::to_string(random());
        fd = OpenRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) return PosixError(errno);
      }
      if (fd < 0) return PosixError(EEXIST);
      NamedFiles().Add(fd, name);
    }
    if (const int error = LockWholeFile(fd, F_WRLCK); error != 0) {
      if (!name.empty()) ::unlink(NamedFiles().Take(fd, true).c_str());
      ::close(fd);
      return PosixError(error);
    }
    *file = fd;
    return {};
  }

  IoResult Publish(NativeFile file, std::string_view path) override {
    std::string c_path;
    if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
    const int fd = static_cast<int>(file);
    const std::string name = NamedFiles().Take(fd, false);
    // link and linkat never replace a name: a path someone made meanwhile
    // fails with EEXIST.
    const int linked = name.empty()
                           ? ::linkat(AT_FDCWD, FdPath(fd).c_str(), AT_FDCWD,
                                      c_path.c_str(), AT_SYMLINK_FOLLOW)
                           : ::link(name.c_str(), c_path.c_str());
    if (linked != 0) return PosixError(errno);
    if (!name.empty()) {
      ::unlink(name.c_str());  // its own name, which nobody else uses
      NamedFiles().Take(fd, true);
    }
    return {};
  }

  IoResult DiscardNew(NativeFile file) override {
    const int fd = static_cast<int>(file);
    const std::string name = NamedFiles().Take(fd, true);
    IoResult result;
    if (!name.empty() && ::unlink(name.c_str()) != 0)
      result = PosixError(errno);
    // A file without a name goes with its last descriptor.
    if (::close(fd) != 0 && errno != EINTR && result.ok()) {
      result = PosixError(errno);
    }
    return result;
  }

  // --- Reading and writing
  // ----------------------------------------------------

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

  IoResult ReadAt(NativeFile file, std::int64_t offset, void* buffer,
                  std::size_t size, std::size_t* got) override {
    *got = 0;
    ssize_t n;
    do {
      n = ::pread(static_cast<int>(file), buffer, size,
                  static_cast<off_t>(offset));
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

  IoResult FileIdentity(NativeFile file, FileId* id) override {
    struct stat info;
    if (fstat(static_cast<int>(file), &info) != 0) return PosixError(errno);
    id->volume = static_cast<std::uint64_t>(info.st_dev);
    id->file = static_cast<std::uint64_t>(info.st_ino);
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

  IoResult Sync(NativeFile file) override {
    int synced;
    do {
      synced = ::fdatasync(static_cast<int>(file));
    } while (synced != 0 && errno == EINTR);
    return synced == 0 ? IoResult{} : PosixError(errno);
  }

  IoResult SyncFolderOf(std::string_view path) override {
    std::string c_path;
    if (!UsablePath(path, &c_path)) return PosixError(ENOENT);
    const int fd =
        OpenRetrying(FolderOf(c_path).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return PosixError(errno);
    int synced;
    do {
      synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int error = synced == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder (EINVAL): their names are
    // as safe as they get.
    return error == 0 || error == EINVAL ? IoResult{} : PosixError(error);
  }

  IoResult Close(NativeFile file) override {
    // The lock goes with the last descriptor of the open file description.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR) {
      return PosixError(errno);
    }
    return {};
  }

  IoResult Remove(std::string_view path) override {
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

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

Platform* Platform::Default() {
  static PosixPlatform platform;
  return &platform;
}

}  // namespace kavmir::platform

#endif  // !_WIN32
