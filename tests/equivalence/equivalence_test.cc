// SPDX-License-Identifier: MIT
//
// The fast routines against the plain ways they replace.
//
// Each reference here is the slow, obvious form of a rule: byte counts as
// doubles printed through the exact decimal engine, rounding by the C
// library, clock sums carried as text from one step to the next, texts
// built in place against ShortText, and a work file read byte by byte from
// a string. The library's routines must
// give the same results for every input tried, valid or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/arithmetic.h"
#include "base/integer_text.h"
#include "base/short_text.h"
#include "exact_fixed.h"
#include "page/format.h"
#include "test_support.h"
#include "textfile/record_reader.h"
#include "textfile/text_file.h"

namespace kavmir {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Stops a loop's reports after a few failures.
class FailureBudget {
 public:
  bool Spent() const { return failures_ >= 10; }
  void Fail() { ++failures_; }

 private:
  int failures_ = 0;
};

// --- Byte counts ---------------------------------------------------------

// The byte-count text the plain way: up to 1000 the count itself, right-
// aligned in four; above it n / 1024 rounded (halves to even) picks K or M,
// and the quotient is printed with one decimal from its exact expansion.
std::string ReferenceByteCount(std::int32_t n, bool with_unit) {
  std::string text;
  char unit = 'b';
  if (n <= 1000) {
    text = std::to_string(n);
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
  } else {
    const double kilo = n / 1024.0;
    if (std::nearbyint(kilo) > 1000) {
      text = kavmir_test::ExactFormatFixed(n / 1048576.0, 4, 1);
      unit = 'M';
    } else {
      text = kavmir_test::ExactFormatFixed(kilo, 4, 1);
      unit = 'K';
    }
  }
  if (with_unit) text += unit;
  return text;
}

// Every count from -2000 through the K to M switch (1000.5 K) and on to
// 1.1 million, the stretches around each power of two and the ends of the
// range, and random counts of any size.
TEST(ByteCountEquivalence, AgreesWithTheDecimalExpansionOfTheQuotient) {
  FailureBudget budget;
  auto check = [&](std::int32_t n) {
    if (budget.Spent()) return;
    const std::string want = ReferenceByteCount(n, true);
    char text[kByteCountTextSize];
    const std::string_view got(text,
                               ByteCountText(n, kavmir::ByteUnit::kWith, text));
    const std::string_view got_number(
        text, ByteCountText(n, kavmir::ByteUnit::kWithout, text));
    if (got != want ||
        got_number != std::string_view(want).substr(0, want.size() - 1)) {
      budget.Fail();
      ADD_FAILURE() << n << ": want \"" << want << '"';
    }
  };
  for (std::int32_t n = -2000; n <= 1100000; ++n) check(n);
  for (int power = 11; power <= 31; ++power) {
    const std::int64_t at = std::int64_t{1} << power;
    for (std::int64_t n = at - 3000; n <= at + 3000; ++n) {
      if (n >= kMin && n <= kMax) check(static_cast<std::int32_t>(n));
    }
  }
  for (std::int32_t n = kMin; n < kMin + 3000; ++n) check(n);
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 300000; ++i) {
    check(static_cast<std::int32_t>(random()));
    check(static_cast<std::int32_t>(random() % 20000000));
  }
}

// --- Rounding ------------------------------------------------------------

// RoundHalfEven against the C library's rounding to nearest (ties to even,
// the default mode), clamped to 32 bits as the routine promises.
TEST(RoundingEquivalence, AgreesWithTheCLibrary) {
  FailureBudget budget;
  auto check = [&](double x) {
    if (budget.Spent() || std::isnan(x)) return;
    const double nearest = std::nearbyint(x);
    const std::int32_t want = nearest >= 2147483647.0 ? kMax
                              : nearest <= -2147483648.0
                                  ? kMin
                                  : static_cast<std::int32_t>(nearest);
    if (RoundHalfEven(x) != want) {
      budget.Fail();
      ADD_FAILURE() << std::hexfloat << x << ": want " << want;
    }
  };
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // Values a step either side of the halves, and any bit pattern.
    const double half = static_cast<double>(static_cast<std::int64_t>(
                                                random() % 8000000000ull) -
                                            4000000000ll) +
                        0.5;
    check(half);
    check(std::nextafter(half, 0.0));
    check(std::nextafter(half, 1e300));
    check(std::bit_cast<double>(random()));
    check(static_cast<double>(static_cast<std::int32_t>(random())) /
          static_cast<double>(1 + random() % 1000) * 100.0);
  }
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// --- Clock texts ---------------------------------------------------------

// The minutes of a clock text, split the plain way.
std::int32_t ReferenceMinutes(std::string_view clock) {
  return MinutesOf(SplitClockText(clock));
}

// A clock text of any kind: "HH:MM" mostly, or bytes from a small alphabet
// that makes signs, colons, blanks and stray letters, or any bytes.
std::string RandomClock(std::mt19937_64& random) {
  std::string text;
  switch (random() % 4) {
    case 0:
    case 1: {
      const auto hours = static_cast<int>(random() % 30);
      const auto minutes = static_cast<int>(random() % 70);
      text = std::to_string(hours / 10) + std::to_string(hours % 10) + ":" +
             std::to_string(minutes / 10) + std::to_string(minutes % 10);
      break;
    }
    case 2: {
      static constexpr char kAlphabet[] = "0123456789:-+ x$";
      const auto size = static_cast<std::size_t>(random() % 9);
      for (std::size_t i = 0; i < size; ++i) {
        text += kAlphabet[random() % (sizeof kAlphabet - 1)];
      }
      break;
    }
    default: {
      const auto size = static_cast<std::size_t>(random() % 14);
      for (std::size_t i = 0; i < size; ++i) {
        text += static_cast<char>(random() & 0xFF);
      }
    }
  }
  return text;
}

// SplitClock's shortcut for "HH:MM" against splitting at the colon, on
// every five-byte text over digits, colon, signs and blanks, and on random
// texts.
TEST(ClockEquivalence, SplitClockAgreesWithSplittingAtTheColon) {
  FailureBudget budget;
  auto check = [&](std::string_view clock) {
    if (budget.Spent()) return;
    if (!(SplitClock(clock) == SplitClockText(clock))) {
      budget.Fail();
      ADD_FAILURE() << '"' << clock << '"';
    }
  };
  static constexpr char kAlphabet[] = "0123456789:- /";
  constexpr int kLetters = sizeof kAlphabet - 1;
  char text[5];
  for (int code = 0;
       code < kLetters * kLetters * kLetters * kLetters * kLetters; ++code) {
    int rest = code;
    for (char& c : text) {
      c = kAlphabet[rest % kLetters];
      rest /= kLetters;
    }
    check(std::string_view(text, 5));
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) check(RandomClock(random));
}

// Joining parts and splitting the text again gives the parts back, for
// every pair tried: so a sum kept in parts and written once is the sum
// carried in text.
TEST(ClockEquivalence, JoiningAndSplittingInvertEachOther) {
  FailureBudget budget;
  std::mt19937_64 random(13);
  const std::int32_t edges[] = {kMin, kMin + 1, -100, -61, -60, -59, -1,  0,
                                1,    9,        10,   59,  60,  99,  100, kMax};
  std::vector<ClockParts> pairs;
  for (std::int32_t hours : edges) {
    for (std::int32_t minutes : edges) pairs.push_back({hours, minutes});
  }
  for (int i = 0; i < 200000; ++i) {
    pairs.push_back({static_cast<std::int32_t>(random()),
                     static_cast<std::int32_t>(random())});
    pairs.push_back({static_cast<std::int32_t>(random() % 200) - 100,
                     static_cast<std::int32_t>(random() % 200) - 100});
  }
  for (const ClockParts& parts : pairs) {
    if (budget.Spent()) break;
    const ShortText text = JoinClock(parts);
    if (!(SplitClockText(text.view()) == parts)) {
      budget.Fail();
      ADD_FAILURE() << parts.hours << ", " << parts.minutes << " -> \""
                    << text.view() << '"';
    }
  }
}

// The sums of a line's sessions: each step the plain way (texts split,
// added, joined, the sum carried as text to the next step) against the
// parts and minutes the summary keeps, on runs of stamps valid, malformed
// and hostile.
TEST(ClockEquivalence, SumsInPartsAgreeWithSumsCarriedInText) {
  FailureBudget budget;
  std::mt19937_64 random(17);
  for (int run = 0; run < 2000 && !budget.Spent(); ++run) {
    ShortText durations_text = JoinClock({});
    ShortText clock_sum_text = JoinClock({});
    ClockParts durations;
    ClockParts clock_sum;
    const auto sessions = static_cast<int>(1 + random() % 200);
    for (int s = 0; s < sessions && !budget.Spent(); ++s) {
      const std::string start = RandomClock(random);
      const std::string end = RandomClock(random);
      // The plain way: the duration as text, then each sum as text.
      const ShortText duration_text = JoinClock(
          ClockPartsDifference(SplitClockText(start), SplitClockText(end)));
      durations_text = JoinClock(
          PartsOfMinutes(WrapAdd(ReferenceMinutes(durations_text.view()),
                                 ReferenceMinutes(duration_text.view()))));
      clock_sum_text =
          JoinClock(AddClockParts(SplitClockText(clock_sum_text.view()),
                                  SplitClockText(duration_text.view())));
      // The summary's way: parts all along.
      const ClockParts duration =
          ClockPartsDifference(SplitClock(start), SplitClock(end));
      durations =
          PartsOfMinutes(WrapAdd(MinutesOf(durations), MinutesOf(duration)));
      clock_sum = AddClockParts(clock_sum, duration);
      if (JoinClock(durations).view() != durations_text.view() ||
          JoinClock(clock_sum).view() != clock_sum_text.view()) {
        budget.Fail();
        ADD_FAILURE() << "run " << run << " session " << s << ": \"" << start
                      << "\" to \"" << end << '"';
      }
    }
  }
}

// --- Building texts ------------------------------------------------------

// A length of one of the classes the copies of short texts tell apart:
// none, 1..3, 4..7, 8..16 (two moves each), 17 and more (a plain copy), and
// around the 255-byte limit and past it; the short runs of a repeated
// character end at 32.
std::size_t LengthOfAnyClass(std::mt19937_64& random) {
  struct Class {
    std::size_t low;
    std::size_t high;
  };
  static constexpr Class kClasses[] = {
      {0, 0},   {1, 3},   {4, 7},    {8, 8},     {9, 15},    {16, 17},
      {18, 31}, {32, 33}, {34, 100}, {200, 254}, {255, 256}, {257, 400},
  };
  const Class& c = kClasses[random() % std::size(kClasses)];
  return c.low + static_cast<std::size_t>(random() % (c.high - c.low + 1));
}

// TextBuilder against ShortText, whose appends it copies into a room of the
// caller's: random runs of appends, repeated characters, fitted cells and
// replaced last bytes, of every length class and on to the 255-byte limit,
// give the same bytes after every step, cut at the same place.
TEST(TextBuilderEquivalence, BuildsWhatShortTextBuilds) {
  std::mt19937_64 random(23);
  std::string source(400, '\0');
  for (char& c : source) c = static_cast<char>(random());
  FailureBudget budget;
  int runs_at_the_limit = 0;
  for (int run = 0; run < 20000 && !budget.Spent(); ++run) {
    TextBuilder::Room room;
    // What a room held before: the builder must not show it.
    std::memset(room.bytes, '#', sizeof room.bytes);
    TextBuilder builder(&room);
    ShortText text;
    std::string steps;
    const int step_count = 1 + static_cast<int>(random() % 24);
    for (int step = 0; step < step_count; ++step) {
      const std::size_t n = LengthOfAnyClass(random);
      const auto from = static_cast<std::size_t>(
          random() % (source.size() - std::min<std::size_t>(n, 400) + 1));
      const std::string_view bytes = std::string_view(source).substr(from, n);
      const char c = static_cast<char>('a' + random() % 26);
      switch (random() % 5) {
        case 0:
          builder.Append(bytes);
          text.Append(bytes);
          steps += " Append(" + std::to_string(bytes.size()) + ")";
          break;
        case 1:
          builder.Append(c);
          text.Append(c);
          steps += " Append(c)";
          break;
        case 2:
          builder.AppendRepeated(c, n);
          text.AppendRepeated(c, n);
          steps += " AppendRepeated(" + std::to_string(n) + ")";
          break;
        case 3: {
          const std::size_t width = LengthOfAnyClass(random);
          builder.AppendFitted(bytes, width);
          // The plain way: the text cut to the width, then spaces.
          const std::size_t kept = std::min(bytes.size(), width);
          text.Append(bytes.substr(0, kept)).AppendRepeated(' ', width - kept);
          steps += " AppendFitted(" + std::to_string(bytes.size()) + ", " +
                   std::to_string(width) + ")";
          break;
        }
        default:
          builder.ReplaceLast(bytes.substr(0, 1));
          text.ReplaceLast(bytes.substr(0, 1));
          steps += " ReplaceLast(" +
                   std::to_string(std::min<std::size_t>(n, 1)) + ")";
          break;
      }
      ASSERT_LE(builder.size(), TextBuilder::kCapacity);
      if (builder.view() != text.view()) {
        budget.Fail();
        ADD_FAILURE() << "run " << run << ":" << steps << ": builder "
                      << builder.size() << " bytes, text " << text.size();
        break;
      }
    }
    if (text.size() == ShortText::kCapacity) ++runs_at_the_limit;
  }
  EXPECT_GT(runs_at_the_limit, 1000);
}

// --- Reading work files --------------------------------------------------

enum class Field { kInteger, kText, kSkip };

// The record layouts of the work files: sessions, numbered sessions,
// links, traffic.
const std::vector<std::vector<Field>>& Layouts() {
  using enum Field;
  static const std::vector<std::vector<Field>> layouts = {
      {kInteger, kText, kSkip, kSkip, kSkip, kSkip, kText, kInteger, kInteger,
       kInteger, kText, kText},
      {kInteger, kInteger, kText, kSkip, kSkip, kSkip, kSkip, kText, kInteger,
       kInteger, kInteger, kText, kText},
      {kInteger, kText, kText, kText, kText, kText, kInteger, kInteger,
       kInteger, kInteger, kInteger, kInteger, kText},
      {kText, kInteger, kInteger, kInteger, kInteger, kInteger, kInteger,
       kInteger, kInteger, kInteger, kInteger, kInteger, kInteger, kInteger,
       kInteger, kInteger, kInteger},
  };
  return layouts;
}

// What a record read gives: its values in order (integers as text), and
// whether a malformed integer was met.
struct ReadValues {
  std::vector<std::string> values;
  bool malformed = false;

  friend bool operator==(const ReadValues&, const ReadValues&) = default;
};

// A work file read the plain way, one byte at a time from a string: the
// data ends at the first 0x1A; blanks are the bytes 0x00 to 0x20; an
// integer is the next token of at most 32 non-blank bytes; a text is up to
// 255 bytes before the next CR; each field then passes its CR and one LF
// behind it.
class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view bytes)
      : data_(bytes.substr(0, bytes.find('\x1A'))) {}

  bool AtEndOfData() {
    while (at_ < data_.size() && Blank(data_[at_])) ++at_;
    return at_ == data_.size();
  }

  ReadValues Record(const std::vector<Field>& layout) {
    ReadValues read;
    for (Field field : layout) {
      if (field == Field::kInteger) {
        std::int32_t value = 0;
        if (!AtEndOfData()) {
          std::string token;
          while (at_ < data_.size() && !Blank(data_[at_]) &&
                 token.size() < 32) {
            token += data_[at_++];
          }
          const IntegerText number = TextToInteger(token);
          if (number.error_position != 0) {
            read.malformed = true;
          } else {
            value = number.value;
          }
        }
        read.values.push_back(std::to_string(value));
      } else if (field == Field::kText) {
        std::string text;
        while (at_ < data_.size() && data_[at_] != '\r' && text.size() < 255) {
          text += data_[at_++];
        }
        read.values.push_back(text);
      }
      PassLineEnd();
    }
    return read;
  }

 private:
  static bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
  void PassLineEnd() {
    while (at_ < data_.size() && data_[at_] != '\r') ++at_;
    if (at_ < data_.size()) ++at_;
    if (at_ < data_.size() && data_[at_] == '\n') ++at_;
  }

  std::string_view data_;
  std::size_t at_ = 0;
};

// The same record through the library's reader.
ReadValues LibraryRecord(TextFile& file, const std::vector<Field>& layout) {
  ReadValues read;
  (void)TakePendingError();
  const bool converted = ReadRecord(file, [&](auto& fields) {
    read.values.clear();
    for (Field field : layout) {
      bool ok = true;
      if (field == Field::kInteger) {
        std::int32_t value = 0;
        ok = fields.Integer(&value);
        if (ok) read.values.push_back(std::to_string(value));
      } else if (field == Field::kText) {
        ShortText text;
        ok = fields.Text(&text);
        if (ok) read.values.emplace_back(text.view());
      } else {
        ok = fields.Skip();
      }
      if (!ok) return false;
    }
    return true;
  });
  read.malformed = TakePendingError() == kMalformedInteger;
  // The record's own answer and the file layer's pending code agree.
  EXPECT_EQ(converted, !read.malformed);
  return read;
}

// A value in [0, bound).
std::size_t Below(std::mt19937_64& random, std::size_t bound) {
  return static_cast<std::size_t>(random() % bound);
}

// One field's line as a host writes it, or damaged.
std::string FieldLine(Field field, std::mt19937_64& random) {
  std::string line;
  const auto pick = random() % 100;
  if (field == Field::kInteger) {
    if (pick < 70) {
      line = std::to_string(
          static_cast<std::int32_t>(random() >> (random() % 64)));
    } else if (pick < 75) {
      line = "  " + std::to_string(random() % 1000) + " ";  // blanks around
    } else if (pick < 80) {
      line = std::string(33 + Below(random, 20), '7');  // past the token limit
    } else if (pick < 85) {
      // Malformed: a letter, the clock's colon, or one byte of 0x3A to 0x3F
      // (the six above the digits, which share their high nibble) in a run
      // of up to eight digits, which the reader takes a word at a time.
      switch (random() % 3) {
        case 0:
          line = "12x4";
          break;
        case 1:
          line = "1:30";
          break;
        default:
          line = std::to_string(random() % 100000000);
          line[Below(random, line.size())] =
              static_cast<char>(0x3A + random() % 6);
      }
    } else if (pick < 88) {
      line = "$1F";  // hexadecimal
    } else if (pick < 91) {
      line = "";  // an empty line: the next token is on a later line
    } else {
      line = std::to_string(random() % 100000000);  // up to eight digits
    }
  } else {
    const std::size_t size = pick < 90 ? Below(random, 40) : Below(random, 400);
    for (std::size_t i = 0; i < size; ++i) {
      line +=
          static_cast<char>(pick < 80 ? 'a' + random() % 26 : random() & 0xFF);
    }
    // A text of any bytes may hold CRs and LFs of its own; a 0x1A, which
    // ends the data, is put in a few files on purpose instead.
    std::replace(line.begin(), line.end(), '\x1A', 'Z');
  }
  switch (random() % 40) {
    case 0:
      return line + "\n";  // LF alone
    case 1:
      return line + "\r";  // CR alone
    case 2:
      return line + "\r\r\n";
    default:
      return line + "\r\n";
  }
}

// A work file of one layout: `records` records, with whole records or
// stretches of bytes damaged here and there, and its end cut anywhere.
std::string DamagedWorkFile(const std::vector<Field>& layout, int records,
                            std::mt19937_64& random) {
  std::string bytes(Below(random, 70), ' ');
  for (int r = 0; r < records; ++r) {
    for (Field field : layout) bytes += FieldLine(field, random);
  }
  const auto damage = static_cast<int>(random() % 12);
  for (int d = 0; d < damage && !bytes.empty(); ++d) {
    const std::size_t at = Below(random, bytes.size());
    static constexpr char kBytes[] = {'\r', '\n', ' ', '\0', '-', '9', 'z'};
    bytes[at] = kBytes[Below(random, sizeof kBytes)];
  }
  if (random() % 3 == 0) bytes.resize(Below(random, bytes.size() + 1));
  if (random() % 20 == 0) bytes.insert(Below(random, bytes.size() + 1), "\x1A");
  return bytes;
}

// The reader against the plain reading, record by record, on damaged work
// files of every layout, long enough that records straddle the ends of
// the reader's blocks (which grow from 4 KiB to 64 KiB) at every offset.
TEST(ReaderEquivalence, AgreesWithReadingByteByByte) {
  kavmir_test::TempDir dir;
  const std::string path = dir.Path("work.txt");
  std::mt19937_64 random(19);
  FailureBudget budget;
  std::size_t records_compared = 0;
  for (int file_number = 0; file_number < 120 && !budget.Spent();
       ++file_number) {
    const std::vector<Field>& layout =
        Layouts()[static_cast<std::size_t>(file_number) % Layouts().size()];
    const int records = file_number % 10 == 0
                            ? static_cast<int>(random() % 20)
                            : static_cast<int>(500 + random() % 1500);
    const std::string bytes = DamagedWorkFile(layout, records, random);
    dir.Write("work.txt", bytes);

    ReferenceReader reference(bytes);
    TextFile file;
    ASSERT_TRUE(file.OpenForReading(ShortText(path)));
    for (int r = 0; !budget.Spent(); ++r) {
      const bool reference_end = reference.AtEndOfData();
      ASSERT_EQ(file.AtEndOfData(), reference_end)
          << "file " << file_number << " record " << r;
      if (reference_end) break;
      const ReadValues want = reference.Record(layout);
      const ReadValues got = LibraryRecord(file, layout);
      ++records_compared;
      if (!(got == want)) {
        budget.Fail();
        ADD_FAILURE() << "file " << file_number << " record " << r;
      }
    }
    EXPECT_TRUE(file.Close());
  }
  EXPECT_GT(records_compared, 50000u);
}

}  // namespace
}  // namespace kavmir
