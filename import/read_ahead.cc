// SPDX-License-Identifier: MIT

#include "read_ahead.h"

#include <system_error>
#include <utility>

namespace kavmir_import {

std::unique_ptr<ReadAhead> ReadAhead::Start(
    std::unique_ptr<BlockSource>* source, std::size_t block_bytes) {
  std::unique_ptr<ReadAhead> ahead(
      new ReadAhead(std::move(*source), block_bytes));
  try {
    ahead->worker_ = std::thread(&ReadAhead::Work, ahead.get());
  } catch (const std::system_error&) {
    *source = std::move(ahead->source_);
    return nullptr;
  }
  return ahead;
}

ReadAhead::ReadAhead(std::unique_ptr<BlockSource> source,
                     std::size_t block_bytes)
    : source_(std::move(source)) {
  // Each slot gets its full buffer up front, so the worker writes into memory sized once and never
  // reallocates while the caller may be holding a pointer into it.
  for (Slot& slot : slots_) slot.bytes.resize(block_bytes);
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ReadAhead::Work() {
  // made_ changes on this thread alone, so reading it here needs no lock.
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The block the caller holds is not yet returned, so it still counts here. For example, with
      // block 0 held and returned_ at 0, the worker stops at made_ 3 and so never refills slot 0
      // under the caller.
      changed_.wait(lock,
                    [this] { return stop_ || made_ - returned_ < kSlots; });
      if (stop_) return;
    }
    Slot& slot = slots_[made_ % kSlots];
    slot.error.clear();
    slot.thrown = nullptr;
    try {
      slot.size =
          source_->Read(slot.bytes.data(), slot.bytes.size(), &slot.error);
    } catch (...) {
      slot.thrown = std::current_exception();
      slot.size = -1;
    }
    slot.raw_read = source_->raw_read();
    // A size of 0 or -1, or a throw (which sets -1), ends the worker, so the source is never read
    // after its last word.
    const bool last = slot.size <= 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++made_;
    }
    changed_.notify_all();
    if (last) return;
  }
}

long ReadAhead::Next(const char** data, std::string* error) {
  if (finished_) {
    if (final_thrown_) std::rethrow_exception(final_thrown_);
    if (final_size_ < 0) *error = final_error_;
    return final_size_;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the second and later calls give a block back, because the first call holds nothing yet.
    if (taken_ > returned_) {  // the block taken last goes back
      ++returned_;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return made_ > taken_; });
  }
  Slot& slot = slots_[taken_ % kSlots];
  ++taken_;
  raw_read_ = slot.raw_read;
  if (slot.size > 0) {
    *data = slot.bytes.data();
    return slot.size;
  }
  // The end is kept on the caller's side, so later calls repeat it without waiting on a worker
  // that has already returned.
  finished_ = true;
  final_size_ = slot.size;
  final_error_ = slot.error;
  final_thrown_ = slot.thrown;
  if (final_thrown_) std::rethrow_exception(final_thrown_);
  if (final_size_ < 0) *error = final_error_;
  return final_size_;
}

}  // namespace kavmir_import
