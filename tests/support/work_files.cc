#include "work_files.h"

#include <utility>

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

Session SessionOf(std::int32_t flags, std::string start, std::string end,
                  std::int32_t sent, std::int32_t received) {
  Session session;
  session.flags = std::to_string(flags);
  session.start = std::move(start);
  session.end = std::move(end);
  session.sent = std::to_string(sent);
  session.received = std::to_string(received);
  return session;
}

Session OrdinarySession() {
  return {.flags = "272",  // 0x110
          .line_number = "2",
          .sent = "1001",
          .received = "999",
          .cps = "1234"};
}

Session BbsCallSession() {
  return {.flags = "4352",  // 0x1100
          .line_number = "3",
          .address = "2:5020/9",
          .speed = "14400",
          .sent = "100",
          .received = "200",
          .start = Stamp("10:00:00"),
          .end = Stamp("10:30:00")};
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

std::string LinkWorkFile(const std::vector<Link>& links) {
  std::string file;
  for (const Link& link : links) {
    for (const std::string& line :
         {std::string("17"), link.address, link.akas, link.station, link.sysop,
          link.mailer, std::string("unused line 7"), std::to_string(link.sent),
          std::to_string(link.received), std::string("-3"), link.time,
          std::string("unused line 12"), std::to_string(link.sessions)}) {
      AddLine(line, "\r\n", &file);
    }
  }
  return file;
}

std::string TrafficWorkFile(const std::vector<Traffic>& records) {
  std::string file;
  for (const Traffic& record : records) {
    AddLine(record.address, "\r\n", &file);
    for (const std::string& value : record.values) {
      AddLine(value, "\r\n", &file);
    }
  }
  return file;
}

}  // namespace kavmir_test
