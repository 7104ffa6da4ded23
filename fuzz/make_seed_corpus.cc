// Writes the seed corpus of the fuzz harnesses: the work files of the
// examples and of the tests (through the tests' own work-file writers),
// each with the switches, periods, records and old reports of a real call,
// encoded in its harness's input layout (fuzz_input.h).
//
//   make_seed_corpus EXAMPLES_DIR OUT_DIR
//
// writes OUT_DIR/<family>/<nn>-<what> for every harness family, replacing
// those folders. The output depends on nothing but the examples, so the
// checked-in corpus can be compared with a fresh one (fuzz_seed_corpus).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "kavmir/kavmir.h"
#include "page/cp866.h"
#include "work_files.h"

namespace {

namespace fs = std::filesystem;
using kavmir_fuzz::CallFiles;
using kavmir_fuzz::FileState;
using kavmir_fuzz::SeedWriter;
using kavmir_test::BbsCallSession;
using kavmir_test::Link;
using kavmir_test::OrdinarySession;
using kavmir_test::Session;
using kavmir_test::SessionFile;
using kavmir_test::SessionWorkFile;
using kavmir_test::Stamp;
using kavmir_test::Traffic;
using kavmir_test::WithLine;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A seed of an example's work file holds at most this many bytes of it.
constexpr std::size_t kExampleBytes = 4000;

// --- Output ------------------------------------------------------------------

// The seeds of one harness, numbered in the order they are added.
class Family {
 public:
  Family(const fs::path& out, std::string_view name) : dir_(out / name) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  void Add(std::string_view what, const SeedWriter& seed) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", ++count_);
    std::ofstream file(dir_ / (number + std::string(what)), std::ios::binary);
    file << seed.bytes();
    if (!file) throw std::runtime_error("cannot write a seed");
  }

 private:
  fs::path dir_;
  int count_ = 0;
};

std::string ReadExample(const fs::path& examples, std::string_view name) {
  std::ifstream file(examples / name, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + std::string(name));
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

// The first records of a work file of `lines`-line records, as many whole
// ones as fit in kExampleBytes.
std::string FirstRecords(std::string_view file, int lines) {
  std::size_t kept = 0;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = pos;
    for (int i = 0; i < lines && end != std::string_view::npos; ++i) {
      end = file.find("\r\n", end);
      if (end != std::string_view::npos) end += 2;
    }
    if (end == std::string_view::npos || end > kExampleBytes) break;
    kept = pos = end;
  }
  return std::string(file.substr(0, kept));
}

// --- Old reports -------------------------------------------------------------

// What the report holds before a call: the tests' old report, that report
// with the 0x1A an untouched report keeps, an empty one, and a long one with
// a 0x1A outside the last 128 bytes and another one inside them.
std::vector<std::string> OldReports() {
  const std::string old = "Old report\r\n";
  std::string long_report = std::string(150, '=') + "\x1A" + "\r\n";
  long_report += std::string(60, '-') + "\r\n\x1A" + "tail";
  return {old, old + "\x1A", "", long_report};
}

CallFiles Files(std::string work, std::size_t seed_number,
                FileState report = FileState::kPresent,
                FileState work_state = FileState::kPresent) {
  const std::vector<std::string> olds = OldReports();
  CallFiles files;
  files.report = report;
  files.work = work_state;
  files.old_report = olds[seed_number % olds.size()];
  files.work_bytes = std::move(work);
  return files;
}

// --- Session work files ------------------------------------------------------

struct WorkFile {
  std::string what;
  std::string bytes;
};

// Session files of the tests' cases: every flag, values of every form a
// reader meets, and files cut, ended or broken in every way the tests try.
std::vector<WorkFile> SessionCases(SessionFile kind) {
  // Line `line` of a plain record is line `line` + 1 of a numbered one
  // from line 2 on.
  const std::size_t lines = kavmir_test::SessionLines(kind);
  const std::size_t shift = lines - kavmir_test::kSessionLines;
  auto with_line = [&](std::string file, std::size_t record, std::size_t line,
                       std::string_view bytes) {
    return WithLine(std::move(file), lines, record,
                    line == 1 ? 1 : line + shift, bytes);
  };

  // Every flag, the last two in the hexadecimal forms a reader takes.
  std::vector<Session> flags;
  for (const std::int32_t value :
       {0, 0x2000, 0x10, 0x20000, 0x1110, 0x21110, 0, 0}) {
    Session s = OrdinarySession();
    s.flags = value;
    flags.push_back(s);
  }
  std::string every_flag = SessionWorkFile(flags, kind);
  every_flag = with_line(std::move(every_flag), 6, 1, "0x2100");
  every_flag = with_line(std::move(every_flag), 7, 1, "$20010");
  // Bytes sent, received and the rate that do not convert or overflow.
  std::string malformed =
      SessionWorkFile({OrdinarySession(), OrdinarySession()}, kind);
  malformed = with_line(std::move(malformed), 0, 8, "12x");
  malformed = with_line(std::move(malformed), 0, 9, "-");
  malformed = with_line(std::move(malformed), 0, 10, "99999999999");
  // Bytes at the 32-bit most, a rate at the 32-bit least, a speed past
  // 32 bits.
  Session extreme = OrdinarySession();
  extreme.sent = kInt32Max;
  extreme.received = kInt32Max;
  extreme.speed = "4294967296";
  std::string extremes = SessionWorkFile({extreme, extreme}, kind);
  for (std::size_t record = 0; record < 2; ++record) {
    extremes = with_line(std::move(extremes), record, 10, "-2147483648");
  }
  // An address line of 300 bytes.
  const std::string overlong = with_line(
      SessionWorkFile({OrdinarySession()}, kind), 0, 2, std::string(300, 'a'));
  Session midnight = OrdinarySession();
  midnight.start = Stamp("23:50:00");
  midnight.end = Stamp("00:10:00");
  Session short_stamps = OrdinarySession();
  short_stamps.start =
      "123456789012"
      "09:0";
  short_stamps.end = "1234567890";
  Session colons = OrdinarySession();
  colons.start = "1:2:3:4:5:6:7:8";
  colons.end = "::::::::::::::::::";

  const std::string two =
      SessionWorkFile({OrdinarySession(), BbsCallSession()}, kind);
  return {
      {"ordinary-and-bbs", two},
      {"every-flag", every_flag},
      {"malformed", malformed},
      {"extremes", extremes},
      {"overlong-line", overlong},
      {"midnight", SessionWorkFile({midnight, short_stamps, colons}, kind)},
      {"empty", ""},
      {"only-blanks", "\r\n  \r\n\t\r\n\r\n"},
      {"end-mark-inside", two.substr(0, two.size() / 2) + "\x1A" + two},
      {"lf-only",
       kavmir_test::WithLineEnds(
           SessionWorkFile({OrdinarySession(), OrdinarySession()}, kind),
           "\n")},
      {"cut-short", two.substr(0, two.size() - 40)},
  };
}

// --- Session detail tables ---------------------------------------------------

void DetailSeeds(const fs::path& examples, const fs::path& out) {
  Family family(out, "detail");
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto add = [&](std::string_view what, std::uint8_t variant,
                 std::int32_t line_kind, const std::vector<std::size_t>& on,
                 const CallFiles& files) {
    family.Add(what, SeedWriter()
                         .Byte(variant)
                         .Int32(line_kind)
                         .Switches(KAVMIR_DETAIL_SWITCH_COUNT, on)
                         .Files(files));
  };
  std::size_t n = 0;
  add("line1-day", 0, 0, all,
      Files(FirstRecords(ReadExample(examples, "line1-day.txt"), 12), n++));
  add("dialup-day-m", 1, 0, all,
      Files(FirstRecords(ReadExample(examples, "dialup-day.txt"), 13), n++));
  add("tcpip-day-i", 2, KAVMIR_LINE_KIND_TCPIP, all,
      Files(FirstRecords(ReadExample(examples, "tcpip-day.txt"), 13), n++));
  add("tcpip-day-m-tcpip-kind", 1, KAVMIR_LINE_KIND_TCPIP, all,
      Files(FirstRecords(ReadExample(examples, "tcpip-day.txt"), 13), n++));
  for (const WorkFile& work : SessionCases(SessionFile::kPlain)) {
    const std::size_t i = n++;
    add("plain-" + work.what, 0, i % 3 == 0 ? KAVMIR_LINE_KIND_TCPIP : 0, all,
        Files(work.bytes, i));
  }
  for (const WorkFile& work : SessionCases(SessionFile::kNumbered)) {
    const std::size_t i = n++;
    const auto variant = static_cast<std::uint8_t>(1 + i % 2);
    add("numbered-" + work.what, variant, 0, all, Files(work.bytes, i));
  }
  // Switches: status and BBS rows alone, every column but the BBS rows,
  // none at all, and on-bytes other than 1.
  const std::string two = SessionWorkFile({OrdinarySession(), BbsCallSession()},
                                          SessionFile::kPlain);
  add("status-and-bbs", 0, 0, {9, 10}, Files(two, 0));
  add("no-bbs-rows", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, Files(two, 1));
  add("all-off", 0, 0, {}, Files(two, 2));
  family.Add("on-byte-255", SeedWriter()
                                .Byte(0)
                                .Int32(0)
                                .Switches(KAVMIR_DETAIL_SWITCH_COUNT, all, 255)
                                .Files(Files(two, 3)));
  // Files that cannot be opened.
  add("report-missing", 0, 0, all, Files(two, 1, FileState::kMissing));
  add("work-missing", 1, 0, all,
      Files(two, 1, FileState::kPresent, FileState::kMissing));
  add("report-folder", 2, 0, all, Files(two, 1, FileState::kFolder));
  add("work-locked", 0, 0, all,
      Files(two, 1, FileState::kPresent, FileState::kLocked));
}

// --- Line summaries ----------------------------------------------------------

// A period hour field: the length byte and two characters.
std::string HourField(std::string_view text) {
  std::string field(1, static_cast<char>(text.size()));
  field += text;
  field.resize(3, '\0');
  return field;
}

void SummarySeeds(const fs::path& examples, const fs::path& out) {
  Family family(out, "summary");
  std::vector<std::size_t> all(KAVMIR_SUMMARY_SWITCH_COUNT);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto add = [&](std::string_view what, std::uint8_t form,
                 std::int32_t line_kind, const std::vector<std::size_t>& on,
                 std::string_view start, std::string_view end,
                 std::string_view speed, const CallFiles& files) {
    family.Add(what, SeedWriter()
                         .Byte(form)
                         .Int32(line_kind)
                         .Switches(KAVMIR_SUMMARY_SWITCH_COUNT, on)
                         .Bytes(start)
                         .Bytes(end)
                         .Byte(static_cast<std::uint8_t>(speed.size()))
                         .Bytes(speed)
                         .Files(files));
  };
  const std::string day = HourField("00");
  const std::string start = HourField("8");
  const std::string end = HourField("16");
  std::size_t n = 0;
  // The demo's calls: a day of a 33600 bps line, weeks of joined and
  // single lines, TCP/IP weeks.
  add("line1-day", 0, 0, all, day, day, "33600",
      Files(FirstRecords(ReadExample(examples, "line1-day.txt"), 12), n++));
  add("line1-week-joined", 0, KAVMIR_LINE_KIND_JOINED, all, start, end, "",
      Files(FirstRecords(ReadExample(examples, "line1-week.txt"), 12), n++));
  add("line2-week", 0, 0, all, start, end, "28800",
      Files(FirstRecords(ReadExample(examples, "line2-week.txt"), 12), n++));
  add("dialup-week-joined", 0, KAVMIR_LINE_KIND_JOINED, all, start, end,
      "33600",
      Files(FirstRecords(ReadExample(examples, "dialup-week.txt"), 12), n++));
  add("tcpip-week-i", 1, KAVMIR_LINE_KIND_TCPIP, all, start, end, "",
      Files(FirstRecords(ReadExample(examples, "tcpip-week.txt"), 12), n++));
  add("tcpip-week-tcpip-kind", 0, KAVMIR_LINE_KIND_TCPIP, all, start, end,
      "64000",
      Files(FirstRecords(ReadExample(examples, "tcpip-week.txt"), 12), n++));
  add("tcpip-week-i-joined", 1, KAVMIR_LINE_KIND_JOINED, all, day, day, "",
      Files(FirstRecords(ReadExample(examples, "tcpip-week.txt"), 12), n++));
  for (const WorkFile& work : SessionCases(SessionFile::kPlain)) {
    const std::size_t i = n++;
    const std::int32_t kinds[] = {0, KAVMIR_LINE_KIND_JOINED,
                                  KAVMIR_LINE_KIND_TCPIP};
    add(work.what, static_cast<std::uint8_t>(i % 2), kinds[i % 3], all, start,
        end, "33600", Files(work.bytes, i));
  }
  const std::string two = SessionWorkFile({OrdinarySession(), BbsCallSession()},
                                          SessionFile::kPlain);
  // Period and speed texts: hours that do not convert, equal hours, length
  // bytes above the field's two characters, speeds of every kind.
  add("hours-not-numbers", 0, 0, all, HourField("x"), HourField("-"), "9600",
      Files(two, 0));
  add("equal-hours", 0, 0, all, HourField("7"), HourField("07"), "9600",
      Files(two, 1));
  add("hour-length-255", 0, 0, all,
      "\xFF"
      "23",
      "\x03"
      "999",
      "14400", Files(two, 2));
  add("speed-overflow", 0, 0, all, day, day, "99999999999", Files(two, 3));
  add("speed-zero", 0, 0, all, day, day, "0", Files(two, 0));
  add("speed-negative", 0, 0, all, day, day, "-2400", Files(two, 1));
  add("speed-hex", 0, 0, all, day, day, "$FFFF", Files(two, 2));
  add("speed-long-text", 0, 0, all, day, day, std::string(255, '9'),
      Files(two, 3));
  // Switches: the table alone, the histograms alone, nothing.
  add("table-only", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14}, day, day,
      "33600", Files(two, 0));
  add("sections-only", 0, 0, {10, 11, 12, 15}, day, day, "33600",
      Files(two, 1));
  add("all-off", 1, 0, {}, day, day, "", Files(two, 2));
  // Files that cannot be opened.
  add("work-missing", 0, 0, all, day, day, "33600",
      Files(two, 1, FileState::kPresent, FileState::kMissing));
  add("report-missing", 1, 0, all, day, day, "",
      Files(two, 1, FileState::kMissing));
  add("report-locked", 0, KAVMIR_LINE_KIND_JOINED, all, day, day, "33600",
      Files(two, 1, FileState::kLocked));
  add("work-folder", 0, 0, all, day, day, "33600",
      Files(two, 1, FileState::kPresent, FileState::kFolder));
}

// --- Link reports ------------------------------------------------------------

std::vector<WorkFile> LinkCases() {
  const Link full = {.address = "2:5020/1",
                     .akas = "2:5020/1 2:5020/2",
                     .station = "Station",
                     .sysop = "Sysop",
                     .mailer = "T-Mail",
                     .sent = 1536,
                     .received = 2 * 1048576,
                     .time = "01:30",
                     .sessions = 7};
  std::vector<Link> sessions;
  for (const std::int64_t count : {7, 0, 999, 1000, kInt32Max}) {
    Link link = full;
    link.sessions = count;
    sessions.push_back(link);
  }
  std::vector<Link> times;
  for (const char* time :
       {"01:30", "125:40", "1234:56", "", "-1:00", "00:00", "1:2:3", "99"}) {
    Link link = full;
    link.time = time;
    times.push_back(link);
  }
  std::vector<Link> akas;
  for (const char* list : {"2:5020/1", "2:5020/1 2:5020/2 2:5020/3",
                           "2:5020/1 ", "2:5020/1  2:5020/2", ""}) {
    Link link = full;
    link.akas = list;
    akas.push_back(link);
  }
  Link wide = full;
  wide.address = "2:5020/1234.5678@fidonet";
  wide.mailer = std::string(25, 'm');
  wide.sysop = std::string(40, 's');
  wide.station = std::string(40, 't');
  Link largest = full;
  largest.sent = kInt32Max;
  largest.received = kInt32Max;
  // The second link's bytes sent and received (lines 8 and 9) negative.
  const std::string two =
      WithLine(WithLine(kavmir_test::LinkWorkFile({full, full}),
                        kavmir_test::kLinkLines, 1, 8, "-50"),
               kavmir_test::kLinkLines, 1, 9, std::to_string(kInt32Min));
  return {
      {"full-and-negative", two},
      {"sessions", kavmir_test::LinkWorkFile(sessions)},
      {"times", kavmir_test::LinkWorkFile(times)},
      {"akas", kavmir_test::LinkWorkFile(akas)},
      {"wide-and-largest", kavmir_test::LinkWorkFile({wide, largest})},
      {"empty", ""},
      {"cut-short", two.substr(0, two.size() - 30)},
      {"end-mark-inside", two.substr(0, 60) + "\x1A" + two},
  };
}

void LinkSeeds(const fs::path& examples, const fs::path& out) {
  Family family(out, "links");
  const std::size_t counts[] = {KAVMIR_LINK_SWITCH_COUNT,
                                KAVMIR_EXTENDED_SWITCH_COUNT,
                                KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT};
  const char* const names[] = {"table", "extended", "histogram"};
  auto add = [&](std::string_view what, std::uint8_t report,
                 const std::vector<std::size_t>& on, const CallFiles& files) {
    family.Add(
        names[report] + std::string("-") + std::string(what),
        SeedWriter().Byte(report).Switches(counts[report], on).Files(files));
  };
  auto all = [&](std::uint8_t report) {
    std::vector<std::size_t> on(counts[report]);
    for (std::size_t i = 0; i < on.size(); ++i) on[i] = i;
    return on;
  };
  const std::string links =
      FirstRecords(ReadExample(examples, "links.txt"), 13);
  std::size_t n = 0;
  for (std::uint8_t report = 0; report < 3; ++report) {
    add("links", report, all(report), Files(links, n++));
  }
  for (const WorkFile& work : LinkCases()) {
    const std::size_t i = n++;
    const auto report = static_cast<std::uint8_t>(i % 3);
    add(work.what, report, all(report), Files(work.bytes, i));
  }
  const std::string two = LinkCases()[0].bytes;
  // Switches: columns one by one, the histogram's spacer, empty rows
  // skipped and dots, nothing at all.
  add("address-and-share", 0, {0, 6}, Files(two, 0));
  add("mailer-only", 0, {7}, Files(two, 1));
  add("all-off", 0, {}, Files(two, 2));
  add("sysop-only", 1, {0}, Files(two, 3));
  add("all-off", 1, {}, Files(two, 0));
  add("skip-empty", 2, {1}, Files(LinkCases()[2].bytes, 1));
  add("dotted-spacer", 2, {0, 2}, Files(two, 2));
  // Files that cannot be opened; the link table leaves its head on 96.
  add("work-missing", 0, all(0),
      Files(two, 1, FileState::kPresent, FileState::kMissing));
  add("work-locked", 0, all(0),
      Files(two, 3, FileState::kPresent, FileState::kLocked));
  add("report-missing", 1, all(1), Files(two, 1, FileState::kMissing));
  add("work-folder", 2, all(2),
      Files(two, 1, FileState::kPresent, FileState::kFolder));
}

// --- Traffic -----------------------------------------------------------------

void TrafficSeeds(const fs::path& examples, const fs::path& out) {
  Family family(out, "traffic");
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
  auto add = [&](std::string_view what, const std::vector<std::size_t>& on,
                 const CallFiles& files) {
    family.Add(
        what,
        SeedWriter().Switches(KAVMIR_TRANSFER_SWITCH_COUNT, on).Files(files));
  };
  using kavmir_test::TrafficOf;
  const Traffic netmail_out_tics_in =
      TrafficOf("2:5020/1", {0, 7, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Traffic mixed = TrafficOf(
      "2:2/22", {4, 500, 0, 485, 500, 10, 496, 5, 1, 2, 3, 4, 5, 6, 7, 8});
  const Traffic large = TrafficOf(
      "1:1/1", {2097152, 1000, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1});
  const Traffic malformed =
      TrafficOf("2:5020/9", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  const Traffic extremes =
      TrafficOf("2:5020/1234.5678@fidonet",
                {kInt32Max, kInt32Max, 0, 0, 1023, 1024, 1048575, 1048576,
                 kInt32Max, 1, kInt32Max, 1, 0, 0, 0, 0});
  const Traffic no_address =
      TrafficOf("", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<Traffic> five;
  for (const char* address :
       {"2:5020/1", "2:5020/2", "2:5020/3", "2:5020/4", "2:5020/5"}) {
    Traffic record = mixed;
    record.address = address;
    five.push_back(record);
  }
  const std::string two =
      kavmir_test::TrafficWorkFile({netmail_out_tics_in, mixed});
  std::size_t n = 0;
  add("traffic", all,
      Files(FirstRecords(ReadExample(examples, "traffic.txt"), 17), n++));
  add("two", all, Files(two, n++));
  // Echomail bytes received below 0 and at the 32-bit least (lines 4 and
  // 5 of the second record); echomail bytes sent (line 5) of "1x".
  using kavmir_test::kTrafficLines;
  add("large", all,
      Files(WithLine(WithLine(kavmir_test::TrafficWorkFile({large, extremes}),
                              kTrafficLines, 1, 4, "-1"),
                     kTrafficLines, 1, 5, std::to_string(kInt32Min)),
            n++));
  add("malformed", all,
      Files(WithLine(kavmir_test::TrafficWorkFile({malformed, no_address}),
                     kTrafficLines, 0, 5, "1x"),
            n++));
  add("five-links", all, Files(kavmir_test::TrafficWorkFile(five), n++));
  add("empty", all, Files("", n++));
  add("cut-short", all, Files(two.substr(0, two.size() - 20), n++));
  add("end-mark-inside", all, Files(two.substr(0, 40) + "\x1A" + two, n++));
  // Switches: the table alone, each group alone, the chart alone, the
  // unused indices, nothing.
  add("table-only", {0, 3, 4, 5, 7}, Files(two, 0));
  add("netmail-group", {3, 7}, Files(two, 1));
  add("address-only", {0, 7}, Files(two, 2));
  add("chart-only", {6}, Files(kavmir_test::TrafficWorkFile(five), 3));
  add("unused-only", {1, 2}, Files(two, 0));
  add("groups-without-table", {0, 3, 4, 5}, Files(two, 1));
  add("all-off", {}, Files(two, 2));
  // Files that cannot be opened; the table leaves its head on 96.
  add("work-missing", all,
      Files(two, 1, FileState::kPresent, FileState::kMissing));
  add("chart-work-missing", {6},
      Files(two, 1, FileState::kPresent, FileState::kMissing));
  add("report-missing", all, Files(two, 1, FileState::kMissing));
  add("report-locked", all, Files(two, 1, FileState::kLocked));
}

// --- Line occupancy ----------------------------------------------------------

// One Dial-Up line as the lines table's harness reads it: the name's
// length byte and the name, DaysBack, FromHour and ToHour fields.
struct Line {
  std::string name;  // CP866
  std::int32_t days_back = 0;
  std::string from_hour;  // the 3 bytes of the field
  std::string to_hour;
};

std::string LineRecords(const std::vector<Line>& lines) {
  SeedWriter records;
  for (const Line& line : lines) {
    records.Byte(static_cast<std::uint8_t>(line.name.size()))
        .Bytes(line.name)
        .Int32(line.days_back)
        .Bytes(line.from_hour)
        .Bytes(line.to_hour);
  }
  return records.bytes();
}

std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The lines of examples/lines.txt: UTF-8 rows "name | days back | from hour
// | to hour", comments after "#".
std::vector<Line> ExampleLines(const fs::path& examples) {
  std::istringstream rows(ReadExample(examples, "lines.txt"));
  std::vector<Line> lines;
  for (std::string row; std::getline(rows, row);) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty() || row[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t bar = row.find('|', start);
      fields.push_back(Trim(std::string_view(row).substr(
          start, bar == std::string::npos ? std::string::npos : bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    if (fields.size() != 4) throw std::runtime_error("a bad row in lines.txt");
    Line line;
    if (!kavmir::Utf8ToCp866(fields[0], &line.name)) {
      throw std::runtime_error("a name in lines.txt is not CP866");
    }
    line.days_back = std::stoi(fields[1]);
    line.from_hour = HourField(fields[2]);
    line.to_hour = HourField(fields[3]);
    lines.push_back(line);
  }
  return lines;
}

void OccupancySeeds(const fs::path& examples, const fs::path& out) {
  Family family(out, "occupancy");
  auto busy = [&](std::string_view what, std::int32_t start_hour,
                  std::int32_t hour_count, const CallFiles& files) {
    family.Add(
        "busy-" + std::string(what),
        SeedWriter().Byte(0).Int32(start_hour).Int32(hour_count).Files(files));
  };
  auto lines = [&](std::string_view what, std::int32_t count,
                   const std::vector<Line>& records, const CallFiles& files) {
    CallFiles with_records = files;
    with_records.work_bytes = LineRecords(records);
    family.Add("lines-" + std::string(what),
               SeedWriter().Byte(1).Int32(count).Files(with_records));
  };

  // The busy chart: the demo's day, the tests' periods and sessions, hour
  // counts outside 1 to 48.
  const std::string day =
      FirstRecords(ReadExample(examples, "line1-day.txt"), 12);
  const std::string tcpip =
      FirstRecords(ReadExample(examples, "tcpip-week.txt"), 12);
  auto sessions = [](const std::vector<Session>& list) {
    return SessionWorkFile(list, SessionFile::kPlain);
  };
  const std::string first_dial_up = sessions({kavmir_test::SessionOf(
      0x2000, Stamp("10:50"), Stamp("11:05"), 1000000, 48576)});
  const std::string across_midnight = sessions(
      {kavmir_test::SessionOf(0x20000, Stamp("01:10"), Stamp("01:20")),
       kavmir_test::SessionOf(0x20000, Stamp("22:50"), Stamp("23:10")),
       kavmir_test::SessionOf(0x2000, Stamp("23:30"), Stamp("02:15")),
       kavmir_test::SessionOf(0x2000, Stamp("01:00"), Stamp("00:59"))});
  const std::string odd_stamps =
      sessions({kavmir_test::SessionOf(0, "x:y", "99:99"),
                kavmir_test::SessionOf(0x20000, "", ":"),
                kavmir_test::SessionOf(0, "-5:-5", "25:61")});
  std::size_t n = 0;
  busy("day-0-24", 0, 24, Files(day, n++));
  busy("day-8-12", 8, 12, Files(day, n++));
  busy("tcpip-23-7", 23, 7, Files(tcpip, n++));
  busy("first-dial-up-10-1", 10, 1, Files(first_dial_up, n++));
  busy("midnight-23-48", 23, 48, Files(across_midnight, n++));
  busy("midnight-22-5", 22, 5, Files(across_midnight, n++));
  busy("odd-stamps-0-17", 0, 17, Files(odd_stamps, n++));
  busy("empty-23-7", 23, 7, Files("", n++));
  busy("blanks-9-16", 9, 16, Files("  \r\n\r\n \t\r\n", n++));
  busy("hours-0", 5, 0, Files(day, n++));
  busy("hours-49", 5, 49, Files(day, n++));
  busy("hours-negative", -1, -1, Files(day, n++));
  busy("extremes", kInt32Max, kInt32Min, Files(day, n++));
  busy("report-created", 0, 24, Files(day, n++, FileState::kMissing));
  busy("report-folder", 0, 24, Files(day, n++, FileState::kFolder));
  busy("report-locked", 0, 24, Files(day, n++, FileState::kLocked));
  busy("work-missing", 0, 24,
       Files(day, n++, FileState::kPresent, FileState::kMissing));

  // The lines table: the example's lines, the tests' hours and day counts,
  // row numbers from 100 on, counts of 0 and below.
  const std::vector<Line> example = ExampleLines(examples);
  lines("example", static_cast<std::int32_t>(example.size()), example,
        Files("", n++));
  lines("hours", 3,
        {{"a", 1, HourField("23"), HourField("07")},
         {"b", 0, HourField("8"), HourField("7")},
         {"c", -1, HourField(""), HourField("")}},
        Files("", n++));
  lines("hour-length-255", 2,
        {{std::string(255, 'n'), kInt32Max,
          "\xFF"
          "12",
          "\x03"
          "345"},
         {"", kInt32Min,
          "\x02"
          "1",
          "\x09"
          "99"}},
        Files("", n++));
  std::vector<Line> hundred(101,
                            Line{"L", 7, HourField("00"), HourField("24")});
  lines("row-100", 101, hundred, Files("", n++));
  lines("none", 0, {}, Files("", n++));
  lines("negative-count", -1, {}, Files("", n++));
  lines("report-missing", 2, example, Files("", n++, FileState::kMissing));
  lines("report-folder", 2, example, Files("", n++, FileState::kFolder));
}

// --- Text exports ------------------------------------------------------------

void TextSeeds(const fs::path& out) {
  Family family(out, "texts");
  // Every number of a list and those around it; the version record.
  const char* const names[] = {"months", "days", "captions"};
  const std::int32_t lasts[] = {13, 7, 22};
  for (std::uint8_t list = 0; list < 3; ++list) {
    SeedWriter seed;
    for (std::int32_t number = -1; number <= lasts[list]; ++number) {
      seed.Byte(list).Int32(number);
    }
    family.Add(names[list], seed);
  }
  family.Add("version", SeedWriter().Byte(3).Int32(0).Byte(3).Int32(0));
  SeedWriter extremes;
  for (std::uint8_t list = 0; list < 4; ++list) {
    extremes.Byte(list).Int32(kInt32Min).Byte(list).Int32(kInt32Max);
  }
  family.Add("extremes", extremes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seed_corpus EXAMPLES_DIR OUT_DIR\n");
    return 2;
  }
  try {
    const fs::path examples = argv[1];
    const fs::path out = argv[2];
    DetailSeeds(examples, out);
    SummarySeeds(examples, out);
    LinkSeeds(examples, out);
    TrafficSeeds(examples, out);
    OccupancySeeds(examples, out);
    TextSeeds(out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_seed_corpus: %s\n", error.what());
    return 1;
  }
  return 0;
}
