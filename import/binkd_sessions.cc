// SPDX-License-Identifier: MIT

#include "binkd_sessions.h"

#include <algorithm>
#include <utility>

namespace kavmir_import {
namespace {

// A session whose process has written nothing for this long while the log
// went on is taken to have died with it (a power cut leaves no line).
// binkd writes nothing while a file is on the wire, so this is long.
constexpr std::int64_t kSilentSessionSeconds = 2 * 86400;

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The extension of a name (after the last dot of its last path part) in
// lower case, when it has three characters: what KindOfFile looks at.
bool ThreeLetterExtension(std::string_view name, char extension[3]) {
  // The dot is the fourth byte from the end, and no other dot or folder
  // separator comes after it.
  const std::size_t size = name.size();
  if (size < 4 || name[size - 4] != '.') return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = name[size - 3 + i];
    if (c == '.' || c == '/' || c == '\\') return false;
    extension[i] = Lower(c);
  }
  return true;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first word of a text: the mailer's name and version in "VER".
std::string_view FirstWord(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  return text.substr(0, text.find(' '));
}

}  // namespace

TrafficKind KindOfFile(std::string_view name, std::string_view local_path) {
  char extension[3] = {};
  const bool three = ThreeLetterExtension(name, extension);
  const std::string_view got(extension, three ? 3 : 0);
  if (got == "pkt") return kNetmail;
  char local[3] = {};
  if (ThreeLetterExtension(local_path, local) && local[1] == 'u' &&
      local[2] == 't') {
    return kNetmail;
  }
  if (three) {
    static constexpr std::string_view kBundleDays[] = {"su", "mo", "tu", "we",
                                                       "th", "fr", "sa"};
    for (const std::string_view day : kBundleDays) {
      if (got.substr(0, 2) == day) return kEchomail;
    }
    if (got.substr(1) == "ic") return kTics;
  }
  return kFiles;
}

// An open session and what the tracker needs until it ends.
struct BinkdSessionTracker::Open {
  std::uint32_t id = 0;  // of the process that writes it
  std::unique_ptr<ImportedSession> session;
  PlacedStamp last;  // its own last line
  std::int64_t last_position = 0;
  std::string called;        // the address its "call to" named
  std::string done_address;  // the address of its "done" line
  bool done = false;
  // Local paths of the files it offers, and their names on the wire.
  std::vector<std::pair<std::string, std::string>> offered;
  std::uint64_t sent_by_lines = 0;
  std::uint64_t received_by_lines = 0;
};

namespace {

// Keeps at most this many records of ended sessions for reuse.
constexpr std::size_t kSpareRecords = 64;

// A session record as new, its strings' and lists' room kept.
void Clear(ImportedSession* s) {
  s->sequence = 0;
  s->slot = 1;
  s->start = PlacedStamp();
  s->end = PlacedStamp();
  s->outgoing = false;
  s->aborted = true;
  s->killed = false;
  s->remote.assign("?");
  s->akas.clear();
  s->station.clear();
  s->sysop.clear();
  s->location.clear();
  s->mailer.clear();
  s->sent = 0;
  s->received = 0;
  s->files.clear();
  s->source_file = 0;
  s->source_line = 0;
}

}  // namespace

void SwapSessions(ImportedSession* a, ImportedSession* b) noexcept {
  using std::swap;
  swap(a->sequence, b->sequence);
  swap(a->slot, b->slot);
  swap(a->start, b->start);
  swap(a->end, b->end);
  swap(a->outgoing, b->outgoing);
  swap(a->aborted, b->aborted);
  swap(a->killed, b->killed);
  a->remote.swap(b->remote);
  a->akas.swap(b->akas);
  a->station.swap(b->station);
  a->sysop.swap(b->sysop);
  a->location.swap(b->location);
  a->mailer.swap(b->mailer);
  swap(a->sent, b->sent);
  swap(a->received, b->received);
  a->files.swap(b->files);
  swap(a->source_file, b->source_file);
  swap(a->source_line, b->source_line);
}

BinkdSessionTracker::BinkdSessionTracker(Sink sink) : sink_(std::move(sink)) {}

BinkdSessionTracker::~BinkdSessionTracker() = default;

void BinkdSessionTracker::CallNotConnected(const Call& call) {
  ++calls_not_connected_[{call.stamp.year_offset, call.stamp.stamp.month,
                          call.stamp.stamp.day}];
}

void BinkdSessionTracker::Start(const BinkdLine& line, const PlacedStamp& stamp,
                                std::int64_t position, std::size_t file,
                                std::int64_t number) {
  std::unique_ptr<Open> open;
  if (spare_opens_.empty()) {
    open = std::make_unique<Open>();
  } else {
    open = std::move(spare_opens_.back());
    spare_opens_.pop_back();
  }
  if (spare_sessions_.empty()) {
    open->session = std::make_unique<ImportedSession>();
  } else {
    open->session = std::move(spare_sessions_.back());
    spare_sessions_.pop_back();
    Clear(open->session.get());
  }
  ImportedSession& session = *open->session;
  session.sequence = next_sequence_++;
  session.start = stamp;
  session.end = stamp;
  session.source_file = file;
  session.source_line = number;
  const auto call = calls_.find(line.id);
  if (call != calls_.end()) {
    open->called = call->second.address;
    calls_.erase(call);
  }
  session.outgoing =
      line.side == SessionSide::kOutgoing ||
      (line.side == SessionSide::kUnknown && !open->called.empty());
  // The lowest slot no open session holds.
  const auto free_slot = std::find(slots_.begin(), slots_.end(), false);
  const auto slot = static_cast<std::size_t>(free_slot - slots_.begin());
  if (free_slot == slots_.end()) {
    slots_.push_back(true);
  } else {
    *free_slot = true;
  }
  session.slot = static_cast<std::int64_t>(slot) + 1;
  open->last = stamp;
  open->last_position = position;
  waiting_.push_back(nullptr);
  open->id = line.id;
  open_by_sequence_[session.sequence] = open.get();
  open_[line.id] = std::move(open);
  most_open_ = std::max(most_open_, open_.size());
}

void BinkdSessionTracker::End(std::uint32_t id, const PlacedStamp* at) {
  const auto found = open_.find(id);
  Open& open = *found->second;
  ImportedSession& session = *open.session;
  session.end = at != nullptr ? *at : open.last;
  session.killed = at != nullptr && !open.done;
  if (!open.done) {
    session.aborted = true;
    session.sent = open.sent_by_lines;
    session.received = open.received_by_lines;
  }
  if (!session.akas.empty()) {
    session.remote = session.akas.front();
  } else if (!open.done_address.empty()) {
    session.remote = std::string(WithoutDomain(open.done_address));
  } else if (!open.called.empty()) {
    session.remote = std::string(WithoutDomain(open.called));
  }
  if (session.remote == "?") {  // nobody known: an aborted call in
    session.aborted = true;
    session.outgoing = false;
  }
  slots_[static_cast<std::size_t>(session.slot - 1)] = false;
  const std::uint64_t sequence = session.sequence;
  open_by_sequence_.erase(sequence);
  waiting_[static_cast<std::size_t>(sequence - first_waiting_)] =
      std::move(open.session);
  if (spare_opens_.size() < kSpareRecords) {
    open.id = 0;
    open.last = PlacedStamp();
    open.last_position = 0;
    open.called.clear();
    open.done_address.clear();
    open.done = false;
    open.offered.clear();
    open.sent_by_lines = 0;
    open.received_by_lines = 0;
    spare_opens_.push_back(std::move(found->second));
  }
  open_.erase(found);
  Emit();
}

void BinkdSessionTracker::Emit() {
  while (!waiting_.empty() && waiting_.front() != nullptr) {
    sink_(std::move(*waiting_.front()));
    if (spare_sessions_.size() < kSpareRecords) {
      spare_sessions_.push_back(std::move(waiting_.front()));
    }
    waiting_.pop_front();
    ++first_waiting_;
  }
}

void BinkdSessionTracker::Line(const BinkdLine& line, const PlacedStamp& stamp,
                               std::int64_t position, std::size_t file,
                               std::int64_t number) {
  // The oldest waiting session may have died without a word: when it has
  // been silent for long, it ends at its last line.
  if (!open_by_sequence_.empty()) {
    const Open& oldest = *open_by_sequence_.begin()->second;
    if (oldest.last_position < position - kSilentSessionSeconds) {
      End(oldest.id, nullptr);
    }
  }

  const auto found = open_.find(line.id);
  Open* open = found == open_.end() ? nullptr : found->second.get();
  switch (line.kind) {
    case BinkdLineKind::kSessionStart:
      if (open != nullptr) End(line.id, nullptr);  // the id was reused
      Start(line, stamp, position, file, number);
      return;
    case BinkdLineKind::kBegin:
      // A new binkd process with the id of an open session: the id was
      // reused, that session is over.
      if (open != nullptr) End(line.id, nullptr);
      if (const auto call = calls_.find(line.id); call != calls_.end()) {
        CallNotConnected(call->second);
        calls_.erase(call);
      }
      return;
    case BinkdLineKind::kCallTo:
      if (open != nullptr) End(line.id, nullptr);
      if (const auto call = calls_.find(line.id); call != calls_.end()) {
        CallNotConnected(call->second);
      }
      calls_[line.id] = Call{std::string(line.address), stamp};
      return;
    case BinkdLineKind::kCallFailed:
      if (const auto call = calls_.find(line.id); call != calls_.end()) {
        CallNotConnected(call->second);
        calls_.erase(call);
      } else if (open == nullptr) {
        CallNotConnected(Call{std::string(line.address), stamp});
      }
      break;
    case BinkdLineKind::kChildEnded:
      if (const auto call = calls_.find(line.child); call != calls_.end()) {
        CallNotConnected(call->second);
        calls_.erase(call);
      }
      if (open_.count(line.child) != 0) {
        End(line.child, line.killed ? &stamp : nullptr);
      }
      return;  // the parent's line is not the session's
    case BinkdLineKind::kOwnAddresses:
      if (own_addresses_.empty()) {
        std::string_view rest = line.value;
        while (!rest.empty()) {
          const std::size_t first = rest.find_first_not_of(' ');
          if (first == std::string_view::npos) break;
          rest.remove_prefix(first);
          const std::string_view address = rest.substr(0, rest.find(' '));
          own_addresses_.emplace_back(WithoutDomain(address));
          rest.remove_prefix(address.size());
        }
      }
      break;
    default:
      break;
  }
  if (open == nullptr) return;  // not a line of a session we follow

  open->last = stamp;
  open->last_position = position;
  ImportedSession& session = *open->session;
  switch (line.kind) {
    case BinkdLineKind::kAddress: {
      std::string address(WithoutDomain(line.address));
      if (std::find(session.akas.begin(), session.akas.end(), address) ==
          session.akas.end()) {
        session.akas.push_back(std::move(address));
      }
      break;
    }
    case BinkdLineKind::kRemoteText:
      switch (line.remote) {
        case RemoteText::kSystem:
          session.station = line.value;
          break;
        case RemoteText::kSysop:
          session.sysop = line.value;
          break;
        case RemoteText::kLocation:
          session.location = line.value;
          break;
        case RemoteText::kVersion:
          session.mailer = FirstWord(line.value);
          break;
        default:
          break;
      }
      break;
    case BinkdLineKind::kSending: {
      auto offered = std::find_if(
          open->offered.begin(), open->offered.end(),
          [&](const auto& entry) { return entry.first == line.path; });
      if (offered == open->offered.end()) {
        open->offered.emplace_back(std::string(line.path),
                                   std::string(line.name));
      } else {
        offered->second = line.name;
      }
      break;
    }
    case BinkdLineKind::kSent: {
      const auto offered = std::find_if(
          open->offered.begin(), open->offered.end(),
          [&](const auto& entry) { return entry.first == line.path; });
      SessionFile sent;
      sent.name = offered != open->offered.end()
                      ? offered->second
                      : std::string(BaseName(line.path));
      sent.sent = true;
      sent.size = line.size;
      sent.kind = KindOfFile(sent.name, line.path);
      session.files.push_back(std::move(sent));
      open->sent_by_lines = AddBytes(open->sent_by_lines, line.size);
      if (offered != open->offered.end()) open->offered.erase(offered);
      break;
    }
    case BinkdLineKind::kReceived: {
      SessionFile received;
      received.name = line.name;
      received.size = line.size;
      received.kind = KindOfFile(received.name, {});
      session.files.push_back(std::move(received));
      open->received_by_lines = AddBytes(open->received_by_lines, line.size);
      break;
    }
    case BinkdLineKind::kDone:
      open->done = true;
      open->done_address = line.address;
      session.aborted = !line.ok;
      session.sent = line.bytes_sent;
      session.received = line.bytes_received;
      End(line.id, &stamp);
      break;
    default:
      break;
  }
}

void BinkdSessionTracker::Finish() {
  for (const auto& [id, call] : calls_) CallNotConnected(call);
  calls_.clear();
  // End the open sessions in the order they started.
  while (!open_by_sequence_.empty()) {
    End(open_by_sequence_.begin()->second->id, nullptr);
  }
}

}  // namespace kavmir_import
