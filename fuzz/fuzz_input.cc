// SPDX-License-Identifier: MIT

#include "fuzz_input.h"

#include <cstdlib>

namespace kavmir_fuzz {
namespace {

// State codes of a file: the four bits of the state byte.
constexpr std::uint8_t kMissingCode = 13;
constexpr std::uint8_t kFolderCode = 14;
constexpr std::uint8_t kLockedCode = 15;

// Every code other than 13, 14 and 15 reads as present, so the values 0 to 12 of each nibble all
// mean kPresent.
FileState StateOf(std::uint8_t code) {
  switch (code) {
    case kMissingCode:
      return FileState::kMissing;
    case kFolderCode:
      return FileState::kFolder;
    case kLockedCode:
      return FileState::kLocked;
    default:
      return FileState::kPresent;
  }
}

// kPresent writes 0, the code an all-zero input gives, and StateOf maps every code written here
// back to its state.
std::uint8_t CodeOf(FileState state) {
  switch (state) {
    case FileState::kMissing:
      return kMissingCode;
    case FileState::kFolder:
      return kFolderCode;
    case FileState::kLocked:
      return kLockedCode;
    case FileState::kPresent:
      break;
  }
  return 0;
}

// Rounds up to whole bytes: 11 switches need 2 mask bytes, 16 need 2, and 17 need 3.
std::size_t MaskBytes(std::size_t count) { return (count + 7) / 8; }

}  // namespace

// --- Reading -----------------------------------------------------------------

std::uint8_t InputReader::Byte() { return AtEnd() ? 0 : data_[pos_++]; }

std::int32_t InputReader::Int32() {
  std::uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Little-endian: the bytes 01 00 00 80 give 0x80000001, which is -2147483647 as a signed
    // value; bytes past the end read as 0.
    value |= std::uint32_t{Byte()} << shift;
  }
  return static_cast<std::int32_t>(value);
}

std::string InputReader::Bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (char& byte : bytes) byte = static_cast<char>(Byte());
  return bytes;
}

std::vector<std::uint8_t> InputReader::Switches(std::size_t count) {
  const std::string mask = Bytes(MaskBytes(count));
  std::uint8_t on_value = Byte();
  // A set bit therefore always gives a nonzero switch.
  if (on_value == 0) on_value = 1;
  std::vector<std::uint8_t> switches(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint8_t>(mask[i / 8]);
    // Switch i is bit i % 8 of mask byte i / 8, so switch 10 is bit 2 of the second mask byte.
    if ((bits >> (i % 8)) & 1u) switches[i] = on_value;
  }
  return switches;
}

CallPaths InputReader::Files() {
  CallPaths files;
  // Worked example: the state byte 0x3D gives a missing report (13) and a present work file (3).
  const std::uint8_t states = Byte();
  files.report = StateOf(states & 0x0Fu);
  files.work = StateOf(static_cast<std::uint8_t>(states >> 4));
  std::size_t length = Byte();
  length |= std::size_t{Byte()} << 8;
  // Worked example: the bytes 00 03 give 768, which modulo 512 is 256.
  length %= kMaxOldReport + 1;
  const std::size_t left = AtEnd() ? 0 : size_ - pos_;
  // An input that ends early gives a shorter old report, and then an empty work file.
  if (length > left) length = left;
  files.old_report.assign(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length;
  if (!AtEnd()) {
    files.work_bytes.assign(reinterpret_cast<const char*>(data_ + pos_),
                            size_ - pos_);
  }
  // The reader is left at the end, so any later read returns zeros.
  pos_ = size_;
  return files;
}

// --- Writing -----------------------------------------------------------------

SeedWriter& SeedWriter::Byte(std::uint8_t value) {
  bytes_ += static_cast<char>(value);
  return *this;
}

SeedWriter& SeedWriter::Int32(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    Byte(static_cast<std::uint8_t>(bits >> shift));
  }
  return *this;
}

SeedWriter& SeedWriter::Bytes(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

SeedWriter& SeedWriter::Switches(std::size_t count,
                                 const std::vector<std::size_t>& on,
                                 std::uint8_t on_value) {
  std::string mask(MaskBytes(count), '\0');
  for (std::size_t index : on) {
    // An index of count or more aborts, since the reader ignores bits at or above count.
    if (index >= count) std::abort();
    mask[index / 8] = static_cast<char>(mask[index / 8] | (1 << (index % 8)));
  }
  return Bytes(mask).Byte(on_value);
}

SeedWriter& SeedWriter::Files(const CallPaths& files) {
  // A longer old report would be cut by the reader's modulo 512, so the seed would not read back
  // as written.
  if (files.old_report.size() > kMaxOldReport) std::abort();
  // The same nibble layout the reader splits: the report in the low four bits, the work file in
  // the high four.
  Byte(static_cast<std::uint8_t>(CodeOf(files.report) |
                                 (CodeOf(files.work) << 4)));
  Byte(static_cast<std::uint8_t>(files.old_report.size() & 0xFFu));
  Byte(static_cast<std::uint8_t>(files.old_report.size() >> 8));
  return Bytes(files.old_report).Bytes(files.work_bytes);
}

}  // namespace kavmir_fuzz
