// SPDX-License-Identifier: MIT

#include "work_files.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "cp866.h"

namespace kavmir_test {
namespace {

using kavmir_import::WorkWriteCounts;

// Every line of a work file ends in this pair; WithLine and WithLineEnds find lines only by it, so
// a bare CR or LF stays inside a line.
constexpr std::string_view kCrLf = "\r\n";

// A UTF-8 text must hold only characters CP866 has: the writer would put a
// "?" in place of the others.
void CheckText(std::string_view text) {
  // Only a text that is valid UTF-8 is converted and checked; a text already in CP866 bytes is not
  // valid UTF-8 and passes here as it stands. Lengths and control bytes are left to the writer's
  // counts, checked in CheckCounts.
  std::string cp866;
  if (kavmir_import::IsValidUtf8(text) &&
      !kavmir_import::Utf8ToCp866(text, &cp866)) {
    throw std::invalid_argument("a text with a character CP866 lacks: " +
                                std::string(text));
  }
}

// Pointers let each caller list its record's text fields without copying them.
void CheckTexts(std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) CheckText(*text);
}

// What the writer changed is not what the test asked for.
void CheckCounts(const WorkWriteCounts& counts, std::string_view what) {
  // The counts add up over every record of a file, so one check after the loop catches a change in
  // any record. The message names the function, not the record.
  if (counts.values_clamped != 0 || counts.texts_cut != 0 ||
      counts.texts_cleaned != 0) {
    throw std::invalid_argument(
        std::string(what) +
        ": a value the writer changes (an integer outside 0..2147483647, "
        "a control byte or more than 255 bytes); write it with WithLine");
  }
}

}  // namespace

// The prefix is ten characters and two spaces, so `clock` starts at character 13;
// Stamp("10:30:00") ends in "  10:30:00".
std::string Stamp(std::string_view clock) {
  return "13.12.2026  " + std::string(clock);
}

// The other fields keep Session's defaults: Station, Sysop, Mailer, 33600 and the default
// addresses.
Session SessionOf(std::int32_t flags, std::string start, std::string end,
                  std::int64_t sent, std::int64_t received) {
  Session session;
  session.flags = flags;
  session.start = std::move(start);
  session.end = std::move(end);
  session.sent = sent;
  session.received = received;
  return session;
}

// Fields not named (the texts, start and end) keep Session's defaults, which the test's
// kOrdinaryTail spells out line by line.
Session OrdinarySession() {
  return {.flags = 272,  // 0x110
          .line_number = 2,
          .sent = 1001,
          .received = 999,
          .cps = 1234};
}

Session BbsCallSession() {
  return {.flags = 4352,  // 0x1100
          .line_number = 3,
          .address = "2:5020/9",
          .speed = "14400",
          .sent = 100,
          .received = 200,
          .start = Stamp("10:00:00"),
          .end = Stamp("10:30:00")};
}

// Texts are checked before the writer sees them, and every record is appended to one string.
// `kind` decides whether the line number is written after the flags; each Session carries one even
// when the plain form leaves it out.
std::string SessionWorkFile(const std::vector<Session>& sessions,
                            SessionFile kind) {
  std::string file;
  WorkWriteCounts counts;
  for (const Session& s : sessions) {
    CheckTexts({&s.address, &s.akas, &s.station, &s.sysop, &s.mailer, &s.speed,
                &s.start, &s.end});
    const kavmir_import::WorkSession session = {.flags = s.flags,
                                                .line_number = s.line_number,
                                                .address = s.address,
                                                .akas = s.akas,
                                                .station = s.station,
                                                .sysop = s.sysop,
                                                .mailer = s.mailer,
                                                .speed = s.speed,
                                                .sent = s.sent,
                                                .received = s.received,
                                                .cps = s.cps,
                                                .start = s.start,
                                                .end = s.end};
    kavmir_import::AppendSessionRecord(session, kind, &file, &counts);
  }
  CheckCounts(counts, "SessionWorkFile");
  return file;
}

std::string LinkWorkFile(const std::vector<Link>& links) {
  std::string file;
  WorkWriteCounts counts;
  for (const Link& l : links) {
    CheckTexts({&l.address, &l.akas, &l.station, &l.sysop, &l.mailer, &l.speed,
                &l.time, &l.last_session});
    const kavmir_import::WorkLink link = {.flags = l.flags,
                                          .address = l.address,
                                          .akas = l.akas,
                                          .station = l.station,
                                          .sysop = l.sysop,
                                          .mailer = l.mailer,
                                          .speed = l.speed,
                                          .sent = l.sent,
                                          .received = l.received,
                                          .cps = 0,
                                          .time = l.time,
                                          .last_session = l.last_session,
                                          .sessions = l.sessions};
    std::string record;
    kavmir_import::AppendLinkRecord(link, &record, &counts);
    file += WithLine(std::move(record), kLinkLines, 0, 10, "-3");
  }
  CheckCounts(counts, "LinkWorkFile");
  return file;
}

Traffic TrafficOf(std::string address, const std::vector<std::int64_t>& lines) {
  if (lines.size() != 16) {
    throw std::invalid_argument(
        "a traffic record has 16 values after its "
        "address, not " +
        std::to_string(lines.size()));
  }
  Traffic traffic;
  traffic.address = std::move(address);
  for (std::size_t kind = 0; kind < kavmir_import::kTrafficKinds; ++kind) {
    traffic.bytes_received[kind] = lines[2 * kind];
    traffic.bytes_sent[kind] = lines[2 * kind + 1];
    traffic.items_received[kind] = lines[8 + kind];
    traffic.items_sent[kind] = lines[12 + kind];
  }
  return traffic;
}

// Only the address is a text; the integers are left to the writer's counts, so a negative value
// throws after the loop.
std::string TrafficWorkFile(const std::vector<Traffic>& records) {
  std::string file;
  WorkWriteCounts counts;
  for (const Traffic& record : records) {
    CheckText(record.address);
    kavmir_import::AppendTrafficRecord(record, &file, &counts);
  }
  CheckCounts(counts, "TrafficWorkFile");
  return file;
}

std::string WithLine(std::string file, std::size_t record_lines,
                     std::size_t record, std::size_t line,
                     std::string_view bytes) {
  if (line < 1 || line > record_lines) {
    throw std::out_of_range("a record has no line " + std::to_string(line));
  }
  // Line `index` (from 0) of the file runs from `start` to `end`.
  const std::size_t index = record * record_lines + (line - 1);
  std::size_t start = 0;
  std::size_t end = file.find(kCrLf);
  for (std::size_t i = 0; i < index && end != std::string::npos; ++i) {
    start = end + kCrLf.size();
    end = file.find(kCrLf, start);
  }
  // The target line has to end in CR LF: a last line without one counts as missing, so the file's
  // final line must keep its CR LF to be replaced.
  if (end == std::string::npos) {
    throw std::out_of_range("the work file has no line " +
                            std::to_string(line) + " of record " +
                            std::to_string(record));
  }
  // Only the bytes between the line's start and its CR LF change; `bytes` goes in unchecked and
  // may itself hold CR or LF, which then split the line for later readers.
  file.replace(start, end - start, bytes);
  return file;
}

// `out` is reserved at the input's size, which fits exactly when `line_end` is two bytes.
std::string WithLineEnds(std::string_view file, std::string_view line_end) {
  std::string out;
  out.reserve(file.size());
  std::size_t start = 0;
  // Each piece up to a CR LF is copied with `line_end` after it; a CR that precedes a CR LF stays
  // part of the line before it.
  for (std::size_t end; (end = file.find(kCrLf, start)) != file.npos;
       start = end + kCrLf.size()) {
    out.append(file.substr(start, end - start));
    out.append(line_end);
  }
  // The bytes after the last CR LF (none when the file ends in one) are copied unchanged.
  out.append(file.substr(start));
  return out;
}

}  // namespace kavmir_test
