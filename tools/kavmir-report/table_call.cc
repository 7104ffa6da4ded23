// SPDX-License-Identifier: MIT

#include "table_call.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "files.h"
#include "host.h"
#include "host_os.h"

namespace kavmir_report {
namespace fs = std::filesystem;
namespace {

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool SameEnd(const ReportEnd& a, const ReportEnd& b) {
  return a.known == b.known && a.length == b.length && a.tail == b.tail;
}

// The repair call after a stop. The lock of a child just ended may take
// the system a moment to let go (Windows), so a report that is there but
// will not open is tried again for a second.
std::int32_t RepairAfterStop(const std::string& report) {
  std::int32_t result = RepairReport(report);
  for (int attempt = 0;
       attempt < 20 && result == KAVMIR_RESULT_REPORT_NOT_OPENED &&
       Exists(report);
       ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    result = RepairReport(report);
  }
  return result;
}

// Cuts off the head `links` or `traffic` wrote before its work file failed
// to open: the report goes back to the length and last bytes it had.
void CutHead(const std::string& report, const ReportEnd& before) {
  std::string error;
  if (!before.known) {
    error = "its end before the call could not be read";
  } else if (PutBackEnd(report, before.length, before.tail, &error)) {
    return;
  }
  PrintError("the report " + report +
             " keeps the head of the table the library wrote before it "
             "found the work file missing; it could not be cut off: " +
             error);
}

// Puts the report back after a call that was stopped, or whose child died,
// as far as it can be; says what became of the report.
std::string PutBack(const TableCall& table, bool existed,
                    const ReportEnd& before, const ChildCallOutcome& outcome) {
  const std::string report(ShortTextView(table.request->ReportFilePath));
  if (outcome.returned && outcome.result == KAVMIR_RESULT_DONE) {
    return "the call had appended its whole table";
  }
  const bool had_journal = Exists(JournalPath(report));
  const std::int32_t repaired = RepairAfterStop(report);
  if (repaired != KAVMIR_RESULT_WORK_FILE_NOT_OPENED) {
    if (!existed && !Exists(report)) return "no report was made";
    return "the report could not be opened to be repaired: run `kavmir-report "
           "repair " +
           report + "` once it can be";
  }
  if (table.creates_report && !existed) {
    // The call made the report; what is left of it goes.
    std::error_code ec;
    fs::remove(report, ec);
    if (!ec) return "the report the call made was removed";
  }
  if (had_journal && !Exists(JournalPath(report))) {
    return "the report was put back as it was";
  }
  if (SameEnd(NoteReportEnd(report), before)) return "the report is as it was";
  return "the report may end in part of a table: the call left no journal "
         "to put it back with";
}

}  // namespace

std::string JournalPath(const std::string& report) {
  return report + ".kavmir-journal";
}

std::int32_t RepairReport(const std::string& report) {
  ReportRequest request;
  if (FillRequest("", report, 0, &request) != LongPath::kNone) {
    return KAVMIR_RESULT_REPORT_NOT_OPENED;
  }
  std::uint8_t switches[KAVMIR_DETAIL_SWITCH_COUNT] = {};
  return MakeDetailTable(&request, switches);
}

int CallTable(const TableCall& table,
              const std::function<std::int32_t()>& call) {
  const ReportRequest& request = *table.request;
  const std::string report(ShortTextView(request.ReportFilePath));
  const std::string work(ShortTextView(request.WorkFilePath));
  // A head is written only when the report opens: where it does, the work
  // file must open too before the call.
  if (table.writes_head_first && WhyNotOpened(report, true).empty()) {
    if (const std::string why = WhyNotOpened(work, false); !why.empty()) {
      PrintError("the work file " + work + " could not be read: " + why +
                 ". Nothing was written to the report.");
      return kExitWorkFileNotOpened;
    }
  }
  const bool existed = Exists(report);
  const ReportEnd before = NoteReportEnd(report);
  std::string what_became;  // of the report, when it had to be repaired
  const ChildCallOutcome outcome = CallInChild(
      call,
      [&](const ChildCallOutcome& ended) {
        const std::int32_t result = ended.result;
        const bool library_result =
            ended.returned && (result == KAVMIR_RESULT_DONE ||
                               result == KAVMIR_RESULT_REPORT_NOT_OPENED ||
                               result == KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
        if (ended.returned && result == KAVMIR_RESULT_WORK_FILE_NOT_OPENED &&
            table.writes_head_first) {
          CutHead(report, before);
        }
        if (ended.stop || !library_result) {
          what_became = PutBack(table, existed, before, ended);
        }
      },
      table.input);
  if (outcome.stop) {
    PrintError("stopped by " + outcome.stop->name + "; " + what_became);
    return outcome.stop->exit_code;
  }
  if (!outcome.returned) {
    PrintError("the table call failed: " + outcome.failure +
               (what_became.empty() ? "" : "; " + what_became));
    return kExitFailed;
  }
  const int code =
      ExitCodeOfResult(outcome.result, request, table.creates_report);
  if (!what_became.empty()) PrintError(what_became);
  if (code == kExitDone && table.show) return ShowAppended(report, before);
  return code;
}

int RunRepair(const std::string& report) {
  ReportRequest request;
  if (FillRequest("", report, 0, &request) != LongPath::kNone) {
    throw UsageError{LongPathMessage("REPORT", report)};
  }
  const std::string journal = JournalPath(report);
  const bool had_journal = Exists(journal);
  const std::int32_t result = RepairReport(report);
  if (result == KAVMIR_RESULT_REPORT_NOT_OPENED) {
    const std::string why = WhyNotOpened(report, true);
    PrintError(
        "the report " + report + " could not be opened for writing" +
        (why.empty() ? ": another program may be writing to it" : ": " + why) +
        (had_journal ? "; its journal " + journal + " is still there" : ""));
    return kExitReportNotOpened;
  }
  if (result != KAVMIR_RESULT_WORK_FILE_NOT_OPENED) {
    PrintError("the library returned the unexpected result " +
               std::to_string(result));
    return kExitFailed;
  }
  std::string text;
  if (!had_journal) {
    text = "no journal: " + report + " was not changed\n";
  } else if (!Exists(journal)) {
    text = "a journal was found and played: " + report +
           " is back as it was before the call that left it\n";
  } else {
    PrintError("the journal " + journal + " is still there: the library " +
               "did not play it");
    return kExitFailed;
  }
  return WriteStdout(text) ? kExitDone : kExitFailed;
}

}  // namespace kavmir_report
