// SPDX-License-Identifier: MIT

#include "binkd_line.h"

#include <cstring>

namespace kavmir_import {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` starts with the literal `prefix`. Its length is known
// when this is compiled, so the comparison is a few word compares, not a
// call: every line goes through several of them.
template <std::size_t N>
bool StartsWith(std::string_view text, const char (&prefix)[N]) {
  return text.size() >= N - 1 && std::memcmp(text.data(), prefix, N - 1) == 0;
}

// Takes the literal `prefix` off the front of *text; false when it is not
// there.
template <std::size_t N>
bool Take(std::string_view* text, const char (&prefix)[N]) {
  if (!StartsWith(*text, prefix)) return false;
  text->remove_prefix(N - 1);
  return true;
}

// A decimal number of one or more digits, the whole text; false on
// anything else and on overflow of 64 bits.
bool ParseNumber(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

bool TwoDigits(const char* p, int* value) {
  if (!IsDigit(p[0]) || !IsDigit(p[1])) return false;
  *value = (p[0] - '0') * 10 + (p[1] - '0');
  return true;
}

int MonthOf(std::string_view name) {
  // The three letters as one number, against the twelve names.
  static constexpr std::uint32_t kMonths[12] = {
      'J' << 16 | 'a' << 8 | 'n', 'F' << 16 | 'e' << 8 | 'b',
      'M' << 16 | 'a' << 8 | 'r', 'A' << 16 | 'p' << 8 | 'r',
      'M' << 16 | 'a' << 8 | 'y', 'J' << 16 | 'u' << 8 | 'n',
      'J' << 16 | 'u' << 8 | 'l', 'A' << 16 | 'u' << 8 | 'g',
      'S' << 16 | 'e' << 8 | 'p', 'O' << 16 | 'c' << 8 | 't',
      'N' << 16 | 'o' << 8 | 'v', 'D' << 16 | 'e' << 8 | 'c'};
  if (name.size() != 3) return 0;
  const std::uint32_t key =
      static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16 |
      static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
      static_cast<unsigned char>(name[2]);
  for (int i = 0; i < 12; ++i) {
    if (key == kMonths[i]) return i + 1;
  }
  return 0;
}

bool IsMark(char c) {
  return c == '!' || c == '?' || c == '+' || c == '-' || c == ' ';
}

// "[ID] " at the front of *text: the id, and the text moved past it. The
// id is one to ten digits, at most 2^32 - 1.
bool TakeId(std::string_view* text, std::uint32_t* id) {
  const char* p = text->data();
  const std::size_t size = text->size();
  if (size == 0 || p[0] != '[') return false;
  std::uint64_t value = 0;
  std::size_t at = 1;
  const std::size_t digits_end = size < 11 ? size : 11;  // ten digits at most
  for (; at < digits_end; ++at) {
    const auto digit =
        static_cast<unsigned>(static_cast<unsigned char>(p[at])) -
        static_cast<unsigned>('0');
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  if (at == 1 || at >= size || p[at] != ']' || value > UINT32_MAX) {
    return false;
  }
  *id = static_cast<std::uint32_t>(value);
  text->remove_prefix(at + 1);
  return Take(text, " ") || text->empty();
}

// "M HH:MM [ID] text", the form binkd writes to a console: no date. Each
// line starts with 30 spaces and a CR (the terminal shows only what
// follows the CR); a capture may keep them or not.
bool IsConsoleLine(std::string_view bytes) {
  const std::size_t cr = bytes.find_first_not_of(' ');
  if (cr != std::string_view::npos && bytes[cr] == '\r') {
    bytes.remove_prefix(cr + 1);
  }
  if (bytes.size() >= 2 && IsMark(bytes[0]) && bytes[1] == ' ') {
    bytes.remove_prefix(2);
  }
  int hour = 0, minute = 0;
  if (bytes.size() < 6 || !TwoDigits(bytes.data(), &hour) || bytes[2] != ':' ||
      !TwoDigits(bytes.data() + 3, &minute) || bytes[5] != ' ') {
    return false;
  }
  bytes.remove_prefix(6);
  std::uint32_t id = 0;
  return hour < 24 && minute < 60 && TakeId(&bytes, &id);
}

// Where the two bytes `a` `b` stand first, or last, in `text` (npos when
// nowhere): as find and rfind of a two-byte text, without a call for each
// place tried.
std::size_t FindPair(std::string_view text, char a, char b) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == a && text[i + 1] == b) return i;
  }
  return std::string_view::npos;
}

std::size_t FindLastPair(std::string_view text, char a, char b) {
  for (std::size_t i = text.size(); i >= 2; --i) {
    if (text[i - 1] == b && text[i - 2] == a) return i - 2;
  }
  return std::string_view::npos;
}

// "SIZE, CPS CPS, ADDR" of a sent: or rcvd: line, in parentheses at its
// end: the part before them in *head.
bool TakeTransferTail(std::string_view rest, std::string_view* head,
                      BinkdLine* line) {
  if (rest.empty() || rest.back() != ')') return false;
  const std::size_t open = FindLastPair(rest, ' ', '(');
  if (open == std::string_view::npos) return false;
  std::string_view inner = rest.substr(open + 2, rest.size() - open - 3);
  *head = rest.substr(0, open);
  const std::size_t first = FindPair(inner, ',', ' ');
  const std::size_t second = FindLastPair(inner, ',', ' ');
  if (first == std::string_view::npos || second == first) return false;
  if (!ParseNumber(inner.substr(0, first), &line->size)) return false;
  const std::string_view cps = inner.substr(first + 2, second - first - 2);
  if (cps.size() < 4 || cps.substr(cps.size() - 4) != " CPS") return false;
  line->address = inner.substr(second + 2);
  return !head->empty() && !line->address.empty();
}

// "F/F" into two numbers.
bool ParsePair(std::string_view text, std::uint64_t* a, std::uint64_t* b) {
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos &&
         ParseNumber(text.substr(0, slash), a) &&
         ParseNumber(text.substr(slash + 1), b);
}

// "to ADDR|from ADDR|?, OK|failed, S/R: F/F (B/B bytes))" after "done (".
bool ParseDone(std::string_view rest, BinkdLine* line) {
  if (Take(&rest, "to ") || Take(&rest, "from ")) {
    const std::size_t comma = rest.find(", ");
    if (comma == std::string_view::npos) return false;
    line->address = rest.substr(0, comma);
    rest.remove_prefix(comma);
  } else if (!Take(&rest, "?")) {
    return false;
  }
  if (Take(&rest, ", OK, S/R: ")) {
    line->ok = true;
  } else if (!Take(&rest, ", failed, S/R: ")) {
    return false;
  }
  const std::size_t space = rest.find(" (");
  if (space == std::string_view::npos ||
      !ParsePair(rest.substr(0, space), &line->files_sent,
                 &line->files_received)) {
    return false;
  }
  rest.remove_prefix(space + 2);
  if (rest.size() < 8 || rest.substr(rest.size() - 8) != " bytes))") {
    return false;
  }
  return ParsePair(rest.substr(0, rest.size() - 8), &line->bytes_sent,
                   &line->bytes_received);
}

// The text after "[ID] ".
BinkdLineKind LexText(std::string_view text, BinkdLine* line) {
  // A line that begins like a shape the importer uses but does not parse
  // is damaged (cut short, say), not merely another message.
  constexpr BinkdLineKind kDamaged = BinkdLineKind::kMalformed;
  std::string_view rest = text;
  switch (text.empty() ? '\0' : text[0]) {
    case 'B':
      if (StartsWith(text, "BEGIN, ")) return BinkdLineKind::kBegin;
      break;
    case 'c':
      if (Take(&rest, "call to ")) {
        line->address = rest;
        return BinkdLineKind::kCallTo;
      }
      if (Take(&rest, "connection to ")) {
        const std::size_t failed = rest.find(" failed");
        if (failed == std::string_view::npos) break;
        line->address = rest.substr(0, failed);
        rest.remove_prefix(failed + 7);
        Take(&rest, ": ");
        line->value = rest;
        return BinkdLineKind::kCallFailed;
      }
      break;
    case 'i':
      if (Take(&rest, "incoming session with ")) {
        line->side = SessionSide::kIncoming;
        line->peer = rest;
        return BinkdLineKind::kSessionStart;
      }
      break;
    case 'o':
      if (Take(&rest, "outgoing session with ")) {
        line->side = SessionSide::kOutgoing;
        line->peer = rest;
        return BinkdLineKind::kSessionStart;
      }
      break;
    case 'a':
      if (Take(&rest, "addr: ")) {
        const std::size_t space = rest.find(' ');
        line->address = rest.substr(0, space);
        line->busy =
            space != std::string_view::npos &&
            rest.find("(n/a or busy)", space) != std::string_view::npos;
        if (line->address.empty()) return kDamaged;
        return BinkdLineKind::kAddress;
      }
      break;
    case 's':
      if (Take(&rest, "sent: ")) {
        if (!TakeTransferTail(rest, &line->path, line)) return kDamaged;
        return BinkdLineKind::kSent;
      }
      if (Take(&rest, "sending ")) {
        // "PATH as NAME (SIZE)": names on the wire hold no space, so the
        // last " as " ends the path, which may hold anything.
        const std::size_t open = FindLastPair(rest, ' ', '(');
        if (open == std::string_view::npos) {
          // "sending NAME from OFFSET": a resumed file, nothing to count.
          return rest.find(" from ") != std::string_view::npos
                     ? BinkdLineKind::kOther
                     : kDamaged;
        }
        std::string_view size = rest.substr(open + 2);
        const std::size_t close = size.find(')');
        if (close == std::string_view::npos ||
            !ParseNumber(size.substr(0, close), &line->size)) {
          return kDamaged;
        }
        const std::string_view head = rest.substr(0, open);
        const std::size_t as = head.rfind(" as ");
        if (as == std::string_view::npos) return kDamaged;
        line->path = head.substr(0, as);
        line->name = head.substr(as + 4);
        return BinkdLineKind::kSending;
      }
      if (Take(&rest, "send message ADR ")) {
        line->value = rest;
        return BinkdLineKind::kOwnAddresses;
      }
      if (Take(&rest, "session with ")) {  // before 1.0: "HOST (IP)"
        line->side = SessionSide::kUnknown;
        line->peer = rest;
        return BinkdLineKind::kSessionStart;
      }
      break;
    case 'r':
      if (Take(&rest, "rcvd: ")) {
        if (!TakeTransferTail(rest, &line->name, line)) return kDamaged;
        return BinkdLineKind::kReceived;
      }
      if (Take(&rest, "rc(")) {
        const std::size_t close = rest.find(")=");
        std::uint64_t pid = 0;
        if (close == std::string_view::npos ||
            !ParseNumber(rest.substr(0, close), &pid) || pid > UINT32_MAX) {
          return kDamaged;
        }
        line->child = static_cast<std::uint32_t>(pid);
        return BinkdLineKind::kChildEnded;
      }
      break;
    case 'p':
      if (Take(&rest, "process ")) {
        const std::size_t space = rest.find(' ');
        std::uint64_t pid = 0;
        if (space == std::string_view::npos ||
            !ParseNumber(rest.substr(0, space), &pid) || pid > UINT32_MAX ||
            !StartsWith(rest.substr(space), " exited by signal")) {
          break;
        }
        line->child = static_cast<std::uint32_t>(pid);
        line->killed = true;
        return BinkdLineKind::kChildEnded;
      }
      break;
    case 'd':
      if (Take(&rest, "done (")) {
        return ParseDone(rest, line) ? BinkdLineKind::kDone : kDamaged;
      }
      break;
    case 'S':
    case 'Z':
    case 'L':
    case 'N':
    case 'T':
    case 'V': {
      const auto remote = [&](RemoteText which) {
        line->remote = which;
        line->value = rest;
        return BinkdLineKind::kRemoteText;
      };
      if (Take(&rest, "SYS ")) return remote(RemoteText::kSystem);
      if (Take(&rest, "ZYZ ")) return remote(RemoteText::kSysop);
      if (Take(&rest, "LOC ")) return remote(RemoteText::kLocation);
      if (Take(&rest, "NDL ")) return remote(RemoteText::kNodelist);
      if (Take(&rest, "TIME ")) return remote(RemoteText::kTime);
      if (Take(&rest, "VER ")) return remote(RemoteText::kVersion);
      if (Take(&rest, "TRF ")) return remote(RemoteText::kTraffic);
      break;
    }
    default:
      break;
  }
  return BinkdLineKind::kOther;
}

}  // namespace

std::string_view WithoutDomain(std::string_view address) {
  return address.substr(0, address.find('@'));
}

BinkdLineKind LexBinkdLine(std::string_view bytes, BinkdLine* line) {
  // A copy of a blank line made once: building a new one for every line
  // (clearing a temporary, then copying it) took a tenth of the import.
  static const BinkdLine kBlank;
  *line = kBlank;
  // "M DD Mon HH:MM:SS [": 19 bytes, then the id.
  int day = 0, hour = 0, minute = 0, second = 0;
  const char* p = bytes.data();
  const bool prefix =
      bytes.size() >= 21 && IsMark(p[0]) && p[1] == ' ' &&
      (TwoDigits(p + 2, &day) ||
       (p[2] == ' ' && IsDigit(p[3]) && (day = p[3] - '0', true))) &&
      p[4] == ' ' && p[8] == ' ' && TwoDigits(p + 9, &hour) && p[11] == ':' &&
      TwoDigits(p + 12, &minute) && p[14] == ':' &&
      TwoDigits(p + 15, &second) && p[17] == ' ';
  const int month = prefix ? MonthOf(bytes.substr(5, 3)) : 0;
  std::string_view rest = bytes.substr(prefix ? 18 : 0);
  if (!prefix || month == 0 || day < 1 || day > 31 || hour > 23 ||
      minute > 59 || second > 60 || !TakeId(&rest, &line->id)) {
    line->kind = IsConsoleLine(bytes) ? BinkdLineKind::kConsole
                                      : BinkdLineKind::kNotBinkd;
    return line->kind;
  }
  line->mark = p[0];
  line->stamp = {month, day, hour, minute, second == 60 ? 59 : second};
  line->text = rest;
  line->kind = LexText(rest, line);
  return line->kind;
}

}  // namespace kavmir_import
