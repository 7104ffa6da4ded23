// SPDX-License-Identifier: MIT
//
// The pipe to the writer thread beside writing in line: every session
// written once, in order, whole (also when the batches' sessions are
// reused); the first failure stops it and is reported; an exception comes
// back; a pipe dropped early stops its writer.

#include "session_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kavmir_import {
namespace {

// Session k: its number in `sequence`, texts and lists that differ from
// its neighbours' (every third has files, every second AKAs), so that a
// session written with a field of one sent before it shows.
ImportedSession Numbered(std::uint64_t k) {
  ImportedSession s;
  s.sequence = k;
  s.remote = "2:5020/" + std::to_string(k);
  if (k % 2 == 0) s.akas = {s.remote, "2:5020/" + std::to_string(k) + ".1"};
  if (k % 3 == 0) {
    for (std::uint64_t f = 0; f <= k % 5; ++f) {
      SessionFile file;
      file.name = "f" + std::to_string(k) + "-" + std::to_string(f) + ".pkt";
      file.size = k * 10 + f;
      s.files.push_back(file);
    }
  }
  if (k % 7 == 0)
    s.station = std::string(static_cast<std::size_t>(100 + k % 50), 'x');
  return s;
}

// A session as a line of text, to compare whole sessions.
std::string Text(const ImportedSession& s) {
  std::string text = std::to_string(s.sequence) + " " + s.remote + " [";
  for (const std::string& aka : s.akas) text += aka + ",";
  text += "] [";
  for (const SessionFile& f : s.files) {
    text += f.name + ":" + std::to_string(f.size) + ",";
  }
  return text + "] " + s.station;
}

TEST(SessionPipeTest, EverySessionOnceInOrderAndWhole) {
  constexpr std::size_t kRound = SessionPipe::kBatch * SessionPipe::kBatches;
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, SessionPipe::kBatch - 1,
        SessionPipe::kBatch, SessionPipe::kBatch + 1, kRound * 5 + 3}) {
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < count; ++k)
      expected.push_back(Text(Numbered(k)));
    std::vector<std::string> written;  // the writer's alone until Finish
    std::unique_ptr<SessionPipe> pipe =
        SessionPipe::Start([&](const ImportedSession& s, std::string*) {
          written.push_back(Text(s));
          return true;
        });
    ASSERT_NE(pipe, nullptr);
    for (std::size_t k = 0; k < count; ++k) ASSERT_TRUE(pipe->Add(Numbered(k)));
    std::string error;
    EXPECT_TRUE(pipe->Finish(&error)) << error;
    EXPECT_EQ(written, expected) << count << " sessions";
    EXPECT_TRUE(pipe->Finish(&error));  // asked again: the same
  }
}

TEST(SessionPipeTest, TheFirstFailureStopsTheWriter) {
  for (const std::size_t failing :
       {std::size_t{0}, std::size_t{10}, std::size_t{64}, std::size_t{300}}) {
    std::vector<std::uint64_t> asked;  // every session the writer was given
    std::unique_ptr<SessionPipe> pipe =
        SessionPipe::Start([&](const ImportedSession& s, std::string* error) {
          asked.push_back(s.sequence);
          if (s.sequence >= failing) {
            *error = "no room for session " + std::to_string(s.sequence);
            return false;
          }
          return true;
        });
    ASSERT_NE(pipe, nullptr);
    bool refused = false;
    for (std::uint64_t k = 0; k < 2000 && !refused; ++k) {
      refused = !pipe->Add(Numbered(k));
    }
    EXPECT_TRUE(refused) << failing;  // learnt of while adding
    std::string error;
    EXPECT_FALSE(pipe->Finish(&error));
    EXPECT_EQ(error, "no room for session " + std::to_string(failing));
    // The sessions before the failing one, the failing one, no other.
    ASSERT_EQ(asked.size(), failing + 1);
    for (std::size_t k = 0; k <= failing; ++k) EXPECT_EQ(asked[k], k);
  }
}

TEST(SessionPipeTest, AnExceptionComesBack) {
  std::unique_ptr<SessionPipe> pipe =
      SessionPipe::Start([](const ImportedSession& s, std::string*) -> bool {
        if (s.sequence == 5) throw std::length_error("session 5 too long");
        return true;
      });
  ASSERT_NE(pipe, nullptr);
  for (std::uint64_t k = 0; k < 10; ++k) ASSERT_TRUE(pipe->Add(Numbered(k)));
  std::string error;
  try {
    (void)pipe->Finish(&error);
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "session 5 too long");
  }
}

// Dropped with batches on the way to a slow writer: the destructor
// returns, and nothing is written after it did.
TEST(SessionPipeTest, APipeDroppedEarlyStopsItsWriter) {
  std::atomic<int> writes{0};
  std::unique_ptr<SessionPipe> pipe =
      SessionPipe::Start([&](const ImportedSession&, std::string*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++writes;
        return true;
      });
  ASSERT_NE(pipe, nullptr);
  for (std::uint64_t k = 0; k < SessionPipe::kBatch * 3; ++k) {
    ASSERT_TRUE(pipe->Add(Numbered(k)));
  }
  pipe.reset();
  const int at_drop = writes;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(writes, at_drop);
  // The batch in the writer's hands was finished, no other (a batch takes
  // the writer 64 ms, adding them far less).
  EXPECT_LE(at_drop, static_cast<int>(SessionPipe::kBatch));
}

}  // namespace
}  // namespace kavmir_import
