// Helpers of the link report tests: link work files written from readable
// records, and one report call in a folder of its own.

#ifndef KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_
#define KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"
#include "test_support.h"

namespace kavmir_test {

// One link as the host writes it; texts in UTF-8.
struct Link {
  std::string address = "2:5020/1";
  std::string akas;
  std::string station;
  std::string sysop;
  std::string mailer;
  int32_t sent = 0;
  int32_t received = 0;
  std::string time = "00:00";
  int32_t sessions = 0;
};

// The 13 lines of each link, CP866 with CR LF. The lines no report uses
// hold values of their kind, so a reader that skips the wrong number of
// lines shows in every report.
inline std::string LinkWorkFile(const std::vector<Link>& links) {
  std::string file;
  for (const Link& link : links) {
    file += CrLf({"17", link.address, link.akas, link.station, link.sysop,
                  link.mailer, "unused line 7", std::to_string(link.sent),
                  std::to_string(link.received), "-3", link.time,
                  "unused line 12", std::to_string(link.sessions)});
  }
  return file;
}

// A frame line: `left`, then per column `width` times `fill` and `tee`, the
// last `tee` replaced by `right` (UTF-8).
inline std::string Rule(std::string_view left, std::string_view fill,
                        std::string_view tee, std::string_view right,
                        const std::vector<std::size_t>& widths) {
  std::string line(left);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    line += Rep(fill, widths[i]);
    line += i + 1 < widths.size() ? tee : right;
  }
  return line;
}

// What a report holds before a call; the tests that expect it untouched
// give it a 0x1A at its end, which any write would cut off.
inline const std::string kOldReport = "Old report\r\n";
inline const std::string kOldReportWithEnd = kOldReport + "\x1A";

// A folder with the work file and the report of one call; a file given as
// nullopt does not exist.
class CallFolder {
 public:
  CallFolder(const std::optional<std::string>& work,
             const std::optional<std::string>& old_report) {
    if (work) dir_.Write("work.txt", *work);
    if (old_report) dir_.Write("report.txt", *old_report);
    request_ = Request(dir_, "work.txt", "report.txt");
  }
  const ReportRequest& request() const { return request_; }
  // The report after the call, or "<missing>".
  std::string Report() const {
    return dir_.Read("report.txt").value_or("<missing>");
  }

 private:
  TempDir dir_;
  ReportRequest request_;
};

struct Outcome {
  int32_t result = 0;
  std::string report;
};

// Calls a table export of the shared library as the host does.
inline Outcome CallExport(
    Api::TableFn export_fn, const std::optional<std::string>& work,
    std::vector<uint8_t> switches,
    const std::optional<std::string>& old_report = kOldReport) {
  Outcome outcome;
  if (export_fn == nullptr) {
    ADD_FAILURE() << "export missing";
    return outcome;
  }
  CallFolder folder(work, old_report);
  outcome.result = export_fn(&folder.request(), switches.data());
  outcome.report = folder.Report();
  return outcome;
}

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_
