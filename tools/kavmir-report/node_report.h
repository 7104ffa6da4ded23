// SPDX-License-Identifier: MIT
//
// The complete report of a TCP/IP node from its work files: the headings
// in the library's words, the lines table, the TCP/IP summary with its
// charts, every session, how busy the last day was, and the links (table,
// names, traffic and time, mail by kind).
//
// The work folder holds the files `import binkd` writes (sessions.txt,
// sessions-numbered.txt, links.txt, traffic.txt, lines.txt); a host that
// makes its own may leave out lines.txt.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_NODE_REPORT_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_NODE_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "civil_time.h"
#include "formats.h"

namespace kavmir_report {

struct NodeReportInput {
  std::string work_dir;
  // The days the report covers; where not given, the days of the first
  // and last session of the work files.
  std::optional<kavmir_import::CivilDate> first_day;
  std::optional<kavmir_import::CivilDate> last_day;
  kavmir_import::CivilDate today;  // for the "created" line
  // What is written: the CP866 report, or UTF-8 text or a page of it.
  OutputFormat format = OutputFormat::kCp866;
};

// Writes the report to `report_path`, a regular file or none (see
// OutputTarget, files.h), replaced whole when the report is complete; what
// it makes meanwhile is kept in temporary folders (temporaries.h). Returns
// an exit code; warnings and failures go to stderr.
int WriteNodeReport(const NodeReportInput& input,
                    const std::string& report_path);

// The hours of the summary's period for `days` days of a node that had up
// to `lines` sessions at once: days x 24 x lines, so that the time of all
// sessions cannot pass the period; at most 9999 (four digits, the most the
// period's two texts hold). *capped tells whether it had to be cut.
std::int64_t PeriodHours(std::int64_t days, std::int64_t lines, bool* capped);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_NODE_REPORT_H_
