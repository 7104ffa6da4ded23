#include "frame/call_files.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::FakePlatform;
using kavmir_test::TempDir;

class CallFilesTest : public ::testing::Test {
 protected:
  // A report whose tail holds a 0x1A, so any write would show.
  const std::string kOldReport = "old report\x1A";

  void SetUp() override {
    dir_.Write("report.txt", kOldReport);
    dir_.Write("work.txt", "1\r\n");
  }
  ReportRequest Request(const char* work, const char* report) {
    return kavmir_test::Request(dir_, work, report);
  }

  TempDir dir_;
  FakePlatform platform_;
};

TEST_F(CallFilesTest, FailedOpensGiveTheirCodesAndCloseEverything) {
  struct Case {
    OpenOrder order;
    const char* work;
    const char* report;
    std::int32_t want;
  } cases[] = {
      {OpenOrder::kReportFirst, "work.txt", "report.txt", kOpened},
      {OpenOrder::kReportFirst, "work.txt", "missing.txt",
       KAVMIR_RESULT_REPORT_NOT_OPENED},
      {OpenOrder::kReportFirst, "missing.txt", "report.txt",
       KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {OpenOrder::kWorkFirst, "work.txt", "report.txt", kOpened},
      {OpenOrder::kWorkFirst, "missing.txt", "report.txt",
       KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
      {OpenOrder::kWorkFirst, "work.txt", "missing.txt",
       KAVMIR_RESULT_REPORT_NOT_OPENED},
      {OpenOrder::kWorkFirst, "missing.txt", "missing.txt",
       KAVMIR_RESULT_WORK_FILE_NOT_OPENED},
  };
  for (const Case& c : cases) {
    ReportRequest request = Request(c.work, c.report);
    {
      CallFiles files(request);
      EXPECT_EQ(files.OpenBoth(c.order), c.want) << c.work << " " << c.report;
      if (c.want != kOpened) {
        EXPECT_EQ(platform_.open_files(), 0);
      }
    }
    EXPECT_EQ(platform_.open_files(), 0);
    EXPECT_EQ(dir_.Read("report.txt").value(), kOldReport);
    EXPECT_FALSE(dir_.Exists("missing.txt"));
  }
}

TEST_F(CallFilesTest, EveryFailingOpenOfAMultiPassCall) {
  // report, work, work again: fail each in turn.
  for (int fail = 1; fail <= 3; ++fail) {
    FakePlatform platform;
    platform.FailNthOpen(fail);
    ReportRequest request = Request("work.txt", "report.txt");
    CallFiles files(request);
    std::int32_t result = files.OpenBoth(OpenOrder::kReportFirst);
    if (result == kOpened) {
      files.work().Close();
      result = files.OpenWork();
    }
    EXPECT_EQ(result, fail == 1 ? KAVMIR_RESULT_REPORT_NOT_OPENED
                                : KAVMIR_RESULT_WORK_FILE_NOT_OPENED);
    EXPECT_EQ(platform.open_files(), 0) << fail;
  }
}

TEST_F(CallFilesTest, FinishClosesBothAndWritesTheReport) {
  ReportRequest request = Request("work.txt", "report.txt");
  CallFiles files(request);
  ASSERT_EQ(files.OpenBoth(OpenOrder::kWorkFirst), kOpened);
  EXPECT_EQ(platform_.open_files(), 2);
  files.report().WriteText("new");
  EXPECT_EQ(files.Finish(), KAVMIR_RESULT_DONE);
  EXPECT_EQ(platform_.open_files(), 0);
  EXPECT_EQ(dir_.Read("report.txt").value(), "old reportnew");
}

TEST_F(CallFilesTest, OpenOrCreateReport) {
  {
    ReportRequest request = Request("work.txt", "new.txt");
    CallFiles files(request);
    EXPECT_EQ(files.OpenOrCreateReport(), kOpened);
    files.report().WriteText("x");
  }
  EXPECT_EQ(dir_.Read("new.txt").value(), "x");
  {
    ReportRequest request = Request("work.txt", "report.txt");
    CallFiles files(request);
    EXPECT_EQ(files.OpenOrCreateReport(), kOpened);
    files.report().WriteText("y");
  }
  EXPECT_EQ(dir_.Read("report.txt").value(), "old reporty");
  platform_.FailEvery(kavmir_test::Op::kCreate);
  ReportRequest request = Request("work.txt", "other.txt");
  CallFiles files(request);
  EXPECT_EQ(files.OpenOrCreateReport(), KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_EQ(platform_.open_files(), 0);
}

TEST_F(CallFilesTest, FailedWritesDoNotStopTheCall) {
  platform_.FailEvery(kavmir_test::Op::kWrite);
  ReportRequest request = Request("work.txt", "report.txt");
  CallFiles files(request);
  ASSERT_EQ(files.OpenBoth(OpenOrder::kReportFirst), kOpened);
  files.report().WriteText("lost");
  EXPECT_EQ(files.Finish(), KAVMIR_RESULT_DONE);
  EXPECT_EQ(platform_.open_files(), 0);
}

}  // namespace
}  // namespace kavmir
