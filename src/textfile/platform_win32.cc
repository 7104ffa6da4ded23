// SPDX-License-Identifier: MIT
//
// Win32 backend of the platform seam.
//
// Divisions: error mapping, opening, the Platform methods, the factory. Each
// open names its access and share mode before CreateFileA: readers share
// reading only, so a file someone writes cannot be opened for reading;
// appenders and creators share reading only, so a second writer is refused,
// and nobody can delete or rename a file while it is open here. A file to
// write must be a file on a disk (not a pipe, console or device). A new
// file is made at its path (CREATE_NEW) and removed by its handle when it
// is not wanted, so never another file that took the path.
// Paths go to CreateFileA unchanged as bytes.

#if defined(_WIN32)

#include <windows.h>

#include <string>

#include "textfile/platform.h"

namespace kavmir::platform {
namespace {

IoResult WindowsError(DWORD error) {
  IoResult result;
  result.os_code = static_cast<std::int32_t>(error);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_INVALID_NAME) {
    result.status = IoStatus::kNotFound;
  } else if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    result.status = IoStatus::kExists;
  } else if (error == ERROR_SHARING_VIOLATION ||
             error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED) {
    result.status = IoStatus::kSharingRefused;
  } else {
    result.status = IoStatus::kIoError;
  }
  return result;
}

HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

IoResult OpenWith(std::string_view path, DWORD desired_access, DWORD share_mode,
                  DWORD disposition, NativeFile* file) {
  *file = kNoFile;
  std::string c_path;
  if (!UsablePath(path, &c_path)) return WindowsError(ERROR_FILE_NOT_FOUND);
  HANDLE handle =
      ::CreateFileA(c_path.c_str(), desired_access, share_mode, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WindowsError(::GetLastError());
  // A file to write is a file on a disk: a pipe, the console or a device
  // (NUL, COM1) is refused before anything is written.
  if ((desired_access & GENERIC_WRITE) != 0 &&
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return WindowsError(ERROR_INVALID_FUNCTION);
  }
  *file = reinterpret_cast<NativeFile>(handle);
  return {};
}

class WindowsPlatform final : public Platform {
 public:
  IoResult OpenForRead(std::string_view path, NativeFile* file) override {
    DWORD desired_access = GENERIC_READ;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, OPEN_EXISTING, file);
  }
  IoResult OpenForAppend(std::string_view path, NativeFile* file) override {
    DWORD desired_access = GENERIC_READ | GENERIC_WRITE;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, OPEN_EXISTING, file);
  }
  IoResult CreateNew(std::string_view path, NativeFile* file) override {
    // CREATE_NEW: an existing path fails (ERROR_FILE_EXISTS), never as
    // "not found". Read access too, so that a failed write can be undone;
    // DELETE, to remove this very file by its handle.
    DWORD desired_access = GENERIC_READ | GENERIC_WRITE | DELETE;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, CREATE_NEW, file);
  }

  IoResult Publish(NativeFile, std::string_view) override {
    return {};  // made at its path, which nobody could take meanwhile
  }

  IoResult DiscardNew(NativeFile file) override {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    IoResult result;
    if (!::SetFileInformationByHandle(AsHandle(file), FileDispositionInfo,
                                      &disposition, sizeof disposition)) {
      result = WindowsError(::GetLastError());
    }
    if (!::CloseHandle(AsHandle(file)) && result.ok()) {
      result = WindowsError(::GetLastError());
    }
    return result;
  }

  IoResult Read(NativeFile file, void* buffer, std::size_t size,
                std::size_t* got) override {
    *got = 0;
    DWORD n = 0;
    DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!::ReadFile(AsHandle(file), buffer, want, &n, nullptr)) {
      return WindowsError(::GetLastError());
    }
    *got = n;
    return {};
  }

  // A read at an offset of its own. Only a file on a disk has offsets (a
  // pipe's ReadFile would take its bytes away): anything else fails. A
  // read at an offset moves the handle's position here, so it is put back
  // (the reading in order of a file goes on from there; threads that read
  // one file at offsets at once never read it in order meanwhile).
  IoResult ReadAt(NativeFile file, std::int64_t offset, void* buffer,
                  std::size_t size, std::size_t* got) override {
    *got = 0;
    const HANDLE handle = AsHandle(file);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      return WindowsError(ERROR_INVALID_FUNCTION);
    }
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
      return WindowsError(::GetLastError());
    }
    DWORD n = 0;
    DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh =
        static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const bool read = ::ReadFile(handle, buffer, want, &n, &at) != 0;
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) {
      return WindowsError(::GetLastError());
    }
    if (!read && error != ERROR_HANDLE_EOF) return WindowsError(error);
    *got = read ? n : 0;
    return {};
  }

  IoResult Write(NativeFile file, const void* data, std::size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
      DWORD n = 0;
      if (!::WriteFile(AsHandle(file), p, chunk, &n, nullptr)) {
        return WindowsError(::GetLastError());
      }
      if (n == 0) return WindowsError(ERROR_WRITE_FAULT);
      p += n;
      size -= n;
    }
    return {};
  }

  IoResult FileSize(NativeFile file, std::int64_t* size) override {
    LARGE_INTEGER value;
    if (!::GetFileSizeEx(AsHandle(file), &value)) {
      return WindowsError(::GetLastError());
    }
    *size = value.QuadPart;
    return {};
  }

  IoResult FileIdentity(NativeFile file, FileId* id) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(AsHandle(file), &info)) {
      return WindowsError(::GetLastError());
    }
    id->volume = info.dwVolumeSerialNumber;
    id->file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
               info.nFileIndexLow;
    return {};
  }

  IoResult Seek(NativeFile file, std::int64_t offset) override {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(AsHandle(file), distance, nullptr, FILE_BEGIN)) {
      return WindowsError(::GetLastError());
    }
    return {};
  }

  IoResult Truncate(NativeFile file, std::int64_t size) override {
    IoResult moved = Seek(file, size);
    if (!moved.ok()) return moved;
    if (!::SetEndOfFile(AsHandle(file))) return WindowsError(::GetLastError());
    return {};
  }

  IoResult Sync(NativeFile file) override {
    if (!::FlushFileBuffers(AsHandle(file))) {
      return WindowsError(::GetLastError());
    }
    return {};
  }

  IoResult SyncFolderOf(std::string_view) override {
    return {};  // NTFS keeps its names in its own log
  }

  IoResult Close(NativeFile file) override {
    if (!::CloseHandle(AsHandle(file))) return WindowsError(::GetLastError());
    return {};
  }

  IoResult Remove(std::string_view path) override {
    std::string c_path;
    if (!UsablePath(path, &c_path)) return WindowsError(ERROR_FILE_NOT_FOUND);
    if (!::DeleteFileA(c_path.c_str())) return WindowsError(::GetLastError());
    return {};
  }

  LocalDate Today() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    LocalDate date;
    date.year = now.wYear;
    date.month = now.wMonth;
    date.day = now.wDay;
    return date;
  }
};

}  // namespace

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) {
    return std::string(path.substr(0, slash + 1));  // "\\" or "C:\\"
  }
  return std::string(path.substr(0, slash));
}

Platform* Platform::Default() {
  static WindowsPlatform platform;
  return &platform;
}

}  // namespace kavmir::platform

#endif  // _WIN32
