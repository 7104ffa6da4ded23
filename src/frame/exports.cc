// The exported functions: the thin C boundary over the library.
//
// Each export converts its arguments, calls the C++ routine and returns its
// result. No exception may unwind into the host: a body that throws (only
// an exhausted heap can) ends the call with 48, the code of a report that
// could not be written; the files it held are closed by their owners on the
// way out.

#include <cstdint>

#include "frame/call_files.h"
#include "kavmir/kavmir.h"
#include "page/names.h"
#include "reports/occupancy/busy_histogram.h"
#include "reports/occupancy/lines_table.h"
#include "textfile/short_text.h"

namespace kavmir {
namespace {

template <typename Body>
std::int32_t Guarded(Body body) noexcept {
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
  // One record for the life of the library, filled on every call.
  static VersionInfo info;
  kavmir::StoreVersionText(info.VersionText, "2300");
  kavmir::StoreVersionText(info.Description, "Main Tivmex DLL");
  info.Number = 22;
  return &info;
}

KAVMIR_EXPORT void KAVMIR_CALL GetStMonth(uint8_t* buffer, int32_t number) {
  kavmir::StoreText(buffer, kavmir::MonthName(number));
}

KAVMIR_EXPORT void KAVMIR_CALL GetStDayOfWeek(uint8_t* buffer,
                                              int32_t number) {
  kavmir::StoreText(buffer, kavmir::DayOfWeekName(number));
}

KAVMIR_EXPORT void KAVMIR_CALL _stNma(uint8_t* buffer, int32_t number) {
  kavmir::StoreText(buffer, kavmir::SectionCaption(number));
}

// --- Session detail tables --------------------------------------------------

// --- Link reports -----------------------------------------------------------

// --- Line summaries ---------------------------------------------------------

// --- Line occupancy ---------------------------------------------------------

KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeBusyHistogram(const ReportRequest* request, const BusyPeriod* period) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeBusyHistogram(*request, *period); });
}

KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinesTable(const ReportRequest* request,
                                                 const LineRecord* first,
                                                 const int32_t* count) {
  return kavmir::Guarded(
      [&] { return kavmir::MakeLinesTable(*request, first, *count); });
}

}  // extern "C"
