// SPDX-License-Identifier: MIT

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

// A step that fails while the report is written or finished - the
// journal's, a write, the move to where the output goes, the cut of the
// old tail, the report's sync - ends the call with 48 and the report as it
// was, its 0x1A tail included, and no journal left. A report the call made
// never appears. Once the output is whole and on stable storage, a failed
// close loses nothing: 21.
TEST_F(CallFilesTest, FailedStepsPutTheReportBack) {
  using kavmir_test::Op;
  // More than two blocks of output, so that the second and third writes
  // come after a first one that reached the file; and an output shorter
  // than the old bytes behind the 0x1A, whose rest is cut off at the end.
  const std::string long_text(2 * TextFile::kBlockSize + 100, 'z');
  const std::string short_text = "s";
  const std::string old_with_long_tail = "old\x1A tail behind the end mark";
  struct Case {
    Op failing;
    int n;
    const std::string* text;
    bool made_here;
    std::int32_t want;
  } cases[] = {
      // An existing report: its journal first (the first write, sync and
      // publish are the journal's), then the output from the 0x1A on.
      {Op::kCreateNew, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kWrite, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kSync, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kPublish, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kSyncFolder, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kSeek, 2, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kWrite, 2, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kWrite, 3, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kWrite, 4, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kSync, 2, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kRemove, 1, &long_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kTruncate, 1, &short_text, false, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kClose, 2, &long_text, false, KAVMIR_RESULT_DONE},
      // A report made here: written from its start, named when whole.
      {Op::kWrite, 1, &long_text, true, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kWrite, 3, &long_text, true, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kSync, 1, &long_text, true, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kPublish, 1, &long_text, true, KAVMIR_RESULT_REPORT_NOT_OPENED},
      {Op::kClose, 1, &long_text, true, KAVMIR_RESULT_DONE},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.made_here ? "made " : "") +
                             std::string(OpName(c.failing)) + " " +
                             std::to_string(c.n);
    const std::string old =
        c.text == &short_text ? old_with_long_tail : kOldReport;
    dir_.Write("report.txt", old);
    std::filesystem::remove(dir_.Path("new.txt"));
    FakePlatform platform;
    platform.FailNth(c.failing, c.n);
    ReportRequest request =
        Request("work.txt", c.made_here ? "new.txt" : "report.txt");
    CallFiles files(request);
    ASSERT_EQ(files.OpenOrCreateReport(), kOpened) << name;
    files.report().WriteText(*c.text);
    files.report().WriteText("after");
    EXPECT_EQ(files.Finish(), c.want) << name;
    EXPECT_EQ(platform.open_files(), 0) << name;
    const std::string kept = old.substr(0, old.find('\x1A'));
    if (c.want == KAVMIR_RESULT_DONE) {
      EXPECT_EQ(dir_.Read(c.made_here ? "new.txt" : "report.txt").value(),
                (c.made_here ? "" : kept) + *c.text + "after")
          << name;
    } else {
      EXPECT_TRUE(dir_.Read("report.txt").value() == old) << name;
      EXPECT_FALSE(dir_.Exists("new.txt")) << name;
    }
    EXPECT_FALSE(dir_.Exists("report.txt.kavmir-journal")) << name;
  }
}

}  // namespace
}  // namespace kavmir
