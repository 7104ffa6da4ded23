// SPDX-License-Identifier: MIT

#include "work_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if __has_include(<unistd.h>)
#include <unistd.h>
#else
#include <io.h>
#endif

#include "cp866.h"

namespace kavmir_import {
namespace {

// Every value in a work file ends with CR LF, text and integer alike.
constexpr std::string_view kLineEnd = "\r\n";
// 65536 bytes: once the buffer holds this much, MaybeFlush writes it out.
constexpr std::size_t kFlushSize = 1 << 16;

// Bytes 0x00 to 0x1F and DEL count as control; bytes from 0x80 up do not.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// True when every byte is printable ASCII: such a text, when it is short
// enough, is its own work text.
bool IsPrintableAscii(std::string_view raw) {
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

void AddText(std::string_view raw, std::string* out, WorkWriteCounts* counts) {
  // Most texts (addresses, stamps, most names) go as they are.
  if (raw.size() <= kWorkTextMax && IsPrintableAscii(raw)) {
    out->append(raw);
  } else {
    *out += WorkText(raw, counts);
  }
  *out += kLineEnd;
}

// The decimal digits of `value`.
void AppendDecimal(std::uint64_t value, std::string* out) {
  // Twenty places hold the largest uint64, 18446744073709551615. Digits fill from the end, so 305
  // leaves first at 17 and appends "305".
  char digits[20];
  std::size_t first = sizeof digits;
  do {
    digits[--first] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out->append(digits + first, sizeof digits - first);
}

void AddInteger(std::int64_t value, std::string* out, WorkWriteCounts* counts) {
  // WorkInteger has already clamped the value to 0..kWorkIntegerMax, so the cast to unsigned never
  // sees a negative.
  AppendDecimal(static_cast<std::uint64_t>(WorkInteger(value, counts)), out);
  *out += kLineEnd;
}

// Two digits of a value from 0 to 99 at `at`.
void PutTwoDigits(int value, char* at) {
  // Valid only for 0 to 99: 7 gives "07".
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

std::string ErrnoText(int error) { return std::strerror(error); }

// A new file, opened for writing; -1 (errno set) when it exists or cannot
// be made.
int CreateExclusive(const std::string& path) {
#ifdef O_BINARY
  constexpr int kBinary = O_BINARY;  // Windows: no CR LF translation
#else
  constexpr int kBinary = 0;
#endif
  // O_EXCL makes creation fail with EEXIST when the name exists, which Open uses to try another
  // name; 0644 is the new file's mode before the umask.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kBinary, 0644);
}

}  // namespace

std::string WorkText(std::string_view raw, WorkWriteCounts* counts) {
  // A text is converted to CP866 only when it has a byte of 0x80 or more and is valid UTF-8; pure
  // ASCII and invalid UTF-8 are kept byte for byte.
  bool ascii = true;
  for (const char c : raw)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string text =
      !ascii && IsValidUtf8(raw) ? Utf8ToCp866Lossy(raw) : std::string(raw);
  bool cleaned = false;
  // Control bytes become spaces; texts_cleaned rises once per text, however many bytes were
  // replaced.
  for (char& c : text) {
    if (IsControl(static_cast<unsigned char>(c))) {
      c = ' ';
      cleaned = true;
    }
  }
  if (cleaned) ++counts->texts_cleaned;
  // The cut is measured in bytes, after conversion.
  if (text.size() > kWorkTextMax) {
    text.resize(kWorkTextMax);
    ++counts->texts_cut;
  }
  return text;
}

std::int64_t WorkInteger(std::int64_t value, WorkWriteCounts* counts) {
  // A value out of range is clamped to the nearer bound and counted once: -5 gives 0, and anything
  // above kWorkIntegerMax gives kWorkIntegerMax.
  if (value >= 0 && value <= kWorkIntegerMax) return value;
  ++counts->values_clamped;
  return value < 0 ? 0 : kWorkIntegerMax;
}

std::string WorkStamp(const CivilTime& time) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr",
                                              "May", "Jun", "Jul", "Aug",
                                              "Sep", "Oct", "Nov", "Dec"};
  const auto two_digits = [](int value) { return value >= 0 && value < 100; };
  // The fast path needs a year from 0 to 9999 and a day, hour, minute and second from 0 to 99.
  // Anything else goes through snprintf, which widens fields that do not fit.
  if (time.date.year >= 0 && time.date.year <= 9999 &&
      two_digits(time.date.day) && two_digits(time.hour) &&
      two_digits(time.minute) && two_digits(time.second)) {
    // The usual case, without a format string: two stamps per session.
    std::string text = "DD Mon YYYY HH:MM:SS";
    PutTwoDigits(time.date.day, &text[0]);
    text.replace(3, 3, kMonths[(time.date.month - 1) % 12]);
    const auto year = static_cast<int>(time.date.year);
    // The year is written as two pairs: 2026 puts 20 at offset 7 and 26 at offset 9.
    PutTwoDigits(year / 100, &text[7]);
    PutTwoDigits(year % 100, &text[9]);
    PutTwoDigits(time.hour, &text[12]);
    PutTwoDigits(time.minute, &text[15]);
    PutTwoDigits(time.second, &text[18]);
    return text;
  }
  // The same layout as the fast path, but snprintf widens a wider value instead of cutting it, so
  // year 12345 prints five digits.
  char text[48];
  const int length =
      std::snprintf(text, sizeof text, "%02d %s %04lld %02d:%02d:%02d",
                    time.date.day, kMonths[(time.date.month - 1) % 12],
                    static_cast<long long>(time.date.year), time.hour,
                    time.minute, time.second);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string WorkDuration(std::int64_t seconds) {
  // The time is rounded to the nearest minute, and zero or less counts as zero. 89 s gives
  // (89+30)/60 = 1, "00:01"; 90 s gives 2; 7200 s gives "02:00". Hours past 99 print with more
  // digits.
  const std::int64_t minutes = seconds <= 0 ? 0 : (seconds + 30) / 60;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%02lld:%02lld",
                                   static_cast<long long>(minutes / 60),
                                   static_cast<long long>(minutes % 60));
  return std::string(text, static_cast<std::size_t>(length));
}

void AppendSessionRecord(const WorkSession& s, SessionForm form,
                         std::string* out, WorkWriteCounts* counts) {
  // The order of the calls is the record's layout; the numbered form differs only by the line
  // number after the flags.
  AddInteger(s.flags, out, counts);
  if (form == SessionForm::kNumbered) AddInteger(s.line_number, out, counts);
  AddText(s.address, out, counts);
  AddText(s.akas, out, counts);
  AddText(s.station, out, counts);
  AddText(s.sysop, out, counts);
  AddText(s.mailer, out, counts);
  AddText(s.speed, out, counts);
  AddInteger(s.sent, out, counts);
  AddInteger(s.received, out, counts);
  AddInteger(s.cps, out, counts);
  AddText(s.start, out, counts);
  AddText(s.end, out, counts);
}

void AppendSessionRecords(const WorkSession& s, std::string* plain,
                          std::string* numbered, WorkWriteCounts* counts) {
  // The plain record is built once and copied for the numbered form, so the count changes from
  // building it are added a second time to stand for the copy. Two clamps in the plain form raise
  // values_clamped by four in all.
  const WorkWriteCounts before = *counts;
  const std::size_t from = plain->size();
  AppendSessionRecord(s, SessionForm::kPlain, plain, counts);
  // What the plain form changed, the numbered one changes again.
  counts->values_clamped += counts->values_clamped - before.values_clamped;
  counts->texts_cut += counts->texts_cut - before.texts_cut;
  counts->texts_cleaned += counts->texts_cleaned - before.texts_cleaned;
  // The numbered form is the same lines with the line number after the
  // first.
  const std::string_view record(plain->data() + from, plain->size() - from);
  // The first CR LF ends the flags line, and the line number is spliced in after it; AddInteger
  // always ends that line with CR LF, so the search finds it.
  const std::size_t first = record.find(kLineEnd) + kLineEnd.size();
  numbered->append(record.substr(0, first));
  // The line number goes through AddInteger, so a clamp of it is counted once, for the numbered
  // form only.
  AddInteger(s.line_number, numbered, counts);
  numbered->append(record.substr(first));
}

void AppendLinkRecord(const WorkLink& l, std::string* out,
                      WorkWriteCounts* counts) {
  AddInteger(l.flags, out, counts);
  AddText(l.address, out, counts);
  AddText(l.akas, out, counts);
  AddText(l.station, out, counts);
  AddText(l.sysop, out, counts);
  AddText(l.mailer, out, counts);
  AddText(l.speed, out, counts);
  AddInteger(l.sent, out, counts);
  AddInteger(l.received, out, counts);
  AddInteger(l.cps, out, counts);
  AddText(l.time, out, counts);
  AddText(l.last_session, out, counts);
  AddInteger(l.sessions, out, counts);
}

void AppendTrafficRecord(const WorkTraffic& t, std::string* out,
                         WorkWriteCounts* counts) {
  AddText(t.address, out, counts);
  // Bytes are written per kind as a received, sent pair; the item counts follow, all received
  // first, then all sent.
  for (int kind = 0; kind < kTrafficKinds; ++kind) {
    AddInteger(t.bytes_received[static_cast<std::size_t>(kind)], out, counts);
    AddInteger(t.bytes_sent[static_cast<std::size_t>(kind)], out, counts);
  }
  for (const std::int64_t items : t.items_received) {
    AddInteger(items, out, counts);
  }
  for (const std::int64_t items : t.items_sent) AddInteger(items, out, counts);
}

void AppendLinesRow(const WorkLine& line, std::string* out) {
  // The name as the reader of the lines file takes it back: characters of
  // CP866 only (UTF-8 converted, other bytes read as CP866), at most 255 of
  // them, no "|" or control byte, and not the "#" of a comment row.
  WorkWriteCounts ignored;
  std::string name = WorkText(line.name, &ignored);
  for (char& c : name) {
    // "|" separates the columns, so a "|" in the name becomes a space.
    if (c == '|') c = ' ';
  }
  const std::size_t first = name.find_first_not_of(' ');
  // A "#" as the first non-space character would make the row a comment, so it becomes a space.
  if (first != std::string::npos && name[first] == '#') name[first] = ' ';
  // Keeps the first two characters of an hour and turns each non-digit into '0': "7a" gives "70",
  // and "" stays empty.
  const auto hour = [](std::string_view text) {
    std::string kept;
    for (const char c : text.substr(0, 2)) {
      kept.push_back(c >= '0' && c <= '9' ? c : '0');
    }
    return kept;
  };
  *out += Cp866ToUtf8(name) + " | " + std::to_string(line.days_back) + " | " +
          hour(line.from_hour) + " | " + hour(line.to_hour) + "\n";
}

// --- WorkFileOutput
// -----------------------------------------------------------

WorkFileOutput::WorkFileOutput(std::string path) : path_(std::move(path)) {}

// The temporary file is removed unless Commit succeeded, so an abandoned or failed write removes
// its temporary file.
WorkFileOutput::~WorkFileOutput() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_.empty() && !committed_) std::remove(temporary_.c_str());
}

bool WorkFileOutput::Open(std::string* error) {
  std::random_device random;
  // Up to 100 random names are tried; only EEXIST leads to another try, and any other error ends
  // the loop.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = path_ + ".partial-" + std::to_string(random());
    // O_EXCL: fail rather than reuse a name another process holds.
    const int fd = CreateExclusive(temporary_);
    if (fd >= 0) {
      // If fdopen fails, the descriptor is closed and file_ stays null, which is reported below.
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
      break;
    }
    if (errno != EEXIST) break;
  }
  if (file_ == nullptr) {
    *error = "cannot create " + temporary_ + ": " + ErrnoText(errno);
    temporary_.clear();
    return false;
  }
  // The capacity is twice kFlushSize, so a buffer just past the flush size fits without growing.
  buffer_.reserve(kFlushSize * 2);
  return true;
}

bool WorkFileOutput::Flush(std::string* error) {
  if (buffer_.empty()) return true;
  // The buffer is cleared only after fwrite took all of it; on failure it is kept and false is
  // returned.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    *error = "cannot write " + temporary_ + ": " + ErrnoText(errno);
    return false;
  }
  buffer_.clear();
  return true;
}

bool WorkFileOutput::MaybeFlush(std::string* error) {
  // Writes only when the buffer holds at least kFlushSize bytes; a smaller buffer waits.
  return buffer_.size() < kFlushSize || Flush(error);
}

bool WorkFileOutput::Finish(std::string* error) {
  if (file_ == nullptr) {
    *error = "the file " + path_ + " was not opened";
    return false;
  }
  // The file is closed whichever step fails, and errno from fflush is saved before fclose can
  // change it. A failed Flush has already set *error, so the function returns without overwriting
  // it.
  const bool written = Flush(error);
  const bool flushed = written && std::fflush(file_) == 0;
  const int flush_errno = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written) return false;
  if (!flushed || !closed) {
    *error = "cannot write " + temporary_ + ": " +
             ErrnoText(flushed ? errno : flush_errno);
    return false;
  }
  // Commit checks finished_, so only a file that was fully flushed and closed can be moved to
  // path_.
  finished_ = true;
  return true;
}

bool WorkFileOutput::Commit(std::string* error) {
  if (!finished_) {
    *error = "the file " + path_ + " is not complete";
    return false;
  }
  std::error_code ec;
  // The complete file takes the final name in one rename; if that fails, the target is removed and
  // the rename is tried once more.
  std::filesystem::rename(temporary_, path_, ec);
  if (ec) {  // Windows: a rename does not replace an existing file
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    std::filesystem::rename(temporary_, path_, ec);
  }
  if (ec) {
    *error = "cannot move " + temporary_ + " to " + path_ + ": " + ec.message();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace kavmir_import
