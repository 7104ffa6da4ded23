// SPDX-License-Identifier: MIT

#include "report_host.h"

#include <fstream>
#include <functional>
#include <random>
#include <system_error>

#include "files.h"

namespace kavmir_report {
namespace fs = std::filesystem;

std::string LibraryText(TextFn fn, std::int32_t number) {
  std::uint8_t buffer[KAVMIR_SHORT_TEXT_SIZE] = {};
  fn(buffer, number);
  return std::string(ShortTextView(buffer));
}

std::string DateText(std::int64_t year, int month, int day, int weekday) {
  return LibraryText(GetStDayOfWeek, weekday) + ", " + std::to_string(day) +
         " " + LibraryText(GetStMonth, month) + " " + std::to_string(year);
}

ScratchDir::ScratchDir(std::string_view prefix) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path candidate =
        base / (std::string(prefix) + std::to_string(random()));
    if (fs::create_directory(candidate, ec)) path_ = candidate;
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

bool ReportHost::Write(std::string_view cp866) {
  std::ofstream out(report_, std::ios::binary | std::ios::app);
  out.write(cp866.data(), static_cast<std::streamsize>(cp866.size()));
  out.close();
  if (!out) return Fail("cannot write the report " + report_);
  return true;
}

bool ReportHost::Heading(const std::string& cp866) {
  const std::size_t indent = cp866.size() < 80 ? (80 - cp866.size()) / 2 : 0;
  const std::string pad(indent, ' ');
  return Write("\r\n" + pad + cp866 + "\r\n" + pad +
               std::string(cp866.size(), '\xC4') + "\r\n");
}

bool ReportHost::Lines(const std::vector<LineRecord>& lines) {
  ReportRequest request{};
  if (!SetShortText(report_, request.ReportFilePath)) {
    return Fail("a path is longer than 255 bytes: " + report_);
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
bool MoveInto(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {  // some platforms refuse to rename over an existing file
    std::error_code ignored;
    fs::remove(to, ignored);
    fs::rename(from, to, ec);
  }
  return !ec;
}

}  // namespace

int BuildReportFile(const std::string& out_path,
                    const std::function<bool(ReportHost&)>& build,
                    std::string* bytes) {
  // Beside the output, so that the rename stays within one file system.
  const std::string report =
      out_path + ".partial-" + std::to_string(std::random_device{}());
  {
    std::ofstream create(report, std::ios::binary | std::ios::trunc);
    if (!create) {
      PrintError("cannot create " + report);
      return kExitFailed;
    }
  }
  ReportHost host(report);
  const auto discard = [&] {
    std::error_code ignored;
    fs::remove(report, ignored);
  };
  if (!build(host)) {
    discard();
    return kExitFailed;
  }
  if (bytes != nullptr) {
    const std::optional<std::string> read = ReadWholeFile(report);
    if (!read) {
      PrintError("cannot read back " + report);
      discard();
      return kExitFailed;
    }
    *bytes = *read;
  }
  if (!MoveInto(report, out_path)) {
    discard();
    PrintError("cannot move the finished report to " + out_path);
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace kavmir_report
