// SPDX-License-Identifier: MIT
//
// The line summary: totals of one line's sessions by kind of session.
//
// One call reads the session work file once, writes a framed table with a
// row for all sessions, incoming sessions, BBS calls, outgoing and aborted
// sessions (each when switched on) and then the histogram sections under it
// (summary_histograms.h). The dial-up form and the TCP/IP form differ only
// in data: captions, labels, the BBS row and bars, the speed section and
// how the period is taken.
//
// The call clears the speed switch (byte 12) in the caller's switch record
// for joined and TCP/IP lines, and always in the TCP/IP form; the caller
// sees the change afterwards, also when the call fails. Nothing else of the
// caller's records is written.

#ifndef KAVMIR_REPORTS_SUMMARY_SUMMARY_TABLE_H_
#define KAVMIR_REPORTS_SUMMARY_SUMMARY_TABLE_H_

#include <cstdint>

#include "frame/host_records.h"
#include "kavmir/kavmir.h"

namespace kavmir {

enum class SummaryVariant {
  kDialUp,  // the full form, with BBS calls and the connection speed
  kTcpIp,   // the TCP/IP form
};

// Appends the summary of the work file's sessions to the report. Returns
// kResultDone, kResultReportNotOpened or kResultWorkFileNotOpened (the work
// file is opened first).
std::int32_t MakeSummaryTable(const ReportRequest& request,
                              const SummaryRecordView& record,
                              SummaryVariant variant);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_SUMMARY_SUMMARY_TABLE_H_
