// SPDX-License-Identifier: MIT
//
// How a fuzz input is split into the arguments and files of one call.
//
// A harness reads its input from the front: first its own parameters
// (bytes, little-endian 32-bit integers, switch masks, texts), then the
// files of the call:
//
//   state byte      low four bits the report, high four bits the work file:
//                   0..12 present, 13 missing, 14 a folder, 15 present but
//                   held by another writer
//   2 bytes         length of the old report, little-endian, modulo 512
//   old report      that many bytes (fewer when the input ends)
//   work file       every byte that is left
//
// Bytes past the end of the input read as 0, so every input, however short,
// makes a call; an all-zero input is a call with both files present and
// empty. SeedWriter writes the same layout, for the seed corpus.

#ifndef KAVMIR_FUZZ_FUZZ_INPUT_H_
#define KAVMIR_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_fuzz {

// How a file of the call stands when the call begins.
enum class FileState {
  kPresent,  // a file with the given bytes
  kMissing,  // no file at the path
  kFolder,   // an empty folder at the path
  kLocked,   // a file with the given bytes, held open for writing by the
             // harness (another writer, as the host would be)
};

// The files of one call.
struct CallPaths {
  FileState report = FileState::kPresent;
  FileState work = FileState::kPresent;
  std::string old_report;  // what the report holds before the call
  std::string work_bytes;  // the work file
};

// The longest old report an input can give.
inline constexpr std::size_t kMaxOldReport = 511;

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ >= size_; }

  std::uint8_t Byte();
  // Four bytes, little-endian, as a signed value.
  std::int32_t Int32();
  // The next `n` bytes; past the end of the input, zeros.
  std::string Bytes(std::size_t n);
  // A switch array of exactly `count` bytes (its own heap block, so that a
  // read past it is caught): a mask of (count + 7) / 8 bytes, bit i for
  // switch i, then the byte every switch that is on gets (0 reads as 1).
  std::vector<std::uint8_t> Switches(std::size_t count);
  // The files: the state byte, the old report and the work file (the rest
  // of the input).
  CallPaths Files();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Writes inputs in the layout InputReader reads.
class SeedWriter {
 public:
  SeedWriter& Byte(std::uint8_t value);
  SeedWriter& Int32(std::int32_t value);
  SeedWriter& Bytes(std::string_view bytes);
  // The switches whose indices are in `on` (each below `count`), on with
  // `on_value`.
  SeedWriter& Switches(std::size_t count, const std::vector<std::size_t>& on,
                       std::uint8_t on_value = 1);
  // REQUIRES: files.old_report.size() <= kMaxOldReport. Ends the input.
  SeedWriter& Files(const CallPaths& files);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace kavmir_fuzz

#endif  // KAVMIR_FUZZ_FUZZ_INPUT_H_
