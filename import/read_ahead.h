// SPDX-License-Identifier: MIT
//
// Blocks of a source made on a thread of their own while the caller works
// on the blocks before them: a gzip log is inflated ahead of the lines
// being read. The worker fills a ring of kSlots blocks of block_bytes each
// and waits when all are full, so memory is bounded whatever the file;
// the caller takes the blocks in order, each one valid until the next
// Next(). The destructor stops the worker and joins it, so nothing runs
// after the reader is gone (the worker ends the read it is in, at most
// one block, first).
//
// What the source says is handed on as it said it, in order: its bytes,
// its end (0), its error (-1 and its text) and the count of raw bytes it
// had read when it made each block. An exception thrown by the source is
// thrown again from Next(). The source is used by the worker alone from
// Start() on.

#ifndef KAVMIR_IMPORT_READ_AHEAD_H_
#define KAVMIR_IMPORT_READ_AHEAD_H_

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavmir_import {

// Something that hands out bytes in blocks: a file, or a file inflated.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Up to `size` bytes into `out`: how many (0 at the end), or -1 on an
  // error (*error says why).
  virtual long Read(char* out, std::size_t size, std::string* error) = 0;
  // Bytes the source has taken from below it so far.
  virtual std::uint64_t raw_read() const = 0;
};

class ReadAhead {
 public:
  static constexpr std::size_t kSlots = 3;

  // Starts the worker on `*source`, which it then owns. When the thread
  // cannot be started, returns null and leaves *source as it was (the
  // caller reads it itself).
  static std::unique_ptr<ReadAhead> Start(std::unique_ptr<BlockSource>* source,
                                          std::size_t block_bytes);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next block, as the source's Read() made it: its size (0 at the
  // end, -1 on an error with *error set), its bytes at *data. The block
  // of the call before goes back to the worker. After the end or an error
  // every call says the same again.
  long Next(const char** data, std::string* error);

  // The source's raw_read() when it made the last block taken.
  std::uint64_t raw_read() const { return raw_read_; }

 private:
  struct Slot {
    std::vector<char> bytes;
    long size = 0;
    std::string error;
    std::uint64_t raw_read = 0;
    std::exception_ptr thrown;
  };

  ReadAhead(std::unique_ptr<BlockSource> source, std::size_t block_bytes);
  void Work();

  std::unique_ptr<BlockSource> source_;  // the worker's alone
  Slot slots_[kSlots];

  std::mutex mutex_;
  std::condition_variable changed_;
  // Blocks made, and blocks given back by the caller; guarded by mutex_.
  // made_ - returned_ <= kSlots; slot i % kSlots holds block i.
  std::uint64_t made_ = 0;
  std::uint64_t returned_ = 0;
  bool stop_ = false;  // guarded by mutex_

  // The caller's alone.
  std::uint64_t taken_ = 0;  // blocks taken (the last one still held)
  bool finished_ = false;    // the end or an error was taken
  long final_size_ = 0;
  std::string final_error_;
  std::exception_ptr final_thrown_;
  std::uint64_t raw_read_ = 0;

  std::thread worker_;  // last: started when everything above is ready
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_READ_AHEAD_H_
