#include "frame/call_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fake_platform.h"
#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::FakePlatform;
using kavmir_test::OpName;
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
      EXPECT_TRUE(files.work().Close());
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

TEST_F(CallFilesTest, OpenOrCreateReportMakesOnlyAMissingReport) {
  using kavmir_test::Op;
  using IoStatus = platform::IoStatus;
  struct Case {
    const char* name;
    const char* report;
    Op failing;  // its first call fails with `status`
    IoStatus status;
    std::int32_t want;
    std::optional<std::string> after;  // nullopt: no such file
  } cases[] = {
      {"missing: made", "new.txt", Op::kRemove, IoStatus::kOk, kOpened, "x"},
      {"existing: appended", "report.txt", Op::kRemove, IoStatus::kOk, kOpened,
       "old reportx"},
      {"missing, cannot be made", "new.txt", Op::kCreateNew, IoStatus::kIoError,
       KAVMIR_RESULT_REPORT_NOT_OPENED, std::nullopt},
      // A report that exists is never emptied, whatever keeps it closed.
      {"held by another writer", "report.txt", Op::kOpenForAppend,
       IoStatus::kSharingRefused, KAVMIR_RESULT_REPORT_NOT_OPENED, kOldReport},
      {"open fails", "report.txt", Op::kOpenForAppend, IoStatus::kIoError,
       KAVMIR_RESULT_REPORT_NOT_OPENED, kOldReport},
      {"tail unreadable", "report.txt", Op::kRead, IoStatus::kIoError,
       KAVMIR_RESULT_REPORT_NOT_OPENED, kOldReport},
  };
  for (const Case& c : cases) {
    dir_.Write("report.txt", kOldReport);
    std::filesystem::remove(dir_.Path("new.txt"));
    {
      FakePlatform platform;
      if (c.status != IoStatus::kOk) platform.FailNth(c.failing, 1, c.status);
      ReportRequest request = Request("work.txt", c.report);
      CallFiles files(request);
      EXPECT_EQ(files.OpenOrCreateReport(), c.want) << c.name;
      files.report().WriteText("x");
      EXPECT_EQ(files.Finish(), KAVMIR_RESULT_DONE) << c.name;
      EXPECT_EQ(platform.open_files(), 0) << c.name;
    }
    EXPECT_EQ(dir_.Read(c.report), c.after) << c.name;
  }
}

TEST_F(CallFilesTest, ReportHeldByAnotherWriterIsNeitherOpenedNorEmptied) {
  TextFile other;
  ASSERT_TRUE(other.OpenForAppend(ShortText(dir_.Path("report.txt"))));
  ReportRequest request = Request("work.txt", "report.txt");
  CallFiles files(request);
  EXPECT_EQ(files.OpenOrCreateReport(), KAVMIR_RESULT_REPORT_NOT_OPENED);
  EXPECT_TRUE(other.Close());
  EXPECT_EQ(dir_.Read("report.txt").value(), kOldReport);
}

// A write that fails - in the buffer, at the 0x1A cut, at the move to the
// end or at the report's close - ends the call with 48 and the report as
// it was, its 0x1A tail included. A report the call made is removed.
TEST_F(CallFilesTest, FailedWritesPutTheReportBack) {
  using kavmir_test::Op;
  // More than two blocks of output, so that the second and third writes
  // come after a first one that reached the file.
  const std::string long_text(2 * TextFile::kBlockSize + 100, 'z');
  struct Case {
    Op failing;
    int n;
    const std::string* text;
  } cases[] = {
      {Op::kWrite, 1, &long_text}, {Op::kWrite, 2, &long_text},
      {Op::kWrite, 3, &long_text}, {Op::kTruncate, 1, &long_text},
      {Op::kSeek, 2, &long_text},  // the first seek reads the tail
      {Op::kClose, 1, &long_text},
  };
  for (bool made_here : {false, true}) {
    for (const Case& c : cases) {
      // A report made here is written from its start: no cut, no move.
      if (made_here && (c.failing == Op::kTruncate || c.failing == Op::kSeek)) {
        continue;
      }
      const std::string name = std::string(made_here ? "made " : "") +
                               std::string(OpName(c.failing)) + " " +
                               std::to_string(c.n);
      dir_.Write("report.txt", kOldReport);
      std::filesystem::remove(dir_.Path("new.txt"));
      FakePlatform platform;
      platform.FailNth(c.failing, c.n);
      ReportRequest request =
          Request("work.txt", made_here ? "new.txt" : "report.txt");
      CallFiles files(request);
      ASSERT_EQ(files.OpenOrCreateReport(), kOpened) << name;
      files.report().WriteText(*c.text);
      files.report().WriteText("after the failure");
      EXPECT_EQ(files.Finish(), KAVMIR_RESULT_REPORT_NOT_OPENED) << name;
      EXPECT_EQ(platform.open_files(), 0) << name;
      EXPECT_TRUE(dir_.Read("report.txt").value() == kOldReport) << name;
      EXPECT_FALSE(dir_.Exists("new.txt")) << name;
    }
  }
}

}  // namespace
}  // namespace kavmir
