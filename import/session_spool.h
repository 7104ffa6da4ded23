// SPDX-License-Identifier: MIT
//
// A spool of imported sessions: written once in start order while the log
// is read, read back once when the year and zone are applied. Its bytes
// are this program's own (varints and counted strings) and live in a
// temporary file beside the outputs, removed when the spool goes.

#ifndef KAVMIR_IMPORT_SESSION_SPOOL_H_
#define KAVMIR_IMPORT_SESSION_SPOOL_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "binkd_sessions.h"

namespace kavmir_import {

class SessionSpool {
 public:
  // A spool in `folder`.
  explicit SessionSpool(std::string folder);
  ~SessionSpool();
  SessionSpool(const SessionSpool&) = delete;
  SessionSpool& operator=(const SessionSpool&) = delete;

  [[nodiscard]] bool Open(std::string* error);
  // Appends a session (buffered).
  [[nodiscard]] bool Write(const ImportedSession& session, std::string* error);
  // Ends writing and starts reading from the first session.
  [[nodiscard]] bool Rewind(std::string* error);
  // The next session; false at the end (or on an error, in *error).
  [[nodiscard]] bool Read(ImportedSession* session, std::string* error);

  std::uint64_t count() const { return count_; }

 private:
  bool Flush(std::string* error);
  bool Fill(std::string* error);
  bool ReadVarint(std::uint64_t* value);
  bool ReadString(std::string* value);

  std::string folder_;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  std::size_t at_ = 0;  // reading: position in buffer_
  bool at_end_ = false;
  std::uint64_t count_ = 0;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_SESSION_SPOOL_H_
