// SPDX-License-Identifier: MIT
//
// kavmir-report stopped by a signal: a table call ended at once and its
// report repaired, `demo`'s and `report`'s temporaries removed, and the
// `repair` subcommand on its own.
//
// A table call is caught in its middle through a FIFO as its work file:
// the test writes records into it until the report grows, and the call
// then waits for more while the signal comes.
//
// The report is put back by the journal a table call writes beside it
// (REPORT.kavmir-journal) before the first byte of its table: the repair
// call that follows a stop, or `repair`, plays it. A library that writes
// no journal leaves the part of the table that the killed call wrote.
// The checks of the report's bytes after a stop are therefore made where
// the journal was there during the call (marked "journal" below); every
// other check holds either way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavmir_test::CrLf;
using kavmir_test::Result;
using kavmir_test::RunCli;
using kavmir_test::StartCli;
using kavmir_test::TempDir;
using kavmir_test::WaitCli;

// `count` session records of one line.
std::string Sessions(int count) {
  const std::string record =
      CrLf({"256", "2:5020/1", "", "", "", "", "33600", "1001", "999", "1234",
            "2026-12-06  09:05:10", "2026-12-06  09:15:59"});
  std::string out;
  out.reserve(record.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out += record;
  return out;
}

std::int64_t SizeOf(const TempDir& dir, const std::string& name) {
  std::error_code ec;
  const auto size = fs::file_size(dir.Path(name), ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The write end of a FIFO, fed from this process without ever waiting for
// good.
class FifoWriter {
 public:
  explicit FifoWriter(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << std::strerror(errno);
  }
  ~FifoWriter() { Close(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  // Opens the write end once a reader has the FIFO open; false when none
  // has within `seconds`.
  bool Open(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ >= 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Writes as much of `bytes` as the reader takes within `seconds`.
  void Write(std::string_view bytes, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!bytes.empty() && Clock::now() < deadline) {
      const ssize_t put = write(fd_, bytes.data(), bytes.size());
      if (put > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(put));
        continue;
      }
      if (put < 0 && errno != EAGAIN && errno != EINTR) return;
      pollfd room{fd_, POLLOUT, 0};
      poll(&room, 1, 10);
    }
  }

  // True when no process has the FIFO open for reading any more.
  bool ReaderGone() const {
    pollfd end{fd_, POLLOUT, 0};
    return poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A detail table started on the FIFO sessions.fifo of `dir` and fed until
// the report has grown past `old_size`. Its process, and whether the
// journal was beside the report then.
struct CallUnderWay {
  pid_t pid = -1;
  bool journal_seen = false;
};

CallUnderWay StartTableAndFeedIt(const TempDir& dir, FifoWriter* fifo,
                                 std::int64_t old_size) {
  CallUnderWay call;
  call.pid = StartCli(
      dir, {"detail", "--work", "sessions.fifo", "--report", "report.txt"});
  EXPECT_TRUE(fifo->Open(20)) << "the call never opened its work file";
  const std::string records = Sessions(2000);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (SizeOf(dir, "report.txt") <= old_size && Clock::now() < deadline) {
    fifo->Write(records, 2);
    for (int i = 0; i < 20 && SizeOf(dir, "report.txt") <= old_size; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_GT(SizeOf(dir, "report.txt"), old_size)
      << "the report did not grow while the call read";
  call.journal_seen = dir.Exists("report.txt.kavmir-journal");
  return call;
}

// The old report ends in the end-of-file byte, which the library cuts
// before it appends; put back, it is there again.
const std::string kOldReport = "old report\r\n\x1A";

TEST(CliStopTest, ASignalMidTableEndsTheCallAtOnceAndRepairsTheReport) {
  struct Case {
    const char* what;
    int signal;
    bool whole_group;  // as a terminal sends Ctrl-C: the child gets it too
    int code;
    const char* name;
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, false, 130, "SIGINT"},
      {"SIGTERM", SIGTERM, false, 143, "SIGTERM"},
      {"SIGHUP", SIGHUP, false, 129, "SIGHUP"},
      {"SIGINT to the process group", SIGINT, true, 130, "SIGINT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("report.txt", kOldReport);
    FifoWriter fifo(dir.Path("sessions.fifo"));
    const CallUnderWay call = StartTableAndFeedIt(
        dir, &fifo, static_cast<std::int64_t>(kOldReport.size()));
    const auto sent = Clock::now();
    kill(c.whole_group ? -call.pid : call.pid, c.signal);
    const Result r = WaitCli(dir, call.pid, 10);
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(5));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(std::string("kavmir-report: stopped by ") + c.name),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    // Nothing reads the work file any more: the call's child is gone too,
    // and nothing goes on writing the report.
    EXPECT_TRUE(fifo.ReaderGone());
    const std::string report = dir.Read("report.txt").value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dir.Read("report.txt").value_or(""), report);
    if (call.journal_seen) {  // journal
      EXPECT_EQ(report, kOldReport);
      EXPECT_FALSE(dir.Exists("report.txt.kavmir-journal"));
      EXPECT_NE(r.err.find("the report was put back as it was"),
                std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(report.substr(0, kOldReport.size() - 1), "old report\r\n");
      EXPECT_NE(r.err.find("the report may end in part of a table: the call "
                           "left no journal"),
                std::string::npos)
          << r.err;
    }
  }
}

TEST(CliStopTest, RepairPlaysTheJournalOfACallKilledOutright) {
  TempDir dir;
  dir.Write("report.txt", kOldReport);
  FifoWriter fifo(dir.Path("sessions.fifo"));
  const CallUnderWay call = StartTableAndFeedIt(
      dir, &fifo, static_cast<std::int64_t>(kOldReport.size()));
  // SIGKILL to the program and its child: nothing is put back.
  kill(-call.pid, SIGKILL);
  EXPECT_EQ(WaitCli(dir, call.pid, 10).signal, SIGKILL);
  fifo.Close();
  const std::string left = dir.Read("report.txt").value_or("");
  EXPECT_EQ(dir.Exists("report.txt.kavmir-journal"), call.journal_seen);

  const Result r = RunCli(dir, {"repair", "report.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  if (call.journal_seen) {  // journal
    EXPECT_EQ(r.out,
              "a journal was found and played: report.txt is back as it was "
              "before the call that left it\n");
    EXPECT_EQ(dir.Read("report.txt"), kOldReport);
    EXPECT_FALSE(dir.Exists("report.txt.kavmir-journal"));
  } else {
    EXPECT_EQ(r.out, "no journal: report.txt was not changed\n");
    EXPECT_EQ(dir.Read("report.txt"), left);
  }
}

TEST(CliStopTest, RepairWithoutJournalChangesNothing) {
  TempDir dir;
  dir.Write("report.txt", kOldReport);
  fs::create_directory(dir.Path("folder"));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string says;  // a piece of stderr
  };
  const Case cases[] = {
      {{"repair", "report.txt"},
       0,
       "no journal: report.txt was not changed\n",
       ""},
      {{"repair", "missing.txt"},
       3,
       "",
       "the report missing.txt could not be opened for writing: No such "
       "file or directory"},
      {{"repair", "folder"}, 3, "", "the report folder could not be opened"},
      {{"repair"}, 2, "", "REPORT is required"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The report keeps its 0x1A, and nothing else appears.
    EXPECT_EQ(dir.Read("report.txt"), kOldReport);
    EXPECT_EQ(
        Names(dir.Path("")),
        (std::vector<std::string>{"folder", "report.txt", "stderr", "stdout"}));
  }
}

TEST(CliStopTest, AStoppedBusyChartLeavesNoReportItMade) {
  TempDir dir;
  FifoWriter fifo(dir.Path("sessions.fifo"));
  const pid_t pid =
      StartCli(dir, {"busy", "--work", "sessions.fifo", "--report", "new.txt",
                     "--start-hour", "0", "--hours", "24"});
  ASSERT_TRUE(fifo.Open(20));
  fifo.Write(Sessions(100), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  const Result r = WaitCli(dir, pid, 10);
  EXPECT_EQ(r.code, 143) << r.err;
  EXPECT_TRUE(fifo.ReaderGone());
  EXPECT_FALSE(dir.Exists("new.txt")) << r.err;
  EXPECT_FALSE(dir.Exists("new.txt.kavmir-journal"));
}

// `report binkd` stopped while it imports a log that comes through a FIFO:
// the import's folder, with its spool and work files, goes.
TEST(CliStopTest, AStoppedImportLeavesNoTemporaries) {
  TempDir dir;
  fs::create_directory(dir.Path("tmp"));
  dir.Write("day.txt", "the old report\r\n");
  FifoWriter fifo(dir.Path("binkd.fifo"));
  const pid_t pid = StartCli(dir,
                             {"report", "binkd", "--year", "2026", "--timezone",
                              "UTC", "--report", "day.txt", "binkd.fifo"},
                             {{"TMPDIR", dir.Path("tmp")}});
  ASSERT_TRUE(fifo.Open(20));
  std::string log;
  for (int i = 0; i < 100; ++i) {
    const std::string id = std::to_string(1000 + i);
    log += "+ 13 Dec 10:00:00 [" + id +
           "] incoming session with 10.0.0.2\n"
           "+ 13 Dec 10:00:01 [" +
           id +
           "] addr: 2:5020/200@fidonet\n"
           "+ 13 Dec 10:00:30 [" +
           id + "] done (from 2:5020/200@fidonet, OK, S/R: 0/0 (0/0 bytes))\n";
  }
  fifo.Write(log, 5);
  // The import is under way once its folder holds the spool.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  bool importing = false;
  while (!importing && Clock::now() < deadline) {
    for (const std::string& name : Names(dir.Path("tmp"))) {
      importing = importing || !Names(dir.Path("tmp/" + name)).empty();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(importing);
  kill(pid, SIGINT);
  const Result r = WaitCli(dir, pid, 10);
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_NE(r.err.find("stopped by SIGINT; the temporary files were removed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Names(dir.Path("tmp")), std::vector<std::string>{});
  EXPECT_EQ(Names(dir.Path("")),
            (std::vector<std::string>{"binkd.fifo", "day.txt", "stderr",
                                      "stdout", "tmp"}));
  EXPECT_EQ(dir.Read("day.txt"), "the old report\r\n");
}

// `report work` stopped while it builds its report beside the output: the
// report's temporary folder and the report's own scratch folder go, and
// the old report stays. The work files are large enough for the build to
// take a while; a machine fast enough to finish first gets larger ones.
TEST(CliStopTest, AStoppedReportLeavesNoTemporaries) {
  bool caught = false;
  for (int sessions = 200000; !caught && sessions <= 1600000; sessions *= 2) {
    TempDir dir;
    fs::create_directories(dir.Path("tmp"));
    fs::create_directories(dir.Path("work"));
    std::string plain, numbered;
    const std::string tail = kavmir_test::CrLf(
        {"2:5020/1", "2:5020/1", "", "", "", "TCP", "100", "200", "10",
         "13 Dec 2026 10:00:00", "13 Dec 2026 10:00:30"});
    for (int i = 0; i < sessions; ++i) {
      plain += "131328\r\n" + tail;
      numbered += "131328\r\n1\r\n" + tail;
    }
    dir.Write("work/sessions.txt", plain);
    dir.Write("work/sessions-numbered.txt", numbered);
    dir.Write("work/links.txt", "");
    dir.Write("work/traffic.txt", "");
    dir.Write("day.txt", "the old report\r\n");
    const pid_t pid =
        StartCli(dir, {"report", "work", "work", "--report", "day.txt"},
                 {{"TMPDIR", dir.Path("tmp")}});
    // Once the report's folder is there, beside day.txt, the report is
    // being built.
    bool building = false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!building && Clock::now() < deadline) {
      for (const std::string& name : Names(dir.Path(""))) {
        building = building || name.rfind("day.txt.partial-", 0) == 0;
      }
      siginfo_t ended{};
      if (!building &&
          waitid(P_PID, static_cast<id_t>(pid), &ended,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid == pid) {
        break;  // done already
      }
      if (!building)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (building) kill(pid, SIGTERM);
    const Result r = WaitCli(dir, pid, 20);
    if (r.code == 0) continue;  // done before the signal came
    caught = true;
    EXPECT_EQ(r.code, 143) << r.err;
    EXPECT_NE(
        r.err.find("stopped by SIGTERM; the temporary files were removed"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(Names(dir.Path("tmp")), std::vector<std::string>{});
    EXPECT_EQ(Names(dir.Path("")),
              (std::vector<std::string>{"day.txt", "stderr", "stdout", "tmp",
                                        "work"}));
    // The old report, or (had the signal come just after the move) the
    // whole new one, from its first line to the time it took.
    const std::string report = dir.Read("day.txt").value_or("");
    if (report != "the old report\r\n") {
      EXPECT_EQ(report.substr(0, 9), kavmir_test::Cp("Создано: "));
      EXPECT_EQ(report.substr(report.size() - 5), " ms\r\n");
    }
  }
  EXPECT_TRUE(caught) << "every report was done before the signal came";
}

}  // namespace
