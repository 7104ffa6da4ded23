// SPDX-License-Identifier: MIT
//
// `kavmir-report demo`: one complete report from the built-in sample week,
// made the way a host makes it.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_DEMO_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_DEMO_H_

#include <string>

#include "formats.h"

namespace kavmir_report {

// Writes the sample work files into a temporary folder, builds the report
// there with every table and chart, and moves it to `out_path` when it is
// complete (an existing file there is replaced, the file a symbolic link
// there points to in its place; a folder, FIFO, socket or device is
// refused). Nothing is left behind on failure, nor when a signal stops it
// (exit 130, 143 or 129). With an empty `out_path` the report lives in the
// temporary folder only; with "-" its bytes are written to standard output
// and no file is left. `format` says what is written: the CP866 report, or
// UTF-8 text or a page made of it (formats.h). When `show` is set (and
// `out_path` is not "-") the report is printed as UTF-8. Returns an exit
// code (host.h).
int RunDemo(const std::string& out_path, bool show,
            OutputFormat format = OutputFormat::kCp866);

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_DEMO_H_
