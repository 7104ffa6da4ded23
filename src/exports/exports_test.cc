// The C boundary, linked in directly: no exception reaches the host. An
// exception inside a table call (a platform that throws stands in for an
// exhausted heap) ends the call with 48 and leaves no file open.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "test_support.h"

namespace {

using kavmir_test::FakePlatform;
using kavmir_test::Op;
using kavmir_test::TempDir;

// A session record, which every work file of these calls can hold.
const std::string kWork =
    kavmir_test::CrLf({"256", "2:5020/1", "", "", "", "", "33600", "1", "2",
                       "3", "13.12.2026  10:00", "13.12.2026  10:05"});

int32_t CallTable(const char* name, const ReportRequest& request) {
  std::array<uint8_t, 512> switches{};
  switches.fill(1);
  const BusyPeriod period = {10, 2};
  LineRecord line{};
  const int32_t one = 1;
  const std::string table = name;
  if (table == "MakeDetailTable")
    return MakeDetailTable(&request, switches.data());
  if (table == "MakeDetailTableM")
    return MakeDetailTableM(&request, switches.data());
  if (table == "MakeDetailTableI")
    return MakeDetailTableI(&request, switches.data());
  if (table == "MakeLinkTable") return MakeLinkTable(&request, switches.data());
  if (table == "MakeTransferTable")
    return MakeTransferTable(&request, switches.data());
  if (table == "MakeExtendedTable")
    return MakeExtendedTable(&request, switches.data());
  if (table == "MakeLinkHistogram")
    return MakeLinkHistogram(&request, switches.data());
  if (table == "MakeSummaryTable")
    return MakeSummaryTable(&request, switches.data());
  if (table == "MakeSummaryTableI")
    return MakeSummaryTableI(&request, switches.data());
  if (table == "MakeBusyHistogram") return MakeBusyHistogram(&request, &period);
  if (table == "MakeLinesTable") return MakeLinesTable(&request, &line, &one);
  ADD_FAILURE() << "no such table: " << table;
  return 0;
}

constexpr const char* kTables[] = {
    "MakeDetailTable",   "MakeDetailTableM",  "MakeDetailTableI",
    "MakeLinkTable",     "MakeTransferTable", "MakeExtendedTable",
    "MakeLinkHistogram", "MakeSummaryTable",  "MakeSummaryTableI",
    "MakeBusyHistogram", "MakeLinesTable"};

TEST(ExportsTest, AnExceptionEndsTheCallWith48AndNoFileOpen) {
  // Thrown at the first open the call makes, whichever file it opens first.
  for (const char* table : kTables) {
    TempDir dir;
    dir.Write("work.txt", kWork);
    dir.Write("report.txt", "old\r\n");
    const ReportRequest request =
        kavmir_test::Request(dir, "work.txt", "report.txt");
    FakePlatform platform;
    platform.ThrowOnNth(Op::kOpenForRead, 1);
    platform.ThrowOnNth(Op::kOpenForAppend, 1);
    EXPECT_EQ(CallTable(table, request), KAVMIR_RESULT_REPORT_NOT_OPENED)
        << table;
    EXPECT_EQ(platform.open_files(), 0) << table;
    EXPECT_EQ(dir.Read("report.txt").value_or("<missing>"), "old\r\n") << table;
  }
}

// The exception comes after the report was opened and written to: the
// report is put back as it was.
TEST(ExportsTest, AnExceptionWhileReadingEndsTheCallWith48) {
  for (const char* table : kTables) {
    if (std::string(table) == "MakeLinesTable") continue;  // reads no file
    TempDir dir;
    dir.Write("work.txt", kWork);
    dir.Write("report.txt", "old\r\n");
    const ReportRequest request =
        kavmir_test::Request(dir, "work.txt", "report.txt");
    FakePlatform platform;
    platform.ThrowOnNth(Op::kRead, 2);  // past the report's tail, if read
    EXPECT_EQ(CallTable(table, request), KAVMIR_RESULT_REPORT_NOT_OPENED)
        << table;
    EXPECT_EQ(platform.open_files(), 0) << table;
    EXPECT_EQ(dir.Read("report.txt").value_or("<missing>"), "old\r\n") << table;
  }
}

// A NULL record, where the host must pass one, gives 48 and touches no
// file; a NULL line array with no lines is no lines.
TEST(ExportsTest, NullRecordsGive48AndTouchNoFile) {
  TempDir dir;
  dir.Write("work.txt", kWork);
  dir.Write("report.txt", "old\r\n");
  const ReportRequest request =
      kavmir_test::Request(dir, "work.txt", "report.txt");
  uint8_t switches[512] = {};
  const BusyPeriod period = {10, 2};
  const LineRecord line{};
  const int32_t zero = 0;
  const int32_t one = 1;
  FakePlatform platform;
  using TableFn = int32_t (*)(const ReportRequest*, uint8_t*);
  const TableFn tables[] = {
      [](const ReportRequest* r, uint8_t* s) { return MakeDetailTable(r, s); },
      [](const ReportRequest* r, uint8_t* s) { return MakeDetailTableM(r, s); },
      [](const ReportRequest* r, uint8_t* s) { return MakeDetailTableI(r, s); },
      [](const ReportRequest* r, uint8_t* s) { return MakeLinkTable(r, s); },
      [](const ReportRequest* r, uint8_t* s) {
        return MakeTransferTable(r, s);
      },
      [](const ReportRequest* r, uint8_t* s) {
        return MakeExtendedTable(r, s);
      },
      [](const ReportRequest* r, uint8_t* s) {
        return MakeLinkHistogram(r, s);
      },
      [](const ReportRequest* r, uint8_t* s) { return MakeSummaryTable(r, s); },
      [](const ReportRequest* r, uint8_t* s) {
        return MakeSummaryTableI(r, s);
      },
  };
  for (TableFn table : tables) {
    EXPECT_EQ(table(nullptr, switches), KAVMIR_RESULT_REPORT_NOT_OPENED);
    EXPECT_EQ(table(&request, nullptr), KAVMIR_RESULT_REPORT_NOT_OPENED);
  }
  EXPECT_EQ(MakeBusyHistogram(nullptr, &period),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(MakeBusyHistogram(&request, nullptr),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(MakeLinesTable(nullptr, &line, &one),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(MakeLinesTable(&request, &line, nullptr),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(MakeLinesTable(&request, nullptr, &one),
            KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(platform.opens(), 0);
  EXPECT_EQ(dir.Read("report.txt").value_or("<missing>"), "old\r\n");

  // No lines: the frame alone.
  EXPECT_EQ(MakeLinesTable(&request, nullptr, &zero), KAVMIR_RESULT_DONE);
  EXPECT_NE(dir.Read("report.txt").value_or("<missing>"), "old\r\n");
}

TEST(ExportsTest, CallsThatDoNotThrowAreUntouched) {
  TempDir dir;
  dir.Write("work.txt", kWork);
  dir.Write("report.txt", "");
  const ReportRequest request =
      kavmir_test::Request(dir, "work.txt", "report.txt");
  for (const char* table : kTables) {
    EXPECT_EQ(CallTable(table, request), KAVMIR_RESULT_DONE) << table;
  }
}

}  // namespace
