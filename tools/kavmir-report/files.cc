// SPDX-License-Identifier: MIT

#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cp866.h"
#include "host.h"
#include "host_os.h"
#include "platform.h"
#include "report_host.h"

namespace kavmir_report {
namespace fs = std::filesystem;
namespace {

// Moves report bytes between files, standard input and standard output for the command-line host
// in 64 KiB blocks, turning CP866 into UTF-8 screen text where asked. Input wraps one open stream
// and keeps the reason when opening failed. StreamScreenText is the shared loop that reads,
// converts, trims and writes until a short block. NoteReportEnd must run before a table call, and
// its ReportEnd is handed to ShowAppended afterwards so that only what the call added is printed.
// OutputTarget finds where an output will land, and WriteStdout flushes after each write so that a
// failure shows up at once.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// A file opened to read, closed when this goes (standard input stays
// open).
class Input {
 public:
  // "-" is standard input when `dash_is_stdin`.
  Input(const std::string& path, bool dash_is_stdin) {
    // When opening fails, file_ stays null and the reason is kept in error_, so callers test get()
    // before reading.
    file_ = dash_is_stdin && path == "-" ? kavmir_import::BinaryStandardInput()
                                         : OpenToRead(path, &error_);
  }
  ~Input() {
    // stdin is left open; only a stream this object opened itself is closed.
    if (file_ != nullptr && file_ != stdin) std::fclose(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  std::FILE* get() const { return file_; }
  const std::string& error() const { return error_; }

  // Reads up to `size` bytes, fewer only at the end or on an error (in
  // *error).
  std::size_t Read(char* bytes, std::size_t size, std::string* error) {
    const std::size_t got = std::fread(bytes, 1, size, file_);
    // A short count alone means end of file; only ferror marks a failure, and errno is saved
    // before anything else can change it (0 gives "read error").
    if (got < size && std::ferror(file_)) {
      const int why = errno;
      *error = why != 0 ? ErrnoText(why) : "read error";
    }
    return got;
  }

 private:
  std::FILE* file_ = nullptr;
  std::string error_;
};

// Prints the rest of `input` as a UTF-8 screen shows it (its bytes
// unchanged when `raw`), without the blanks at the ends of lines when
// `trim` is set. On a read error prints "<what> could not be read:
// <reason>" and returns `read_failed`; on a write error puts the reason in
// *write_error, or prints it when that is null, and returns 1.
int StreamScreenText(Input& input, const std::string& what, int read_failed,
                     bool trim, std::string* write_error = nullptr,
                     bool raw = false) {
  // One trimmer spans every block, so blanks held at the end of one block are dropped or written
  // once the next block shows what follows them.
  std::vector<char> block(kBlock);
  TrailingBlankTrimmer trimmer;
  for (;;) {
    std::string error;
    const std::size_t got = input.Read(block.data(), block.size(), &error);
    if (got > 0) {
      std::string text = raw ? std::string(block.data(), got)
                             : kavmir_import::ScreenText({block.data(), got});
      // Raw output is never converted or trimmed.
      if (trim && !raw) text = trimmer.Feed(text);
      // The bytes read before an error are written first, so a write failure in that block returns
      // 1 ahead of the read error.
      if (!WriteStdout(text, write_error)) return kExitFailed;
    }
    if (!error.empty()) {
      PrintError(what + " could not be read: " + error);
      return read_failed;
    }
    // With no error, a block shorter than the buffer is the end of the input.
    if (got < block.size()) return kExitDone;
  }
}

}  // namespace

// Every failure returns the default ReportEnd with known false, which makes ShowAppended print the
// whole report.
ReportEnd NoteReportEnd(const std::string& path) {
  ReportEnd end;
  Input input(path, false);
  if (input.get() == nullptr) return end;
  const std::optional<std::int64_t> length = SizeOf(input.get());
  if (!length) return end;
  // Example: a 1000-byte report keeps bytes 872..999; a 50-byte report keeps all 50 bytes, taken
  // from offset 0.
  const std::size_t tail = static_cast<std::size_t>(
      std::min<std::int64_t>(*length, kReportTailSize));
  std::string bytes(tail, '\0');
  std::string error;
  // A seek failure or short read leaves the end unknown rather than keeping a partial tail.
  if (!SeekTo(input.get(), *length - static_cast<std::int64_t>(tail)) ||
      input.Read(bytes.data(), tail, &error) != tail) {
    return end;
  }
  end.known = true;
  end.length = *length;
  end.tail = std::move(bytes);
  return end;
}

int ShowAppended(const std::string& path, const ReportEnd& before) {
  Input input(path, false);
  const std::string what = "the report " + path;
  if (input.get() == nullptr) {
    PrintError(what + " could not be read back: " + input.error());
    return kExitFailed;
  }
  // Stays 0 when the old end is unknown, so the whole report is printed.
  std::int64_t from = 0;
  if (before.known) {
    const std::int64_t tail_at =
        before.length - static_cast<std::int64_t>(before.tail.size());
    std::string now(before.tail.size(), '\0');
    std::string error;
    if (!SeekTo(input.get(), tail_at)) {
      PrintError(what + " could not be read back: " + ErrnoText(errno));
      return kExitFailed;
    }
    const std::size_t got = input.Read(now.data(), now.size(), &error);
    // The call may have cut a trailing 0x1A from the old tail and written over it, so the first
    // byte that differs marks where the new text begins. Example: old length 1000, tail from 872;
    // if 872..990 still match and byte 991 differs, printing starts at 991; if all 128 match, it
    // starts at the old end, 1000. A short read lowers got, so printing starts no later than the
    // bytes actually read.
    std::size_t same = 0;
    while (same < got && now[same] == before.tail[same]) ++same;
    from = tail_at + static_cast<std::int64_t>(same);
  }
  if (!SeekTo(input.get(), from)) {
    PrintError(what + " could not be read back: " + ErrnoText(errno));
    return kExitFailed;
  }
  std::string write_error;
  const int code =
      StreamScreenText(input, what, kExitFailed, false, &write_error);
  // A failed write to stdout is only a warning with exit 0, because the table is already in the
  // report; a read failure returns code as it is.
  if (!write_error.empty()) {
    PrintError("warning: the table was appended to " + path +
               ", but could not be shown: standard output could not be "
               "written: " +
               write_error);
    return kExitDone;
  }
  return code;
}

int ViewFile(const std::string& path, OutputFormat format) {
  const std::string what =
      path == "-" ? std::string("standard input") : "the report " + path;
  // A page is built whole in memory, so the report is read completely, up to kPageLimit, instead
  // of block by block.
  if (format == OutputFormat::kHtml) {
    std::string error;
    const std::optional<std::string> report =
        ReadSmallFile(path, kPageLimit, &error);
    if (!report) {
      PrintError(what + " could not be read: " + error);
      return kExitInputNotRead;
    }
    PageHead head;
    // The file's name, when it is UTF-8 (the page is).
    head.title =
        path == "-" ? std::string() : fs::path(path).filename().string();
    // Standard input, a path with no file name, or a name that is not valid UTF-8 gets a fixed
    // title instead.
    if (head.title.empty() || !kavmir_import::IsValidUtf8(head.title)) {
      head.title = "Отчёт";
    }
    head.period = PeriodInReport(*report);
    return WriteStdout(HtmlPage(*report, head)) ? kExitDone : kExitFailed;
  }
  Input input(path, true);
  if (input.get() == nullptr) {
    PrintError(what + " could not be read: " + input.error());
    return kExitInputNotRead;
  }
  // The text view trims trailing blanks and maps read failures to kExitInputNotRead.
  return StreamScreenText(input, what, kExitInputNotRead, true);
}

bool WriteReportAs(const std::string& report, const std::string& out,
                   OutputFormat format, const PageHead& head) {
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    PrintError("cannot create " + out + ": " + ErrnoText(errno));
    return false;
  }
  bool written = true;
  std::string error;
  // For a page the report is read whole first; if that fails, nothing is written and the read
  // error is printed after the file is closed.
  if (format == OutputFormat::kHtml) {
    const std::optional<std::string> text =
        ReadSmallFile(report, kPageLimit, &error);
    if (text) {
      const std::string page = HtmlPage(*text, head);
      written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    }
  } else {
    Input input(report, false);
    error = input.error();
    std::vector<char> block(kBlock);
    TrailingBlankTrimmer trimmer;
    // The loop stops at the first failed read or write, or after a short block.
    while (input.get() != nullptr && written && error.empty()) {
      const std::size_t got = input.Read(block.data(), block.size(), &error);
      const std::string text =
          trimmer.Feed(kavmir_import::ScreenText({block.data(), got}));
      written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
      if (got < block.size()) break;
    }
  }
  // errno is taken before fclose can change it, so the printed reason is the one left by the
  // writes; a failed close still makes the call fail.
  const int why = errno;
  written = std::fclose(file) == 0 && written;
  // A read failure is reported in place of a write failure.
  if (!error.empty()) {
    PrintError("the report " + report + " could not be read: " + error);
    return false;
  }
  if (!written) {
    PrintError("cannot write " + out + ": " + ErrnoText(why));
    return false;
  }
  return true;
}

std::optional<std::string> ReadSmallFile(const std::string& path,
                                         std::size_t limit,
                                         std::string* error) {
  Input input(path, true);
  if (input.get() == nullptr) {
    *error = input.error();
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> block(kBlock);
  for (;;) {
    const std::size_t got = input.Read(block.data(), block.size(), error);
    // Checks the room still left under limit before appending, in a form that cannot wrap below
    // zero. Example: limit 16 MiB with 16 MiB - 10 bytes held fails on any block of 11 bytes or
    // more. The message gives the limit in whole MiB.
    if (got > limit - std::min(limit, bytes.size())) {
      *error = "holds more than " + std::to_string(limit >> 20) +
               " MiB, more than such a file ever needs";
      return std::nullopt;
    }
    bytes.append(block.data(), got);
    // Bytes read before an error are appended, then dropped with the nullopt.
    if (!error->empty()) return std::nullopt;
    if (got < block.size()) return bytes;
  }
}

std::optional<std::string> OutputTarget(const std::string& path,
                                        std::string* error) {
  fs::path at = path;
  // Follows at most 40 links; the 41st link met stops with the loop error.
  for (int links = 0;; ++links) {
    std::error_code ec;
    // symlink_status does not follow a link, so each hop is examined itself; any other type,
    // including an unknown one after an error, lands in the default case.
    const fs::file_status status = fs::symlink_status(at, ec);
    switch (status.type()) {
      case fs::file_type::not_found:
      case fs::file_type::regular:
        // A missing path is accepted because the writer creates it; the returned path may still
        // hold relative pieces such as "..".
        return at.string();
      case fs::file_type::symlink: {
        if (links == 40) {
          *error = "is a symbolic link in a loop, or in a chain too long";
          return std::nullopt;
        }
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) {
          *error = "is a symbolic link that cannot be read: " + ec.message();
          return std::nullopt;
        }
        // A relative target is resolved against the folder that holds the link: out/r.txt pointing
        // to ../x.txt becomes out/../x.txt.
        at = target.is_absolute() ? target : at.parent_path() / target;
        continue;
      }
      case fs::file_type::directory:
        *error = "is a folder: give the name of a file";
        return std::nullopt;
      case fs::file_type::fifo:
        *error = "is a FIFO: give the name of a regular file";
        return std::nullopt;
      case fs::file_type::socket:
        *error = "is a socket: give the name of a regular file";
        return std::nullopt;
      case fs::file_type::character:
      case fs::file_type::block:
        *error = "is a device: give the name of a regular file";
        return std::nullopt;
      default:
        *error = ec ? ec.message() : "is not a regular file";
        return std::nullopt;
    }
  }
}

bool WriteStdout(std::string_view bytes, std::string* error) {
  if (bytes.empty()) return true;
  // errno is cleared first so that a failure which sets no errno gives "write error" rather than a
  // stale reason.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
      std::fflush(stdout) == 0) {
    return true;
  }
  const int why = errno;
  const std::string reason = why != 0 ? ErrnoText(why) : "write error";
  // Resets stdout's error flag so that later writes are judged on their own.
  std::clearerr(stdout);
  if (error != nullptr) {
    *error = reason;
  } else {
    PrintError("standard output could not be written: " + reason);
  }
  return false;
}

int CopyStandardInput(const std::string& path) {
  Input input("-", true);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    PrintError("cannot make the temporary file " + path + ": " +
               ErrnoText(errno));
    return kExitFailed;
  }
  std::vector<char> block(kBlock);
  bool written = true;
  for (;;) {
    std::string error;
    const std::size_t got = input.Read(block.data(), block.size(), &error);
    // errno is cleared before each write so that after the loop it reflects only a failing fwrite.
    errno = 0;
    if (got > 0 && std::fwrite(block.data(), 1, got, out) != got) {
      written = false;
      break;
    }
    // On a read error the partial temporary file is closed and kExitInputNotRead returned; the
    // bytes of that block were already written.
    if (!error.empty()) {
      std::fclose(out);
      PrintError("standard input could not be read: " + error);
      return kExitInputNotRead;
    }
    if (got < block.size()) break;
  }
  const int why = errno;
  if (std::fclose(out) != 0 || !written) {
    // The write's errno is preferred; otherwise the reason is whatever fclose left.
    const int reason = why != 0 ? why : errno;
    PrintError("cannot write the temporary file " + path + ": " +
               ErrnoText(reason));
    return kExitFailed;
  }
  return kExitDone;
}

int CopyToStdout(const std::string& path) {
  Input input(path, false);
  if (input.get() == nullptr) {
    PrintError("the report " + path + " could not be read: " + input.error());
    return kExitFailed;
  }
  // Raw mode writes the bytes unchanged and untrimmed, through the same block loop as the text
  // views.
  return StreamScreenText(input, "the report " + path, kExitFailed, false,
                          nullptr, true);
}

}  // namespace kavmir_report
