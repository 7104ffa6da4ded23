// SPDX-License-Identifier: MIT
//
// Writes the seed corpus of the fuzz harnesses: the work files of the
// examples and of the tests (through the tests' own work-file writers),
// each with the switches, periods, records and old reports of a real call,
// encoded in its harness's input layout (fuzz_input.h); and for the import
// harness, binkd logs (real ones kept in LOGS_DIR, hand-made ones below)
// with the options of an import (import_input.h).
//
//   make_seed_corpus EXAMPLES_DIR LOGS_DIR OUT_DIR
//
// writes OUT_DIR/<family>/<nn>-<what> for every harness family, replacing
// those folders. The output depends on nothing but the examples and the
// logs, so the checked-in corpus can be compared with a fresh one
// (fuzz_seed_corpus).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "import_input.h"
#include "kavmir/kavmir.h"
#include "page/cp866.h"
#include "work_files.h"

namespace {

namespace fs = std::filesystem;
using kavmir_fuzz::CallPaths;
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

CallPaths Files(std::string work, std::size_t seed_number,
                FileState report = FileState::kPresent,
                FileState work_state = FileState::kPresent) {
  const std::vector<std::string> olds = OldReports();
  CallPaths files;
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
                 const CallPaths& files) {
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
                 std::string_view speed, const CallPaths& files) {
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
                 const std::vector<std::size_t>& on, const CallPaths& files) {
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
                 const CallPaths& files) {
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
                  std::int32_t hour_count, const CallPaths& files) {
    family.Add(
        "busy-" + std::string(what),
        SeedWriter().Byte(0).Int32(start_hour).Int32(hour_count).Files(files));
  };
  auto lines = [&](std::string_view what, std::int32_t count,
                   const std::vector<Line>& records, const CallPaths& files) {
    CallPaths with_records = files;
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

// --- The import of binkd's logs ----------------------------------------------

using kavmir_fuzz::ImportInput;

constexpr std::uint8_t kGzip = kavmir_fuzz::kImportGzip;
constexpr std::uint8_t kTwoMembers = kavmir_fuzz::kImportTwoMembers;
constexpr std::uint8_t kJson = kavmir_fuzz::kImportJson;
constexpr std::uint8_t kPeriod = kavmir_fuzz::kImportPeriod;
constexpr std::uint8_t kCentralEurope = 1 << kavmir_fuzz::kImportZoneShift;
constexpr std::uint8_t kUsEastern = 2 << kavmir_fuzz::kImportZoneShift;
constexpr std::uint8_t kLordHowe = 3 << kavmir_fuzz::kImportZoneShift;
// The year inferred from 1 January 2027 00:30 UTC, or from 29 February
// 2024 (13 December 2026 is the default, 0).
constexpr std::uint8_t kAfterNewYear = 1 << kavmir_fuzz::kImportYearShift;
constexpr std::uint8_t kLeapDay = 2 << kavmir_fuzz::kImportYearShift;
constexpr std::uint8_t kYearGiven = kavmir_fuzz::kImportYearGiven
                                    << kavmir_fuzz::kImportYearShift;

// The year byte of a given year.
std::uint8_t Year(std::int64_t year) {
  return static_cast<std::uint8_t>(year - kavmir_fuzz::kImportFirstYear);
}

std::string ReadLog(const fs::path& logs, std::string_view name) {
  std::ifstream file(logs / name, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + std::string(name));
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

// A binkd log line: "M DD Mon HH:MM:SS [ID] text" and LF.
std::string Binkd(char mark, std::string_view stamp, std::string_view id,
                  std::string_view text) {
  return std::string(1, mark) + " " + std::string(stamp) + " [" +
         std::string(id) + "] " + std::string(text) + "\n";
}

// A whole session of process `id` with `remote` (no domain), incoming or
// outgoing, from `start` to `end`, with the bytes of its "done" line.
std::string WholeSession(std::string_view id, bool outgoing,
                         std::string_view remote, std::string_view start,
                         std::string_view end, std::string_view bytes = "0/0") {
  const std::string address = std::string(remote) + "@fidonet";
  std::string log;
  if (outgoing) log += Binkd('+', start, id, "call to " + address);
  log += Binkd('+', start, id,
               outgoing ? "outgoing session with 10.0.0.1:24554"
                        : "incoming session with 10.0.0.1");
  log += Binkd('-', start, id, "SYS Node " + std::string(remote));
  log += Binkd('-', start, id, "ZYZ Sysop");
  log += Binkd('-', start, id, "VER binkd/1.1a-115/Linux binkp/1.1");
  log += Binkd('+', start, id, "addr: " + address);
  log += Binkd('+', end, id,
               "done (" + std::string(outgoing ? "to " : "from ") + address +
                   ", OK, S/R: 0/0 (" + std::string(bytes) + " bytes))");
  return log;
}

void ImportSeeds(const fs::path& logs, const fs::path& out) {
  Family family(out, "import");
  auto add = [&](std::string_view what, std::uint8_t options, std::uint8_t year,
                 std::string first,
                 std::optional<std::string> second = std::nullopt) {
    ImportInput input;
    input.options = options;
    input.year = year;
    input.first = std::move(first);
    input.second = std::move(second);
    SeedWriter seed;
    seed.Bytes(kavmir_fuzz::WriteImportInput(input));
    family.Add(what, seed);
  };

  // Real logs of binkd 1.1a (fuzz/seeds/import/README.md): whole sessions
  // at loglevels 2 and 4, a killed poll child, two calls racing for one
  // node's two addresses, a call that failed, a killed session and its
  // resumption, files of every kind, files past 4 GiB, a console capture
  // (refused), a log rotated under the daemon.
  add("s1-session-l2", 0, 0, ReadLog(logs, "s1-session-l2.log"));
  add("s1-session-l4-json", kJson, 0, ReadLog(logs, "s1-session-l4.log"));
  add("s4d-killed-poll-child-l4-period", kPeriod, 0,
      ReadLog(logs, "s4d-killed-poll-child-l4.log"));
  add("s5a-two-akas-race-l4-cet", kCentralEurope | kJson, 0,
      ReadLog(logs, "s5a-two-akas-race-l4.log"));
  add("s3-failed-call-l5-year", kYearGiven, Year(2026),
      ReadLog(logs, "s3-failed-call-l5.log"));
  add("s6-resume-l5-eastern", kUsEastern | kJson, 0,
      ReadLog(logs, "s6-resume-l5.log"));
  add("s2-traffic-l4-json", kJson, 0, ReadLog(logs, "s2-traffic-l4.log"));
  add("s8-big-files-l4-json", kJson | kYearGiven, Year(2026),
      ReadLog(logs, "s8-big-files-l4.log"));
  add("s10-console-l4", 0, 0, ReadLog(logs, "s10-console-l4.txt"));
  add("s9-rotated-l4-gzip", kGzip, 0, ReadLog(logs, "s9-rotated-l4.log.2"),
      ReadLog(logs, "s9-rotated-l4.log"));
  add("s9-rotated-l4-two-members", kGzip | kTwoMembers | kJson, 0,
      ReadLog(logs, "s9-rotated-l4.log.2"), ReadLog(logs, "s9-rotated-l4.log"));
  add("s9-rotated-l4-plain", kLordHowe, 0, ReadLog(logs, "s9-rotated-l4.log.2"),
      ReadLog(logs, "s9-rotated-l4.log"));

  // New Year: a session across midnight, the year given, inferred from 1
  // January (a year earlier in US Eastern, where it is still 31 December),
  // inferred in a log rotated at midnight; twelve years, inferred and from
  // 2245 on.
  const std::string new_year =
      WholeSession("1", false, "2:1/1", "31 Dec 23:59:00", "01 Jan 00:01:30") +
      WholeSession("2", true, "2:1/2", "01 Jan 00:10:00", "01 Jan 00:10:10");
  add("new-year-given", kYearGiven | kJson, Year(2026), new_year);
  add("new-year-inferred", kAfterNewYear, 0, new_year);
  add("new-year-inferred-eastern", kAfterNewYear | kUsEastern | kJson, 0,
      new_year);
  add("new-year-across-logs", kGzip | kAfterNewYear | kPeriod, 0,
      Binkd(' ', "31 Dec 23:58:00", "10", "BEGIN, binkd/1.1a-115/Linux -s c") +
          Binkd('+', "31 Dec 23:59:30", "11",
                "incoming session with 10.0.0.1") +
          Binkd('+', "31 Dec 23:59:31", "11", "addr: 2:1/1@fidonet"),
      Binkd('+', "01 Jan 00:00:40", "11",
            "rcvd: 0000aa01.su0 (4096, 4096.00 CPS, 2:1/1@fidonet)") +
          Binkd('+', "01 Jan 00:01:00", "11",
                "done (from 2:1/1@fidonet, OK, S/R: 0/1 (0/4096 bytes))"));
  std::string decades;
  for (int year = 0; year < 12; ++year) {
    const std::string id = std::to_string(100 + year);
    decades +=
        Binkd('+', "01 Jul 12:00:00", id, "incoming session with 10.0.0.1") +
        Binkd('+', "01 Jul 12:00:09", id,
              "done (from 2:1/" + id + "@fidonet, OK, S/R: 0/0 (9/0 bytes))") +
        Binkd('+', "31 Dec 23:59:50", id,
              "outgoing session with 10.0.0.1:24554") +
        Binkd('+', "01 Jan 00:00:10", id,
              "done (to 2:1/" + id + "@fidonet, OK, S/R: 0/0 (0/9 bytes))");
  }
  add("decades-inferred", kJson, 0, decades);
  add("decades-from-2245", kYearGiven, 255, decades);

  // 29 February: in a leap year, in a common year (it reads as 1 March),
  // the year inferred from 29 February 2024.
  const std::string leap_day =
      WholeSession("1", false, "2:1/1", "28 Feb 23:50:00", "29 Feb 00:10:00") +
      WholeSession("2", true, "2:1/2", "29 Feb 23:59:00", "01 Mar 00:00:30");
  add("leap-day-2024", kYearGiven | kJson, Year(2024), leap_day);
  add("leap-day-common-year", kYearGiven, Year(2027), leap_day);
  add("leap-day-2100", kYearGiven | kCentralEurope, Year(2100), leap_day);
  add("leap-day-inferred", kLeapDay | kJson, 0,
      WholeSession("1", false, "2:1/1", "29 Feb 11:00:00", "29 Feb 11:30:00"));

  // Changes of the clock: into and out of summer time in Central Europe,
  // US Eastern and Lord Howe (half an hour), and a clock set back by hand
  // in UTC.
  const auto clock_changes =
      [](std::string_view spring_before, std::string_view spring_after,
         std::string_view autumn_first, std::string_view autumn_again,
         std::string_view autumn_end) {
        return WholeSession("1", false, "2:1/1", spring_before, spring_after) +
               Binkd('+', autumn_first, "2", "incoming session with 10.0.0.2") +
               Binkd('+', autumn_first, "2", "addr: 2:1/2@fidonet") +
               Binkd('+', autumn_first, "3", "call to 2:1/3@fidonet") +
               Binkd('?', autumn_again, "3",
                     "connection to 2:1/3@fidonet failed: timeout") +
               Binkd('+', autumn_end, "2",
                     "done (from 2:1/2@fidonet, OK, S/R: 0/0 (0/0 bytes))");
      };
  add("clock-changes-cet", kCentralEurope | kYearGiven | kJson, Year(2026),
      clock_changes("29 Mar 01:59:50", "29 Mar 03:00:05", "25 Oct 02:59:00",
                    "25 Oct 02:00:01", "25 Oct 02:10:00"));
  add("clock-changes-cet-inferred", kCentralEurope, 0,
      clock_changes("29 Mar 01:59:50", "29 Mar 03:00:05", "25 Oct 02:59:00",
                    "25 Oct 02:00:01", "25 Oct 02:10:00"));
  add("clock-changes-eastern", kUsEastern | kYearGiven | kJson, Year(2026),
      clock_changes("08 Mar 01:59:50", "08 Mar 03:00:05", "01 Nov 01:59:00",
                    "01 Nov 01:00:01", "01 Nov 01:10:00"));
  add("clock-changes-lord-howe", kLordHowe | kYearGiven | kJson, Year(2026),
      clock_changes("04 Oct 01:59:50", "04 Oct 02:30:05", "05 Apr 01:59:00",
                    "05 Apr 01:30:01", "05 Apr 01:40:00"));
  add("clock-set-back-by-hand", kYearGiven | kJson, Year(2026),
      clock_changes("13 Dec 09:00:00", "13 Dec 09:05:00", "13 Dec 12:00:00",
                    "13 Dec 10:00:01", "13 Dec 10:30:00"));

  // Processes: a killed session, a session ended by its process's rc, one
  // replaced by a new start line of its id, a BEGIN of the id of an open
  // session, a session silent for two days while the log goes on, calls
  // that never connected (refused, ended, pending at the end), sessions
  // refused busy, concurrent sessions ending in any order.
  add("ids-killed-ended-reused", kJson, 0,
      Binkd(' ', "13 Dec 10:00:00", "1", "BEGIN, binkd/1.1a-115/Linux -s c") +
          Binkd('+', "13 Dec 10:00:01", "2", "incoming session with 10.0.0.2") +
          Binkd('+', "13 Dec 10:00:02", "2", "addr: 2:1/2@fidonet") +
          Binkd('+', "13 Dec 10:00:03", "3", "incoming session with 10.0.0.3") +
          Binkd('+', "13 Dec 10:00:04", "3", "addr: 2:1/3@fidonet") +
          Binkd('+', "13 Dec 10:00:05", "4", "incoming session with 10.0.0.4") +
          Binkd('+', "13 Dec 10:00:06", "4", "addr: 2:1/4@fidonet") +
          Binkd('+', "13 Dec 10:00:07", "5", "incoming session with 10.0.0.5") +
          Binkd('+', "13 Dec 10:00:08", "5",
                "sent: /out/a.pkt (100, 100.00 CPS, 2:1/5@fidonet)") +
          Binkd('+', "13 Dec 10:00:10", "1", "process 2 exited by signal 9") +
          Binkd(' ', "13 Dec 10:00:11", "1", "rc(3)=0") +
          Binkd('+', "13 Dec 10:00:12", "4", "incoming session with 10.0.0.9") +
          Binkd(' ', "13 Dec 10:00:13", "5", "BEGIN, binkd/1.1a-115/Linux -p") +
          Binkd('+', "13 Dec 10:00:14", "2", "incoming session with 10.0.0.2") +
          Binkd('+', "13 Dec 10:00:15", "2",
                "done (from 2:1/2@fidonet, OK, S/R: 0/0 (0/0 bytes))") +
          Binkd('+', "13 Dec 10:00:16", "6", "incoming session with 10.0.0.6") +
          Binkd('+', "15 Dec 11:00:00", "7", "call to 2:1/7@fidonet") +
          Binkd('+', "15 Dec 11:00:01", "7", "process 7 exited by signal 15") +
          Binkd('+', "15 Dec 11:00:02", "8", "call to 2:1/8@fidonet") +
          Binkd(' ', "15 Dec 11:00:03", "1", "rc(8)=0") +
          Binkd('+', "15 Dec 11:00:04", "9", "call to 2:1/9@fidonet"));
  add("busy-refusals", kJson, 0,
      Binkd('+', "13 Dec 09:12:05", "7049", "call to 2:5020/200@fidonet") +
          Binkd('+', "13 Dec 09:12:05", "7049",
                "outgoing session with 127.0.0.1:24555") +
          Binkd('+', "13 Dec 09:12:05", "7049",
                "addr: 2:5020/200@fidonet (n/a or busy)") +
          Binkd('+', "13 Dec 09:12:05", "7049",
                "addr: 2:5020/201@fidonet (n/a or busy)") +
          Binkd('+', "13 Dec 09:12:05", "7049",
                "done (to 2:5020/200@fidonet, failed, S/R: 0/0 (0/0 bytes))") +
          Binkd('+', "13 Dec 09:12:06", "7050",
                "incoming session with 127.0.0.1") +
          Binkd('+', "13 Dec 09:12:06", "7050",
                "done (?, failed, S/R: 0/0 (0/0 bytes))"));
  std::string concurrent;
  for (int i = 1; i <= 6; ++i) {
    const std::string id = std::to_string(i);
    concurrent += Binkd('+', "13 Dec 12:00:0" + id, id,
                        i % 2 == 0 ? "outgoing session with 10.0.0.1:24554"
                                   : "incoming session with 10.0.0.1");
    concurrent += Binkd('+', "13 Dec 12:00:0" + id, id,
                        "addr: 2:1/" + std::to_string(i % 3) + "@fidonet");
  }
  for (const int i : {3, 1, 6, 2, 5, 4}) {
    const std::string id = std::to_string(i);
    concurrent += Binkd('+', "13 Dec 12:10:0" + id, id,
                        "done (from 2:1/" + std::to_string(i % 3) +
                            "@fidonet, OK, S/R: 1/1 (" + std::to_string(i) +
                            "000/" + std::to_string(7 - i) + "00 bytes))");
  }
  add("concurrent-sessions", kJson | kCentralEurope, 0, concurrent);
  add("loglevel-2-old-start-lines", 0, 0,
      "\n" +
          Binkd('+', "13 Dec 10:00:00", "4005", "call to 2:5020/100@fidonet") +
          Binkd('+', "13 Dec 10:00:00", "4005",
                "session with node.example (10.0.0.1)") +
          Binkd('+', "13 Dec 10:00:01", "4005", "addr: 2:5020/100@fidonet") +
          Binkd('+', "13 Dec 10:00:02", "4005",
                "sending /out/139c0064.out as 8dae49ad.pkt (530)") +
          Binkd('+', "13 Dec 10:00:03", "4005",
                "sent: /out/139c0064.out (530, 530.00 CPS, "
                "2:5020/100@fidonet)") +
          Binkd('+', "13 Dec 10:00:03", "4005",
                "done (to 2:5020/100@fidonet, OK, S/R: 1/0 (530/0 bytes))") +
          "\n" +
          Binkd('+', "13 Dec 10:05:00", "4006",
                "session with other.example (10.0.0.2)") +
          Binkd('+', "13 Dec 10:05:00", "4006",
                "done (?, failed, S/R: 0/0 (0/0 bytes))"));
  add("own-addresses", kJson, 0,
      Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1") +
          Binkd(' ', "13 Dec 10:00:00", "1",
                "send message ADR  2:5020/100|x@fidonet 2:5020/101@fidonet") +
          Binkd('+', "13 Dec 10:00:01", "1", "addr: 2:1/1@fidonet") +
          Binkd('+', "13 Dec 10:00:02", "1",
                "done (from 2:1/1@fidonet, OK, S/R: 0/0 (0/0 bytes))"));

  // Sizes past 32 bits, in files and "done" lines, up to binkd's largest
  // (2^63 - 1), and one past 64 bits (a damaged line).
  add("big-sizes", kJson | kYearGiven, Year(2026),
      Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1") +
          Binkd('+', "13 Dec 10:00:01", "1", "addr: 2:1/1@fidonet") +
          Binkd('+', "13 Dec 10:10:00", "1",
                "rcvd: huge.iso (8589934626, 14316557.71 CPS, "
                "2:1/1@fidonet)") +
          Binkd('+', "13 Dec 10:10:00", "1",
                "sent: /f/a.tic (9223372036854775807, 1.00 CPS, "
                "2:1/1@fidonet)") +
          Binkd('+', "13 Dec 10:10:00", "1",
                "rcvd: b.pkt (99999999999999999999999, 1.00 CPS, "
                "2:1/1@fidonet)") +
          Binkd('+', "13 Dec 10:10:01", "1",
                "done (from 2:1/1@fidonet, OK, S/R: 1/2 "
                "(2147483648/8589934626 bytes))") +
          WholeSession("2", true, "2:1/2", "13 Dec 11:00:00", "13 Dec 11:00:01",
                       "9223372036854775807/4294967296"));

  // The remote's texts: UTF-8 with a CR, CP866 with 0x1A and control
  // bytes, a character CP866 lacks, a cut UTF-8 character, JSON's quote
  // and backslash, a line's worth of text, NUL and DEL; an address of
  // UTF-8 that CP866 lacks.
  add("remote-texts", kJson, 0,
      Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1") +
          Binkd('-', "13 Dec 10:00:00", "1",
                "SYS \xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F"
                "\rX") +
          Binkd('-', "13 Dec 10:00:00", "1", "ZYZ \x88\xA2\xA0\xAD\x1A\x01!") +
          Binkd('-', "13 Dec 10:00:00", "1", "LOC 5\xE2\x82\xAC town \xD0") +
          Binkd('-', "13 Dec 10:00:00", "1",
                std::string("VER \"q\" \\b\\ ") + '\0' + "\x7F" + "|pipe") +
          Binkd('-', "13 Dec 10:00:00", "1", "NDL " + std::string(400, 'n')) +
          Binkd('-', "13 Dec 10:00:00", "1", "TRF 100 200") +
          Binkd('-', "13 Dec 10:00:00", "1", "TIME Sun, 13 Dec 2026") +
          Binkd('+', "13 Dec 10:00:01", "1", "addr: \xE2\x82\xAC:1/1@fidonet") +
          Binkd('+', "13 Dec 10:00:01", "1",
                "addr: " + std::string(300, '1') + "@fidonet") +
          Binkd('+', "13 Dec 10:00:02", "1",
                "done (from \xE2\x82\xAC:1/1@fidonet, OK, S/R: 0/0 (0/0 "
                "bytes))") +
          WholeSession("2", false, "?", "13 Dec 10:01:00", "13 Dec 10:01:05"));

  // Damaged lines: a line cut at 1023 bytes (binkd's longest), a stray
  // line, a damaged "done", dates and clocks that do not exist (among
  // enough binkd lines to keep the log), CR LF line ends and no LF at the
  // end.
  const std::string path = "/srv/" + std::string(1000, 'p') + "/file.zip";
  add("damaged-lines", kJson, 0,
      WholeSession("7", false, "2:1/7", "13 Dec 09:00:00", "13 Dec 09:01:00") +
          WholeSession("8", true, "2:1/8", "13 Dec 09:02:00",
                       "13 Dec 09:03:00") +
          Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1") +
          Binkd('+', "13 Dec 10:00:01", "1", "addr: 2:1/1@fidonet") +
          Binkd('+', "13 Dec 10:00:02", "1",
                "sent: " + path + " (100, 100.00 CPS, 2:1/1@fidonet)")
              .substr(0, 1023) +
          "\nsomething else entirely\n" +
          Binkd('+', "13 Dec 10:00:03", "1",
                "done (from 2:1/1@fidonet, OK, S/R: 1/0 (10") +
          Binkd('+', "13 Dec 10:00:04", "1",
                "sent: /f/b.zip (200, 200.00 CPS, 2:1/1@fidonet)") +
          Binkd('+', "32 Dec 10:00:05", "1", "addr: 2:1/5@fidonet") +
          Binkd('+', "00 Jan 10:00:05", "1", "addr: 2:1/5@fidonet") +
          Binkd('+', "31 Feb 24:60:60", "1", "addr: 2:1/5@fidonet") +
          Binkd('+', "13 Foo 10:00:05", "1", "addr: 2:1/5@fidonet") +
          Binkd('+', "13 Dec 10:00:06", "4294967296", "addr: 2:1/6@fidonet"));
  add("crlf-no-final-lf", kPeriod, 0,
      "+ 13 Dec 10:00:00 [1] incoming session with 10.0.0.1\r\n"
      "+ 13 Dec 10:00:01 [1] addr: 2:1/1@fidonet\r\n"
      "+ 13 Dec 10:00:02 [1] done (from 2:1/1@fidonet, OK, S/R: 0/0 (0/0 "
      "bytes))");

  // The period: sessions before, in and after 12 December to 1 January.
  add("period", kPeriod | kYearGiven | kJson, Year(2026),
      WholeSession("1", false, "2:1/1", "11 Dec 23:59:00", "12 Dec 00:05:00") +
          WholeSession("2", true, "2:1/2", "12 Dec 12:00:00",
                       "12 Dec 12:01:00") +
          WholeSession("3", false, "2:1/3", "01 Jan 23:59:59",
                       "02 Jan 00:01:00") +
          WholeSession("4", false, "2:1/4", "02 Jan 00:00:00",
                       "02 Jan 00:01:00"));

  // Logs that are not binkd's, or are partly: garbage, as many foreign
  // lines as binkd's (kept), a gzip header that is not gzip (not read),
  // the same compressed (read as lines), empty logs.
  add("garbage", 0, 0, "hello\nworld\n\x01\x02\x03\xFF\xFE\nmore noise\n");
  add("half-foreign", 0, 0,
      "hello\nworld\n" +
          Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1") +
          Binkd('+', "13 Dec 10:00:05", "1",
                "done (from 2:1/1@fidonet, OK, S/R: 0/0 (0/0 bytes))"));
  const std::string not_gzip("\x1F\x8B\x08\x00 not gzip at all\n", 21);
  add("gzip-magic-raw", 0, 0, not_gzip);
  add("gzip-magic-compressed", kGzip, 0,
      not_gzip +
          Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1"));
  add("second-log-gzip-magic", 0, 0,
      Binkd('+', "13 Dec 10:00:00", "1", "incoming session with 10.0.0.1"),
      "\x1F\x8B");
  add("empty", 0, 0, "");
  add("empty-two-logs-gzip", kGzip | kTwoMembers | kJson, 0, "", std::string());

  // Inputs that found a fault, as they were found (LOGS_DIR/*.input).
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(logs)) {
    if (entry.path().extension() == ".input") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  for (const fs::path& input : found) {
    family.Add("found-" + input.stem().string(),
               SeedWriter().Bytes(ReadLog(logs, input.filename().string())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: make_seed_corpus EXAMPLES_DIR LOGS_DIR OUT_DIR\n");
    return 2;
  }
  try {
    const fs::path examples = argv[1];
    const fs::path logs = argv[2];
    const fs::path out = argv[3];
    DetailSeeds(examples, out);
    SummarySeeds(examples, out);
    LinkSeeds(examples, out);
    TrafficSeeds(examples, out);
    OccupancySeeds(examples, out);
    TextSeeds(out);
    ImportSeeds(logs, out);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_seed_corpus: %s\n", error.what());
    return 1;
  }
  return 0;
}
