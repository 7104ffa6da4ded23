// SPDX-License-Identifier: MIT

#include "textfile/report_journal.h"

namespace kavmir {
namespace {

constexpr std::string_view kMagic = "KAVMIRJ1";
// Eight bytes of magic, eight of old length, eight of offset, sixteen of identity and four of tail
// length make 44 bytes; the tail and a four-byte check sum follow.
constexpr std::size_t kHeadSize = 8 + 8 + 8 + 16 + 4;
// The longest whole journal is 44 + 128 + 4 = 176 bytes.
constexpr std::size_t kMaxJournalSize = kHeadSize + ReportJournal::kMaxTail + 4;

// Appends the low `bytes` bytes of value, lowest first: 0x0102 with 4 gives 02 01 00 00.
void PutLittle(std::uint64_t value, int bytes, std::string* out) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<char>(value >> (8 * i)));
  }
}

// Walks from the last byte down so the byte at `at` ends lowest; the caller keeps [at, at + count)
// inside bytes.
std::uint64_t GetLittle(std::string_view bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 |
            static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Unsigned wraparound keeps the multiply modulo 2^32.
std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string JournalPath(std::string_view report_path) {
  return std::string(report_path) + ".kavmir-journal";
}

std::string EncodeJournal(const ReportJournal& journal) {
  std::string bytes(kMagic);
  PutLittle(static_cast<std::uint64_t>(journal.old_size), 8, &bytes);
  PutLittle(static_cast<std::uint64_t>(journal.first), 8, &bytes);
  PutLittle(journal.report.volume, 8, &bytes);
  PutLittle(journal.report.file, 8, &bytes);
  PutLittle(journal.tail.size(), 4, &bytes);
  bytes += journal.tail;
  // The sum covers every byte appended so far, magic included.
  PutLittle(Fnv1a(bytes), 4, &bytes);
  return bytes;
}

bool DecodeJournal(std::string_view bytes, ReportJournal* journal) {
  // The shortest journal, with an empty tail, is 48 bytes; this check also keeps the reads up to
  // byte 44 inside bytes.
  if (bytes.size() < kHeadSize + 4 || bytes.substr(0, 8) != kMagic) {
    return false;
  }
  const auto old_size = static_cast<std::int64_t>(GetLittle(bytes, 8, 8));
  const auto first = static_cast<std::int64_t>(GetLittle(bytes, 16, 8));
  const std::uint64_t tail_size = GetLittle(bytes, 40, 4);
  // The size must match exactly, so a cut or lengthened file fails; for example old length 30,
  // offset 29 and tail size 1 agree.
  if (tail_size > ReportJournal::kMaxTail ||
      bytes.size() != kHeadSize + tail_size + 4 || first < 0 ||
      old_size - first != static_cast<std::int64_t>(tail_size)) {
    return false;
  }
  const std::size_t sum_at = kHeadSize + static_cast<std::size_t>(tail_size);
  // Only reached once the size agrees, so the sum and the tail lie inside bytes.
  if (GetLittle(bytes, sum_at, 4) != Fnv1a(bytes.substr(0, sum_at))) {
    return false;
  }
  // Nothing is stored before every check passes, so a failed decode leaves *journal as it was.
  journal->report.volume = GetLittle(bytes, 24, 8);
  journal->report.file = GetLittle(bytes, 32, 8);
  journal->old_size = old_size;
  journal->first = first;
  journal->tail.assign(
      bytes.substr(kHeadSize, static_cast<std::size_t>(tail_size)));
  return true;
}

platform::IoResult WriteJournal(platform::Platform& platform,
                                std::string_view report_path,
                                const ReportJournal& journal) {
  const std::string path = JournalPath(report_path);
  const std::string bytes = EncodeJournal(journal);
  platform::NativeFile file = platform::kNoFile;
  // CreateNew refuses a path that exists, so a journal left behind makes this fail.
  platform::IoResult result = platform.CreateNew(path, &file);
  if (!result.ok()) return result;
  result = platform.Write(file, bytes.data(), bytes.size());
  if (result.ok()) result = platform.Sync(file);
  if (result.ok()) result = platform.Publish(file, path);
  // Until it is closed, any failure removes the new file through its handle.
  if (!result.ok()) {
    (void)platform.DiscardNew(file);
    return result;
  }
  result = platform.Close(file);
  // Its name must outlive a power cut as well, before the report changes.
  if (result.ok()) result = platform.SyncFolderOf(path);
  // Once it is closed, the file can only go by its path.
  if (!result.ok()) (void)platform.Remove(path);
  return result;
}

platform::IoResult ReadJournal(platform::Platform& platform,
                               std::string_view report_path, bool* found,
                               bool* whole, ReportJournal* journal) {
  *found = false;
  *whole = false;
  platform::NativeFile file = platform::kNoFile;
  platform::IoResult result =
      platform.OpenForRead(JournalPath(report_path), &file);
  // No journal is kOk with *found false.
  if (result.status == platform::IoStatus::kNotFound) return {};
  if (!result.ok()) return result;
  *found = true;
  // One byte more than a journal holds: a longer file is none of ours.
  char buffer[kMaxJournalSize + 1];
  std::size_t size = 0;
  // Stops at end of file (got 0), an error or a full buffer; 177 bytes read can never decode.
  while (result.ok() && size < sizeof buffer) {
    std::size_t got = 0;
    result = platform.Read(file, buffer + size, sizeof buffer - size, &got);
    if (got == 0) break;
    size += got;
  }
  // Closed even after a failed read; the read's error is returned first.
  const platform::IoResult closed = platform.Close(file);
  if (!result.ok()) return result;
  if (!closed.ok()) return closed;
  *whole = DecodeJournal(std::string_view(buffer, size), journal);
  return {};
}

platform::IoResult RemoveJournal(platform::Platform& platform,
                                 std::string_view report_path) {
  const std::string path = JournalPath(report_path);
  platform::IoResult result = platform.Remove(path);
  // A journal already gone counts as removed, so a second call is kOk.
  if (result.status == platform::IoStatus::kNotFound) result = {};
  if (!result.ok()) return result;
  // Gone is gone: the folder's sync only makes that outlive a power cut,
  // which otherwise brings the journal back to put a report back that was
  // whole - as it was, still.
  (void)platform.SyncFolderOf(path);
  return {};
}

platform::IoResult RestoreFromJournal(platform::Platform& platform,
                                      platform::NativeFile report,
                                      const ReportJournal& journal) {
  // Old bytes go back at the offset, then the length is cut to old_size, dropping whatever the
  // table added past it. With old length 30, offset 29 and tail "\x1A", byte 29 is rewritten and
  // the file ends at 30.
  platform::IoResult result = platform.Seek(report, journal.first);
  if (result.ok() && !journal.tail.empty()) {
    result = platform.Write(report, journal.tail.data(), journal.tail.size());
  }
  if (result.ok()) result = platform.Truncate(report, journal.old_size);
  if (result.ok()) result = platform.Sync(report);
  return result;
}

}  // namespace kavmir
