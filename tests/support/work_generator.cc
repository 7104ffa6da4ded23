// SPDX-License-Identifier: MIT

#include "work_generator.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "cp866.h"

namespace kavmir_test {
namespace {

// --- Constants ---------------------------------------------------------------

constexpr std::string_view kCrLf = "\r\n";
// The 32-bit limits, used for values drawn over the whole integer range and for the extreme lists.
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Session flag bits, as the host sets them.
constexpr std::uint32_t kAborted = 0x10;
constexpr std::uint32_t kIncoming = 0x100;
constexpr std::uint32_t kBbsCall = 0x1000;
constexpr std::uint32_t kOutgoing = 0x2000;
constexpr std::uint32_t kTcpIp = 0x20000;
constexpr std::uint32_t kFlagBits[] = {kAborted, kIncoming, kBbsCall, kOutgoing,
                                       kTcpIp};

// Line kinds the LineKind draw treats as usual, with 0.
constexpr std::int32_t kJoinedLine = 0x2002;
constexpr std::int32_t kTcpIpLine = 0x2005;

// Realistic files start on Monday 30 November 2026, 0:00.
constexpr std::int64_t kFirstYear = 2026;
constexpr unsigned kFirstMonth = 11;
constexpr unsigned kFirstDay = 30;

constexpr std::size_t kMinutesPerDay = 1440;
// WorkFileWriter writes its buffer out once it holds at least this many bytes (1 MiB).
constexpr std::size_t kWriterBlock = std::size_t{1} << 20;

// Which lines of a record are integer lines (counted from 0).
bool IsIntegerLine(WorkKind kind, std::size_t line) {
  switch (kind) {
    case WorkKind::kSession:
      return line == 0 || (line >= 7 && line <= 9);
    case WorkKind::kNumberedSession:
      return line <= 1 || (line >= 8 && line <= 10);
    case WorkKind::kLink:
      return line == 0 || (line >= 7 && line <= 9) || line == 12;
    case WorkKind::kTraffic:
      return line >= 1;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// --- Text helpers ------------------------------------------------------------

void AppendInt(std::int64_t value, std::string* out) {
  // std::to_chars writes no NUL, so the append takes exactly the digits up to `done.ptr`.
  char buffer[24];
  // 24 bytes hold any 64-bit value with its sign, so this cannot fail.
  const std::to_chars_result done =
      std::to_chars(buffer, buffer + sizeof buffer, value);
  out->append(buffer, done.ptr);
}

std::string IntText(std::int64_t value) {
  std::string text;
  AppendInt(value, &text);
  return text;
}

// Two decimal digits of 0..99.
void AppendTwoDigits(std::int64_t value, std::string* out) {
  // Only the last two digits are written: 7 gives "07", 123 gives "23".
  out->push_back(static_cast<char>('0' + value / 10 % 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

// A clock text of `minutes`: the hours (at least two digits), ":" and two
// digits of minutes.
std::string ClockText(std::int64_t minutes) {
  // At least two hour digits: 125 minutes gives "02:05", 6000 gives "100:00". The input is assumed
  // non-negative; the generator's own calls only pass such values.
  std::string text;
  const std::int64_t hours = minutes / 60;
  if (hours < 10) text.push_back('0');
  AppendInt(hours, &text);
  text.push_back(':');
  AppendTwoDigits(minutes % 60, &text);
  return text;
}

// The CP866 bytes of one of the generator's own UTF-8 texts, all of whose
// characters CP866 has.
std::string Cp866(std::string_view utf8) {
  // The lossy conversion is used because these texts come from the pools below, whose characters
  // all convert.
  return kavmir_import::Utf8ToCp866Lossy(utf8);
}

// --- Calendar ----------------------------------------------------------------

// Days since 1 January 1970 of a Gregorian date, and back.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month,
                                     unsigned day) {
  // Counting years from March puts the leap day at the end of a year, so January and February
  // count with the year before.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 Gregorian years; subtracting 399 first makes the division round down for
  // negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<std::int64_t>(year - era * 400);
  const std::int64_t day_of_year =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 days make one era; subtracting 719468 moves day 0 to the day the comment above names.
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverse of DaysFromCivil: it first undoes the origin shift, then finds the era and day within
// it.
CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  // The divisions by 1460, 36524 and 146096 remove the leap days before dividing by 365, so the
  // last day of a leap year still maps to its own year.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                                    day_of_era / 36524 - day_of_era / 146096) /
                                   365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // March-based month 0..11, found as the inverse of the (153 × m + 2) / 5 step above.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  CivilDate date;
  date.day =
      static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  date.month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3
                                                        : shifted_month - 9);
  // January and February belong to the next calendar year, since the era count starts in March.
  date.year = year_of_era + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

// Evaluated at compile time; a realistic minute m falls on day kFirstDayNumber + m / 1440.
constexpr std::int64_t kFirstDayNumber =
    DaysFromCivil(kFirstYear, kFirstMonth, kFirstDay);

// --- Text pools (UTF-8 here, CP866 in the files) -----------------------------

constexpr std::string_view kStations[] = {
    "Stone Bridge",  "Северный ветер", "Тихая гавань", "Blue Lake",
    "Point of View", "Старый мост",    "Ночной город", "Kama River",
    "Зелёная лампа", "Polar Night",    "Дом у дороги", "Iron Gate BBS"};
constexpr std::string_view kSysops[] = {
    "Kirill Belov",  "Иван Петров",  "Ольга Смирнова", "Maxim Rybakov",
    "Сергей Ёлкин",  "Oleg Zaitsev", "Анна Кузнецова", "Pavel Sokolov",
    "Дмитрий Орлов", "Elena Volkova"};
constexpr std::string_view kMailers[] = {"Taiga Mailer 2.00", "Orlan/2 2.10",
                                         "Veter/386 1.22",    "Sinitsa 0.98",
                                         "Kedr/w32 3.01",     "Relay 1.5"};
constexpr std::string_view kLinkFlags[] = {"",       "CM,XA", "V34,CM",
                                           "XX,IBN", "-",     "MO"};
constexpr std::string_view kDialUpSpeeds[] = {
    "2400",  "9600",  "14400", "19200", "21600", "24000",
    "26400", "28800", "31200", "33600", "48000", "115200"};
constexpr std::string_view kTcpIpSpeeds[] = {"0", "115200", "10000000"};
constexpr std::string_view kOldReportLines[] = {
    "               Статистика линии 1, Понедельник",
    "╔══════════════════════╗",
    "║ Всего сессий     20 ║",
    "╚══════════════════════╝",
    "Создано программой статистики",
    "───────────────────────────────",
    "  ░░░▒▒▒▓▓▓███",
    "Outbound: 2:5020/1 hold",
    ""};
constexpr std::string_view kLineNames[] = {"Modem 1 (33600, around the clock)",
                                           "Modem 2 (ночная линия)",
                                           "ISDN",
                                           "Линия 3",
                                           "Fax/Data 14400",
                                           "Резервный модем"};

// The pools in the CP866 bytes the files carry, built once from the UTF-8 lists above.
struct Pools {
  std::vector<std::string> stations, sysops, mailers, report_lines, line_names;
};

const Pools& GetPools() {
  // A function-local static is built on first use only, and C++ makes that first build happen once
  // even with several threads.
  static const Pools pools = [] {
    Pools made;
    for (std::string_view s : kStations) made.stations.push_back(Cp866(s));
    for (std::string_view s : kSysops) made.sysops.push_back(Cp866(s));
    for (std::string_view s : kMailers) made.mailers.push_back(Cp866(s));
    for (std::string_view s : kOldReportLines) {
      made.report_lines.push_back(Cp866(s));
    }
    for (std::string_view s : kLineNames) made.line_names.push_back(Cp866(s));
    return made;
  }();
  return pools;
}

// `items` must not be empty: an empty vector gives Below(0) = 0 and indexes past its end.
template <typename T>
const T& PickFrom(Random& random, const std::vector<T>& items) {
  return items[random.Below(static_cast<std::uint32_t>(items.size()))];
}

// --- Values at the limits ----------------------------------------------------

// Integer lines as texts: 32-bit limits, unit boundaries of byte counts
// (999, 1000, 1024, 1000.5K = 1024512, 1 MB), ties of the one-decimal unit
// texts (1280 = 1.25K), and the other forms the integer reading accepts
// (signs, "$" and "0x" hexadecimal, leading zeros).
constexpr std::string_view kExtremeIntegers[] = {
    "0",          "1",          "-1",          "999",         "1000",
    "1001",       "1023",       "1024",        "1025",        "1280",
    "1535",       "1536",       "1792",        "2304",        "99999",
    "1023487",    "1023488",    "1023999",     "1024000",     "1024511",
    "1024512",    "1024513",    "1048575",     "1048576",     "1048577",
    "1310720",    "1048523571", "1048576000",  "1049100288",  "1073741824",
    "2147483646", "2147483647", "-2147483648", "-2147483647", "-1000",
    "+42",        "$7FFFFFFF",  "$FFFFFFFF",   "0x80000000",  "x10",
    "007",        "-0",         "$0",          "0X1f"};

// Malformed integer lines.
constexpr std::string_view kMalformedIntegers[] = {
    "12:", "-7x",         "--1",         "0x",          "$",        "1 2",
    "+",   "-",           "99999999999", "2147483648",  "0xG1",     "x",
    "$-1", "1e5",         "3.14",        "12abc",       "",         "-0x10",
    "+-3", "0x1FFFFFFFF", "$123456789",  "-2147483649", "\xFF\xFE", "1,000"};

// Clock texts for times on line and stamps: the day's ends, more than two
// hour digits, the 32-bit minute limit (35791394:07), and broken forms.
constexpr std::string_view kExtremeClocks[] = {
    "00:00",   "00:01",       "23:59",       "24:00",
    "25:00",   "99:59",       "100:00",      "999:59",
    "9999:59", "35791394:07", "35791394:08", "00:60",
    "00:99",   "1:5",         "5",           "",
    ":",       "-1:00",       "12:-5",       "000:00",
    "0:00",    "12.30",       "99:99"};

// Speed texts: empty, signed, past 32 bits, with trailing words, hexadecimal, padded and with
// leading zeros.
constexpr std::string_view kExtremeSpeeds[] = {
    "",           "0",          "1",           "-1",        "33600",
    "2147483647", "2147483648", "99999999999", "33600/ARQ", "abc",
    "$FFFF",      " 9600",      "0x8000",      "00033600"};

// Texts of a given length, of letters, digits and CP866 letters.
std::string TextOfLength(Random& random, std::size_t length) {
  // The alphabet's closing NUL is left out of the draw by sizeof - 1.
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 :/.";
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (random.Percent(20)) {
      // One byte in five comes from 0x80 to 0xAF, so the text's length counts bytes, not
      // characters.
      text.push_back(static_cast<char>(0x80 + random.Below(0x30)));
    } else {
      text.push_back(kAlphabet[random.Below(sizeof kAlphabet - 1)]);
    }
  }
  return text;
}

// Any byte value, NUL included.
std::string RandomBytes(Random& random, std::size_t length) {
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random.Byte());
  return bytes;
}

// Lengths around the 255 bytes a text line keeps.
constexpr std::size_t kEdgeLengths[] = {15, 16, 17,  18,  22,  23,  34,
                                        35, 36, 254, 255, 256, 300, 1000};

// --- Quotients on a rounding half --------------------------------------------

struct Quotient {
  // The numerator of the quotient.
  std::int64_t part;
  std::int64_t whole;
};

// A part and a whole, 0 < part < whole <= limit, with part / whole × scale
// exactly halfway between two integers: the ties that a rounding must
// break the same way on every build. The whole is a divisor of 2 × scale
// that holds all its factors 2, times a small factor: with scale 10000
// wholes such as 32, 160 and 800 (87 of 160 minutes is 54.375 %), with
// scale 28 (the link histogram's time bar) 8 and 56 (9 of 56). One time in
// four the quotient that showed the difference between the builds is
// taken as it stands. REQUIRES: the power of 2 in 2 × scale is <= limit.
Quotient HalfQuotient(Random& random, std::int64_t scale, std::int64_t limit) {
  // One draw in four returns the fixed quotient of the scale, when the scale has one, skipping the
  // search below.
  if (random.Percent(25)) {
    if (scale == 10000) return {87, 160};
    if (scale == 28) return {9, 56};
  }
  const std::int64_t doubled = 2 * scale;
  // `twos` becomes the largest power of 2 dividing 2 × scale: for 10000, 20000 = 32 × 625, so twos
  // = 32 and odd = 625.
  std::int64_t twos = 1;
  while (doubled % (twos * 2) == 0) twos *= 2;
  const std::int64_t odd = doubled / twos;
  std::vector<std::int64_t> wholes;
  // Wholes are twos times each divisor of the odd part, up to `limit`: with scale 10000 and limit
  // 1439 that is 32, 160 and 800; with scale 28 and limit 3000, 8 and 56.
  for (std::int64_t factor = 1; factor <= odd; ++factor) {
    if (odd % factor == 0 && twos * factor <= limit) {
      wholes.push_back(twos * factor);
    }
  }
  // Only when even twos exceeds `limit`, which the REQUIRES rules out.
  if (wholes.empty()) return {1, 2};
  const std::int64_t whole = PickFrom(random, wholes);
  // An odd part keeps part × (2 × scale / whole) odd: a half, not a whole.
  const std::int64_t part =
      2 * random.Between(0, std::max<std::int64_t>(whole / 2 - 1, 0)) + 1;
  // Multiplying both terms by `times` keeps the quotient, and with times ≤ limit / whole the whole
  // stays within `limit`.
  const std::int64_t times =
      random.Between(1, std::max<std::int64_t>(limit / whole, 1));
  return {part * times, whole * times};
}

// Splits `total` (>= 0) into `count` (>= 1) non-negative parts.
std::vector<std::int64_t> Split(Random& random, std::int64_t total,
                                std::size_t count) {
  // Each part is drawn from what is left, and the last takes the rest, so the parts always sum to
  // `total`. A count of 0 still gives one part, the whole total.
  std::vector<std::int64_t> parts;
  std::int64_t left = total;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::int64_t part = random.Between(0, left);
    parts.push_back(part);
    left -= part;
  }
  parts.push_back(left);
  return parts;
}

// Every line gets `line_end`, the last one too, so the result ends in a line end unless `lines` is
// empty.
std::string Join(const std::vector<std::string>& lines,
                 std::string_view line_end) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += line_end;
  }
  return out;
}

// Splits CR LF lines (a last line without its end included).
std::vector<std::string> SplitLines(const std::string& bytes) {
  // An empty input gives no lines; an input ending in CR LF gives no empty line after it, while an
  // empty line between two CR LF pairs is kept.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find(kCrLf, start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + kCrLf.size();
  }
  return lines;
}

// Builds a comma-separated list of the changes made to a file, for its note.
void AddNote(std::string_view words, std::string* note) {
  if (!note->empty()) *note += ", ";
  *note += words;
}

}  // namespace

// --- Random ------------------------------------------------------------------

std::uint64_t Random::Next() {
  // The SplitMix64 step: the state advances by a fixed odd constant and the result is mixed from
  // it, so one seed fixes the whole sequence.
  state_ += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// For a bound above 0 the result is in 0..bound-1; Below(10) of top bits 0x80000000 gives 5.
// Below(0) returns 0.
std::uint32_t Random::Below(std::uint32_t bound) {
  // The top 32 bits scaled to the bound (Lemire's multiply, no division).
  return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
}

// Both ends are included and `low` must not exceed `high`; the difference is taken in unsigned
// arithmetic so it cannot overflow.
std::int64_t Random::Between(std::int64_t low, std::int64_t high) {
  const std::uint64_t span =
      static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  // Only the full 64-bit range has span + 1 wrap to 0, so it takes Next() as it stands.
  if (span == std::numeric_limits<std::uint64_t>::max()) {
    return static_cast<std::int64_t>(Next());
  }
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) +
                                   Next() % (span + 1));
}

// --- Names -------------------------------------------------------------------

std::size_t RecordLines(WorkKind kind) {
  switch (kind) {
    case WorkKind::kSession:
      return 12;
    case WorkKind::kNumberedSession:
    case WorkKind::kLink:
      return 13;
    case WorkKind::kTraffic:
      return 17;
  }
  // Reached only for a value outside the four enumerators.
  return 12;
}

std::string_view WorkKindName(WorkKind kind) {
  switch (kind) {
    case WorkKind::kSession:
      return "sessions";
    case WorkKind::kNumberedSession:
      return "numbered sessions";
    case WorkKind::kLink:
      return "links";
    case WorkKind::kTraffic:
      return "traffic";
  }
  return "?";
}

std::string_view FlavourName(Flavour flavour) {
  switch (flavour) {
    case Flavour::kRealistic:
      return "realistic";
    case Flavour::kExtreme:
      return "extreme";
    case Flavour::kHostile:
      return "hostile";
  }
  return "?";
}

std::string_view SwitchPatternName(SwitchPattern pattern) {
  switch (pattern) {
    case SwitchPattern::kAllOn:
      return "all on";
    case SwitchPattern::kAllOff:
      return "all off";
    case SwitchPattern::kRandomBytes:
      return "random bytes";
    case SwitchPattern::kRandomBits:
      return "random 0/1";
    case SwitchPattern::kOneOn:
      return "one on";
    case SwitchPattern::kOneOff:
      return "one off";
  }
  return "?";
}

// --- Realistic records -------------------------------------------------------

WorkGenerator::WorkGenerator(std::uint64_t seed) : random_(seed) {
  // The constructor already draws a realistic file's line kind, so AppendRealisticRecord can be
  // used at once.
  BeginRealisticFile();
}

// Resets the clock to the first minute; each realistic file starts from there. 60 % of files are
// Dial-Up only, 25 % TCP/IP only and 15 % mixed with three sessions in ten on TCP/IP.
void WorkGenerator::BeginRealisticFile() {
  minute_ = 0;
  // A Dial-Up line, a TCP/IP line, or a file of both.
  const std::uint32_t roll = random_.Below(100);
  tcpip_percent_ = roll < 60 ? 0 : roll < 85 ? 100 : 30;
}

// Only the realistic records; the extreme and hostile ones edit these afterwards.
void WorkGenerator::AppendRealisticRecord(WorkKind kind, std::string* out) {
  switch (kind) {
    case WorkKind::kSession:
      AppendSession(false, out);
      return;
    case WorkKind::kNumberedSession:
      AppendSession(true, out);
      return;
    case WorkKind::kLink:
      AppendLink(out);
      return;
    case WorkKind::kTraffic:
      AppendTraffic(out);
      return;
  }
}

// Zone 2 seven times in ten, 1 twice, 3 once; zone 2 takes nets 5000..5099, the others 400..499;
// node 1..999, and one address in five gets a point 1..99, e.g. "2:5037/412.5".
void WorkGenerator::AppendAddress(std::string* out) {
  const std::uint32_t zone_roll = random_.Below(10);
  const std::int64_t zone = zone_roll < 7 ? 2 : zone_roll < 9 ? 1 : 3;
  AppendInt(zone, out);
  out->push_back(':');
  AppendInt(zone == 2 ? 5000 + random_.Below(100) : 400 + random_.Below(100),
            out);
  out->push_back('/');
  AppendInt(1 + random_.Below(999), out);
  if (random_.Percent(20)) {
    out->push_back('.');
    AppendInt(1 + random_.Below(99), out);
  }
}

// One count in ten is 0; otherwise 2^k for k from 0 to 22 plus less than 2^k, so a count lies in
// 2^k..2^(k+1)-1 and never passes 8388607.
std::int32_t WorkGenerator::ByteCount() {
  if (random_.Percent(10)) return 0;
  // Roughly even over the powers of two from 1 byte to 4 MB.
  const std::int32_t scale = std::int32_t{1} << random_.Below(23);
  return scale + static_cast<std::int32_t>(
                     random_.Below(static_cast<std::uint32_t>(scale)));
}

// Writes "year-month-day", two spaces and HH:MM:SS; the seconds are drawn afresh on each call, so
// the same minute gives different stamps.
void WorkGenerator::AppendStamp(std::int64_t minute, std::string* out) {
  const CivilDate date =
      CivilFromDays(kFirstDayNumber + minute / std::int64_t{kMinutesPerDay});
  const std::int64_t clock = minute % std::int64_t{kMinutesPerDay};
  AppendInt(date.year, out);
  out->push_back('-');
  AppendTwoDigits(date.month, out);
  out->push_back('-');
  AppendTwoDigits(date.day, out);
  out->append("  ");
  AppendTwoDigits(clock / 60, out);
  out->push_back(':');
  AppendTwoDigits(clock % 60, out);
  out->push_back(':');
  AppendTwoDigits(random_.Below(60), out);
}

// The realistic records fill a record of the generator's own (whose texts
// keep their buffers from record to record) and append it through the
// importer's writer. Their values keep the writer's rules, so it changes
// nothing and what it counts is not looked at.

void WorkGenerator::AppendSession(bool numbered, std::string* out) {
  // session_ is reused from record to record; every field the writer reads is set again below
  // except line_number, which only the numbered form writes.
  const Pools& pools = GetPools();
  kavmir_import::WorkSession& s = session_;
  const bool tcpip = random_.Percent(tcpip_percent_);
  const std::uint32_t kind_roll = random_.Below(100);
  // A BBS call is only drawn on a Dial-Up session, 3 in 100, and is always marked incoming; the
  // rest are incoming or outgoing about half and half.
  const bool bbs = !tcpip && kind_roll < 3;
  std::uint32_t flags = bbs              ? kBbsCall | kIncoming
                        : kind_roll < 50 ? kIncoming
                                         : kOutgoing;
  const bool aborted = random_.Percent(8);
  if (aborted) flags |= kAborted;
  if (tcpip) flags |= kTcpIp;
  s.flags = static_cast<std::int32_t>(flags);
  if (numbered) s.line_number = tcpip ? 1 : 1 + random_.Below(4);

  s.address.clear();
  AppendAddress(&s.address);
  s.akas.clear();
  AppendAddress(&s.akas);  // the AKAs, which the session tables skip
  if (random_.Percent(40)) {
    s.akas.push_back(' ');
    AppendAddress(&s.akas);
  }
  s.station = PickFrom(random_, pools.stations);
  s.sysop = PickFrom(random_, pools.sysops);
  s.mailer = PickFrom(random_, pools.mailers);
  s.speed = tcpip ? random_.Pick(kTcpIpSpeeds) : random_.Pick(kDialUpSpeeds);

  // Durations: most sessions are short, a few run for hours.
  const std::uint32_t length_roll = random_.Below(100);
  // Aborted sessions last 0..2 minutes and BBS calls 5..59; the rest are under 15 minutes seven
  // times in ten, 15..59 a quarter of the time and 60..299 in one case in twenty.
  const std::int64_t minutes = aborted            ? random_.Below(3)
                               : bbs              ? 5 + random_.Below(55)
                               : length_roll < 70 ? random_.Below(15)
                               : length_roll < 95 ? 15 + random_.Below(45)
                                                  : 60 + random_.Below(240);
  const bool little = bbs || aborted;
  const std::int32_t sent =
      little ? static_cast<std::int32_t>(random_.Below(2000)) : ByteCount();
  const std::int32_t received =
      little ? static_cast<std::int32_t>(random_.Below(2000)) : ByteCount();
  // Adds 1..59 seconds, so `seconds` is never 0 and the rate's division is always defined.
  const std::int64_t seconds = minutes * 60 + 1 + random_.Below(59);
  // The rate is total bytes over the session's seconds, or 0 in one case in ten: 3000 bytes over
  // 121 seconds gives 24.
  const std::int64_t cps =
      random_.Percent(10)
          ? 0
          : (std::int64_t{sent} + std::int64_t{received}) / seconds;
  s.sent = sent;
  s.received = received;
  s.cps = cps;

  // Each session starts 0..39 minutes after the previous one ended, and minute_ moves to its end,
  // so stamps in a file never go back.
  const std::int64_t start = minute_ + random_.Below(40);
  s.start.clear();
  AppendStamp(start, &s.start);
  s.end.clear();
  AppendStamp(start + minutes, &s.end);
  minute_ = start + minutes;

  using kavmir_import::SessionForm;
  kavmir_import::WorkWriteCounts counts;
  // `out` is appended to, not replaced, so records follow one another in the caller's buffer.
  kavmir_import::AppendSessionRecord(
      s, numbered ? SessionForm::kNumbered : SessionForm::kPlain, out, &counts);
}

void WorkGenerator::AppendLink(std::string* out) {
  const Pools& pools = GetPools();
  kavmir_import::WorkLink& l = link_;
  // Flags 0..999 in realistic links: the reports do not use this line.
  l.flags = static_cast<std::int32_t>(random_.Below(1000));
  l.address.clear();
  AppendAddress(&l.address);
  l.akas.clear();
  AppendAddress(&l.akas);
  for (std::uint32_t i = random_.Below(3); i > 0; --i) {
    l.akas.push_back(' ');
    AppendAddress(&l.akas);
  }
  l.station = PickFrom(random_, pools.stations);
  l.sysop = PickFrom(random_, pools.sysops);
  l.mailer = PickFrom(random_, pools.mailers);
  // The speed line of a link holds one of the link flag texts, a line the reports do not use.
  l.speed = random_.Pick(kLinkFlags);
  l.sent = ByteCount();
  l.received = ByteCount();
  l.cps = random_.Below(100000);
  const std::int64_t minutes =
      random_.Percent(90) ? random_.Below(600) : random_.Below(3000);
  // Time on line is under 10 hours nine times in ten and under 50 otherwise; ClockText writes 2999
  // minutes as "49:59".
  l.time = ClockText(minutes);
  l.last_session.clear();
  l.sessions = 1 + random_.Below(300);
  kavmir_import::WorkWriteCounts counts;
  kavmir_import::AppendLinkRecord(l, out, &counts);
}

void WorkGenerator::AppendTraffic(std::string* out) {
  kavmir_import::WorkTraffic& t = traffic_;
  t.address.clear();
  AppendAddress(&t.address);
  // Bytes received and sent of netmail, echomail, files and TICs.
  const std::uint32_t limits[] = {50000,   50000,   3000000, 3000000,
                                  5000000, 5000000, 20000,   20000};
  // Even indices fill the received bytes and odd ones the sent bytes of kind i / 2, so limits pair
  // up by kind: 50000 for netmail, then 3000000, 5000000 and 20000.
  for (std::size_t i = 0; i < std::size(limits); ++i) {
    const std::int64_t bytes =
        random_.Percent(20) ? 0 : random_.Below(limits[i]);
    (i % 2 == 0 ? t.bytes_received : t.bytes_sent)[i / 2] = bytes;
  }
  // Item counts, received and sent, of netmail, echomail, files and TICs.
  const std::uint32_t items[] = {50, 5000, 100, 100};
  // Both item groups use the same per-kind limits; each count is 0 one time in five.
  for (auto* group : {&t.items_received, &t.items_sent}) {
    for (std::size_t kind = 0; kind < std::size(items); ++kind) {
      (*group)[kind] = random_.Percent(20) ? 0 : random_.Below(items[kind]);
    }
  }
  kavmir_import::WorkWriteCounts counts;
  kavmir_import::AppendTrafficRecord(t, out, &counts);
}

// --- Work files --------------------------------------------------------------

GeneratedFile WorkGenerator::WorkFile(WorkKind kind, Flavour flavour,
                                      int records) {
  // Extreme and hostile files are built elsewhere; only the realistic flavour continues below.
  switch (flavour) {
    case Flavour::kRealistic:
      break;
    case Flavour::kExtreme:
      return ExtremeFile(kind, records);
    case Flavour::kHostile:
      return HostileFile(kind, records);
  }
  GeneratedFile file;
  // A new realistic file restarts the clock and draws Dial-Up, TCP/IP or mixed again, so files
  // never share one clock.
  BeginRealisticFile();
  for (int i = 0; i < records; ++i) AppendRealisticRecord(kind, &file.bytes);
  file.note = "realistic " + IntText(records) + " records";
  // Only session files carry the line kind in their note, e.g. "realistic 5 records Dial-Up".
  if (kind == WorkKind::kSession || kind == WorkKind::kNumberedSession) {
    file.note += tcpip_percent_ == 0     ? " Dial-Up"
                 : tcpip_percent_ == 100 ? " TCP/IP"
                                         : " mixed";
  }
  return file;
}

// One realistic link per entry of `minutes`, each with its time on line replaced; an empty list
// gives an empty file.
GeneratedFile WorkGenerator::LinkFileWithTimes(
    const std::vector<std::int64_t>& minutes) {
  GeneratedFile file;
  BeginRealisticFile();
  std::vector<std::string> lines;
  for (std::int64_t time : minutes) {
    std::string record;
    AppendRealisticRecord(WorkKind::kLink, &record);
    std::vector<std::string> split = SplitLines(record);
    // The resize keeps each record at exactly 13 lines, so index 10 below is always its time line.
    split.resize(RecordLines(WorkKind::kLink));
    split[10] = ClockText(time);
    lines.insert(lines.end(), split.begin(), split.end());
    // Gathers the times as a comma list, which the note below wraps: "links with times on line of
    // 5, 600 minutes".
    AddNote(IntText(time), &file.note);
  }
  // Join ends every line, the last included, in CR LF.
  file.bytes = Join(lines, kCrLf);
  file.note = "links with times on line of " + file.note + " minutes";
  return file;
}

std::vector<std::string> WorkGenerator::ExtremeRecord(WorkKind kind) {
  // The realistic record is the base; then each line is replaced by a
  // value at the limits now and then.
  std::string base;
  AppendRealisticRecord(kind, &base);
  // The resize keeps the record at exactly RecordLines lines, so every fixed index below stays in
  // range.
  std::vector<std::string> lines = SplitLines(base);
  lines.resize(RecordLines(kind));

  // Half the texts stay as they were; 10 % become empty, 5 % get a space at both ends and 35 %
  // become letters of one of the edge lengths, which may pass 255 bytes.
  auto text = [this](const std::string& realistic) -> std::string {
    const std::uint32_t roll = random_.Below(100);
    if (roll < 50) return realistic;
    if (roll < 60) return "";
    if (roll < 65) return " " + realistic + " ";
    return TextOfLength(random_, random_.Pick(kEdgeLengths));
  };
  // 30 % stay as they were, 55 % come from the extreme list (hexadecimal, signs, leading zeros)
  // and 15 % are any 32-bit value in decimal.
  auto integer = [this](const std::string& realistic) -> std::string {
    const std::uint32_t roll = random_.Below(100);
    if (roll < 30) return realistic;
    if (roll < 85) return std::string(random_.Pick(kExtremeIntegers));
    return IntText(random_.Between(kInt32Min, kInt32Max));
  };
  auto flags = [this]() -> std::string {
    // Any combination of the five bits (over a few hundred records each
    // comes up), now and then with other bits, or a value at the limits.
    const std::uint32_t combination = random_.Below(32);
    std::uint32_t value = 0;
    for (std::size_t bit = 0; bit < std::size(kFlagBits); ++bit) {
      if ((combination >> bit) & 1u) value |= kFlagBits[bit];
    }
    const std::uint32_t roll = random_.Below(100);
    // 15 % add random bits, 5 % set all 32 bits and 5 % only the top one; 75 % keep the drawn
    // combination.
    if (roll < 15) value |= static_cast<std::uint32_t>(random_.Next());
    if (roll >= 15 && roll < 20) value = 0xFFFFFFFFu;
    if (roll >= 20 && roll < 25) value = 0x80000000u;
    // The value is printed as a signed 32-bit integer, so all bits set reads "-1" and the top bit
    // alone "-2147483648".
    return IntText(static_cast<std::int32_t>(value));
  };
  // 40 % keep the realistic stamp and 35 % put an extreme clock where a realistic stamp has its
  // clock; the rest cut, shift or empty the stamp, or put random letters in it.
  auto stamp = [this](const std::string& realistic) -> std::string {
    const std::uint32_t roll = random_.Below(100);
    if (roll < 40) return realistic;
    if (roll < 75) {
      // The clock at characters 13 to 17, at the ends of the day or past.
      return "2026-12-06  " + std::string(random_.Pick(kExtremeClocks)) + ":07";
    }
    if (roll < 80) return "2026-12-06  09:0";     // cut inside the clock
    if (roll < 84) return "09:05";                // the colon early
    if (roll < 88) return "12:00 06.12.  23:59";  // a colon in 1..12
    if (roll < 92) return "";
    return TextOfLength(random_, random_.Pick(kEdgeLengths));
  };
  auto clock = [this](const std::string& realistic) -> std::string {
    if (random_.Percent(30)) return realistic;
    return std::string(random_.Pick(kExtremeClocks));
  };

  switch (kind) {
    case WorkKind::kSession:
    case WorkKind::kNumberedSession: {
      // The numbered form has the line number at 1, which moves every later line one on.
      const std::size_t shift = kind == WorkKind::kNumberedSession ? 1 : 0;
      lines[0] = flags();
      if (shift == 1) lines[1] = integer(lines[1]);
      for (std::size_t i = 1; i <= 5; ++i) {
        lines[i + shift] = text(lines[i + shift]);
      }
      // The speed line is replaced by an extreme speed half the time, otherwise kept.
      lines[6 + shift] = random_.Percent(50)
                             ? std::string(random_.Pick(kExtremeSpeeds))
                             : lines[6 + shift];
      for (std::size_t i = 7; i <= 9; ++i) {
        lines[i + shift] = integer(lines[i + shift]);
      }
      lines[10 + shift] = stamp(lines[10 + shift]);
      lines[11 + shift] = stamp(lines[11 + shift]);
      break;
    }
    case WorkKind::kLink:
      lines[0] = integer(lines[0]);
      for (std::size_t i = 1; i <= 6; ++i) lines[i] = text(lines[i]);
      if (random_.Percent(15)) {
        // The AKA list gains a space at its start or its end.
        lines[2] = random_.Percent(50) ? " 2:5020/1 2:5020/2" : "2:5020/1 ";
      }
      for (std::size_t i = 7; i <= 9; ++i) lines[i] = integer(lines[i]);
      // Sent and received both at the largest 32-bit value, so their sum passes it.
      if (random_.Percent(10)) lines[7] = lines[8] = IntText(kInt32Max);
      lines[10] = clock(lines[10]);
      lines[11] = text(lines[11]);
      lines[12] = integer(lines[12]);
      break;
    case WorkKind::kTraffic:
      lines[0] = text(lines[0]);
      for (std::size_t i = 1; i < lines.size(); ++i) {
        lines[i] = integer(lines[i]);
      }
      if (random_.Percent(10)) {
        // Sums of two maximal counts wrap.
        lines[7] = lines[9] = IntText(kInt32Max);
        lines[10] = lines[14] = IntText(kInt32Max);
      }
      break;
  }
  return lines;
}

// Builds files whose totals put one share exactly halfway between two values a report rounds,
// keeping every other line realistic.
GeneratedFile WorkGenerator::HalfFile(WorkKind kind) {
  GeneratedFile file;
  BeginRealisticFile();
  std::vector<std::string> lines;
  auto add_record = [&]() {
    std::string record;
    AppendRealisticRecord(kind, &record);
    std::vector<std::string> more = SplitLines(record);
    more.resize(RecordLines(kind));
    lines.insert(lines.end(), more.begin(), more.end());
  };
  const std::size_t size = RecordLines(kind);

  switch (kind) {
    case WorkKind::kLink: {
      // Times on line of which one record holds a tie of the share (scale
      // 10000: two decimals of a percentage) or of the histogram's time bar
      // (scale 28); or the same with the traffic (the histogram's traffic
      // bar, a whole percentage first: scale 100).
      const std::uint32_t what = random_.Below(3);
      // 0 ties the share of the time (scale 10000), 1 the histogram's time bar (scale 28), 2 the
      // traffic bar (scale 100), which takes wholes up to 2^30 bytes instead of 3000 minutes.
      const std::int64_t scale = what == 0 ? 10000 : what == 1 ? 28 : 100;
      const Quotient q = HalfQuotient(random_, scale,
                                      what == 2 ? std::int64_t{1} << 30 : 3000);
      // One to three other links share whole − part among them, and the tied link sits at any of
      // the others + 1 places; all values together sum to the whole.
      const std::size_t others = 1 + random_.Below(3);
      const std::vector<std::int64_t> rest =
          Split(random_, q.whole - q.part, others);
      const std::size_t tie_at =
          random_.Below(static_cast<std::uint32_t>(others + 1));
      std::size_t other = 0;
      for (std::size_t r = 0; r <= others; ++r) {
        add_record();
        // `rest` holds `others` values, and the tie takes exactly one place, so other++ never runs
        // past it.
        const std::int64_t value = r == tie_at ? q.part : rest[other++];
        std::string* record = &lines[lines.size() - size];
        // For traffic the value is split at random between sent and received, so their sum is the
        // link's share.
        if (what == 2) {
          const std::int64_t sent = random_.Between(0, value);
          record[7] = IntText(sent);
          record[8] = IntText(value - sent);
        } else {
          record[10] = ClockText(value);
        }
      }
      // e.g. "extreme, 3 records, time 87/160 (tie at scale 10000)".
      file.note = "extreme, " + IntText(static_cast<std::int64_t>(others + 1)) +
                  " records, " + (what == 2 ? "traffic " : "time ") +
                  IntText(q.part) + "/" + IntText(q.whole) + " (tie at scale " +
                  IntText(scale) + ")";
      break;
    }
    case WorkKind::kSession:
    case WorkKind::kNumberedSession: {
      const std::size_t shift = kind == WorkKind::kNumberedSession ? 1 : 0;
      // Sets a session's flags to one plain direction, which drops any aborted, BBS or TCP/IP bit,
      // and restamps it to last `minutes` from `start`.
      auto set_session = [&](std::uint32_t flags, std::int64_t start,
                             std::int64_t minutes) {
        add_record();
        std::string* record = &lines[lines.size() - size];
        record[0] = IntText(flags);
        record[10 + shift].clear();
        AppendStamp(start, &record[10 + shift]);
        record[11 + shift].clear();
        AppendStamp(start + minutes, &record[11 + shift]);
      };
      if (random_.Percent(50)) {
        // Minutes on line: one incoming and one outgoing session whose
        // shares of the time tie (scale 10000) or whose histogram bars tie
        // (scale 40).
        const std::int64_t scale = random_.Percent(50) ? 10000 : 40;
        // A limit of 1439 keeps the whole under a day: with scale 40 the wholes are 16 and 80.
        const Quotient q = HalfQuotient(random_, scale, 1439);
        const std::int64_t start = random_.Below(1440);
        set_session(kIncoming, start, q.part);
        // The outgoing session starts 5 minutes after the incoming one ends, and together they
        // last exactly `q.whole` minutes.
        set_session(kOutgoing, start + q.part + 5, q.whole - q.part);
        file.note = "extreme, incoming " + IntText(q.part) + " of " +
                    IntText(q.whole) + " minutes (tie at scale " +
                    IntText(scale) + ")";
      } else {
        // Session counts: `part` incoming sessions of `whole`.
        const Quotient q = HalfQuotient(random_, 10000, 400);
        // At most 400 one-minute sessions, three minutes apart: the first `part` are incoming, the
        // rest outgoing.
        for (std::int64_t i = 0; i < q.whole; ++i) {
          set_session(i < q.part ? kIncoming : kOutgoing, 3 * i, 1);
        }
        file.note = "extreme, " + IntText(q.part) + " incoming of " +
                    IntText(q.whole) + " sessions (tie at scale 10000)";
      }
      break;
    }
    case WorkKind::kTraffic: {
      // One link whose netmail and echomail split its bytes at a tie of the
      // whole percentage of the bar chart.
      add_record();
      std::string* record = &lines[lines.size() - size];
      const Quotient sent = HalfQuotient(random_, 100, std::int64_t{1} << 30);
      const Quotient received =
          HalfQuotient(random_, 100, std::int64_t{1} << 30);
      record[3] = IntText(sent.part);
      record[5] = IntText(sent.whole - sent.part);
      record[7] = record[9] = "0";
      record[2] = IntText(received.part);
      record[4] = IntText(received.whole - received.part);
      record[6] = record[8] = "0";
      file.note = "extreme, netmail sent " + IntText(sent.part) + "/" +
                  IntText(sent.whole) + ", received " + IntText(received.part) +
                  "/" + IntText(received.whole) + " (tie at scale 100)";
      break;
    }
  }
  file.bytes = Join(lines, kCrLf);
  return file;
}

GeneratedFile WorkGenerator::ExtremeFile(WorkKind kind, int records) {
  GeneratedFile file;
  const std::uint32_t roll = random_.Below(100);
  // 6 % empty files, 6 % blank lines only, 20 % files from HalfFile, and the rest extreme records.
  if (roll < 6) {
    file.note = "extreme, empty";
    return file;
  }
  if (roll < 12) {
    file.bytes = random_.Percent(50) ? "\r\n\r\n  \r\n\t\r\n" : " ";
    file.note = "extreme, blank lines only";
    return file;
  }
  if (roll < 32) return HalfFile(kind);

  BeginRealisticFile();
  // 1 to `records` records; a `records` of 0 or below still gives one.
  const int count = 1 + static_cast<int>(random_.Below(
                            static_cast<std::uint32_t>(std::max(records, 1))));
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> record = ExtremeRecord(kind);
    lines.insert(lines.end(), record.begin(), record.end());
  }
  file.note = "extreme, " + IntText(count) + " records";
  const std::uint32_t ending = random_.Below(100);
  if (ending < 25) {
    // The last record cut short, perhaps inside its last line.
    const std::size_t cut =
        1 + random_.Below(static_cast<std::uint32_t>(RecordLines(kind) - 1));
    // `cut` is at most one less than a record's lines, so the last record keeps at least its first
    // line.
    lines.resize(lines.size() - cut);
    file.bytes = Join(lines, kCrLf);
    if (random_.Percent(50) && !file.bytes.empty()) {
      // Join ends the file in CR LF, so the two bytes removed are always the last CR LF.
      file.bytes.resize(file.bytes.size() - 2);
      AddNote("last line without CR LF", &file.note);
    }
    AddNote(
        "cut short by " + IntText(static_cast<std::int64_t>(cut)) + " lines",
        &file.note);
    return file;
  }
  file.bytes = Join(lines, kCrLf);
  // 15 % of files get blank lines after the last record, 10 % an 0x1A mark with more lines after
  // it half of the time, the rest nothing.
  if (ending < 40) {
    file.bytes += "  \r\n\r\n \t \r\n";
    AddNote("blanks after the last record", &file.note);
  } else if (ending < 50) {
    file.bytes += '\x1A';
    if (random_.Percent(50)) file.bytes += "1\r\n2:5020/9\r\nafter the end";
    AddNote("0x1A after the last record", &file.note);
  }
  return file;
}

GeneratedFile WorkGenerator::HostileFile(WorkKind kind, int records) {
  GeneratedFile file;
  const std::uint32_t roll = random_.Below(100);
  // 12 % random bytes, 10 % digits and line ends, 8 % a realistic file of another kind, and the
  // rest broken records.
  if (roll < 12) {
    file.bytes = RandomBytes(random_, random_.Below(2049));
    file.note = "hostile, random bytes";
    return file;
  }
  if (roll < 22) {
    static constexpr char kAlphabet[] = "0123456789:-+$x \r\n\x1A";
    file.bytes.resize(random_.Below(2049));
    for (char& byte : file.bytes) {
      // sizeof counts the closing NUL, which is drawn too.
      byte = kAlphabet[random_.Below(sizeof kAlphabet)];
    }
    file.note = "hostile, random digits and line ends";
    return file;
  }
  if (roll < 30) {
    // The kind's value plus 1 to 3, modulo 4.
    const WorkKind other = static_cast<WorkKind>(
        (static_cast<int>(kind) + 1 + static_cast<int>(random_.Below(3))) % 4);
    GeneratedFile misread =
        WorkFile(other, Flavour::kRealistic, std::max(records, 1));
    misread.note = "hostile, a file of " + std::string(WorkKindName(other));
    return misread;
  }

  // Records, realistic or extreme, then broken line by line and byte by
  // byte.
  BeginRealisticFile();
  // The same record count rule as ExtremeFile, but records alternate at random between extreme and
  // realistic.
  const int count = 1 + static_cast<int>(random_.Below(
                            static_cast<std::uint32_t>(std::max(records, 1))));
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    if (random_.Percent(50)) {
      std::vector<std::string> record = ExtremeRecord(kind);
      lines.insert(lines.end(), record.begin(), record.end());
    } else {
      std::string record;
      AppendRealisticRecord(kind, &record);
      std::vector<std::string> split = SplitLines(record);
      lines.insert(lines.end(), split.begin(), split.end());
    }
  }
  file.note = "hostile, " + IntText(count) + " records";
  const std::size_t size = RecordLines(kind);
  // One to four line edits, each at any line, each noted by its 1-based line in the file.
  for (std::uint32_t n = 1 + random_.Below(4); n > 0 && !lines.empty(); --n) {
    const std::size_t at =
        random_.Below(static_cast<std::uint32_t>(lines.size()));
    switch (random_.Below(4)) {
      case 0:
        // at % size is the line's place within its record, so an integer line gets a malformed
        // integer and a text line up to 39 random bytes.
        if (IsIntegerLine(kind, at % size)) {
          lines[at] = std::string(random_.Pick(kMalformedIntegers));
          AddNote("malformed integer at line " +
                      IntText(static_cast<std::int64_t>(at + 1)),
                  &file.note);
        } else {
          lines[at] = RandomBytes(random_, random_.Below(40));
          AddNote("random text at line " +
                      IntText(static_cast<std::int64_t>(at + 1)),
                  &file.note);
        }
        break;
      case 1: {
        // 300 to 20299 bytes, past the 255 a text keeps, of '7's or of letters.
        const std::size_t length = 300 + random_.Below(20000);
        lines[at] = random_.Percent(50) ? std::string(length, '7')
                                        : TextOfLength(random_, length);
        AddNote("huge token of " + IntText(static_cast<std::int64_t>(length)) +
                    " bytes at line " +
                    IntText(static_cast<std::int64_t>(at + 1)),
                &file.note);
        break;
      }
      case 2:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        AddNote(
            "line " + IntText(static_cast<std::int64_t>(at + 1)) + " left out",
            &file.note);
        break;
      default:
        // A copy is taken first because inserting may move the vector's storage while `lines[at]`
        // is in use.
        std::string copy = lines[at];
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     std::move(copy));
        AddNote("line " + IntText(static_cast<std::int64_t>(at + 1)) + " twice",
                &file.note);
        break;
    }
  }

  // Line ends: CR LF, LF alone throughout, or a mix with CR alone and
  // CR CR LF.
  const std::uint32_t ends = random_.Below(100);
  // 20 % LF only, 15 % a random end after each line, 65 % CR LF throughout.
  if (ends < 20) {
    file.bytes = Join(lines, "\n");
    AddNote("LF line ends", &file.note);
  } else if (ends < 35) {
    static constexpr std::string_view kEnds[] = {"\r\n", "\r\n",   "\n",
                                                 "\r",   "\r\r\n", "\n\r"};
    for (const std::string& line : lines) {
      file.bytes += line;
      file.bytes += random_.Pick(kEnds);
    }
    AddNote("mixed line ends", &file.note);
  } else {
    file.bytes = Join(lines, kCrLf);
  }

  // Bytes: 0x1A in the middle, NUL bytes, stray CR, random flips.
  for (std::uint32_t n = random_.Below(3); n > 0; --n) {
    // `at` may equal the file's size, so an insert can land at the end; a change of a byte needs a
    // byte there.
    const std::size_t at =
        random_.Below(static_cast<std::uint32_t>(file.bytes.size() + 1));
    switch (random_.Below(4)) {
      case 0:
        file.bytes.insert(at, 1, '\x1A');
        AddNote("0x1A at byte " + IntText(static_cast<std::int64_t>(at)),
                &file.note);
        break;
      case 1:
        file.bytes.insert(at, 1 + random_.Below(4), '\0');
        AddNote("NUL at byte " + IntText(static_cast<std::int64_t>(at)),
                &file.note);
        break;
      case 2:
        file.bytes.insert(at, 1, '\r');
        AddNote("stray CR at byte " + IntText(static_cast<std::int64_t>(at)),
                &file.note);
        break;
      default:
        if (at < file.bytes.size()) {
          file.bytes[at] = static_cast<char>(random_.Byte());
          AddNote("byte " + IntText(static_cast<std::int64_t>(at)) + " changed",
                  &file.note);
        }
        break;
    }
  }
  return file;
}

// --- Records passed with a call ----------------------------------------------

SwitchPattern WorkGenerator::PickSwitchPattern() {
  // 25 % all on, 10 % all off, 25 % random bytes, 25 % random 0/1, 8 % one on, 7 % one off.
  const std::uint32_t roll = random_.Below(100);
  if (roll < 25) return SwitchPattern::kAllOn;
  if (roll < 35) return SwitchPattern::kAllOff;
  if (roll < 60) return SwitchPattern::kRandomBytes;
  if (roll < 85) return SwitchPattern::kRandomBits;
  if (roll < 93) return SwitchPattern::kOneOn;
  return SwitchPattern::kOneOff;
}

std::vector<std::uint8_t> WorkGenerator::Switches(SwitchPattern pattern,
                                                  std::size_t count) {
  std::vector<std::uint8_t> bytes(count, 0);
  // `one` is drawn for every pattern, so each call uses the same random values before the loop;
  // for a count of 0 it is 0 and the vector stays empty.
  const std::size_t one = random_.Below(
      static_cast<std::uint32_t>(std::max<std::size_t>(count, 1)));
  for (std::size_t i = 0; i < count; ++i) {
    switch (pattern) {
      case SwitchPattern::kAllOn:
        bytes[i] = 1;
        break;
      case SwitchPattern::kAllOff:
        break;
      case SwitchPattern::kRandomBytes:
        // Half the switches are 0, the rest any byte, which can itself be 0.
        bytes[i] = random_.Percent(50) ? 0 : random_.Byte();
        break;
      case SwitchPattern::kRandomBits:
        bytes[i] = random_.Percent(50) ? 1 : 0;
        break;
      case SwitchPattern::kOneOn:
        bytes[i] = i == one ? 1 : 0;
        break;
      case SwitchPattern::kOneOff:
        // The others are 0xFF rather than 1, so a reader must take any nonzero byte as on.
        bytes[i] = i == one ? 0 : 0xFF;
        break;
    }
  }
  return bytes;
}

SummarySwitches WorkGenerator::SummarySwitchRecord(SwitchPattern pattern,
                                                   Flavour flavour) {
  SummarySwitches record;
  // Zeroing first gives every byte a value, padding and the unused ends of text fields included.
  std::memset(&record, 0, sizeof record);
  const std::vector<std::uint8_t> bytes =
      Switches(pattern, KAVMIR_SUMMARY_SWITCH_COUNT);
  // Copies KAVMIR_SUMMARY_SWITCH_COUNT bytes into the record's switch array.
  std::copy(bytes.begin(), bytes.end(), record.Switch);

  // A ShortText of up to `capacity` bytes in a field of capacity + 1.
  auto set_text = [](std::uint8_t* field, std::size_t capacity,
                     std::string_view text) {
    KavmirSetShortText(field, capacity + 1, text.data(), text.size());
  };
  static constexpr std::string_view kStartHours[] = {"00", "08", "8",
                                                     "16", "22", ""};
  static constexpr std::string_view kEndHours[] = {"00", "16", "24",
                                                   "7",  "07", ""};
  static constexpr std::string_view kSpeeds[] = {"33600", "28800", "14400",
                                                 "9600", "115200"};
  // Realistic records take hours and speeds from short lists, without the odd forms below.
  if (flavour == Flavour::kRealistic) {
    set_text(record.PeriodStartHour, 2, random_.Pick(kStartHours));
    set_text(record.PeriodEndHour, 2, random_.Pick(kEndHours));
    set_text(record.NominalSpeed, 255, random_.Pick(kSpeeds));
    return record;
  }
  auto hour = [this]() -> std::string {
    static constexpr std::string_view kHours[] = {"0",  "00", "1",  "23", "24",
                                                  "25", "48", "99", "-1", " 8",
                                                  "8 ", "ab", "$F", ""};
    // 70 % from the list of out-of-range, padded and broken hours, otherwise 0 to 2 random bytes.
    if (random_.Percent(70)) return std::string(random_.Pick(kHours));
    return RandomBytes(random_, random_.Below(3));
  };
  set_text(record.PeriodStartHour, 2, hour());
  set_text(record.PeriodEndHour, 2, hour());
  // 80 % an extreme speed, 10 % 255 nines (the longest the field holds) and 10 % up to 255 random
  // bytes.
  const std::string speed =
      random_.Percent(80)   ? std::string(random_.Pick(kExtremeSpeeds))
      : random_.Percent(50) ? std::string(255, '9')
                            : RandomBytes(random_, random_.Below(256));
  set_text(record.NominalSpeed, 255, speed);
  if (flavour == Flavour::kHostile) {
    // Length bytes a field cannot hold, and bytes behind every counted
    // length, none of which the library may read.
    if (random_.Percent(30)) record.PeriodStartHour[0] = random_.Byte();
    if (random_.Percent(30)) record.PeriodEndHour[0] = random_.Byte();
    // The loop starts after the counted speed, taking byte 0 as the length that set_text wrote.
    for (std::size_t i = 1 + std::size_t{record.NominalSpeed[0]};
         i < sizeof record.NominalSpeed; ++i) {
      record.NominalSpeed[i] = random_.Byte();
    }
  }
  return record;
}

// Realistic periods start in hour 0..23 and last 1..48 hours.
BusyPeriod WorkGenerator::Period(Flavour flavour) {
  BusyPeriod period;
  period.StartHour = static_cast<std::int32_t>(random_.Below(24));
  period.HourCount = 1 + static_cast<std::int32_t>(random_.Below(48));
  if (flavour == Flavour::kRealistic) return period;
  static constexpr std::int32_t kStarts[] = {
      -1, 24, 25, 47, 48, 100, kInt32Min, kInt32Max, kInt32Max - 23};
  static constexpr std::int32_t kCounts[] = {0,         -1,        49, 96, 1000,
                                             kInt32Min, kInt32Max, 47, 17, 16};
  // Each field is replaced by a value at its limits 40 % of the time, independently.
  if (random_.Percent(40)) period.StartHour = random_.Pick(kStarts);
  if (random_.Percent(40)) period.HourCount = random_.Pick(kCounts);
  // Hostile periods also take any 32-bit values for both fields 30 % of the time.
  if (flavour == Flavour::kHostile && random_.Percent(30)) {
    period.StartHour =
        static_cast<std::int32_t>(random_.Between(kInt32Min, kInt32Max));
    period.HourCount =
        static_cast<std::int32_t>(random_.Between(kInt32Min, kInt32Max));
  }
  return period;
}

std::int32_t WorkGenerator::LineKind(Flavour flavour) {
  static constexpr std::int32_t kUsual[] = {0, kJoinedLine, kTcpIpLine};
  static constexpr std::int32_t kOdd[] = {
      1,      -1,      0x2000,   0x2001,    0x2003,    0x2004,
      0x2006, 0x12002, 0x102005, kInt32Min, kInt32Max, 0x20020000};
  // Realistic records always take a usual kind; the others take it 70 % of the time, any 32-bit
  // value 6 % and an odd kind 24 %.
  if (flavour == Flavour::kRealistic || random_.Percent(70)) {
    return random_.Pick(kUsual);
  }
  if (random_.Percent(20)) {
    return static_cast<std::int32_t>(random_.Between(kInt32Min, kInt32Max));
  }
  return random_.Pick(kOdd);
}

LineRecords WorkGenerator::Lines(Flavour flavour) {
  LineRecords lines;
  const std::uint32_t roll = random_.Below(100);
  if (flavour == Flavour::kRealistic) {
    lines.count =
        roll < 5 ? 0 : 1 + static_cast<std::int32_t>(random_.Below(6));
  } else if (roll < 10) {
    lines.count = 0;
  } else if (roll < 20) {
    static constexpr std::int32_t kNegative[] = {-1, -5, kInt32Min};
    lines.count = random_.Pick(kNegative);
  } else if (roll < 30) {
    lines.count = 98 + static_cast<std::int32_t>(random_.Below(23));
  } else {
    lines.count = 1 + static_cast<std::int32_t>(random_.Below(12));
  }
  // At least one record exists even when the count is 0 or negative.
  lines.records.resize(static_cast<std::size_t>(std::max(lines.count, 1)));

  static constexpr std::string_view kHours[] = {"00", "22", "08", "8", "24",
                                                "07", "7",  "23", ""};
  static constexpr std::int32_t kDaysBack[] = {0,
                                               1,
                                               -1,
                                               28,
                                               59,
                                               60,
                                               365,
                                               366,
                                               1461,
                                               146096,
                                               146097,
                                               146098,
                                               -146097,
                                               1000000,
                                               -1000000,
                                               kInt32Max,
                                               kInt32Min,
                                               kInt32Max - 1,
                                               kInt32Min + 1};
  const Pools& pools = GetPools();
  // Every text fits its field: names of at most 255 bytes, hours of 2.
  auto set_text = [](std::uint8_t* field, std::size_t size,
                     std::string_view text) {
    KavmirSetShortText(field, size, text.data(), text.size());
  };
  for (LineRecord& record : lines.records) {
    // The host's own areas: zeros, or anything for the other flavours.
    std::memset(&record, 0, sizeof record);
    // Realistic records keep the host's areas zero; the others fill the first 256 bytes of each
    // area and the rest of the third with random bytes.
    if (flavour != Flavour::kRealistic) {
      for (std::uint8_t* area :
           {record.HostArea1, record.HostArea2, record.HostArea3}) {
        for (std::size_t i = 0; i < 256; ++i) area[i] = random_.Byte();
      }
      for (std::size_t i = 256; i < sizeof record.HostArea3; ++i) {
        record.HostArea3[i] = random_.Byte();
      }
    }
    // Realistic days back are 0..31; extreme ones replace them half the time with values at day,
    // year and 400-year boundaries.
    std::int32_t days_back = static_cast<std::int32_t>(random_.Below(32));
    if (flavour == Flavour::kRealistic) {
      set_text(record.LineName, sizeof record.LineName,
               PickFrom(random_, pools.line_names));
      set_text(record.FromHour, sizeof record.FromHour, random_.Pick(kHours));
      set_text(record.ToHour, sizeof record.ToHour, random_.Pick(kHours));
    } else {
      const std::uint32_t name_roll = random_.Below(100);
      // 40 % pool names, 30 % letters of an edge length capped at 255, 10 % empty and 20 % up to
      // 255 random bytes.
      const std::string name =
          name_roll < 40 ? PickFrom(random_, pools.line_names)
          : name_roll < 70
              ? TextOfLength(random_, std::min<std::size_t>(
                                          random_.Pick(kEdgeLengths), 255))
          : name_roll < 80 ? std::string()
                           : RandomBytes(random_, random_.Below(256));
      set_text(record.LineName, sizeof record.LineName, name);
      // Bytes behind the counted name are not read.
      for (std::size_t i = 1 + name.size(); i < sizeof record.LineName; ++i) {
        record.LineName[i] = random_.Byte();
      }
      if (random_.Percent(50)) days_back = random_.Pick(kDaysBack);
      for (std::uint8_t* field : {record.FromHour, record.ToHour}) {
        if (random_.Percent(60)) {
          set_text(field, 3, random_.Pick(kHours));
        } else {
          // Raw bytes, the first being the length; extreme records keep it at 0..2 so the text
          // fits the field, hostile ones may claim more.
          for (std::size_t i = 0; i < 3; ++i) field[i] = random_.Byte();
          if (flavour == Flavour::kExtreme) field[0] %= 3;
        }
      }
      if (flavour == Flavour::kHostile && random_.Percent(30)) {
        days_back =
            static_cast<std::int32_t>(random_.Between(kInt32Min, kInt32Max));
      }
    }
    // Stored little-endian, low byte first: 366 gives bytes 0x6E 0x01 0x00 0x00, and -1 four 0xFF
    // bytes.
    const auto bits = static_cast<std::uint32_t>(days_back);
    for (std::size_t i = 0; i < 4; ++i) {
      record.DaysBack[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
  }
  lines.note = IntText(lines.count) + " lines";
  return lines;
}

std::optional<std::string> WorkGenerator::OldReport(std::string* note) {
  const std::uint32_t roll = random_.Below(100);
  // 12 % no report, 20 % an empty one, 33 % one of 1..30 pool lines, and 35 % one with an 0x1A
  // mark.
  if (roll < 12) {
    *note = "no report";
    return std::nullopt;
  }
  if (roll < 32) {
    *note = "empty report";
    return std::string();
  }
  const Pools& pools = GetPools();
  std::string text;
  // Each line is chosen on its own, so lines may repeat.
  for (std::uint32_t n = 1 + random_.Below(30); n > 0; --n) {
    text += PickFrom(random_, pools.report_lines);
    text += kCrLf;
  }
  if (roll < 65) {
    *note = "report of " + IntText(static_cast<std::int64_t>(text.size())) +
            " bytes";
    return text;
  }
  // The 0x1A end mark an editor leaves, looked for in the last 128 bytes
  // only.
  const std::uint32_t mark = random_.Below(7);
  switch (mark) {
    case 0:
      text += '\x1A';
      *note = "report ending in 0x1A";
      break;
    case 1:
      text += '\x1A';
      text += RandomBytes(random_, random_.Below(100));
      *note = "report with 0x1A and junk behind it";
      break;
    case 2:
    case 3: {
      // 0x1A just inside (128 bytes from the end) or just outside (129).
      const std::size_t from_end = mark == 2 ? 128 : 129;
      // The 200 added bytes keep the report long enough that both 128 and 129 bytes from its end
      // lie inside them.
      text += std::string(200, 'x');
      text[text.size() - from_end] = '\x1A';
      *note = "report with 0x1A " +
              IntText(static_cast<std::int64_t>(from_end)) +
              " bytes from its end";
      break;
    }
    case 4:
      text += "\x1A\r\n\x1A tail \x1A";
      *note = "report with three 0x1A in its tail";
      break;
    case 5:
      // Replaces the whole report with one to three 0x1A bytes.
      text = std::string(1 + random_.Below(3), '\x1A');
      *note = "report of 0x1A only";
      break;
    default:
      // The mark comes first, then the first 100 bytes at most of the report.
      text = '\x1A' + text.substr(0, std::min<std::size_t>(text.size(), 100));
      *note = "short report starting with 0x1A";
      break;
  }
  return text;
}

// --- WorkFileWriter ----------------------------------------------------------

WorkFileWriter::WorkFileWriter(const std::string& path, WorkKind kind,
                               std::uint64_t seed)
    : file_(std::fopen(path.c_str(), "wb")), kind_(kind), generator_(seed) {
  // The generator's constructor has already drawn one; this draws again, which moves its random
  // sequence on.
  generator_.BeginRealisticFile();
  // Records are added until the buffer reaches kWriterBlock, so it can pass the block by one
  // record; the extra room is for that record.
  buffer_.reserve(kWriterBlock + 4096);
}

// Bytes still in the buffer are not written here; only Close writes them.
WorkFileWriter::~WorkFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

// A failed write marks the writer failed, and the buffer is cleared even then, so its bytes are
// lost and every later call returns false.
bool WorkFileWriter::Flush() {
  if (!ok()) return false;
  if (!buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  buffer_.clear();
  return !failed_;
}

bool WorkFileWriter::Write(std::uint64_t records) {
  if (!ok()) return false;
  for (std::uint64_t i = 0; i < records; ++i) {
    generator_.AppendRealisticRecord(kind_, &buffer_);
    // Writes whenever the buffer reaches a block; fewer bytes stay buffered until the next block
    // or Close.
    if (buffer_.size() >= kWriterBlock && !Flush()) return false;
  }
  return true;
}

// Returns false if the file never opened. fclose runs even when the last write failed, and file_
// is cleared so the destructor does not close it again.
bool WorkFileWriter::Close() {
  if (file_ == nullptr) return false;
  const bool flushed = Flush();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed;
}

}  // namespace kavmir_test
