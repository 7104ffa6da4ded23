// SPDX-License-Identifier: MIT
//
// The line summaries: MakeSummaryTable and MakeSummaryTableI through their
// exports, with any SummarySwitches record (switch bytes, the two period
// hour texts with any length byte, the nominal speed text), line kind, work
// file and old report.
//
// Input (fuzz_input.h): form (byte, modulo 2: dial-up, TCP/IP), line kind
// (int32), switches (16), PeriodStartHour and PeriodEndHour (3 bytes each,
// taken as they are: length byte and two characters), the nominal speed
// (a length byte, then that many bytes), then the files.
//
// Besides the checks of every call: the record is the host's, and the call
// may write only its byte 12, which it must clear for MakeSummaryTableI
// and for the line kinds 0x2002 and 0x2005.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace {

using SummaryExport = std::int32_t(KAVMIR_CALL*)(const ReportRequest*,
                                                 std::uint8_t*);

struct Form {
  const char* name;
  SummaryExport run;
  bool always_clears_speed;
};

constexpr Form kForms[] = {
    {"MakeSummaryTable", MakeSummaryTable, false},
    {"MakeSummaryTableI", MakeSummaryTableI, true},
};

constexpr std::size_t kHourField = sizeof(SummarySwitches::PeriodStartHour);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  const Form& form = kForms[input.Byte() % std::size(kForms)];
  const std::int32_t line_kind = input.Int32();

  // The record in a heap block of its own size; unused bytes hold 0xA5.
  std::vector<std::uint8_t> record(sizeof(SummarySwitches), 0xA5);
  const std::vector<std::uint8_t> switches =
      input.Switches(KAVMIR_SUMMARY_SWITCH_COUNT);
  std::memcpy(record.data(), switches.data(), switches.size());
  const std::string start_hour = input.Bytes(kHourField);
  const std::string end_hour = input.Bytes(kHourField);
  std::memcpy(record.data() + offsetof(SummarySwitches, PeriodStartHour),
              start_hour.data(), kHourField);
  std::memcpy(record.data() + offsetof(SummarySwitches, PeriodEndHour),
              end_hour.data(), kHourField);
  std::uint8_t* speed = record.data() + offsetof(SummarySwitches, NominalSpeed);
  speed[0] = input.Byte();
  const std::string speed_text = input.Bytes(speed[0]);
  std::memcpy(speed + 1, speed_text.data(), speed_text.size());
  const kavmir_fuzz::CallPaths files = input.Files();

  std::vector<std::uint8_t> expected = record;
  if (form.always_clears_speed || line_kind == KAVMIR_LINE_KIND_JOINED ||
      line_kind == KAVMIR_LINE_KIND_TCPIP) {
    expected[KAVMIR_SUMMARY_SPEED_SECTION] = 0;
  }
  {
    kavmir_fuzz::Poison poison;
    poison.BehindText(record.data() + offsetof(SummarySwitches, NominalSpeed),
                      KAVMIR_SHORT_TEXT_SIZE);
    kavmir_fuzz::RunTableCall(
        {.name = form.name,
         .opens = kavmir_fuzz::Opens::kWorkThenReport,
         .texts_from_work_file = false,  // the nominal speed text is shown
         .run =
             [&](const ReportRequest* request) {
               return form.run(request, record.data());
             }},
        files, line_kind);
  }
  if (record != expected) {
    kavmir_fuzz::Fail(form.name, "the record is not the host's as expected");
  }
  return 0;
}
