// SPDX-License-Identifier: MIT
//
// The journal a dead call leaves, played by the next opener of the report,
// on both builds (the native library and the DLL under Wine). The state a
// call leaves when it dies while writing is made by hand: part of its
// table written over the report's old tail, and the journal beside it
// (EncodeJournal). Then:
//   - the next table call puts the report back first and appends its own
//     whole table behind the old text, cut at its 0x1A as usual;
//   - a repair (a call that opens the report and stops) puts it back
//     alone: exactly the old report, 0x1A tail included;
//   - a journal cut short in its writing (every proper prefix of a whole
//     one), or with any byte changed, or longer than it should be, is a
//     journal of a call that died before it touched the report: it is
//     removed, and the report left as it stands;
//   - a journal whose offset lies behind the report's end is not the
//     report's: it is dropped, and the report left as it stands.
// No journal stays behind in any case.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "textfile/platform.h"
#include "textfile/report_journal.h"
#include "work_files.h"

namespace kavmir_test {
namespace {

using kavmir::EncodeJournal;
using kavmir::ReportJournal;

constexpr char kReport[] = "report.txt";
constexpr char kJournal[] = "report.txt.kavmir-journal";

// A work file whose table is longer than one write block of the file
// layer, so that a dead call may have written any part of it.
std::string Work() {
  std::vector<Session> sessions;
  for (int i = 0; i < 2000; ++i) {
    Session s = OrdinarySession();
    s.address = "2:5020/" + std::to_string(i);
    s.sent = i * 1021;
    s.received = i * 77;
    sessions.push_back(s);
  }
  return SessionWorkFile(sessions);
}

// Where a call starts writing on `old`: the first 0x1A of its last 128
// bytes, else its end.
std::int64_t OutputStart(const std::string& old) {
  const std::size_t window = old.size() > 128 ? old.size() - 128 : 0;
  const std::size_t cut = old.find('\x1A', window);
  return static_cast<std::int64_t>(cut == std::string::npos ? old.size() : cut);
}

// The identity of the file at `path`, as the library's platform sees it.
kavmir::platform::FileId IdentityOf(const std::string& path) {
  kavmir::platform::Platform& platform = *kavmir::platform::Platform::Default();
  kavmir::platform::NativeFile file = kavmir::platform::kNoFile;
  kavmir::platform::FileId id;
  EXPECT_TRUE(platform.OpenForRead(path, &file).ok()) << path;
  EXPECT_TRUE(platform.FileIdentity(file, &id).ok()) << path;
  EXPECT_TRUE(platform.Close(file).ok()) << path;
  return id;
}

// The journal a call on `old` writes for the file `report`.
ReportJournal JournalOf(const std::string& old,
                        const kavmir::platform::FileId& report) {
  ReportJournal journal;
  journal.report = report;
  journal.old_size = static_cast<std::int64_t>(old.size());
  journal.first = OutputStart(old);
  journal.tail = old.substr(static_cast<std::size_t>(journal.first));
  return journal;
}

// The report a call dies with after writing `written` bytes of `table`
// over `old` in place: what it did not reach of the old tail is still
// there behind them.
std::string DeadReport(const std::string& old, const std::string& table,
                       std::size_t written) {
  const auto first = static_cast<std::size_t>(OutputStart(old));
  std::string dead = old.substr(0, first) + table.substr(0, written);
  if (first + written < old.size()) dead += old.substr(first + written);
  return dead;
}

// Old reports: without a 0x1A; with one at the end; with one and bytes
// behind it (the most the window allows); one that is nothing but a 0x1A
// tail; an empty one.
struct OldText {
  const char* name;
  std::string text;
};

std::vector<OldText> OldTexts() {
  const std::string lines = "Old report\r\nwith two lines\r\n";
  std::string long_text;
  while (long_text.size() < 700) long_text += lines;
  return {
      {"no 0x1A", long_text},
      {"0x1A at the end", long_text + "\x1A"},
      {"0x1A and 127 bytes behind it",
       long_text + "\x1A" + std::string(127, 'z')},
      {"only a 0x1A tail", "\x1A" + std::string(60, 'q')},
      {"empty", ""},
  };
}

class JournalTest : public ::testing::Test {
 protected:
  JournalTest() : request_(Request(dir_, "work.txt", kReport)) {
    dir_.Write("work.txt", Work());
    // Written over in place from now on: the same file throughout.
    dir_.Write(kReport, "");
    report_ = IdentityOf(dir_.Path(kReport));
  }

  ReportJournal JournalOf(const std::string& old) const {
    return kavmir_test::JournalOf(old, report_);
  }

  // The whole table of the call, as it appends it to an empty report.
  const std::string& WholeTable() {
    if (table_.empty()) {
      dir_.Write(kReport, "");
      EXPECT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE);
      table_ = dir_.Read(kReport).value_or("");
      EXPECT_GT(table_.size(), 2u * 65536) << "the table must span blocks";
    }
    return table_;
  }

  // Lays down a report and a journal (nullopt: none).
  void Lay(const std::string& report,
           const std::optional<std::string>& journal) {
    dir_.Write(kReport, report);
    if (journal) dir_.Write(kJournal, *journal);
  }

  TempDir dir_;
  ReportRequest request_;
  std::string table_;
  kavmir::platform::FileId report_;
};

// The parts of a table a dead call may have written: none (it died right
// after naming its journal), one byte, up to and past the old tail, one
// write block and a byte, all of it but the last byte, all of it (it died
// before removing its journal).
std::vector<std::size_t> WrittenParts(std::size_t tail, std::size_t table) {
  std::vector<std::size_t> parts = {0, 1, 65536, 65537, table - 1, table};
  if (tail > 1) parts.push_back(tail - 1);
  parts.push_back(tail);
  parts.push_back(tail + 1);
  return parts;
}

TEST_F(JournalTest, TheNextCallPutsTheReportBackAndAppendsWhole) {
  const std::string& table = WholeTable();
  for (const OldText& old : OldTexts()) {
    const ReportJournal journal = JournalOf(old.text);
    const std::string kept =
        old.text.substr(0, static_cast<std::size_t>(journal.first));
    for (std::size_t written :
         WrittenParts(journal.tail.size(), table.size())) {
      const std::string what =
          std::string(old.name) + ", " + std::to_string(written) + " written";
      Lay(DeadReport(old.text, table, written), EncodeJournal(journal));
      EXPECT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE) << what;
      EXPECT_TRUE(dir_.Read(kReport) == kept + table) << what;
      EXPECT_FALSE(dir_.Exists(kJournal)) << what;
    }
  }
}

TEST_F(JournalTest, ARepairPutsTheReportBackAlone) {
  const std::string& table = WholeTable();
  for (const OldText& old : OldTexts()) {
    const ReportJournal journal = JournalOf(old.text);
    for (std::size_t written :
         WrittenParts(journal.tail.size(), table.size())) {
      const std::string what =
          std::string(old.name) + ", " + std::to_string(written) + " written";
      Lay(DeadReport(old.text, table, written), EncodeJournal(journal));
      EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
          << what;
      EXPECT_TRUE(dir_.Read(kReport) == old.text) << what;
      EXPECT_FALSE(dir_.Exists(kJournal)) << what;
      // Put back once is put back: the next repair changes nothing.
      EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
          << what;
      EXPECT_TRUE(dir_.Read(kReport) == old.text) << what;
    }
  }
}

// A journal that is not whole was being written when its call died, and
// that call had not touched the report yet: the report stays as it is,
// here a report the journal, were it played, would change.
TEST_F(JournalTest, AJournalNotWholeIsRemovedAndTheReportLeftAlone) {
  const std::string& table = WholeTable();
  for (const OldText& old : OldTexts()) {
    const std::string whole = EncodeJournal(JournalOf(old.text));
    std::vector<std::pair<std::string, std::string>> broken;
    for (std::size_t size = 0; size < whole.size(); ++size) {
      broken.emplace_back("prefix of " + std::to_string(size) + " bytes",
                          whole.substr(0, size));
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      std::string changed = whole;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      broken.emplace_back("byte " + std::to_string(at) + " changed", changed);
    }
    broken.emplace_back("a byte too many", whole + "\n");
    const std::string dead = DeadReport(old.text, table, 5000);
    for (const auto& [how, journal] : broken) {
      const std::string what = std::string(old.name) + ": " + how;
      Lay(dead, journal);
      EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
          << what;
      EXPECT_TRUE(dir_.Read(kReport) == dead) << what;
      EXPECT_FALSE(dir_.Exists(kJournal)) << what;
    }
    // And the next call appends to the report as it stands.
    Lay(dead, whole.substr(0, whole.size() - 1));
    EXPECT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE) << old.name;
    const std::string kept =
        dead.substr(0, static_cast<std::size_t>(OutputStart(dead)));
    EXPECT_TRUE(dir_.Read(kReport) == kept + table) << old.name;
    EXPECT_FALSE(dir_.Exists(kJournal)) << old.name;
  }
}

// A report shorter than where the journal's output began cannot be the
// report the journal was written for: nothing is put back. A report just
// long enough is.
TEST_F(JournalTest, AJournalForALongerReportIsDropped) {
  for (const OldText& old : OldTexts()) {
    const ReportJournal journal = JournalOf(old.text);
    const auto first = static_cast<std::size_t>(journal.first);
    if (first == 0) continue;  // no report is shorter than that
    for (const std::size_t size : {std::size_t{0}, first / 2, first - 1}) {
      const std::string what =
          std::string(old.name) + ", report of " + std::to_string(size);
      const std::string shorter = old.text.substr(0, size);
      Lay(shorter, EncodeJournal(journal));
      EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
          << what;
      EXPECT_TRUE(dir_.Read(kReport) == shorter) << what;
      EXPECT_FALSE(dir_.Exists(kJournal)) << what;
    }
    Lay(old.text.substr(0, first), EncodeJournal(journal));
    EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED)
        << old.name;
    EXPECT_TRUE(dir_.Read(kReport) == old.text) << old.name;
    EXPECT_FALSE(dir_.Exists(kJournal)) << old.name;
  }
}

// A journal whose report is gone (a call died, then the report was removed
// or renamed away) must not outlive a new report that the busy chart makes
// at the same path: played by the next call, it would cut the chart, which
// its call reported whole, back to the old report's bytes.
TEST_F(JournalTest, ANewReportIsNotCutByTheJournalOfAnOldOne) {
  const std::string table = WholeTable();
  const kavmir::platform::FileId gone = report_;
  ASSERT_TRUE(std::filesystem::remove(dir_.Path(kReport)));
  dir_.Write(kJournal, EncodeJournal(kavmir_test::JournalOf(
                           "Old report of ten\r\n", gone)));
  const BusyPeriod period = {0, 24};
  ASSERT_EQ(MakeBusyHistogram(&request_, &period), KAVMIR_RESULT_DONE);
  const std::string chart = dir_.Read(kReport).value_or("");
  EXPECT_FALSE(dir_.Exists(kJournal));
  ASSERT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE);
  EXPECT_TRUE(dir_.Read(kReport) == chart + table);
}

}  // namespace
}  // namespace kavmir_test
