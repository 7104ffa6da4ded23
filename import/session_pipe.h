// SPDX-License-Identifier: MIT
//
// Sessions handed from the thread that reads the logs to a thread that
// writes them, in the order they were added. They travel in batches of
// kBatch, at most kBatches of them on the way, so memory is bounded and
// the reader waits when the writer falls behind.
//
// The writer stops at its first failure (a `write` that returns false)
// and writes nothing after it; Add() then returns false, and Finish()
// gives the failure's text. An exception thrown by `write` is thrown again
// from Add() or Finish(). The destructor drops whatever is on the way,
// stops the writer and joins it: nothing runs after the pipe is gone.

#ifndef KAVMIR_IMPORT_SESSION_PIPE_H_
#define KAVMIR_IMPORT_SESSION_PIPE_H_

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binkd_sessions.h"

namespace kavmir_import {

class SessionPipe {
 public:
  static constexpr std::size_t kBatch = 64;
  static constexpr std::size_t kBatches = 4;

  // Writes one session; false with *error when it could not.
  using Write = std::function<bool(const ImportedSession&, std::string*)>;

  // Starts the writer thread; null when no thread can be had (the caller
  // then writes on its own thread).
  static std::unique_ptr<SessionPipe> Start(Write write);
  ~SessionPipe();
  SessionPipe(const SessionPipe&) = delete;
  SessionPipe& operator=(const SessionPipe&) = delete;

  // Takes a session for the writer; false once the writer has failed.
  [[nodiscard]] bool Add(ImportedSession&& session);
  // Hands on what is left and waits until the writer has written it (or
  // failed: false, with *error). The writer thread has ended on return.
  [[nodiscard]] bool Finish(std::string* error);

 private:
  // A batch keeps its sessions when it comes back from the writer: the
  // next ones are swapped with them, so that the caller gets their
  // strings back for its next sessions, and nothing made on one thread is
  // freed on the other.
  struct Batch {
    std::vector<ImportedSession> sessions;  // kBatch of them
    std::size_t count = 0;                  // the first `count` are sent
  };

  explicit SessionPipe(Write write);
  // Puts the batch being filled on the way; false once the writer failed.
  bool Send();
  void Work();
  // Throws the writer's exception, if it threw one.
  void RethrowFailure();

  Write write_;
  Batch filling_;  // the reader's alone

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::deque<Batch> on_the_way_;
  std::vector<Batch> spare_;  // written batches, their room kept
  bool closed_ = false;       // nothing more will come
  bool stop_ = false;         // drop what is on the way and end
  bool failed_ = false;
  std::string error_;
  std::exception_ptr thrown_;

  bool finished_ = false;  // the reader's alone
  std::thread worker_;     // last: started when everything above is ready
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_SESSION_PIPE_H_
