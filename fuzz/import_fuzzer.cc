// SPDX-License-Identifier: MIT
//
// The import of binkd's logs: ImportBinkdLogs on one or two logs of any
// bytes (the first one gzip-compressed or not, so that rotation across
// files and the gzip reader are reached), in one of four zones, with the
// year given or inferred, then every work file it wrote read back by the
// report library's tables.
//
// Input (import_input.h):
//
//   byte 0     options: bit 0 gzip the first log, bit 1 as two gzip
//              members, bits 2-3 the zone (UTC, CET-1CEST, EST5EDT, Lord
//              Howe's half-hour change), bit 4 the JSON account too, bit 5
//              the period 12 December to 1 January, bits 6-7 the year
//              (0 to 2: inferred from one of three modification times;
//              3: given)
//   byte 1     the year when given: 1990 + the byte
//   the rest   the logs: the first up to a line "=== next log ===", the
//              second after it (one log without that line)
//
// The logs and the work folder lie in this process's folder (call_check.h),
// the work folder emptied before every import. What is checked, besides
// what the sanitizers check:
//
//  - The import is done or refuses the logs as not binkd's; it fails to
//    read a log only when a log the harness did not compress starts with
//    gzip's magic bytes; it never fails to write. A refused import leaves
//    the work folder empty (no work file, no temporary file).
//  - Done: the work folder holds the five work files (and the JSON when
//    asked) and nothing else.
//  - Every work file keeps the writer's rules: every line ends in CR LF; no
//    control byte (below 0x20 but CR and LF, 0x7F); whole records of 12
//    (sessions.txt), 13 (sessions-numbered.txt, links.txt) or 17
//    (traffic.txt) lines; integer lines are decimal 0 to 2147483647; text
//    lines hold at most 255 bytes; stamps read "DD Mon YYYY HH:MM:SS" (the
//    clock in characters 13 to 17, ':' at 15) with a date that exists;
//    link times read "HH:MM".
//  - The records agree with each other and with the ImportResult: the
//    numbered file is the plain one with a line number from 1 to the slots
//    used; as many sessions, incoming, outgoing and aborted ones, links
//    and traffic records as the counts say; session flags are TCP/IP and
//    one direction (and aborted); no session ends before it starts, starts
//    outside the days the result gives or outside the period; a session's
//    rate is its bytes over its seconds (the end stamp is the start plus
//    the true length), at least as far as clamped values tell; the links
//    hold the sessions of their addresses (their counts, at least the bytes
//    of each, and while nothing was clamped their bytes, time, rate,
//    directions and last start), the busiest first; traffic records follow
//    the links one for one.
//  - The lines file parses (ParseLinesFile) into one line whose days back
//    count from the first day (or the period's) to 13 December 2026.
//  - The JSON account is JSON (RFC 8259, UTF-8) whose "sessions" and
//    "links" arrays hold as many as the counts say, and whose numbers (all
//    counts of something) are not negative.
//  - The report library reads every file, each call with RunTableCall's
//    checks and result 21: MakeSummaryTableI, MakeDetailTable and
//    MakeBusyHistogram on sessions.txt, MakeDetailTableI on
//    sessions-numbered.txt, MakeLinkTable, MakeExtendedTable and
//    MakeLinkHistogram on links.txt, MakeTransferTable on traffic.txt,
//    MakeLinesTable on the lines file's records.

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "binkd_import.h"
#include "call_check.h"
#include "civil_time.h"
#include "fuzz_input.h"
#include "import_input.h"
#include "kavmir/kavmir.h"
#include "lines_file.h"
#include "time_zone.h"
#include "work_writer.h"

namespace {

namespace fs = std::filesystem;
using kavmir_import::CivilDate;
using kavmir_import::CivilTime;
using kavmir_import::DaysFromCivil;
using kavmir_import::ImportResult;
using kavmir_import::ImportStatus;

constexpr CivilDate kToday{2026, 12, 13};
constexpr std::int64_t kIntegerMax = kavmir_import::kWorkIntegerMax;
constexpr std::string_view kJsonFile = "import.json";

[[noreturn]] void Fail(std::string_view what) {
  kavmir_fuzz::Fail("ImportBinkdLogs", what);
}

// --- Files -------------------------------------------------------------------

struct Folders {
  std::string logs;  // the logs given to the import
  std::string work;  // its work folder
};

const Folders& GetFolders() {
  static const Folders folders = [] {
    const fs::path base = fs::path(kavmir_fuzz::ProcessFolder()) / "import";
    Folders made{(base / "logs").string(), (base / "work").string()};
    std::error_code error;
    fs::create_directories(made.logs, error);
    if (error) Fail("harness: cannot make " + made.logs);
    return made;
  }();
  return folders;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr ||
      (!bytes.empty() &&
       std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())) {
    Fail("harness: cannot write " + path);
  }
  std::fclose(file);
}

std::string ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) Fail("cannot open " + path);
  std::string bytes;
  char chunk[8192];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

// `text` gzip-compressed, as one member or as two (its first half, then
// the rest).
std::string Gzip(std::string_view text, bool two_members) {
  const auto member = [](std::string_view part) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      Fail("harness: deflateInit2");
    }
    std::string out(deflateBound(&z, static_cast<uLong>(part.size())) + 64,
                    '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    z.avail_in = static_cast<uInt>(part.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fail("harness: deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  };
  if (!two_members) return member(text);
  const std::size_t half = text.size() / 2;
  return member(text.substr(0, half)) + member(text.substr(half));
}

bool StartsAsGzip(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\x1F' && bytes[1] == '\x8B';
}

// --- Options -----------------------------------------------------------------

const kavmir_import::TimeZone& Zone(int index) {
  static const std::vector<kavmir_import::TimeZone> zones = [] {
    std::vector<kavmir_import::TimeZone> loaded;
    for (const std::string_view name : kavmir_fuzz::kImportZones) {
      std::string error;
      std::optional<kavmir_import::TimeZone> zone =
          kavmir_import::TimeZone::Load(name, &error);
      if (!zone) Fail("harness: the zone " + std::string(name) + ": " + error);
      loaded.push_back(*zone);
    }
    return loaded;
  }();
  return zones[static_cast<std::size_t>(index)];
}

// --- Work-file lines ---------------------------------------------------------

enum class Kind { kInteger, kText, kStamp, kDuration };
using Record = std::vector<std::string_view>;

constexpr Kind I = Kind::kInteger;
constexpr Kind T = Kind::kText;
constexpr Kind S = Kind::kStamp;
constexpr Kind D = Kind::kDuration;
const std::vector<Kind> kSessionLayout = {I, T, T, T, T, T, T, I, I, I, S, S};
const std::vector<Kind> kNumberedLayout = {I, I, T, T, T, T, T,
                                           T, I, I, I, S, S};
const std::vector<Kind> kLinkLayout = {I, T, T, T, T, T, T, I, I, I, D, S, I};
const std::vector<Kind> kTrafficLayout = {T, I, I, I, I, I, I, I, I,
                                          I, I, I, I, I, I, I, I};

// Session lines (plain form), link lines and traffic lines, 0-based.
enum SessionLine {
  kFlags = 0,
  kAddress = 1,
  kSent = 7,
  kReceived = 8,
  kCps = 9,
  kStart = 10,
  kEnd = 11
};
enum LinkLine {
  kLinkFlags = 0,
  kLinkAddress = 1,
  kLinkSent = 7,
  kLinkReceived = 8,
  kLinkCps = 9,
  kLinkTime = 10,
  kLinkLast = 11,
  kLinkSessions = 12
};

bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

std::int64_t Number(std::string_view digits) {
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The civil time of a stamp "DD Mon YYYY HH:MM:SS", or nothing.
std::optional<CivilTime> StampTime(std::string_view stamp) {
  static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                                   "May", "Jun", "Jul", "Aug",
                                                   "Sep", "Oct", "Nov", "Dec"};
  if (stamp.size() != 20 || stamp[2] != ' ' || stamp[6] != ' ' ||
      stamp[11] != ' ' || stamp[14] != ':' || stamp[17] != ':' ||
      !Digits(stamp.substr(0, 2)) || !Digits(stamp.substr(7, 4)) ||
      !Digits(stamp.substr(12, 2)) || !Digits(stamp.substr(15, 2)) ||
      !Digits(stamp.substr(18, 2))) {
    return std::nullopt;
  }
  CivilTime time;
  const auto month =
      std::find(std::begin(kMonths), std::end(kMonths), stamp.substr(3, 3));
  if (month == std::end(kMonths)) return std::nullopt;
  time.date.month = static_cast<int>(month - std::begin(kMonths)) + 1;
  time.date.year = Number(stamp.substr(7, 4));
  time.date.day = static_cast<int>(Number(stamp.substr(0, 2)));
  time.hour = static_cast<int>(Number(stamp.substr(12, 2)));
  time.minute = static_cast<int>(Number(stamp.substr(15, 2)));
  time.second = static_cast<int>(Number(stamp.substr(18, 2)));
  if (time.date.day < 1 ||
      time.date.day >
          kavmir_import::DaysInMonth(time.date.year, time.date.month) ||
      time.hour > 23 || time.minute > 59 || time.second > 59) {
    return std::nullopt;
  }
  return time;
}

// A link's time on line, "HH:MM" (hours of two digits or more), in
// minutes, or -1.
std::int64_t DurationMinutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 ||
      text.size() != colon + 3 || !Digits(text.substr(0, colon)) ||
      !Digits(text.substr(colon + 1)) || Number(text.substr(colon + 1)) > 59 ||
      colon > 15) {
    return -1;
  }
  return Number(text.substr(0, colon)) * 60 + Number(text.substr(colon + 1));
}

// The records of a work file, each line checked by the writer's rules and
// its kind in `layout`.
std::vector<Record> Records(const std::string& name, std::string_view bytes,
                            const std::vector<Kind>& layout) {
  const auto fail = [&](const std::string& what) { Fail(name + ": " + what); };
  std::vector<Record> records;
  Record record;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) fail("a line without CR LF at its end");
    if (lf == at || bytes[lf - 1] != '\r') fail("an LF without a CR");
    const std::string_view line = bytes.substr(at, lf - 1 - at);
    at = lf + 1;
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", byte);
        fail(
            std::string("a control byte ") + code + " in line " +
            std::to_string(records.size() * layout.size() + record.size() + 1));
      }
    }
    const auto where = [&] {
      return "line " + std::to_string(record.size() + 1) + " of record " +
             std::to_string(records.size() + 1) + " (\"" +
             std::string(line.substr(0, 40)) + "\")";
    };
    switch (layout[record.size()]) {
      case Kind::kInteger:
        if (!Digits(line) || line.size() > 10 || Number(line) > kIntegerMax) {
          fail(where() + " is not an integer from 0 to 2147483647");
        }
        break;
      case Kind::kText:
        break;
      case Kind::kStamp:
        if (!StampTime(line)) fail(where() + " is not a stamp");
        break;
      case Kind::kDuration:
        if (DurationMinutes(line) < 0) fail(where() + " is not a time HH:MM");
        break;
    }
    if (line.size() > kavmir_import::kWorkTextMax) {
      fail(where() + " is longer than 255 bytes");
    }
    record.push_back(line);
    if (record.size() == layout.size()) {
      records.push_back(std::move(record));
      record.clear();
    }
  }
  if (!record.empty()) {
    fail("ends inside a record, after line " + std::to_string(record.size()));
  }
  return records;
}

std::int64_t WallOf(std::string_view stamp) {
  return kavmir_import::WallSeconds(*StampTime(stamp));
}

// --- JSON --------------------------------------------------------------------

// A strict reader of the JSON account: RFC 8259 with UTF-8 strings. It
// counts the elements of the top-level object's arrays by key.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void Document() {
    Space();
    Value(0, "");
    Space();
    if (at_ != text_.size()) Bad("text after the value");
  }
  std::int64_t ArraySize(const std::string& key) const {
    const auto found = arrays_.find(key);
    return found == arrays_.end() ? -1 : found->second;
  }

 private:
  [[noreturn]] void Bad(const std::string& what) const {
    Fail("the JSON account: " + what + " at byte " + std::to_string(at_));
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  void Expect(char c) {
    if (Peek() != c) Bad(std::string("'") + c + "' expected");
    ++at_;
  }
  void Space() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' ||
                        Peek() == '\r')) {
      ++at_;
    }
  }

  void Value(int depth, const std::string& key) {
    if (depth > 64) Bad("nesting too deep");
    switch (Peek()) {
      case '{':
        Object(depth);
        return;
      case '[': {
        const std::int64_t count = Array(depth);
        if (depth == 1) arrays_[key] = count;
        return;
      }
      case '"':
        (void)String();
        return;
      case 't':
        Word("true");
        return;
      case 'f':
        Word("false");
        return;
      case 'n':
        Word("null");
        return;
      default:
        NumberValue();
    }
  }

  void Object(int depth) {
    Expect('{');
    Space();
    if (Peek() == '}') {
      ++at_;
      return;
    }
    for (;;) {
      Space();
      const std::string key = String();
      Space();
      Expect(':');
      Space();
      Value(depth + 1, key);
      Space();
      if (Peek() == '}') {
        ++at_;
        return;
      }
      Expect(',');
    }
  }

  std::int64_t Array(int depth) {
    Expect('[');
    Space();
    std::int64_t count = 0;
    if (Peek() == ']') {
      ++at_;
      return count;
    }
    for (;;) {
      Space();
      Value(depth + 1, "");
      ++count;
      Space();
      if (Peek() == ']') {
        ++at_;
        return count;
      }
      Expect(',');
    }
  }

  void Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) Bad("a bad literal");
    at_ += word.size();
  }

  // Every number of the account counts something (bytes, seconds,
  // sessions, a line): none is negative.
  void NumberValue() {
    const auto digits = [&] {
      const std::size_t begin = at_;
      while (Peek() >= '0' && Peek() <= '9') ++at_;
      if (at_ == begin) Bad("a digit expected");
    };
    if (Peek() == '-') Bad("a negative number");
    if (Peek() == '0') {
      ++at_;
    } else {
      digits();
    }
    if (Peek() == '.') {
      ++at_;
      digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      digits();
    }
  }

  // A string's content (escapes kept as written; only keys are compared).
  std::string String() {
    Expect('"');
    const std::size_t begin = at_;
    for (;;) {
      if (AtEnd()) Bad("a string without its end");
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') break;
      if (byte < 0x20) Bad("a control byte in a string");
      if (byte == '\\') {
        ++at_;
        const char escape = Peek();
        if (escape == 'u') {
          for (int i = 1; i <= 4; ++i) {
            const char h = at_ + static_cast<std::size_t>(i) < text_.size()
                               ? text_[at_ + static_cast<std::size_t>(i)]
                               : '\0';
            if (!std::isxdigit(static_cast<unsigned char>(h))) {
              Bad("a bad \\u escape");
            }
          }
          at_ += 5;
        } else if (std::string_view("\"\\/bfnrt").find(escape) !=
                       std::string_view::npos &&
                   escape != '\0') {
          ++at_;
        } else {
          Bad("a bad escape");
        }
        continue;
      }
      if (byte < 0x80) {
        ++at_;
        continue;
      }
      Utf8Character();
    }
    const std::string content(text_.substr(begin, at_ - begin));
    ++at_;
    return content;
  }

  // One UTF-8 character of two to four bytes: no overlong form, no
  // surrogate, nothing above U+10FFFF.
  void Utf8Character() {
    const auto byte = [&](std::size_t i) {
      return at_ + i < text_.size() ? static_cast<unsigned char>(text_[at_ + i])
                                    : 0u;
    };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      Bad("a byte that starts no UTF-8 character");
    }
    if (byte(1) < low || byte(1) > high) Bad("invalid UTF-8");
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) Bad("invalid UTF-8");
    }
    at_ += length;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::map<std::string, std::int64_t> arrays_;
};

// --- The records against each other and the result ---------------------------

struct AddressTotals {
  std::int64_t sessions = 0;
  std::int64_t sent = 0, received = 0;
  std::int64_t most_sent = 0, most_received = 0;  // of one session
  std::int64_t seconds = 0;
  std::int32_t directions = 0;
  std::string_view last_start;
};

void CheckSessions(const std::vector<Record>& plain,
                   const std::vector<Record>& numbered,
                   const ImportResult& result,
                   const std::optional<std::pair<CivilDate, CivilDate>>& period,
                   std::map<std::string_view, AddressTotals>* addresses) {
  const kavmir_import::ImportCounts& counts = result.counts;
  if (static_cast<std::int64_t>(plain.size()) != counts.sessions) {
    Fail("sessions.txt holds " + std::to_string(plain.size()) +
         " sessions, the result counts " + std::to_string(counts.sessions));
  }
  if (numbered.size() != plain.size()) {
    Fail("sessions-numbered.txt holds another number of sessions");
  }
  if (counts.incoming + counts.outgoing != counts.sessions) {
    Fail("incoming and outgoing sessions do not add up");
  }
  std::int64_t incoming = 0, outgoing = 0, aborted = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const Record& s = plain[i];
    const Record& n = numbered[i];
    const std::string which = "session " + std::to_string(i + 1);
    if (n[0] != s[0] ||
        !std::equal(s.begin() + 1, s.end(), n.begin() + 2, n.end())) {
      Fail(which + ": the numbered record is not the plain one");
    }
    const std::int64_t slot = Number(n[1]);
    if (slot < 1 || slot > result.slots) {
      Fail(which + ": line number " + std::to_string(slot) + " of " +
           std::to_string(result.slots) + " slots");
    }
    const std::int64_t flags = Number(s[kFlags]);
    const std::int64_t direction = flags & (kavmir_import::kSessionIncoming |
                                            kavmir_import::kSessionOutgoing);
    if ((flags &
         ~(kavmir_import::kSessionTcpIp | kavmir_import::kSessionIncoming |
           kavmir_import::kSessionOutgoing | kavmir_import::kSessionAborted)) !=
            0 ||
        (flags & kavmir_import::kSessionTcpIp) == 0 ||
        (direction != kavmir_import::kSessionIncoming &&
         direction != kavmir_import::kSessionOutgoing)) {
      Fail(which + ": flags " + std::string(s[kFlags]));
    }
    incoming += direction == kavmir_import::kSessionIncoming ? 1 : 0;
    outgoing += direction == kavmir_import::kSessionOutgoing ? 1 : 0;
    aborted += (flags & kavmir_import::kSessionAborted) != 0 ? 1 : 0;

    const CivilTime start = *StampTime(s[kStart]);
    const std::int64_t seconds = WallOf(s[kEnd]) - WallOf(s[kStart]);
    if (seconds < 0) Fail(which + ": it ends before it starts");
    const std::int64_t day = DaysFromCivil(start.date);
    if (!result.first_day || !result.last_day ||
        day < DaysFromCivil(*result.first_day) ||
        day > DaysFromCivil(*result.last_day)) {
      Fail(which + ": it starts outside the days of the result");
    }
    if (period && (day < DaysFromCivil(period->first) ||
                   day > DaysFromCivil(period->second))) {
      Fail(which + ": it starts outside the period");
    }

    // The rate: the bytes over the seconds. Clamped byte counts are lower
    // bounds of the true ones.
    const std::int64_t sent = Number(s[kSent]);
    const std::int64_t received = Number(s[kReceived]);
    const std::int64_t cps = Number(s[kCps]);
    if (seconds == 0) {
      if (cps != 0) Fail(which + ": a rate without time");
    } else {
      const std::int64_t shown = (sent + received) / seconds;
      if (cps < std::min(shown, kIntegerMax)) {
        Fail(which + ": rate " + std::to_string(cps) + " below " +
             std::to_string(sent) + " + " + std::to_string(received) +
             " bytes in " + std::to_string(seconds) + " s");
      }
      if (sent < kIntegerMax && received < kIntegerMax &&
          cps != std::min(shown, kIntegerMax)) {
        Fail(which + ": rate " + std::to_string(cps) + ", not " +
             std::to_string(shown));
      }
    }

    AddressTotals& totals = (*addresses)[s[kAddress]];
    ++totals.sessions;
    totals.sent += sent;
    totals.received += received;
    totals.most_sent = std::max(totals.most_sent, sent);
    totals.most_received = std::max(totals.most_received, received);
    totals.seconds += seconds;
    totals.directions |= static_cast<std::int32_t>(direction);
    totals.last_start = s[kStart];
  }
  if (incoming != counts.incoming || outgoing != counts.outgoing ||
      aborted != counts.aborted) {
    Fail("incoming, outgoing or aborted sessions not as the result counts");
  }
  if (plain.empty() != !result.first_day.has_value()) {
    Fail("the result's first day and the sessions disagree");
  }
}

void CheckLinks(const std::vector<Record>& links,
                const std::vector<Record>& traffic, const ImportResult& result,
                const std::map<std::string_view, AddressTotals>& addresses) {
  if (static_cast<std::int64_t>(links.size()) != result.counts.links ||
      traffic.size() != links.size()) {
    Fail("links.txt holds " + std::to_string(links.size()) +
         " links and traffic.txt " + std::to_string(traffic.size()) +
         ", the result counts " + std::to_string(result.counts.links));
  }
  const bool clamped = result.counts.values_clamped != 0;
  std::map<std::string_view, std::vector<const Record*>> by_address;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Record& link = links[i];
    const std::string which = "link " + std::to_string(i + 1);
    if (traffic[i][0] != link[kLinkAddress]) {
      Fail(which + ": its traffic record has another address");
    }
    const std::int64_t flags = Number(link[kLinkFlags]);
    if ((flags &
         ~(kavmir_import::kSessionTcpIp | kavmir_import::kSessionIncoming |
           kavmir_import::kSessionOutgoing)) != 0 ||
        (flags & kavmir_import::kSessionTcpIp) == 0 ||
        (flags & (kavmir_import::kSessionIncoming |
                  kavmir_import::kSessionOutgoing)) == 0) {
      Fail(which + ": flags " + std::string(link[kLinkFlags]));
    }
    if (!clamped && i > 0 &&
        Number(link[kLinkSent]) + Number(link[kLinkReceived]) >
            Number(links[i - 1][kLinkSent]) +
                Number(links[i - 1][kLinkReceived])) {
      Fail(which + ": busier than the link before it");
    }
    by_address[link[kLinkAddress]].push_back(&link);
  }

  // The sessions of an address are those of its link. Texts of two remotes
  // may read the same once written (cut at 255 bytes, or UTF-8 that CP866
  // lacks turned into "?"), and sessions of no remote read "?".
  for (const auto& [address, list] : by_address) {
    const auto found = addresses.find(address);
    if (found == addresses.end()) {
      Fail("the link " + std::string(address) + " has no session");
    }
    const AddressTotals& totals = found->second;
    std::int64_t sessions = 0;
    for (const Record* link : list) sessions += Number((*link)[kLinkSessions]);
    if (address == "?" ? sessions > totals.sessions
                       : sessions != totals.sessions) {
      Fail("the links of " + std::string(address) + " count " +
           std::to_string(sessions) + " sessions, sessions.txt " +
           std::to_string(totals.sessions));
    }
    if (list.size() != 1 || address == "?") continue;
    const Record& link = *list.front();
    const std::string which = "link " + std::string(address);
    // A link moved at least what any of its sessions moved (clamped values
    // too are at most the true ones).
    if (Number(link[kLinkSent]) < totals.most_sent ||
        Number(link[kLinkReceived]) < totals.most_received) {
      Fail(which + ": fewer bytes than one of its sessions");
    }
    if (clamped) continue;
    if (Number(link[kLinkSent]) != totals.sent ||
        Number(link[kLinkReceived]) != totals.received) {
      Fail(which + ": bytes not those of its sessions");
    }
    if (DurationMinutes(link[kLinkTime]) != (totals.seconds + 30) / 60) {
      Fail(which + ": time " + std::string(link[kLinkTime]) + " for " +
           std::to_string(totals.seconds) + " s");
    }
    const std::int64_t cps =
        totals.seconds > 0 ? (totals.sent + totals.received) / totals.seconds
                           : 0;
    if (Number(link[kLinkCps]) != cps) Fail(which + ": rate");
    if ((Number(link[kLinkFlags]) & ~kavmir_import::kSessionTcpIp) !=
        totals.directions) {
      Fail(which + ": directions not those of its sessions");
    }
    if (link[kLinkLast] != totals.last_start) {
      Fail(which + ": last session " + std::string(link[kLinkLast]) +
           ", its sessions' last start " + std::string(totals.last_start));
    }
  }
}

// --- The tables --------------------------------------------------------------

using TableExport = std::int32_t(KAVMIR_CALL*)(const ReportRequest*,
                                               std::uint8_t*);

kavmir_fuzz::CallPaths FilesOf(std::string work) {
  kavmir_fuzz::CallPaths files;
  files.work_bytes = std::move(work);
  return files;
}

void Table(const char* name, TableExport run, const std::string& work,
           std::int32_t line_kind, std::vector<std::uint8_t> switches,
           kavmir_fuzz::Opens opens = kavmir_fuzz::Opens::kReportThenWork,
           bool head_before_work = false) {
  kavmir_fuzz::RunTableCall({.name = name,
                             .opens = opens,
                             .head_before_work = head_before_work,
                             .run =
                                 [&](const ReportRequest* request) {
                                   return run(request, switches.data());
                                 }},
                            FilesOf(work), line_kind);
}

// A period hour field: the length byte and up to two characters.
void HourField(std::string_view text, std::uint8_t* field) {
  field[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

void ReadBack(const std::string& sessions, const std::string& numbered,
              const std::string& links, const std::string& traffic,
              const std::vector<LineRecord>& lines,
              const ImportResult& result) {
  // The summary over the period, as the node's report makes it: days x 24
  // hours x the sessions open at once, at most 9999 hours, in the two hour
  // fields (the first two digits in the end field).
  const std::int64_t days = result.first_day && result.last_day
                                ? DaysFromCivil(*result.last_day) -
                                      DaysFromCivil(*result.first_day) + 1
                                : 1;
  const std::string hours = std::to_string(std::min<std::int64_t>(
      9999, std::max<std::int64_t>(days, 1) * 24 *
                std::max<std::int64_t>(result.slots, 1)));
  std::vector<std::uint8_t> summary(sizeof(SummarySwitches), 0);
  std::fill_n(summary.begin(), KAVMIR_SUMMARY_SWITCH_COUNT, 1);
  HourField(std::string_view(hours).substr(0, 2),
            summary.data() + offsetof(SummarySwitches, PeriodEndHour));
  HourField(hours.size() > 2 ? std::string_view(hours).substr(2) : "",
            summary.data() + offsetof(SummarySwitches, PeriodStartHour));
  kavmir_fuzz::RunTableCall(
      {.name = "MakeSummaryTableI",
       .opens = kavmir_fuzz::Opens::kWorkThenReport,
       .texts_from_work_file = false,  // as summary_fuzzer: the speed text
       .run =
           [&](const ReportRequest* request) {
             return MakeSummaryTableI(request, summary.data());
           }},
      FilesOf(sessions), KAVMIR_LINE_KIND_JOINED);

  const std::vector<std::uint8_t> detail(KAVMIR_DETAIL_SWITCH_COUNT, 1);
  Table("MakeDetailTable", MakeDetailTable, sessions, KAVMIR_LINE_KIND_TCPIP,
        detail);
  Table("MakeDetailTableI", MakeDetailTableI, numbered, KAVMIR_LINE_KIND_TCPIP,
        detail);
  const auto period = std::make_unique<BusyPeriod>(BusyPeriod{0, 24});
  kavmir_fuzz::RunTableCall({.name = "MakeBusyHistogram",
                             .opens = kavmir_fuzz::Opens::kWorkThenAnyReport,
                             .run =
                                 [&](const ReportRequest* request) {
                                   return MakeBusyHistogram(request,
                                                            period.get());
                                 }},
                            FilesOf(sessions), 0);

  Table("MakeLinkTable", MakeLinkTable, links, 0,
        std::vector<std::uint8_t>(KAVMIR_LINK_SWITCH_COUNT, 1),
        kavmir_fuzz::Opens::kReportThenWork, true);
  Table("MakeExtendedTable", MakeExtendedTable, links, 0,
        std::vector<std::uint8_t>(KAVMIR_EXTENDED_SWITCH_COUNT, 1),
        kavmir_fuzz::Opens::kWorkThenReport);
  Table("MakeLinkHistogram", MakeLinkHistogram, links, 0,
        std::vector<std::uint8_t>(KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT, 1));
  Table("MakeTransferTable", MakeTransferTable, traffic, 0,
        std::vector<std::uint8_t>(KAVMIR_TRANSFER_SWITCH_COUNT, 1),
        kavmir_fuzz::Opens::kReportThenWork, true);

  std::unique_ptr<LineRecord[]> records(new LineRecord[lines.size()]);
  std::copy(lines.begin(), lines.end(), records.get());
  const auto count =
      std::make_unique<std::int32_t>(static_cast<std::int32_t>(lines.size()));
  kavmir_fuzz::RunTableCall(
      {.name = "MakeLinesTable",
       .opens = kavmir_fuzz::Opens::kReportOnly,
       .texts_from_work_file = false,  // the names come from the records
       .run =
           [&](const ReportRequest* request) {
             return MakeLinesTable(request, records.get(), count.get());
           }},
      FilesOf(""), 0);
}

// --- One input ---------------------------------------------------------------

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) Fail("harness: cannot list " + folder);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const kavmir_fuzz::ImportInput input =
      kavmir_fuzz::ReadImportInput(data, size);
  const Folders& folders = GetFolders();
  std::error_code error;
  fs::remove_all(folders.work, error);
  fs::create_directories(folders.work, error);
  if (error) Fail("harness: cannot make " + folders.work);

  // The logs: the older one first, compressed when asked.
  kavmir_import::ImportOptions options;
  bool raw_gzip = false;  // a log the harness did not compress looks gzip
  const bool gzip = (input.options & kavmir_fuzz::kImportGzip) != 0;
  const std::string first =
      folders.logs + (gzip ? "/binkd.log.1.gz" : "/binkd.log.1");
  if (gzip) {
    WriteFile(first, Gzip(input.first, (input.options &
                                        kavmir_fuzz::kImportTwoMembers) != 0));
  } else {
    WriteFile(first, input.first);
    raw_gzip = StartsAsGzip(input.first);
  }
  options.logs.push_back(first);
  if (input.second) {
    const std::string second = folders.logs + "/binkd.log";
    WriteFile(second, *input.second);
    raw_gzip = raw_gzip || StartsAsGzip(*input.second);
    options.logs.push_back(second);
  }

  options.zone = Zone(input.zone());
  options.out_dir = folders.work;
  if ((input.options & kavmir_fuzz::kImportJson) != 0) {
    options.json_path = folders.work + "/" + std::string(kJsonFile);
  }
  options.today = kToday;
  std::int64_t period_year = 2026;
  if (input.year_mode() == kavmir_fuzz::kImportYearGiven) {
    options.year = kavmir_fuzz::kImportFirstYear + input.year;
    period_year = *options.year;
  } else {
    options.reference_time =
        kavmir_fuzz::kImportReferenceTimes[static_cast<std::size_t>(
            input.year_mode())];
  }
  std::optional<std::pair<CivilDate, CivilDate>> period;
  if ((input.options & kavmir_fuzz::kImportPeriod) != 0) {
    period.emplace(CivilDate{period_year, 12, 12},
                   CivilDate{period_year + 1, 1, 1});
    options.from = period->first;
    options.to = period->second;
  }

  const ImportResult result = kavmir_import::ImportBinkdLogs(options);

  const std::vector<std::string> left = FolderEntries(folders.work);
  switch (result.status) {
    case ImportStatus::kDone:
      break;
    case ImportStatus::kLogNotRead:
      if (!raw_gzip) Fail("a log not read: " + result.error);
      [[fallthrough]];
    case ImportStatus::kNotBinkdLog:
      if (result.error.empty()) Fail("a refusal without a reason");
      if (!left.empty()) {
        Fail("a refused import left " + left.front() + " in the work folder");
      }
      return 0;
    case ImportStatus::kOutputFailed:
      Fail("could not write: " + result.error);
  }

  std::vector<std::string> expected = {
      kavmir_import::kLinesFile, kavmir_import::kLinksFile,
      kavmir_import::kNumberedSessionsFile, kavmir_import::kSessionsFile,
      kavmir_import::kTrafficFile};
  if (!options.json_path.empty()) expected.emplace_back(kJsonFile);
  std::sort(expected.begin(), expected.end());
  if (left != expected) {
    std::string names;
    for (const std::string& name : left) names += " " + name;
    Fail("the work folder holds:" + names);
  }
  if (options.year ? result.first_year != *options.year || result.year_inferred
                   : !result.year_inferred) {
    Fail("the year is not the one given, or not inferred");
  }

  const auto path = [&](const char* name) { return folders.work + "/" + name; };
  const std::string sessions = ReadFile(path(kavmir_import::kSessionsFile));
  const std::string numbered =
      ReadFile(path(kavmir_import::kNumberedSessionsFile));
  const std::string links = ReadFile(path(kavmir_import::kLinksFile));
  const std::string traffic = ReadFile(path(kavmir_import::kTrafficFile));
  const std::string lines_text = ReadFile(path(kavmir_import::kLinesFile));

  std::map<std::string_view, AddressTotals> addresses;
  CheckSessions(
      Records(kavmir_import::kSessionsFile, sessions, kSessionLayout),
      Records(kavmir_import::kNumberedSessionsFile, numbered, kNumberedLayout),
      result, period, &addresses);
  CheckLinks(Records(kavmir_import::kLinksFile, links, kLinkLayout),
             Records(kavmir_import::kTrafficFile, traffic, kTrafficLayout),
             result, addresses);

  std::vector<LineRecord> lines;
  std::string lines_error;
  if (!kavmir_import::ParseLinesFile(lines_text, &lines, &lines_error)) {
    Fail("the lines file does not parse: " + lines_error);
  }
  if (lines.size() != 1) Fail("the lines file holds other than one line");
  const std::optional<CivilDate> first_day =
      period ? std::optional<CivilDate>(period->first) : result.first_day;
  const std::int64_t days_back =
      first_day ? DaysFromCivil(kToday) - DaysFromCivil(*first_day) : 0;
  std::int32_t read_back = 0;
  std::memcpy(&read_back, lines[0].DaysBack, sizeof read_back);
  if (read_back != days_back) {
    Fail("the lines file counts " + std::to_string(read_back) +
         " days back, not " + std::to_string(days_back));
  }

  if (!options.json_path.empty()) {
    const std::string text = ReadFile(options.json_path);
    JsonReader json(text);
    json.Document();
    if (json.ArraySize("sessions") != result.counts.sessions ||
        json.ArraySize("links") != result.counts.links) {
      Fail("the JSON account holds other sessions or links than counted");
    }
  }

  ReadBack(sessions, numbered, links, traffic, lines, result);
  return 0;
}
