// SPDX-License-Identifier: MIT

#include "session_pipe.h"

#include <system_error>
#include <utility>

namespace kavmir_import {

std::unique_ptr<SessionPipe> SessionPipe::Start(Write write) {
  std::unique_ptr<SessionPipe> pipe(new SessionPipe(std::move(write)));
  try {
    pipe->worker_ = std::thread(&SessionPipe::Work, pipe.get());
  } catch (const std::system_error&) {
    return nullptr;
  }
  return pipe;
}

SessionPipe::SessionPipe(Write write) : write_(std::move(write)) {
  filling_.sessions.resize(kBatch);
}

SessionPipe::~SessionPipe() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool SessionPipe::Add(ImportedSession&& session) {
  // A swap: the caller gets back the session this place held, with the
  // room of its strings, for its next one.
  SwapSessions(&filling_.sessions[filling_.count++], &session);
  return filling_.count < kBatch || Send();
}

bool SessionPipe::Send() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock,
                [this] { return failed_ || on_the_way_.size() < kBatches; });
  if (failed_) {
    filling_.count = 0;
    lock.unlock();
    RethrowFailure();
    return false;
  }
  on_the_way_.push_back(std::move(filling_));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    filling_ = Batch();
    filling_.sessions.resize(kBatch);
  }
  filling_.count = 0;
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool SessionPipe::Finish(std::string* error) {
  if (!finished_) {
    finished_ = true;
    if (filling_.count > 0) (void)Send();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    worker_.join();  // it ends once everything on the way is written
  }
  RethrowFailure();
  // The worker has ended: no lock needed, but take it for the record.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) *error = error_;
  return !failed_;
}

void SessionPipe::RethrowFailure() {
  std::exception_ptr thrown;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    thrown = thrown_;
  }
  if (thrown) std::rethrow_exception(thrown);
}

void SessionPipe::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock,
                  [this] { return stop_ || closed_ || !on_the_way_.empty(); });
    if (stop_ || on_the_way_.empty()) return;  // stopped, or closed and done
    Batch batch = std::move(on_the_way_.front());
    on_the_way_.pop_front();
    const bool failed = failed_;
    lock.unlock();
    changed_.notify_all();  // room on the way
    std::string error;
    std::exception_ptr thrown;
    bool ok = true;
    if (!failed) {
      try {
        for (std::size_t k = 0; k < batch.count; ++k) {
          if (!write_(batch.sessions[k], &error)) {
            ok = false;
            break;
          }
        }
      } catch (...) {
        thrown = std::current_exception();
        ok = false;
      }
    }
    lock.lock();
    if (!ok && !failed_) {
      failed_ = true;
      error_ = std::move(error);
      thrown_ = thrown;
    }
    spare_.push_back(std::move(batch));
    if (!ok) {
      lock.unlock();
      changed_.notify_all();  // a reader waiting for room learns of it
      lock.lock();
    }
  }
}

}  // namespace kavmir_import
