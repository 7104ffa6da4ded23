// Win32 backend of the platform seam.
//
// Divisions: error mapping, opening, the Platform methods, the factory. Each
// open names its access and share mode before CreateFileA: readers share
// reading only, so a file someone writes cannot be opened for reading;
// appenders and creators share reading only, so a second writer is refused.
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
  } else if (error == ERROR_SHARING_VIOLATION ||
             error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED) {
    result.status = IoStatus::kSharingRefused;
  } else {
    result.status = IoStatus::kIoError;
  }
  return result;
}

HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

IoResult OpenWith(const ShortText& path, DWORD desired_access, DWORD share_mode,
                  DWORD disposition, NativeFile* file) {
  *file = kNoFile;
  std::string c_path;
  if (!UsablePath(path, &c_path)) return WindowsError(ERROR_FILE_NOT_FOUND);
  HANDLE handle =
      ::CreateFileA(c_path.c_str(), desired_access, share_mode, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return WindowsError(::GetLastError());
  *file = reinterpret_cast<NativeFile>(handle);
  return {};
}

class WindowsPlatform final : public Platform {
 public:
  IoResult OpenForRead(const ShortText& path, NativeFile* file) override {
    DWORD desired_access = GENERIC_READ;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, OPEN_EXISTING, file);
  }
  IoResult OpenForAppend(const ShortText& path, NativeFile* file) override {
    DWORD desired_access = GENERIC_READ | GENERIC_WRITE;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, OPEN_EXISTING, file);
  }
  IoResult CreateNew(const ShortText& path, NativeFile* file) override {
    // CREATE_NEW: an existing path fails (ERROR_FILE_EXISTS), never as
    // "not found". Read access too, so that a failed write can be undone.
    DWORD desired_access = GENERIC_READ | GENERIC_WRITE;
    DWORD share_mode = FILE_SHARE_READ;
    return OpenWith(path, desired_access, share_mode, CREATE_NEW, file);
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

  IoResult Close(NativeFile file) override {
    if (!::CloseHandle(AsHandle(file))) return WindowsError(::GetLastError());
    return {};
  }

  IoResult Remove(const ShortText& path) override {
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

Platform* Platform::Default() {
  static WindowsPlatform platform;
  return &platform;
}

}  // namespace kavmir::platform

#endif  // _WIN32
