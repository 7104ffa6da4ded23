#include "work_files.h"

#include "page/cp866.h"

namespace kavmir_test {
namespace {

void AddLine(std::string_view utf8, std::string_view line_end,
             std::string* out) {
  std::string bytes;
  if (!kavmir::Utf8ToCp866(utf8, &bytes)) bytes = "<not CP866>";
  *out += bytes;
  *out += line_end;
}

}  // namespace

std::string Stamp(std::string_view clock) {
  return "13.12.2026  " + std::string(clock);
}

std::string SessionWorkFile(const std::vector<Session>& sessions,
                            SessionFile kind, std::string_view line_end) {
  std::string file;
  for (const Session& s : sessions) {
    AddLine(s.flags, line_end, &file);
    if (kind == SessionFile::kNumbered) AddLine(s.line_number, line_end, &file);
    for (const std::string* line :
         {&s.address, &s.akas, &s.station, &s.sysop, &s.mailer, &s.speed,
          &s.sent, &s.received, &s.cps, &s.start, &s.end}) {
      AddLine(*line, line_end, &file);
    }
  }
  return file;
}

}  // namespace kavmir_test
