// SPDX-License-Identifier: MIT
//
// The C boundary, linked in directly: no exception reaches the host. An
// exception inside a table call (a platform that throws stands in for an
// exhausted heap) ends the call with 48 and leaves no file open.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// Calls the table export `name` with every switch on (a switch record of
// `switches`, which may be NULL to stand for a host's missing record).
int32_t CallTable(const char* name, const ReportRequest* request,
                  uint8_t* switches) {
  const BusyPeriod period = {10, 2};
  LineRecord line{};
  const int32_t one = 1;
  const std::string table = name;
  if (table == "MakeDetailTable") return MakeDetailTable(request, switches);
  if (table == "MakeDetailTableM") return MakeDetailTableM(request, switches);
  if (table == "MakeDetailTableI") return MakeDetailTableI(request, switches);
  if (table == "MakeLinkTable") return MakeLinkTable(request, switches);
  if (table == "MakeTransferTable") return MakeTransferTable(request, switches);
  if (table == "MakeExtendedTable") return MakeExtendedTable(request, switches);
  if (table == "MakeLinkHistogram") return MakeLinkHistogram(request, switches);
  if (table == "MakeSummaryTable") return MakeSummaryTable(request, switches);
  if (table == "MakeSummaryTableI") return MakeSummaryTableI(request, switches);
  if (table == "MakeBusyHistogram") return MakeBusyHistogram(request, &period);
  if (table == "MakeLinesTable") return MakeLinesTable(request, &line, &one);
  ADD_FAILURE() << "no such table: " << table;
  return 0;
}

int32_t CallTable(const char* name, const ReportRequest& request) {
  std::array<uint8_t, 512> switches{};
  switches.fill(1);
  return CallTable(name, &request, switches.data());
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
  const LineRecord line{};
  const int32_t zero = 0;
  const int32_t one = 1;
  FakePlatform platform;
  for (const char* table : kTables) {
    EXPECT_EQ(CallTable(table, nullptr, switches),
              KAVMIR_RESULT_REPORT_NOT_OPENED)
        << table;
    const std::string_view name = table;
    if (name == "MakeBusyHistogram" || name == "MakeLinesTable") continue;
    EXPECT_EQ(CallTable(table, &request, nullptr),
              KAVMIR_RESULT_REPORT_NOT_OPENED)
        << table;
  }
  EXPECT_EQ(MakeBusyHistogram(&request, nullptr),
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
