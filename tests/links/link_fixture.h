// The link work file of the link report tests, written from readable
// records.

#ifndef KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_
#define KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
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

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_LINKS_LINK_FIXTURE_H_
