// SPDX-License-Identifier: MIT
//
// One line of binkd's log, recognised once.
//
// A binkd log line is
//
//   M DD Mon HH:MM:SS [ID] text
//
// M is the line's mark ('!', '?', '+', '-' or a space, by its level), DD
// the day, Mon the English month, then the local clock; no year and no
// zone. ID is the process that wrote the line (a thread id masked to 16
// bits on Windows). The text is one of the shapes below; the remote's own
// texts (SYS, ZYZ, LOC, VER...) are raw bytes of any code page. The lexer
// only cuts the line into its parts: views into the line's bytes, valid
// until the line goes.
//
// Text shapes recognised (everything else is kOther):
//
//   BEGIN, binkd/VERSION ...                     a binkd process started
//   call to ADDR                                 a call is being made
//   connection to ADDR failed: REASON            the call did not connect
//   incoming session with PEER                   a session starts (in)
//   outgoing session with PEER                   a session starts (out)
//   session with HOST (IP)                       the same, before 1.0
//   addr: ADDR[@DOMAIN][ (n/a or busy)]          one address of the remote
//   SYS|ZYZ|LOC|NDL|TIME|VER|TRF TEXT            the remote's texts
//   sending PATH as NAME (SIZE)                  a file is offered
//   sent: PATH (SIZE, CPS CPS, ADDR)             a file was sent
//   rcvd: NAME (SIZE, CPS CPS, ADDR)             a file was received
//   done (to ADDR|from ADDR|?, OK|failed, S/R: F/F (B/B bytes))
//   rc(PID)=N                                    a child process ended
//   process PID exited by signal N               a child was killed
//   send message ADR  ADDR ...                   our own addresses

#ifndef KAVMIR_IMPORT_BINKD_LINE_H_
#define KAVMIR_IMPORT_BINKD_LINE_H_

#include <cstdint>
#include <string_view>

#include "log_calendar.h"

namespace kavmir_import {

enum class BinkdLineKind {
  kNotBinkd,  // no binkd prefix
  kConsole,   // a console capture's "HH:MM [ID] text": no date
  kOther,     // a binkd line of a shape the importer does not use
  kBegin,
  kCallTo,
  kCallFailed,
  kSessionStart,
  kAddress,
  kRemoteText,
  kSending,
  kSent,
  kReceived,
  kDone,
  kChildEnded,
  kOwnAddresses,  // "send message ADR  A B ..." (loglevel 5): our own
  kMalformed,     // a shape the importer uses, but damaged
};

enum class RemoteText {
  kSystem,
  kSysop,
  kLocation,
  kNodelist,
  kTime,
  kVersion,
  kTraffic
};

enum class SessionSide { kUnknown, kIncoming, kOutgoing };

struct BinkdLine {
  BinkdLineKind kind = BinkdLineKind::kNotBinkd;
  char mark = ' ';
  LogStamp stamp;
  std::uint32_t id = 0;
  std::string_view text;  // everything after "[ID] "

  // By kind:
  SessionSide side = SessionSide::kUnknown;  // kSessionStart
  std::string_view peer;     // kSessionStart: host or address given
  std::string_view address;  // kCallTo, kCallFailed, kAddress, kSent,
                             // kReceived, kDone ("" for "?")
  bool busy = false;         // kAddress: "(n/a or busy)"
  RemoteText remote = RemoteText::kSystem;  // kRemoteText
  std::string_view value;  // kRemoteText: the text; kCallFailed: reason
  std::string_view path;   // kSending, kSent: the local file
  std::string_view name;   // kSending, kReceived: the name on the wire
  std::uint64_t size = 0;  // kSending, kSent, kReceived
  bool ok = false;         // kDone
  std::uint64_t files_sent = 0, files_received = 0;  // kDone
  std::uint64_t bytes_sent = 0, bytes_received = 0;  // kDone
  std::uint32_t child = 0;  // kChildEnded: the process that ended
  bool killed = false;      // kChildEnded: by a signal
};

// Cuts one line (without its line end) into `line`. Returns its kind,
// which is also line->kind.
BinkdLineKind LexBinkdLine(std::string_view bytes, BinkdLine* line);

// The address without its "@domain".
std::string_view WithoutDomain(std::string_view address);

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_BINKD_LINE_H_
