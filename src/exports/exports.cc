// SPDX-License-Identifier: MIT
//
// The exported functions: the thin C boundary over the library.
//
// Each export converts its arguments, calls the C++ routine and returns its
// result. A table call whose records are missing (a NULL pointer where the
// host must pass one) returns 48 without touching any file. No exception
// may unwind into the host: a body that throws (only an exhausted heap can)
// ends the call with 48, the code of a report that could not be written;
// the files it held are closed by their owners on the way out, and the
// report is put back as it was.

#include <cstdint>

#include "base/short_text.h"
#include "frame/call_files.h"
#include "kavmir/kavmir.h"
#include "page/names.h"
#include "reports/links/extended_table.h"
#include "reports/links/link_histogram.h"
#include "reports/links/link_table.h"
#include "reports/links/transfer_table.h"
#include "reports/occupancy/busy_histogram.h"
#include "reports/occupancy/lines_table.h"
#include "reports/session/detail_table.h"
#include "reports/summary/summary_table.h"

namespace kavmir {
namespace {

// Runs the body of a table call with the host's records it needs; 48 when
// one of them is NULL, or when the body throws.
template <typename Body, typename... Records>
std::int32_t Guarded(Body body, const Records*... records) noexcept {
  if (((records == nullptr) || ...)) return kResultReportNotOpened;
  try {
    return body();
  } catch (...) {
    return kResultReportNotOpened;
  }
}

void StoreText(std::uint8_t* buffer, std::string_view text) noexcept {
  if (buffer != nullptr) ShortText(text).StoreInto(buffer);
}

void StoreVersionText(std::uint8_t* field, std::string_view text) {
  ShortText(text).StoreInto(field);
}

}  // namespace
}  // namespace kavmir

extern "C" {

// --- Texts and version ------------------------------------------------------

KAVMIR_EXPORT const VersionInfo* GetDLLVersionInfo(void) {
  // One record for the life of the library. It is filled once, by the
  // thread-safe initialisation of a local static, so that calls on several
  // threads never write it at the same time; the host only reads it.
  static const VersionInfo info = [] {
    VersionInfo record{};
    kavmir::StoreVersionText(record.VersionText, "2300");
    kavmir::StoreVersionText(record.Description, "Main Tivmex DLL");
    record.Number = 22;
    return record;
  }();
  return &info;
}

KAVMIR_EXPORT void KAVMIR_CALL GetStMonth(uint8_t* buffer, int32_t number) {
  kavmir::StoreText(buffer, kavmir::MonthName(number));
}

KAVMIR_EXPORT void KAVMIR_CALL GetStDayOfWeek(uint8_t* buffer, int32_t number) {
  kavmir::StoreText(buffer, kavmir::DayOfWeekName(number));
}

KAVMIR_EXPORT void KAVMIR_CALL _stNma(uint8_t* buffer, int32_t number) {
  kavmir::StoreText(buffer, kavmir::SectionCaption(number));
}

// --- Session detail tables --------------------------------------------------

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTable(const ReportRequest* request,
                                                  uint8_t* switches) {
  return kavmir::Guarded(
      [&] {
        return kavmir::MakeDetailTable(*request, switches,
                                       kavmir::DetailVariant::kSingleLine);
      },
      request, switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTableM(const ReportRequest* request,
                                                   uint8_t* switches) {
  return kavmir::Guarded(
      [&] {
        return kavmir::MakeDetailTable(*request, switches,
                                       kavmir::DetailVariant::kMultiLine);
      },
      request, switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTableI(const ReportRequest* request,
                                                   uint8_t* switches) {
  return kavmir::Guarded(
      [&] {
        return kavmir::MakeDetailTable(*request, switches,
                                       kavmir::DetailVariant::kTcpIp);
      },
      request, switches);
}

// --- Link reports -----------------------------------------------------------

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinkTable(const ReportRequest* request,
                                                uint8_t* switches) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeLinkTable(*request, switches); }, request,
      switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeLinkHistogram(const ReportRequest* request, uint8_t* switches) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeLinkHistogram(*request, switches); }, request,
      switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeExtendedTable(const ReportRequest* request, uint8_t* switches) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeExtendedTable(*request, switches); }, request,
      switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeTransferTable(const ReportRequest* request, uint8_t* switches) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeTransferTable(*request, switches); }, request,
      switches);
}

// --- Line summaries ---------------------------------------------------------

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeSummaryTableI(const ReportRequest* request, uint8_t* switches) {
  return kavmir::Guarded(
      [&] {
        return kavmir::MakeSummaryTable(
            *request,
            kavmir::SummaryRecordView::Of(
                reinterpret_cast<SummarySwitches*>(switches)),
            kavmir::SummaryVariant::kTcpIp);
      },
      request, switches);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeSummaryTable(const ReportRequest* request,
                                                   uint8_t* switches) {
  return kavmir::Guarded(
      [&] {
        return kavmir::MakeSummaryTable(
            *request,
            kavmir::SummaryRecordView::Of(
                reinterpret_cast<SummarySwitches*>(switches)),
            kavmir::SummaryVariant::kDialUp);
      },
      request, switches);
}

// --- Line occupancy ---------------------------------------------------------

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeBusyHistogram(const ReportRequest* request, const BusyPeriod* period) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeBusyHistogram(*request, *period); }, request,
      period);
}

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinesTable(const ReportRequest* request,
                                                 const LineRecord* first,
                                                 const int32_t* count) {
  return kavmir::Guarded(
      [&] {
        // A NULL array is no lines; only a count above 0 needs records.
        if (first == nullptr && *count > 0) {
          return kavmir::kResultReportNotOpened;
        }
        return kavmir::MakeLinesTable(*request, first, *count);
      },
      request, count);
}

}  // extern "C"
