// SPDX-License-Identifier: MIT
//
// A work file read in parts, on the calling thread and, for a large file,
// one more: ReadInParts.
//
// A report reads its records with a loop of its own, from where the file
// stands up to a given offset, into a part (its rows in memory, or the few
// figures of each record it needs), and uses the parts in file order on the
// calling thread (the rows written to the report, the figures added to its
// totals). The first megabyte is read that way from the file's start. The
// rest of a larger file is cut at record starts found by looking (a point
// where several records in a row read whole and plain), and its parts are
// read by two threads at once, each with reads of its own.
//
// A part is used only when the part before it is known to have ended
// exactly where it begins, so each part's records are read from a start a
// reading from the file's start also reaches, and read the same: the
// records, and the order they are used in, are those of one reading from
// the start, whatever the cuts. A part that stops anywhere else (the look
// was wrong) leaves the rest to be read in order on the calling thread; a
// part that reaches the end of the data ends the reading.
//
// The second thread is started for a file past the first megabyte only,
// and stopped and joined before ReadInParts returns or throws. An
// exception of a part's reading reaches the caller as if thrown there.

#ifndef KAVMIR_TEXTFILE_PART_READING_H_
#define KAVMIR_TEXTFILE_PART_READING_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "textfile/text_file.h"

namespace kavmir {

class FieldCursor;  // record_reader.h

// No end: the reading goes on to the end of the data.
inline constexpr std::int64_t kNoPartEnd =
    std::numeric_limits<std::int64_t>::max();

// A report's reading of its work file, part by part.
class PartReader {
 public:
  class Part {
   public:
    virtual ~Part() = default;
  };

  virtual ~PartReader() = default;
  virtual std::unique_ptr<Part> NewPart() const = 0;
  // Reads records into `part` from the file's position on, while the data
  // lasts and the next record (its blanks passed over) starts before
  // `end`: `while (file.RecordStartsBefore(end)) { ... }`. May run on any
  // thread, several at once on parts of their own.
  virtual void Read(TextFile& file, std::int64_t end, Part& part) const = 0;
  // Uses a part and leaves it empty for the next. On the calling thread,
  // in file order. False stops the reading: no later part is used.
  virtual bool Use(Part& part) = 0;
  // Reads one record through `cursor`: true when it lay whole in the
  // cursor's block and read the plain way. For the look for record starts;
  // may run on any thread.
  virtual bool TakesRecord(FieldCursor& cursor) const = 0;
};

// Reads `work` (open for reading, at its start) to the end of its data
// through `reader`.
void ReadInParts(TextFile& work, PartReader& reader);

// The sizes ReadInParts works with; the defaults serve every caller.
struct PartSizes {
  std::int64_t lead = std::int64_t{1} << 20;    // read in order first
  std::int64_t part = std::int64_t{256} << 10;  // bytes of a part
  int parts_at_once = 4;  // parts read ahead of the one used next
  bool second_thread = true;
};
// The sizes in force.
const PartSizes& CurrentPartSizes();
// Test seam: puts `sizes` in place and returns those it replaced. Not
// thread safe; call only while no library call runs.
PartSizes SetPartSizesForTesting(const PartSizes& sizes);

// Tasks made ready in order, run on the calling thread and one more, and
// used in order on the calling thread: work cut in parts whose results go
// out in their order. Each task has a slot from Ready to Used; the caller
// keeps what a slot holds. The calling thread runs ready tasks itself
// while it waits for the next one to use.
class InOrder {
 public:
  // run(slot, thread) runs the task in `slot`; `thread` is 0 on the calling
  // thread and 1 on the other (for storage of each thread's own). It must
  // not throw.
  InOrder(std::size_t slots,
          std::function<void(std::size_t slot, int thread)> run);
  // Stops the other thread after the task it runs, and joins it.
  ~InOrder();
  InOrder(const InOrder&) = delete;
  InOrder& operator=(const InOrder&) = delete;

  // Starts the other thread; false when none can be had (and then no task
  // may be made ready).
  [[nodiscard]] bool Start();
  // A slot is free for the next task, and which.
  bool HasRoom() const { return made_ < used_ + states_.size(); }
  std::size_t NextSlot() const { return made_ % states_.size(); }
  // The next task, filled in its slot, may run.
  void Ready();
  // Every task made ready was used.
  bool AllUsed() const { return used_ == made_; }
  // Waits until the oldest task not yet used has run (running ready tasks
  // here meanwhile); its slot. REQUIRES: !AllUsed().
  std::size_t WaitForNext();
  // The oldest task was used: its slot is free.
  void Used();

 private:
  enum class State { kFree, kReady, kRunning, kDone };
  // The slot of the oldest ready task, or none. REQUIRES: mutex_ held.
  bool OldestReady(std::size_t* slot) const;
  void Work();

  std::function<void(std::size_t, int)> run_;
  std::vector<State> states_;  // a ring: task n in slot n % size
  std::size_t made_ = 0;       // tasks made ready
  std::size_t used_ = 0;       // tasks used
  std::mutex mutex_;
  std::condition_variable wake_;  // a task is ready, or stop_
  std::condition_variable done_;  // a task has run
  bool stop_ = false;
  std::thread thread_;
};

// A part whose reading makes text (a table's rows): written in memory,
// then to the report when the part is used.
struct RowsPart {
  RowsPart() { rows.OpenInMemory(); }
  void WriteTo(TextFile& report) {
    report.WriteText(rows.memory());
    rows.ClearMemory();
  }
  TextFile rows;
};

// A PartReader of three functions over a part type `P` (default
// constructed, emptied by the `use` function):
//   read(TextFile& file, std::int64_t end, P& part)   as PartReader::Read
//   use(P& part) -> void, or bool                     as PartReader::Use
//   takes(FieldCursor& cursor) -> bool                as TakesRecord
template <typename P, typename ReadFn, typename UseFn, typename TakesFn>
class PartReaderOf final : public PartReader {
 public:
  PartReaderOf(ReadFn read, UseFn use, TakesFn takes)
      : read_(std::move(read)),
        use_(std::move(use)),
        takes_(std::move(takes)) {}

  std::unique_ptr<Part> NewPart() const override {
    return std::make_unique<Holder>();
  }
  void Read(TextFile& file, std::int64_t end, Part& part) const override {
    read_(file, end, static_cast<Holder&>(part).value);
  }
  bool Use(Part& part) override {
    P& value = static_cast<Holder&>(part).value;
    if constexpr (std::is_void_v<decltype(use_(value))>) {
      use_(value);
      return true;
    } else {
      return use_(value);
    }
  }
  bool TakesRecord(FieldCursor& cursor) const override {
    return takes_(cursor);
  }

 private:
  struct Holder final : Part {
    P value;
  };
  ReadFn read_;
  UseFn use_;
  TakesFn takes_;
};

template <typename P, typename ReadFn, typename UseFn, typename TakesFn>
void ReadInParts(TextFile& work, ReadFn read, UseFn use, TakesFn takes) {
  PartReaderOf<P, ReadFn, UseFn, TakesFn> reader(
      std::move(read), std::move(use), std::move(takes));
  ReadInParts(work, reader);
}

// The rows of every record of `work`, made part by part and written to
// `report` in order: the loop of a table whose rows follow its records.
//   read(TextFile& file, Record* record)     reads one record
//   rows(const Record& record, TextFile& out) writes its rows (or none)
//   takes(FieldCursor& cursor) -> bool        as PartReader::TakesRecord
// `read` and `rows` run on either thread: they may only read what they
// share.
template <typename Record, typename ReadFn, typename RowsFn, typename TakesFn>
void WriteRowsInParts(TextFile& work, TextFile& report, ReadFn read,
                      RowsFn rows, TakesFn takes) {
  ReadInParts<RowsPart>(
      work,
      [&](TextFile& file, std::int64_t end, RowsPart& part) {
        Record record;  // one record at a time, filled in place
        while (file.RecordStartsBefore(end)) {
          read(file, &record);
          rows(static_cast<const Record&>(record), part.rows);
        }
      },
      [&](RowsPart& part) { part.WriteTo(report); }, std::move(takes));
}

}  // namespace kavmir

#endif  // KAVMIR_TEXTFILE_PART_READING_H_
