// SPDX-License-Identifier: MIT

#include "report_host.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <random>
#include <system_error>

#include "cp866.h"
#include "files.h"
#include "host_os.h"

namespace kavmir_report {
namespace fs = std::filesystem;

std::string LibraryText(TextFn fn, std::int32_t number) {
  // The buffer is zeroed before the library fills it, so the text view ends inside the buffer even
  // if the library writes fewer bytes.
  std::uint8_t buffer[KAVMIR_SHORT_TEXT_SIZE] = {};
  fn(buffer, number);
  return std::string(ShortTextView(buffer));
}

std::string DateText(std::int64_t year, int month, int day, int weekday) {
  // The parts come in the order weekday, day, month, year, with a comma only after the weekday.
  return LibraryText(GetStDayOfWeek, weekday) + ", " + std::to_string(day) +
         " " + LibraryText(GetStMonth, month) + " " + std::to_string(year);
}

std::string PeriodText(const std::string& first_cp866,
                       const std::string& last_cp866) {
  // The halves are converted from CP866 to UTF-8 separately and joined by an em dash.
  return kavmir_import::Cp866ToUtf8(first_cp866) + " — " +
         kavmir_import::Cp866ToUtf8(last_cp866);
}

std::string PeriodInReport(std::string_view cp866) {
  // The captions are converted to UTF-8 here so they can be matched against converted report text.
  return PeriodOfReport(
      cp866,
      kavmir_import::Cp866ToUtf8(LibraryText(_stNma, KAVMIR_CAPTION_FROM)),
      kavmir_import::Cp866ToUtf8(LibraryText(_stNma, KAVMIR_CAPTION_TO)));
}

bool ReportHost::Write(std::string_view cp866) {
  if (Temporaries::Stopping()) return false;
  // The file is opened in append mode on every call. Text written here therefore follows whatever
  // the library's table calls added to the same file in between.
  std::ofstream out(report_, std::ios::binary | std::ios::app);
  out.write(cp866.data(), static_cast<std::streamsize>(cp866.size()));
  out.close();
  // The stream state is checked after close, so a failure on flush is caught as well.
  if (!out) return Fail("cannot write the report " + report_);
  return true;
}

bool ReportHost::Heading(const std::string& cp866) {
  // The heading is centred in 80 columns by byte count, which is character count in CP866. A
  // 20-byte text gets 30 spaces; a text of 80 bytes or more gets none.
  const std::size_t indent = cp866.size() < 80 ? (80 - cp866.size()) / 2 : 0;
  const std::string pad(indent, ' ');
  // The rule under the heading has one 0xC4 byte for each byte of the text.
  return Write("\r\n" + pad + cp866 + "\r\n" + pad +
               std::string(cp866.size(), '\xC4') + "\r\n");
}

bool ReportHost::Lines(const std::vector<LineRecord>& lines) {
  if (Temporaries::Stopping()) return false;
  ReportRequest request;
  // The lines table reads no work file, so the work path is empty and only the report path can be
  // too long.
  if (FillRequest("", report_, 0, &request) != LongPath::kNone) {
    return Fail(LongPathMessage("the report", report_));
  }
  const auto count = static_cast<std::int32_t>(lines.size());
  const std::int32_t result = MakeLinesTable(&request, lines.data(), &count);
  if (result != KAVMIR_RESULT_DONE) {
    ExitCodeOfResult(result, request, false);
    return false;
  }
  return true;
}

bool ReportHost::Fail(const std::string& message) {
  PrintError(message);
  return false;
}

namespace {

// Moves the finished report over `to`, replacing a file there.
std::error_code MoveInto(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  // If the first rename fails, the target is removed and the rename tried again. Between those two
  // steps, no file exists at the target.
  if (ec) {  // some platforms refuse to rename over an existing file
    std::error_code ignored;
    fs::remove(to, ignored);
    fs::rename(from, to, ec);
  }
  return ec;
}

}  // namespace

int BuildReportFile(const std::string& target,
                    const std::function<bool(ReportHost&)>& build,
                    const ReportOutput& output,
                    const std::function<bool(const std::string&)>& built) {
  // Beside the target, so that the move stays within one file system.
  fs::path folder;
  std::string error;
  std::random_device random;
  // Up to 100 random names are tried. A name that already exists leads to another try; any other
  // failure, or a stop, ends the search.
  for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
    const fs::path candidate = target + ".partial-" + std::to_string(random());
    if (Temporaries::MakeFolder(candidate, &error)) {
      folder = candidate;
    } else if (std::error_code ec;
               Temporaries::Stopping() || !fs::exists(candidate, ec)) {
      break;  // not a name taken: no other name will do better
    }
  }
  if (Temporaries::Stopping()) return kExitFailed;
  if (folder.empty()) {
    PrintError("cannot make a temporary folder beside " + target + ": " +
               error);
    return kExitFailed;
  }
  const std::string report = (folder / "report").string();
  bool done = false;
  {
    // An empty report file is created first, since ReportHost only appends to a file that exists.
    std::ofstream create(report, std::ios::binary | std::ios::trunc);
    if (!create) {
      PrintError("cannot create " + report + ": " + ErrnoText(errno));
    } else {
      create.close();
      ReportHost host(report);
      std::string finished = report;
      if (output.format != OutputFormat::kCp866) {
        finished = (folder / "converted").string();
      }
      // The steps run in order and stop at the first failure: build, then the optional check of
      // the CP866 report, then conversion when another format is asked for, then the move. The
      // move happens only when no stop is under way.
      done = build(host) && (!built || built(report)) &&
             (finished == report ||
              (!Temporaries::Stopping() &&
               WriteReportAs(report, finished, output.format, output.head))) &&
             Temporaries::UnlessStopping([&] {
               const std::error_code ec = MoveInto(finished, target);
               if (!ec) return true;
               PrintError("cannot move the finished report to " + target +
                          ": " + ec.message());
               return false;
             });
    }
  }
  // The temporary folder goes whether the build succeeded or not. Only a report that was moved to
  // the target is left behind.
  Temporaries::RemoveFolder(folder);
  return done ? kExitDone : kExitFailed;
}

int RunRemovingTemporaries(const std::function<int()>& job) {
  std::exception_ptr thrown;
  const int code = RunStoppable(
      [&] {
        // An exception is caught inside so RunStoppable always gets an exit code back. The
        // exception is thrown again to the caller once RunStoppable has returned.
        try {
          return job();
        } catch (...) {
          thrown = std::current_exception();
          return static_cast<int>(kExitFailed);
        }
      },
      [] { return Temporaries::RemoveAllForStop(); },
      [](const StopSignal& stop, bool removed) {
        PrintError("stopped by " + stop.name + "; " +
                   (removed ? "the temporary files were removed"
                            : "some temporary files could not be removed"));
      });
  if (thrown) std::rethrow_exception(thrown);
  return code;
}

}  // namespace kavmir_report
