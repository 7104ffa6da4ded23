// SPDX-License-Identifier: MIT
//
// Table calls killed while they write, and what the report is once it is
// used again. A child process makes a large detail table on a report whose
// old text ends in a 0x1A among its last 128 bytes, and dies by SIGKILL:
//   - at random moments spread over the call's duration (seeded; the seed
//     is printed, and KAVMIR_KILL_SEED repeats a run);
//   - right before each operation on the platform in turn (a fake platform
//     in the child kills it there): every step of the call, the steps of
//     its journal included - and then again at every step of the repair
//     that plays the journal it left.
// After each death the report is as it was, or (when the call got past
// the removal of its journal) holds its whole table; a report that
// changed has its journal beside it. Then a repair alone (a call that
// opens the report and stops) gives back exactly the old report, 0x1A
// tail included, and leaves no journal; and the next ordinary call gives
// the old report cut at its 0x1A and its own whole table.
//
// Native only: the DLL's way of playing a journal is tested on both
// builds by journal_test.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "kavmir/kavmir.h"
#include "report_call.h"
#include "test_support.h"
#include "work_generator.h"
#endif

namespace kavmir_test {
namespace {

#if defined(_WIN32)

TEST(KillTest, NativeOnly) {
  GTEST_SKIP() << "killing a call needs fork and SIGKILL: native builds "
                  "only (journal_test plays the journal on this build)";
}

#else

using Clock = std::chrono::steady_clock;

constexpr char kReport[] = "report.txt";
constexpr char kJournal[] = "report.txt.kavmir-journal";

// Old text of some kilobytes, then a 0x1A with bytes behind it: any
// write cuts it there, and a report put back has it again.
std::string OldReport() {
  std::string old;
  for (int i = 0; old.size() < 9000; ++i) {
    old += "Old report, line " + std::to_string(i) + "\r\n";
  }
  return old + "\x1A" + std::string(90, 'z');
}

// A report and its journal as they lie (nullopt: no such file).
struct Files {
  std::optional<std::string> report;
  std::optional<std::string> journal;
};

// How a call left the report.
enum class Left {
  kUntouched,  // as it was, no journal: killed before it wrote anything
  kWhole,      // the old text and the whole table, no journal: it counted
  kJournaled,  // anything else, with its journal beside it
};

// What happened to one child.
struct Death {
  bool killed = false;  // false: the call ended first
  int32_t result = 0;   // its result, when it ended
  // From the start of the call to its end, when it was not killed.
  Clock::duration length{};
};

// Runs `call` in a child process. The child dies by SIGKILL right before
// its `step`-th operation on the platform (counting every kind; 0: never),
// or, with `delay`, the parent kills it that long after it started the
// call.
Death RunChild(const std::function<int32_t()>& call, int step,
               std::optional<Clock::duration> delay = std::nullopt) {
  int ready[2];
  if (::pipe(ready) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return {};
  }
  if (child == 0) {
    ::close(ready[0]);
    std::optional<FakePlatform> platform;
    int seen = 0;
    if (step > 0) {
      platform.emplace();
      platform->BeforeEachStep([&](Op, int) {
        if (++seen == step) ::raise(SIGKILL);
      });
    }
    const char go = 1;
    (void)!::write(ready[1], &go, 1);
    const int32_t result = call();
    (void)!::write(ready[1], &go, 1);
    platform.reset();
    ::_exit(result);
  }
  ::close(ready[1]);
  char go = 0;
  (void)!::read(ready[0], &go, 1);
  const Clock::time_point start = Clock::now();
  Death death;
  if (delay) {
    std::this_thread::sleep_for(*delay);
    ::kill(child, SIGKILL);
  } else if (::read(ready[0], &go, 1) == 1) {
    death.length = Clock::now() - start;
  }
  ::close(ready[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    death.killed = true;
  } else {
    death.result = WEXITSTATUS(status);
  }
  return death;
}

class KillTest : public ::testing::Test {
 protected:
  // A work file of `records` generated sessions, the old report, and the
  // whole table the call appends.
  void Prepare(std::uint64_t records) {
    {
      WorkFileWriter writer(dir_.Path("work.txt"), WorkKind::kSession,
                            /*seed=*/records);
      ASSERT_TRUE(writer.Write(records) && writer.Close());
    }
    request_ = Request(dir_, "work.txt", kReport);
    old_ = OldReport();
    kept_ = old_.substr(0, old_.find('\x1A'));
    dir_.Write(kReport, "");
    ASSERT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE);
    table_ = dir_.Read(kReport).value_or("");
    dir_.Write(kReport, old_);
  }

  Files Now() const { return {dir_.Read(kReport), dir_.Read(kJournal)}; }
  void Lay(const Files& files) const {
    dir_.Write(kReport, files.report.value_or(""));
    std::remove(dir_.Path(kJournal).c_str());
    if (files.journal) dir_.Write(kJournal, *files.journal);
  }

  // How the call left the report; a report changed without its journal
  // beside it, or gone, fails the test.
  Left Classify(const Files& files, const std::string& what) const {
    if (!files.report) {
      ADD_FAILURE() << what << ": the report is gone";
      return Left::kJournaled;
    }
    if (files.journal) return Left::kJournaled;
    if (*files.report == old_) return Left::kUntouched;
    if (*files.report == kept_ + table_) return Left::kWhole;
    ADD_FAILURE() << what << ": the report changed (" << files.report->size()
                  << " bytes, " << old_.size() << " before) and no journal";
    return Left::kJournaled;
  }

  // A repair alone gives back the old report (the report with its whole
  // table, when the call counted) and leaves no journal.
  void ExpectRepaired(Left left, const std::string& what) {
    EXPECT_EQ(RepairCall(request_), KAVMIR_RESULT_WORK_FILE_NOT_OPENED) << what;
    const std::string& want = left == Left::kWhole ? kept_ + table_ : old_;
    EXPECT_TRUE(dir_.Read(kReport) == want) << what;
    EXPECT_FALSE(dir_.Exists(kJournal)) << what;
  }

  // The next ordinary call gives the old report cut at its 0x1A and its
  // own whole table (behind the dead call's, when that counted).
  void ExpectNextCallWhole(Left left, const std::string& what) {
    EXPECT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE) << what;
    std::string want = kept_ + table_;
    if (left == Left::kWhole) want += table_;
    EXPECT_TRUE(dir_.Read(kReport) == want) << what;
    EXPECT_FALSE(dir_.Exists(kJournal)) << what;
  }

  TempDir dir_;
  ReportRequest request_{};
  std::string old_;
  std::string kept_;   // the old text up to its 0x1A
  std::string table_;  // the call's whole table
};

std::uint64_t Seed() {
  if (const char* seed = std::getenv("KAVMIR_KILL_SEED")) {
    return std::strtoull(seed, nullptr, 10);
  }
  return std::random_device()();
}

// Kills at random moments of a large call: a report of megabytes written
// in many blocks, so that most kills land while the table is written.
TEST_F(KillTest, KilledAtRandomMomentsTheReportComesBackWhole) {
  ASSERT_NO_FATAL_FAILURE(Prepare(30000));
  ASSERT_GT(table_.size(), 2'000'000u);
  const auto call = [this] { return WholeDetailTable(request_); };

  // How long the call takes in a child (as long as the slowest of three).
  Clock::duration length{};
  for (int i = 0; i < 3; ++i) {
    dir_.Write(kReport, old_);
    const Death death = RunChild(call, 0);
    ASSERT_EQ(death.result, KAVMIR_RESULT_DONE);
    length = std::max(length, death.length);
  }

  const std::uint64_t seed = Seed();
  std::cout << "kill seed " << seed << " (KAVMIR_KILL_SEED=" << seed
            << " repeats it); the call takes "
            << std::chrono::duration<double, std::milli>(length).count()
            << " ms\n";
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<Clock::rep> moment(0, length.count() * 11 / 10);

  constexpr int kKillsPerRound = 40;
  int mid_table = 0;
  int kills = 0;
  // Round 0 repairs after each kill, round 1 makes the next call.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kKillsPerRound; ++i) {
      dir_.Write(kReport, old_);
      const Clock::duration delay(moment(random));
      const std::string what =
          std::string(round == 0 ? "repair" : "next call") + " after a kill " +
          std::to_string(
              std::chrono::duration_cast<std::chrono::microseconds>(delay)
                  .count()) +
          " us into the call";
      const Death death = RunChild(call, 0, delay);
      if (!death.killed) {
        EXPECT_EQ(death.result, KAVMIR_RESULT_DONE) << what;
      }
      ++kills;
      const Left left = Classify(Now(), what);
      if (left == Left::kJournaled) ++mid_table;
      if (round == 0) {
        ExpectRepaired(left, what);
      } else {
        ExpectNextCallWhole(left, what);
      }
    }
  }
  std::cout << mid_table << " of " << kills
            << " kills landed while the table was written\n";
  EXPECT_GE(mid_table, kills / 4)
      << "too few kills landed while the table was written for this test "
         "to prove anything (the call took "
      << std::chrono::duration<double, std::milli>(length).count()
      << " ms in the measuring runs; a busy machine makes it slower)";
}

// Kills right before every operation of a call, then right before every
// operation of the repair that follows: deterministic and complete.
TEST_F(KillTest, KilledBeforeAnyStepTheReportComesBackWhole) {
  ASSERT_NO_FATAL_FAILURE(Prepare(1500));
  ASSERT_GT(table_.size(), 65536u);

  // The steps of a call.
  int call_steps = 0;
  {
    dir_.Write(kReport, old_);
    FakePlatform platform;
    ASSERT_EQ(WholeDetailTable(request_), KAVMIR_RESULT_DONE);
    for (std::size_t op = 0; op < kOpCount; ++op) {
      call_steps += platform.count(static_cast<Op>(op));
    }
  }

  const auto call = [this] { return WholeDetailTable(request_); };
  const auto repair = [this] { return RepairCall(request_); };
  int journaled = 0;
  int repairs_killed = 0;
  for (int step = 1; step <= call_steps + 1; ++step) {
    const std::string what = "killed before step " + std::to_string(step) +
                             " of " + std::to_string(call_steps);
    dir_.Write(kReport, old_);
    const Death death = RunChild(call, step);
    EXPECT_EQ(death.killed, step <= call_steps) << what;
    if (!death.killed) {
      EXPECT_EQ(death.result, KAVMIR_RESULT_DONE) << what;
    }
    const Files dead = Now();
    const Left left = Classify(dead, what);
    if (left == Left::kJournaled) ++journaled;

    // The repair, killed before each of its own steps in turn, and then a
    // repair that runs through.
    for (int repair_step = 1;; ++repair_step) {
      const std::string killed_repair = what +
                                        ", its repair killed before step " +
                                        std::to_string(repair_step);
      Lay(dead);
      if (!RunChild(repair, repair_step).killed) break;
      ++repairs_killed;
      const Left after_repair = Classify(Now(), killed_repair);
      if (left != Left::kJournaled) {
        EXPECT_TRUE(after_repair == left) << killed_repair;
      }
      ExpectRepaired(left, killed_repair);
    }

    Lay(dead);
    ExpectRepaired(left, what + ", then a repair");
    Lay(dead);
    ExpectNextCallWhole(left, what + ", then the next call");
  }
  std::cout << call_steps << " steps; " << journaled
            << " left a journal; repairs killed at " << repairs_killed
            << " steps\n";
  EXPECT_GT(journaled, 0);
}

#endif

}  // namespace
}  // namespace kavmir_test
