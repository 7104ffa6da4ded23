// SPDX-License-Identifier: MIT

#include "textfile/part_reading.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "textfile/record_reader.h"

namespace kavmir {
namespace {

PartSizes part_sizes;

// --- Record starts
// -------------------------------------------------------------

// How far behind a guess a record start is looked for, and how many
// records in a row must read whole and plain from it.
constexpr std::size_t kLookWindow = 16384;
constexpr int kRecordsInARow = 4;

bool IsBlankByte(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

// The first offset at or behind `guess` where a line starts (behind a CR
// LF) with a byte that is no blank, and kRecordsInARow records read whole
// and plain through `reader`, one right behind the other; kNoPartEnd when
// the window behind the guess has none (or the data ends first). Depends
// on the file's bytes only: every thread that looks finds the same.
std::int64_t FindRecordStart(const TextFile& work, const PartReader& reader,
                             std::int64_t guess) {
  // Two bytes before the guess, for the line end before a start there.
  const std::int64_t from = guess - 2;
  std::vector<char> window(kLookWindow);
  std::size_t size = work.PeekAt(from, window.data(), window.size());
  // The data ends at a 0x1A: nothing behind it is looked at.
  if (const void* mark = std::memchr(window.data(), 0x1A, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(mark) -
                                    window.data());
  }
  std::vector<std::uint64_t> bits(size / 64 + 1);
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
    if (records == kRecordsInARow) return from + static_cast<std::int64_t>(at);
  }
  return kNoPartEnd;
}

// --- Parts
// ---------------------------------------------------------------------

struct Task {
  enum class State { kFree, kReady, kRunning, kDone };
  State state = State::kFree;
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
// read).
class ParallelParts {
 public:
  ParallelParts(const TextFile& work, PartReader& reader)
      : work_(work),
        reader_(reader),
        tasks_(static_cast<std::size_t>(part_sizes.parts_at_once)) {
    for (Task& task : tasks_) task.part = reader_.NewPart();
  }
  ~ParallelParts() { Stop(); }
  ParallelParts(const ParallelParts&) = delete;
  ParallelParts& operator=(const ParallelParts&) = delete;

  // Starts the second thread; false when it cannot be had.
  bool Start() {
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  std::int64_t Run(std::int64_t from) {
    std::int64_t next_begin = from;
    bool all_made = false;
    const auto ring = static_cast<std::uint64_t>(tasks_.size());
    for (;;) {
      while (!all_made && made_ < used_ + ring) {
        Task& task = tasks_[made_ % ring];
        task.begin = next_begin;
        task.end =
            FindRecordStart(work_, reader_, next_begin + part_sizes.part);
        task.ended = false;
        task.error = nullptr;
        all_made = task.end == kNoPartEnd;
        next_begin = task.end;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          task.state = Task::State::kReady;
          ++made_;
        }
        wake_worker_.notify_one();
      }
      if (used_ == made_) return kNoPartEnd;
      Task& next = tasks_[used_ % ring];
      WaitOrHelp(next);
      if (next.error) std::rethrow_exception(next.error);
      reader_.Use(*next.part);
      const bool ended = next.ended;
      const std::int64_t stopped_at = next.stopped_at;
      const std::int64_t end = next.end;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        next.state = Task::State::kFree;
        ++used_;
      }
      if (ended) return kNoPartEnd;
      // Stopped where no part begins: the rest goes in order from there.
      if (stopped_at != end) return stopped_at;
    }
  }

 private:
  // Until `next` is read: reads parts ready to be read on this thread
  // meanwhile (the oldest first), or waits for the other thread.
  void WaitOrHelp(Task& next) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (next.state == Task::State::kDone) return;
      Task* ready = OldestReady();
      if (ready == nullptr) {
        done_.wait(lock);
        continue;
      }
      ready->state = Task::State::kRunning;
      lock.unlock();
      RunTask(work_, reader_, *ready, range_);
      lock.lock();
      ready->state = Task::State::kDone;
    }
  }

  // REQUIRES: mutex_ held.
  Task* OldestReady() {
    const auto ring = static_cast<std::uint64_t>(tasks_.size());
    for (std::uint64_t n = used_; n < made_; ++n) {
      Task& task = tasks_[n % ring];
      if (task.state == Task::State::kReady) return &task;
    }
    return nullptr;
  }

  void Work() {
    TextFile range;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Task* ready = nullptr;
      wake_worker_.wait(
          lock, [&] { return stop_ || (ready = OldestReady()) != nullptr; });
      if (stop_) return;
      ready->state = Task::State::kRunning;
      lock.unlock();
      RunTask(work_, reader_, *ready, range);
      lock.lock();
      ready->state = Task::State::kDone;
      done_.notify_all();
    }
  }

  // Stops the second thread after the part it reads, and joins it.
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_worker_.notify_all();
    thread_.join();
  }

  const TextFile& work_;
  PartReader& reader_;
  std::vector<Task> tasks_;  // a ring: part n in tasks_[n % size]
  std::uint64_t made_ = 0;   // parts made ready so far
  std::uint64_t used_ = 0;   // parts used so far
  TextFile range_;           // this thread's reader
  std::mutex mutex_;
  std::condition_variable wake_worker_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread thread_;
};

// Reads `file` from where it stands to the end of its data, part by part,
// on this thread.
void ReadInOrder(TextFile& file, PartReader& reader, PartReader::Part& part) {
  do {
    reader.Read(file, file.position() + part_sizes.part, part);
    reader.Use(part);
  } while (!file.AtEndOfData());
}

}  // namespace

PartSizes SetPartSizesForTesting(const PartSizes& sizes) {
  const PartSizes replaced = part_sizes;
  part_sizes = sizes;
  return replaced;
}

void ReadInParts(TextFile& work, PartReader& reader) {
  const std::unique_ptr<PartReader::Part> part = reader.NewPart();
  reader.Read(work, part_sizes.lead, *part);
  reader.Use(*part);
  if (work.AtEndOfData()) return;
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
