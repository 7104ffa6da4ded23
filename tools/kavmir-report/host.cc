// SPDX-License-Identifier: MIT

#include "host.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "host_os.h"

namespace kavmir_report {

// The longest text is one less than the field's size, because the first byte of the field holds
// the length, as ShortTextView reads it back.
bool SetShortText(std::string_view text, std::uint8_t* field) {
  return SetShortText(text, field, KAVMIR_SHORT_TEXT_SIZE - 1);
}

// The length is checked before the library is called, so when this returns false the field has not
// been touched.
bool SetShortText(std::string_view text, std::uint8_t* field,
                  std::size_t max_length) {
  // A text the field cannot hold whole is refused, not cut.
  if (text.size() > max_length) return false;
  (void)KavmirSetShortText(field, max_length + 1, text.data(), text.size());
  return true;
}

// The whole request is reset first, so an early return leaves no stale paths or line kind behind.
// The work path is checked before the report path, so when both are too long the result is kWork.
// LineKind is set only when both paths fit.
LongPath FillRequest(std::string_view work, std::string_view report,
                     std::int32_t line_kind, ReportRequest* request) {
  *request = ReportRequest{};
  if (!SetShortText(work, request->WorkFilePath)) return LongPath::kWork;
  if (!SetShortText(report, request->ReportFilePath)) return LongPath::kReport;
  request->LineKind = line_kind;
  return LongPath::kNone;
}

// No terminator is needed: the length byte at field[0] (0 to 255) bounds the view, and the text
// starts at field + 1.
std::string_view ShortTextView(const std::uint8_t* field) {
  return {reinterpret_cast<const char*>(field + 1), field[0]};
}

// The names are tried first, then the 0x form, then decimal. A bare "0x" is too short for the hex
// branch, so it falls through to decimal and fails at the 'x'.
bool ParseLineKind(std::string_view text, std::int32_t* kind) {
  if (text == "plain") return *kind = 0, true;
  if (text == "joined") return *kind = KAVMIR_LINE_KIND_JOINED, true;
  if (text == "tcpip") return *kind = KAVMIR_LINE_KIND_TCPIP, true;
  const char* end = text.data() + text.size();
  // The hex digits are read as unsigned 32-bit and then reinterpreted: "0xFFFFFFFF" gives -1 and
  // "0x2002" gives 8194.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint32_t bits = 0;
    const std::string_view digits = text.substr(2);
    // More than eight digits are refused before parsing, even when they are leading zeros such as
    // "0x000000001".
    if (digits.size() > 8) return false;
    const auto [stop, ec] = std::from_chars(digits.data(), end, bits, 16);
    if (ec != std::errc() || stop != end) return false;
    *kind = static_cast<std::int32_t>(bits);
    return true;
  }
  std::int32_t value = 0;
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') ++begin;  // from_chars takes no '+'
  const auto [stop, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || stop != end) return false;
  *kind = value;
  return true;
}

// %.*s prints exactly message.size() bytes, so the view need not end in a NUL.
void PrintError(std::string_view message) {
  std::fprintf(stderr, "kavmir-report: %.*s\n",
               static_cast<int>(message.size()), message.data());
}

// The length given is path.size(), which counts bytes, not characters.
std::string LongPathMessage(std::string_view option, std::string_view path) {
  return std::string(option) + " " + std::string(path) + ": the path is " +
         std::to_string(path.size()) +
         " bytes long; the library takes at most 255";
}

namespace {

#ifdef _WIN32
// Binary mode keeps the probe's single "\n" from being translated when it is written.
constexpr int kBinaryOpen = O_BINARY;
#else
constexpr int kBinaryOpen = 0;
#endif

// The folder a report is in ("." for a bare name).
std::filesystem::path FolderOf(const std::string& report) {
  // For "report.txt" parent_path is empty, so "." is used; for "/var/r.txt" it is "/var".
  const std::filesystem::path folder =
      std::filesystem::path(report).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Why a file could not be written in `folder`, in the system's words;
// empty when it could. A full disk is seen in the free space; else a small
// file of its own is made there, written and removed again.
std::string WhyFolderNotWritable(const std::filesystem::path& folder) {
  // A failing space query sets ec and is passed over; the probe file below still decides.
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(folder, ec);
  if (!ec && space.available == 0) return ErrnoText(ENOSPC);
  // Made exclusively (O_CREAT | O_EXCL): a file or a link someone has at
  // the name is never opened, and only the file made here is removed.
  std::random_device random;
  // A name that is already taken (EEXIST) moves on to a new random name. Any other open error is
  // returned at once. After ten collisions the result is empty, as if the folder were writable.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::filesystem::path probe =
        folder / (".kavmir-probe-" + std::to_string(random()));
    errno = 0;
    const int fd = ::open(probe.string().c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | kBinaryOpen, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return ErrnoText(errno);
    }
    std::string why;
    // A write error such as ENOSPC is kept first; a close error counts only when the write
    // succeeded.
    if (::write(fd, "\n", 1) != 1) why = ErrnoText(errno);
    if (::close(fd) != 0 && why.empty()) why = ErrnoText(errno);
    // The removal's error goes into ec and is not looked at.
    std::filesystem::remove(probe, ec);
    return why;
  }
  return "";
}

}  // namespace

// The paths are read back from the request, so the messages name exactly what the library was
// given.
int ExitCodeOfResult(std::int32_t result, const ReportRequest& request,
                     bool creates_report) {
  const std::string report(ShortTextView(request.ReportFilePath));
  const std::string work(ShortTextView(request.WorkFilePath));
  switch (result) {
    case KAVMIR_RESULT_DONE:
      return kExitDone;
    case KAVMIR_RESULT_REPORT_NOT_OPENED: {
      std::error_code ec;
      // symlink_status makes a dangling link count as existing, so the report is not mistaken for
      // a missing one.
      const bool exists =
          std::filesystem::exists(std::filesystem::symlink_status(report, ec));
      const std::filesystem::path folder = FolderOf(report);
      const bool folder_there = std::filesystem::is_directory(folder, ec);
      const std::string why = exists ? WhyNotOpened(report, true) : "";
      // The cases are tried in order: a missing folder, a report still to be created, an append to
      // a missing report, an open error on the report, and a folder without room.
      if (!exists && !folder_there) {
        // An empty reason or EISDIR is shown as "is not a folder".
        const std::string folder_why = WhyNotOpened(folder.string(), false);
        PrintError("the report " + report + " could not be " +
                   (creates_report ? "created" : "opened") + ": its folder " +
                   folder.string() + " " +
                   (folder_why.empty() || folder_why == ErrnoText(EISDIR)
                        ? std::string("is not a folder")
                        : "cannot be used: " + folder_why));
      } else if (creates_report && !exists) {
        const std::string folder_why = WhyFolderNotWritable(folder);
        PrintError("the report " + report + " could not be created" +
                   (folder_why.empty()
                        ? std::string(
                              ": check that its folder is writable and that no "
                              "other program is making it")
                        : " in " + folder.string() + ": " + folder_why));
      } else if (!exists) {
        PrintError("the report " + report +
                   " does not exist. Tables append to an existing report and "
                   "do not create it (only `busy` does): create an empty one "
                   "first, for example with `: > " +
                   report + "`.");
      } else if (!why.empty()) {
        // why is the reason WhyNotOpened gave for opening the existing report for writing.
        PrintError("the report " + report +
                   " could not be opened for appending: " + why + ".");
      } else if (const std::string folder_why = WhyFolderNotWritable(folder);
                 !folder_why.empty()) {
        // The report opens, yet the call failed, so the folder is probed for room for the table
        // and its journal.
        PrintError("the report " + report +
                   " could not be written (the table and its journal need "
                   "room beside it in " +
                   folder.string() + "): " + folder_why +
                   ". The report is as it was.");
      } else {
        PrintError("the report " + report +
                   " could not be opened for appending: check that no other "
                   "program is writing to it.");
      }
      return kExitReportNotOpened;
    }
    case KAVMIR_RESULT_WORK_FILE_NOT_OPENED: {
      // WhyNotOpened gives no reason for a work file that is not a regular file, so the general
      // advice is printed instead.
      const std::string why = WhyNotOpened(work, false);
      PrintError("the work file " + work + " could not be read: " +
                 (why.empty() ? "check that it is readable and not held open "
                                "for writing."
                              : why + "."));
      return kExitWorkFileNotOpened;
    }
    // Any result other than these three ends with kExitFailed.
    default:
      PrintError("the library returned the unknown result " +
                 std::to_string(result));
      return kExitFailed;
  }
}

}  // namespace kavmir_report
