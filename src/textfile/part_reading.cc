// SPDX-License-Identifier: MIT

#include "textfile/part_reading.h"

#include <cstring>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "textfile/record_reader.h"

namespace kavmir {
namespace {

PartSizes part_sizes;

// --- Record starts
// -------------------------------------------------------------

// How far behind a guess a record start is looked for (a small window
// first, which holds several records of every kind a host writes; then a
// large one, for long records), and how many records in a row must read
// whole and plain from it.
constexpr std::size_t kLookWindows[] = {4096, 65536};
constexpr int kRecordsInARow = 4;

bool IsBlankByte(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

// The first offset at or behind `guess` where a line starts (behind a CR
// LF) with a byte that is no blank, and kRecordsInARow records read whole
// and plain through `reader`, one right behind the other; kNoPartEnd when
// the windows behind the guess have none (or the data ends first). Depends
// on the file's bytes only: every thread that looks finds the same.
std::int64_t FindRecordStart(const TextFile& work, const PartReader& reader,
                             std::int64_t guess) {
  // Two bytes before the guess, for the line end before a start there.
  const std::int64_t from = guess - 2;
  std::vector<char> window;
  std::vector<std::uint64_t> bits;
  for (const std::size_t look : kLookWindows) {
    window.resize(look);
    std::size_t size = work.PeekAt(from, window.data(), window.size());
    // The data ends at a 0x1A: nothing behind it is looked at.
    if (const void* mark = std::memchr(window.data(), 0x1A, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(mark) -
                                      window.data());
    }
    bits.resize(size / 64 + 1);
    MarkCrs(window.data(), size, bits.data());
    for (std::size_t at = 2; at < size; ++at) {
      if (window[at - 2] != '\r' || window[at - 1] != '\n' ||
          IsBlankByte(window[at])) {
        continue;
      }
      FieldCursor cursor(window.data(), at, size, bits.data());
      int records = 0;
      while (records < kRecordsInARow && reader.TakesRecord(cursor)) {
        ++records;
        // The next record right behind, with no blanks between.
        if (records < kRecordsInARow &&
            (cursor.position() >= size ||
             IsBlankByte(window[cursor.position()]))) {
          break;
        }
      }
      if (records == kRecordsInARow) {
        return from + static_cast<std::int64_t>(at);
      }
    }
    if (size < look) break;  // the data ends within the window
  }
  return kNoPartEnd;
}

// --- Parts
// ---------------------------------------------------------------------

struct Task {
  std::int64_t begin = 0;
  std::int64_t end = kNoPartEnd;
  std::unique_ptr<PartReader::Part> part;
  bool ended = false;           // the data ended within it
  std::int64_t stopped_at = 0;  // where its reading stopped
  std::exception_ptr error;
};

// Reads one part through `range`, a reader of the thread's own.
void RunTask(const TextFile& work, const PartReader& reader, Task& task,
             TextFile& range) {
  try {
    range.OpenRange(work, task.begin, task.end);
    reader.Read(range, task.end, *task.part);
    task.ended = range.AtEndOfData();
    task.stopped_at = range.position();
    (void)range.Close();
  } catch (...) {
    task.error = std::current_exception();
  }
}

// The parts behind the lead, read by this thread and one more. Run returns
// where the reading must go on in order (kNoPartEnd when the data is all
// read): where the parts end, or where one stopped that did not end where
// the next began.
class ParallelParts {
 public:
  ParallelParts(const TextFile& work, PartReader& reader)
      : work_(work),
        reader_(reader),
        tasks_(static_cast<std::size_t>(part_sizes.parts_at_once)),
        ranges_(2),
        in_order_(tasks_.size(), [this](std::size_t slot, int thread) {
          RunTask(work_, reader_, tasks_[slot],
                  ranges_[static_cast<std::size_t>(thread)]);
        }) {
    for (Task& task : tasks_) task.part = reader_.NewPart();
  }

  bool Start() { return in_order_.Start(); }

  std::int64_t Run(std::int64_t from) {
    std::int64_t next_begin = from;
    bool all_made = false;
    for (;;) {
      while (!all_made && in_order_.HasRoom()) {
        const std::int64_t end =
            FindRecordStart(work_, reader_, next_begin + part_sizes.part);
        // No record start behind the guess (the last part of the file, or
        // records too long to look through): the rest is read in order, in
        // parts of bounded size, never as one part of unknown length.
        if (end == kNoPartEnd) {
          all_made = true;
          break;
        }
        Task& task = tasks_[in_order_.NextSlot()];
        task.begin = next_begin;
        task.end = end;
        task.ended = false;
        task.error = nullptr;
        next_begin = end;
        in_order_.Ready();
      }
      // Every part used ended where the next began: the rest from there.
      if (in_order_.AllUsed()) return next_begin;
      Task& next = tasks_[in_order_.WaitForNext()];
      if (next.error) std::rethrow_exception(next.error);
      const bool go_on = reader_.Use(*next.part);
      in_order_.Used();
      if (next.ended || !go_on) return kNoPartEnd;
      // Stopped where no part begins: the rest goes in order from there.
      if (next.stopped_at != next.end) return next.stopped_at;
    }
  }

 private:
  const TextFile& work_;
  PartReader& reader_;
  std::vector<Task> tasks_;
  std::vector<TextFile> ranges_;  // one reader for each thread
  InOrder in_order_;
};

// Reads `file` from where it stands to the end of its data, part by part,
// on this thread.
void ReadInOrder(TextFile& file, PartReader& reader, PartReader::Part& part) {
  do {
    reader.Read(file, file.position() + part_sizes.part, part);
    if (!reader.Use(part)) return;
  } while (!file.AtEndOfData());
}

}  // namespace

// --- InOrder
// -------------------------------------------------------------------

InOrder::InOrder(std::size_t slots,
                 std::function<void(std::size_t slot, int thread)> run)
    : run_(std::move(run)), states_(slots, State::kFree) {}

InOrder::~InOrder() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool InOrder::Start() {
  try {
    thread_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void InOrder::Ready() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    states_[NextSlot()] = State::kReady;
    ++made_;
  }
  wake_.notify_one();
}

bool InOrder::OldestReady(std::size_t* slot) const {
  for (std::size_t n = used_; n < made_; ++n) {
    const std::size_t at = n % states_.size();
    if (states_[at] == State::kReady) {
      *slot = at;
      return true;
    }
  }
  return false;
}

std::size_t InOrder::WaitForNext() {
  const std::size_t next = used_ % states_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  while (states_[next] != State::kDone) {
    std::size_t ready = 0;
    if (!OldestReady(&ready)) {
      done_.wait(lock);
      continue;
    }
    states_[ready] = State::kRunning;
    lock.unlock();
    run_(ready, 0);
    lock.lock();
    states_[ready] = State::kDone;
  }
  return next;
}

void InOrder::Used() {
  std::lock_guard<std::mutex> lock(mutex_);
  states_[used_ % states_.size()] = State::kFree;
  ++used_;
}

void InOrder::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::size_t ready = 0;
    wake_.wait(lock, [&] { return stop_ || OldestReady(&ready); });
    if (stop_) return;
    states_[ready] = State::kRunning;
    lock.unlock();
    run_(ready, 1);
    lock.lock();
    states_[ready] = State::kDone;
    done_.notify_all();
  }
}

const PartSizes& CurrentPartSizes() { return part_sizes; }

PartSizes SetPartSizesForTesting(const PartSizes& sizes) {
  const PartSizes replaced = part_sizes;
  part_sizes = sizes;
  return replaced;
}

void ReadInParts(TextFile& work, PartReader& reader) {
  const std::unique_ptr<PartReader::Part> part = reader.NewPart();
  reader.Read(work, part_sizes.lead, *part);
  if (!reader.Use(*part) || work.AtEndOfData()) return;
  std::int64_t resume_at = work.position();
  // Parts read at offsets need a file that has them: a pipe or FIFO (a
  // host's stream) has not, and is read in order. The byte at the position
  // is there, in the block in hand: a file read at offsets gives it again.
  char probe = 0;
  if (!part_sizes.second_thread || std::thread::hardware_concurrency() < 2 ||
      work.PeekAt(resume_at, &probe, 1) != 1) {
    ReadInOrder(work, reader, *part);
    return;
  }
  {
    ParallelParts parallel(work, reader);
    if (!parallel.Start()) {
      ReadInOrder(work, reader, *part);
      return;
    }
    resume_at = parallel.Run(resume_at);
  }
  if (resume_at == kNoPartEnd) return;
  // A cut the look got wrong: the rest in order, from where it stands.
  TextFile range;
  range.OpenRange(work, resume_at, kNoPartEnd);
  ReadInOrder(range, reader, *part);
}

}  // namespace kavmir
