// SPDX-License-Identifier: MIT

#include "binkd_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "binkd_line.h"
#include "binkd_sessions.h"
#include "json_writer.h"
#include "log_calendar.h"
#include "log_input.h"
#include "platform.h"
#include "session_pipe.h"
#include "session_spool.h"
#include "work_writer.h"

namespace kavmir_import {
namespace {

// What one log held, to tell a binkd log from something else.
struct LogTally {
  std::int64_t dated = 0;    // binkd lines
  std::int64_t console = 0;  // binkd console lines: a clock, no date
  std::int64_t foreign = 0;  // anything else but blank lines
};

// Empty when the log looks like binkd's; else why not.
std::string RefusalOf(const LogTally& tally, const std::string& path) {
  const std::string name = path == "-" ? "standard input" : path;
  // A console capture is refused when its clock-only lines are at least as many as the dated ones:
  // 5 console and 5 dated lines are refused. A log with no console lines never takes this branch.
  if (tally.console > 0 && tally.console >= tally.dated) {
    return name +
           " is a capture of binkd's console, whose lines carry the clock "
           "without a date; give the log file binkd writes (the `log` of its "
           "configuration)";
  }
  // Foreign lines must outnumber dated ones, so 3 foreign and 3 dated lines pass. Malformed lines
  // count as dated in the caller, and blank lines are not counted at all. An empty log, with every
  // count at zero, is accepted.
  if (tally.foreign > tally.dated) {
    return name +
           " does not look like a binkd log: " + std::to_string(tally.foreign) +
           " of " +
           std::to_string(tally.foreign + tally.dated + tally.console) +
           " lines are not binkd's";
  }
  return {};
}

// A text written out as it grows: a work file (whole or not at all) or
// standard output.
class TextSink {
 public:
  // A file at `path`, or standard output for "-".
  explicit TextSink(const std::string& path)
      : to_stdout_(path == "-"),
        file_(to_stdout_ ? nullptr : std::make_unique<WorkFileOutput>(path)) {}

  bool Open(std::string* error) { return to_stdout_ || file_->Open(error); }
  std::string* buffer() {
    return to_stdout_ ? &stdout_buffer_ : file_->buffer();
  }
  bool MaybeFlush(std::string* error) {
    if (!to_stdout_) return file_->MaybeFlush(error);
    // Standard output is written in blocks once its buffer reaches 65536 bytes (1 << 16). A buffer
    // of 70000 bytes is written out and cleared; one of 1000 bytes waits.
    return stdout_buffer_.size() < (1 << 16) || FlushStdout(error);
  }
  bool Finish(std::string* error) {
    if (!to_stdout_) return file_->Finish(error);
    // The comma expression stores the message and yields false, so a failed fflush fails Finish.
    return FlushStdout(error) &&
           (std::fflush(stdout) == 0 ||
            (*error = "cannot write to standard output", false));
  }
  // Standard output has no temporary file: what was written while the text grew is already out.
  bool Commit(std::string* error) { return to_stdout_ || file_->Commit(error); }

 private:
  bool FlushStdout(std::string* error) {
    // A short write counts as failure, and the buffer is kept, not cleared.
    if (std::fwrite(stdout_buffer_.data(), 1, stdout_buffer_.size(), stdout) !=
        stdout_buffer_.size()) {
      *error = "cannot write to standard output";
      return false;
    }
    stdout_buffer_.clear();
    return true;
  }

  // to_stdout_ is declared before file_, so it is already set when the constructor uses it to
  // decide whether to create the file.
  bool to_stdout_;
  std::unique_ptr<WorkFileOutput> file_;
  std::string stdout_buffer_;
};

struct KindTotals {
  std::uint64_t sent = 0, received = 0;
  std::int64_t files_sent = 0, files_received = 0;
};

// One link, summed over its sessions in the period.
struct LinkTotals {
  std::string address;
  std::vector<std::string> akas;
  std::string station, sysop, mailer;
  std::int64_t sessions = 0;
  std::uint64_t sent = 0, received = 0;
  std::int64_t seconds = 0;
  // Indexed by SessionFile::kind, the same index that picks the name in kKindNames.
  std::array<KindTotals, kTrafficKinds> kinds;
  // Starts as a TCP/IP link, and each session ORs in its direction, so a link seen both ways
  // carries both bits.
  std::int32_t flags = kSessionTcpIp;
  // Overwritten by every session; because sessions arrive in start order, it ends as the latest
  // one.
  std::string last_start;  // work-file stamp of its last session
};

constexpr std::string_view kKindNames[kTrafficKinds] = {"netmail", "echomail",
                                                        "file", "tic"};

// Both bounds are inclusive and an absent bound is open: a day equal to `to` is in the period, the
// day after is not.
bool InPeriod(const CivilDate& day, const ImportOptions& options) {
  const std::int64_t days = DaysFromCivil(day);
  return (!options.from || days >= DaysFromCivil(*options.from)) &&
         (!options.to || days <= DaysFromCivil(*options.to));
}

// The words with a space between each two, into *text.
void Join(const std::vector<std::string>& words, std::string* text) {
  // Clears first and appends, so a reused string such as the session record's akas keeps its
  // capacity. {"a", "b"} gives "a b"; no words give "".
  text->clear();
  for (const std::string& word : words) {
    if (!text->empty()) *text += ' ';
    *text += word;
  }
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  Join(words, &text);
  return text;
}

// Start and end take their own offsets because the zone's offset may change during a session.
void WriteSessionJson(const ImportedSession& s, const CivilTime& start,
                      std::int32_t start_offset, const CivilTime& end,
                      std::int32_t end_offset, std::int64_t seconds,
                      const std::string& source, JsonWriter* json) {
  json->BeginObject();
  json->Key("start");
  json->String(Iso8601(start, start_offset));
  json->Key("end");
  json->String(Iso8601(end, end_offset));
  json->Key("seconds");
  json->Int(seconds);
  json->Key("direction");
  json->String(s.outgoing ? "out" : "in");
  json->Key("aborted");
  json->Bool(s.aborted);
  json->Key("line");
  json->Int(s.slot);
  json->Key("remote");
  json->String(s.remote);
  json->Key("akas");
  json->BeginArray();
  for (const std::string& aka : s.akas) json->String(aka);
  json->EndArray();
  json->Key("station");
  json->String(s.station);
  json->Key("sysop");
  json->String(s.sysop);
  json->Key("location");
  json->String(s.location);
  json->Key("mailer");
  json->String(s.mailer);
  json->Key("sent");
  json->Uint(s.sent);
  json->Key("received");
  json->Uint(s.received);
  json->Key("files");
  json->BeginArray();
  for (const SessionFile& f : s.files) {
    json->BeginObject();
    json->Key("name");
    json->String(f.name);
    json->Key("way");
    json->String(f.sent ? "sent" : "received");
    json->Key("size");
    json->Uint(f.size);
    json->Key("kind");
    json->String(kKindNames[f.kind]);
    json->EndObject();
  }
  json->EndArray();
  json->Key("source");
  json->String(source);
  json->EndObject();
}

void WriteLinkJson(const LinkTotals& link, JsonWriter* json) {
  json->BeginObject();
  json->Key("address");
  json->String(link.address);
  json->Key("akas");
  json->BeginArray();
  for (const std::string& aka : link.akas) json->String(aka);
  json->EndArray();
  json->Key("sessions");
  json->Int(link.sessions);
  json->Key("sent");
  json->Uint(link.sent);
  json->Key("received");
  json->Uint(link.received);
  json->Key("seconds");
  json->Int(link.seconds);
  json->Key("kinds");
  json->BeginObject();
  for (int kind = 0; kind < kTrafficKinds; ++kind) {
    const KindTotals& totals = link.kinds[static_cast<std::size_t>(kind)];
    json->Key(kKindNames[kind]);
    json->BeginObject();
    json->Key("sent");
    json->Uint(totals.sent);
    json->Key("received");
    json->Uint(totals.received);
    json->Key("files_sent");
    json->Int(totals.files_sent);
    json->Key("files_received");
    json->Int(totals.files_received);
    json->EndObject();
  }
  json->EndObject();
  json->EndObject();
}

// Everything the second pass writes.
class Outputs {
 public:
  // Work files exist only with an output folder, and JSON only with a JSON path. When there is no
  // folder, files_ is empty and the public pointers stay null, which is why callers test them
  // before use.
  explicit Outputs(const ImportOptions& options) {
    if (!options.out_dir.empty()) {
      const auto file = [&](const char* name) {
        return std::make_unique<WorkFileOutput>(options.out_dir + "/" + name);
      };
      sessions = file(kSessionsFile);
      numbered = file(kNumberedSessionsFile);
      links = file(kLinksFile);
      traffic = file(kTrafficFile);
      lines = file(kLinesFile);
      files_ = {sessions.get(), numbered.get(), links.get(), traffic.get(),
                lines.get()};
    }
    if (!options.json_path.empty()) {
      json_sink = std::make_unique<TextSink>(options.json_path);
    }
  }

  bool Open(std::string* error) {
    // Stops at the first file that fails, leaving that file's message in *error.
    for (WorkFileOutput* file : Files()) {
      if (!file->Open(error)) return false;
    }
    return json_sink == nullptr || json_sink->Open(error);
  }
  bool MaybeFlush(std::string* error) {
    for (WorkFileOutput* file : Files()) {
      if (!file->MaybeFlush(error)) return false;
    }
    return json_sink == nullptr || json_sink->MaybeFlush(error);
  }
  // Finishes every file, then moves them all into place.
  bool FinishAndCommit(std::string* error) {
    // Every output is finished before any is committed, so a failed finish leaves none of them
    // moved into place.
    for (WorkFileOutput* file : Files()) {
      if (!file->Finish(error)) return false;
    }
    if (json_sink != nullptr && !json_sink->Finish(error)) return false;
    for (WorkFileOutput* file : Files()) {
      if (!file->Commit(error)) return false;
    }
    return json_sink == nullptr || json_sink->Commit(error);
  }

  // Public so the writer and ImportBinkdLogs can append to their buffers. sessions and numbered
  // are created together, as are links and traffic, so testing one of each pair covers both.
  std::unique_ptr<WorkFileOutput> sessions, numbered, links, traffic, lines;
  std::unique_ptr<TextSink> json_sink;

 private:
  const std::vector<WorkFileOutput*>& Files() const { return files_; }

  std::vector<WorkFileOutput*> files_;  // the work files, if any
};

// What the sessions add up to, kept apart from the result until the import
// succeeds (a failed import reports no sessions).
struct SessionTally {
  // outside counts sessions skipped because their start date lies outside the period.
  std::int64_t sessions = 0, incoming = 0, outgoing = 0, aborted = 0;
  std::int64_t outside = 0;
  std::optional<CivilDate> first_day, last_day;
};

// The sessions into the outputs, one at a time in start order, once the
// year is known: their records, their JSON, their links' totals.
class SessionWriter {
 public:
  // The JSON is opened with its top-level object and a "sessions" array. ImportBinkdLogs must
  // later close that array and add "links" and "counts" before finishing.
  SessionWriter(const ImportOptions& options, std::int64_t first_year,
                Outputs* outputs)
      : options_(options), first_year_(first_year), outputs_(outputs) {
    if (outputs_->json_sink) {
      json_ = std::make_unique<JsonWriter>(outputs_->json_sink->buffer());
      json_->BeginObject();
      json_->Key("sessions");
      json_->BeginArray();
    }
  }

  // Writes one session; false (with *error) when an output fails.
  bool Write(const ImportedSession& s, std::string* error);

  const SessionTally& tally() const { return tally_; }
  WorkWriteCounts* mutable_write_counts() { return &write_counts_; }
  JsonWriter* json() { return json_.get(); }
  const std::map<std::string, LinkTotals>& links() const { return links_; }

 private:
  const ImportOptions& options_;
  // The year the logs start in, which Civil and Instant need to turn a placed stamp into a date
  // and an instant.
  std::int64_t first_year_;
  Outputs* outputs_;
  std::unique_ptr<JsonWriter> json_;
  SessionTally tally_;
  WorkWriteCounts write_counts_;
  std::map<std::string, LinkTotals> links_;
  // One record for every session: its strings keep their room.
  WorkSession session_record_;
};

bool SessionWriter::Write(const ImportedSession& s, std::string* error) {
  // The period test uses the start's local date. Sessions outside it are counted, not written.
  const CivilTime start = LogCalendar::Civil(s.start, first_year_);
  if (!InPeriod(start.date, options_)) {
    ++tally_.outside;
    return true;
  }
  const std::int64_t start_instant =
      LogCalendar::Instant(s.start, first_year_, options_.zone);
  // An end before the start is clamped to the start, so seconds is never negative: an end 5 s
  // early gives 0.
  const std::int64_t end_instant = std::max(
      start_instant, LogCalendar::Instant(s.end, first_year_, options_.zone));
  const std::int64_t seconds = end_instant - start_instant;
  // The end as the start's wall clock plus the true length: what the
  // report library, which reads only the clock, must see.
  const CivilTime end = CivilFromWallSeconds(WallSeconds(start) + seconds);

  ++tally_.sessions;
  ++(s.outgoing ? tally_.outgoing : tally_.incoming);
  if (s.aborted) ++tally_.aborted;
  // The first and last day follow start dates only; a session running past midnight does not move
  // last_day.
  if (!tally_.first_day ||
      DaysFromCivil(start.date) < DaysFromCivil(*tally_.first_day)) {
    tally_.first_day = start.date;
  }
  if (!tally_.last_day ||
      DaysFromCivil(start.date) > DaysFromCivil(*tally_.last_day)) {
    tally_.last_day = start.date;
  }

  const std::string start_stamp = WorkStamp(start);
  // The total is capped at INT64_MAX before the signed cast, so the cast cannot overflow.
  const auto bytes = static_cast<std::int64_t>(
      std::min<std::uint64_t>(AddBytes(s.sent, s.received), INT64_MAX));
  if (outputs_->sessions) {
    WorkSession& record = session_record_;
    record.flags = kSessionTcpIp |
                   (s.outgoing ? kSessionOutgoing : kSessionIncoming) |
                   (s.aborted ? kSessionAborted : 0);
    record.line_number = s.slot;
    record.address = s.remote;
    Join(s.akas, &record.akas);
    record.station = s.station;
    record.sysop = s.sysop;
    record.mailer = s.mailer;
    record.speed = "TCP";
    record.sent =
        static_cast<std::int64_t>(std::min<std::uint64_t>(s.sent, INT64_MAX));
    record.received = static_cast<std::int64_t>(
        std::min<std::uint64_t>(s.received, INT64_MAX));
    // Integer bytes per second: 10000 bytes in 3 s give 3333. A zero-length session gives 0
    // instead of dividing by zero.
    record.cps = seconds > 0 ? bytes / seconds : 0;
    record.start = start_stamp;
    record.end = WorkStamp(end);
    // Each session goes into both the plain and the numbered session files.
    AppendSessionRecords(record, outputs_->sessions->buffer(),
                         outputs_->numbered->buffer(), &write_counts_);
  }
  if (json_) {
    // The source is the log path and line number joined by a colon, e.g. "binkd.log:120".
    const std::string source =
        options_.logs[s.source_file] + ":" + std::to_string(s.source_line);
    // Unlike the work file's end, the JSON end is the true end instant under its own offset. If
    // the offset rises by 3600 during a session, the JSON end's wall clock is 3600 s later than
    // the work file's.
    WriteSessionJson(
        s, start, options_.zone.OffsetAt(start_instant),
        CivilFromWallSeconds(end_instant + options_.zone.OffsetAt(end_instant)),
        options_.zone.OffsetAt(end_instant), seconds, source, json_.get());
  }
  // Sessions with remote "?" still count in the tallies and session records but form no link.
  if (s.remote != "?") {
    LinkTotals& link = links_[s.remote];
    link.address = s.remote;
    for (const std::string& aka : s.akas) {
      // Akas are de-duplicated in first-seen order. A link with no aka at all gets its own address
      // as the only one.
      if (std::find(link.akas.begin(), link.akas.end(), aka) ==
          link.akas.end()) {
        link.akas.push_back(aka);
      }
    }
    if (link.akas.empty()) link.akas.push_back(s.remote);
    // A non-empty value overwrites the stored one, so the latest session that names a station,
    // sysop or mailer wins.
    if (!s.station.empty()) link.station = s.station;
    if (!s.sysop.empty()) link.sysop = s.sysop;
    if (!s.mailer.empty()) link.mailer = s.mailer;
    ++link.sessions;
    link.sent = AddBytes(link.sent, s.sent);
    link.received = AddBytes(link.received, s.received);
    link.seconds += seconds;
    link.flags |= s.outgoing ? kSessionOutgoing : kSessionIncoming;
    link.last_start = start_stamp;
    for (const SessionFile& f : s.files) {
      KindTotals& kind = link.kinds[f.kind];
      if (f.sent) {
        kind.sent = AddBytes(kind.sent, f.size);
        ++kind.files_sent;
      } else {
        kind.received = AddBytes(kind.received, f.size);
        ++kind.files_received;
      }
    }
  }
  // The outputs are offered a flush after every session, which keeps the buffers bounded during a
  // long import.
  return outputs_->MaybeFlush(error);
}

// Whether the sessions go straight into the outputs as the tracker hands
// them on, with no spool: the year must be known before the first line,
// and no output may show anything before the logs are read whole (JSON to
// standard output would). The work files' folder then holds their
// temporary files instead of the spool, and a failed import removes them
// as it removed the spool.
bool WritesDirectly(const ImportOptions& options) {
  return options.year.has_value() && !options.out_dir.empty() &&
         options.json_path != "-";
}

}  // namespace

ImportResult ImportBinkdLogs(const ImportOptions& options) {
  ImportResult result;
  result.zone_name = options.zone.name();
  std::string error;

  // The outputs at once when the sessions go straight into them; when
  // they cannot be created, the import goes the way of the spool, which
  // meets (and reports) the same fault where it always did.
  std::unique_ptr<Outputs> outputs;
  std::unique_ptr<SessionWriter> writer;
  // On a failed open, the outputs are dropped and the error cleared. The tracker's callback drops
  // every session while error is non-empty, so leaving the message would silence the spool path.
  if (WritesDirectly(options)) {
    outputs = std::make_unique<Outputs>(options);
    if (outputs->Open(&error)) {
      writer = std::make_unique<SessionWriter>(options, *options.year,
                                               outputs.get());
    } else {
      outputs.reset();
      error.clear();
    }
  }
  // The spool goes in the output folder, else the scratch folder, else the current directory.
  const std::string folder =
      !options.out_dir.empty() ? options.out_dir : options.scratch_dir;
  std::optional<SessionSpool> spool;
  if (!writer) {
    spool.emplace(folder.empty() ? "." : folder);
    if (!spool->Open(&error)) {
      result.status = ImportStatus::kOutputFailed;
      result.error = error;
      return result;
    }
  }

  // Sessions written directly are written on a thread of their own, while
  // this one reads on, when a core is free for it: always with a plain
  // log (its reader is mostly idle), with a gzip log only on more than two
  // cores (inflating keeps one busy). The first line's file decides. A
  // write that fails there is learnt of later than it would be here, but
  // before anything else is reported: every way out of the first pass
  // asks the pipe first (writes_failed), so the import fails as it would
  // have failed here.
  std::unique_ptr<SessionPipe> pipe;
  // With no direct writer (spool) or with threads off, there is never a pipe. Otherwise the first
  // line read decides.
  bool pipe_decided = !writer || !options.threads;
  const auto start_pipe = [&](bool gzip) {
    pipe_decided = true;
    // Two or fewer cores means no pipe for a gzip log, and hardware_concurrency returns 0 when the
    // core count is unknown, which counts here as too few.
    if (gzip && std::thread::hardware_concurrency() <= 2) return;
    pipe = SessionPipe::Start(
        [&writer](const ImportedSession& session, std::string* why) {
          return writer->Write(session, why);
        });
  };
  const auto writes_failed = [&] {
    // Reports failure only when a pipe exists and its Finish fails. It then sets the status and
    // error, and every early return consults it first.
    if (pipe == nullptr || pipe->Finish(&error)) return false;
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
    return true;
  };

  // --- First pass: the logs, line by line. ---------------------------------
  LogCalendar calendar;
  // Once any error or failure is recorded, later sessions are dropped, so nothing is written after
  // the first fault.
  BinkdSessionTracker tracker([&](ImportedSession&& session) {
    if (!error.empty() || result.status != ImportStatus::kDone) return;
    if (pipe) {
      // A failed Add means the writing thread has failed; Finish fetches its message.
      if (!pipe->Add(std::move(session))) {
        (void)pipe->Finish(&error);
        result.status = ImportStatus::kOutputFailed;
      }
    } else if (writer ? !writer->Write(session, &error)
                      : !spool->Write(session, &error)) {
      result.status = ImportStatus::kOutputFailed;
    }
  });
  LogInput input(options.logs, options.threads ? LogInput::Reading::kAhead
                                               : LogInput::Reading::kInline);
  LogTally tally;
  // Starts at 0 to match the first log's index, so the first line changes nothing.
  std::size_t tally_file = 0;
  LogLine log_line;
  BinkdLine line;
  // Returns true when the import must stop. A failed pipe write, when there is one, is reported
  // instead of the refusal.
  const auto refuse = [&](std::size_t file) {
    const std::string why = RefusalOf(tally, options.logs[file]);
    if (why.empty()) return false;
    if (!writes_failed()) {
      result.status = ImportStatus::kNotBinkdLog;
      result.error = why;
    }
    return true;
  };
  while (input.Next(&log_line)) {
    if (!pipe_decided) start_pipe(input.was_gzip(log_line.file));
    // Each log is judged on its own, when the next one starts: a log 0 with 10 foreign and 2 dated
    // lines is refused at the first line of log 1.
    if (log_line.file != tally_file) {
      if (refuse(tally_file)) return result;
      tally = LogTally();
      tally_file = log_line.file;
    }
    ++result.counts.lines_read;
    // Blank lines count as read but enter no tally, so they cannot tip RefusalOf either way.
    if (log_line.bytes.empty()) continue;
    switch (LexBinkdLine(log_line.bytes, &line)) {
      case BinkdLineKind::kNotBinkd:
        ++tally.foreign;
        ++result.counts.lines_not_understood;
        continue;
      case BinkdLineKind::kConsole:
        ++tally.console;
        ++result.counts.lines_not_understood;
        continue;
      // Malformed lines count as not understood yet fall through to the tracker, and count as
      // dated in the tally.
      case BinkdLineKind::kMalformed:
        ++result.counts.lines_not_understood;
        break;
      default:
        break;
    }
    ++tally.dated;
    // Every dated line is placed in read order, since placing a stamp depends on the lines before
    // it.
    const PlacedStamp stamp = calendar.Place(line.stamp);
    tracker.Line(line, stamp, calendar.last_seconds(), log_line.file,
                 log_line.number);
    // The tracker's callback may have failed a write; the import stops at once with that error.
    if (result.status != ImportStatus::kDone) {
      result.error = error;
      return result;
    }
  }
  // A read error ends the import, unless a pipe failure is reported in its place.
  if (!input.error().empty()) {
    if (!writes_failed()) {
      result.status = ImportStatus::kLogNotRead;
      result.error = input.error();
    }
    return result;
  }
  // The loop judges a log only when the next one starts, so the last is judged here. With no logs
  // there is nothing to judge, and the index would have no entry.
  if (!options.logs.empty() && refuse(tally_file)) return result;
  // Finish hands on sessions still open, which may fail a write; the pipe is then asked whether
  // its writes succeeded.
  tracker.Finish();
  if (result.status == ImportStatus::kDone && writes_failed()) return result;
  if (result.status != ImportStatus::kDone) {
    result.error = error;
    return result;
  }
  result.counts.lines_cut = input.lines_cut();
  result.slots = static_cast<std::int64_t>(tracker.most_open());
  if (!tracker.own_addresses().empty()) {
    result.node_address = tracker.own_addresses().front();
  }

  // --- The year. -------------------------------------------------------------
  if (options.year) {
    result.first_year = *options.year;
  } else {
    // The reference time is the explicit option, else the last log's modification time (never for
    // standard input), else now.
    std::int64_t reference = CurrentTime();
    if (options.reference_time) {
      reference = *options.reference_time;
    } else if (!options.logs.empty() && options.logs.back() != "-") {
      reference = ModificationTime(options.logs.back()).value_or(reference);
    }
    // The reference becomes wall-clock seconds in the zone. With no stamps placed, the first year
    // is that wall clock's year; otherwise the calendar works back from it.
    const std::int64_t wall = reference + options.zone.OffsetAt(reference);
    result.first_year = calendar.empty() ? CivilFromWallSeconds(wall).date.year
                                         : calendar.FirstYearBefore(wall);
    result.year_inferred = true;
  }
  // Unconnected calls are keyed by a year offset from the first year, a month and a day, and count
  // only when that date lies in the period.
  for (const auto& [day, count] : tracker.calls_not_connected()) {
    const CivilDate date =
        CivilFromDays(DaysFromCivil(result.first_year + std::get<0>(day),
                                    std::get<1>(day), std::get<2>(day)));
    if (InPeriod(date, options)) result.counts.calls_not_connected += count;
  }

  // --- Second pass: the spooled sessions, with the year and zone. ----------
  if (!writer) {
    // Only here, after the logs were read whole, are the outputs created on the spool path, so
    // nothing appears before that.
    outputs = std::make_unique<Outputs>(options);
    if (!spool->Rewind(&error) || !outputs->Open(&error)) {
      result.status = ImportStatus::kOutputFailed;
      result.error = error;
      return result;
    }
    writer = std::make_unique<SessionWriter>(options, result.first_year,
                                             outputs.get());
    ImportedSession s;
    // Read returns false at the end or on error, and a failed Write stops the loop. A non-empty
    // error tells either failure from a plain end.
    while (spool->Read(&s, &error)) {
      if (!writer->Write(s, &error)) break;
    }
    if (!error.empty()) {
      result.status = ImportStatus::kOutputFailed;
      result.error = error;
      return result;
    }
  }
  // The session tallies enter the result only now, after every write succeeded.
  const SessionTally& tally_of_sessions = writer->tally();
  result.counts.sessions = tally_of_sessions.sessions;
  result.counts.incoming = tally_of_sessions.incoming;
  result.counts.outgoing = tally_of_sessions.outgoing;
  result.counts.aborted = tally_of_sessions.aborted;
  result.counts.sessions_outside = tally_of_sessions.outside;
  result.first_day = tally_of_sessions.first_day;
  result.last_day = tally_of_sessions.last_day;
  const std::map<std::string, LinkTotals>& links = writer->links();
  WorkWriteCounts& write_counts = *writer->mutable_write_counts();
  JsonWriter* const json = writer->json();

  // Links: the busiest first.
  std::vector<const LinkTotals*> order;
  for (const auto& [address, link] : links) order.push_back(&link);
  // Busiest first by sent plus received. Because the sort is stable over the map's address order,
  // two links with 500 bytes each stay in address order.
  std::stable_sort(
      order.begin(), order.end(), [](const LinkTotals* a, const LinkTotals* b) {
        return AddBytes(a->sent, a->received) > AddBytes(b->sent, b->received);
      });
  result.counts.links = static_cast<std::int64_t>(order.size());
  if (json) {
    // Closes the "sessions" array the writer's constructor opened.
    json->EndArray();
    json->Key("links");
    json->BeginArray();
  }
  for (const LinkTotals* link : order) {
    if (outputs->links) {
      WorkLink record;
      record.flags = link->flags;
      record.address = link->address;
      record.akas = Joined(link->akas);
      record.station = link->station;
      record.sysop = link->sysop;
      record.mailer = link->mailer;
      record.speed = "TCP";
      const auto total = static_cast<std::int64_t>(std::min<std::uint64_t>(
          AddBytes(link->sent, link->received), INT64_MAX));
      record.sent = static_cast<std::int64_t>(
          std::min<std::uint64_t>(link->sent, INT64_MAX));
      record.received = static_cast<std::int64_t>(
          std::min<std::uint64_t>(link->received, INT64_MAX));
      // Bytes per second over all the link's sessions together, 0 when their seconds sum to 0.
      record.cps = link->seconds > 0 ? total / link->seconds : 0;
      record.time = WorkDuration(link->seconds);
      record.last_session = link->last_start;
      record.sessions = link->sessions;
      AppendLinkRecord(record, outputs->links->buffer(), &write_counts);

      WorkTraffic traffic;
      traffic.address = link->address;
      for (std::size_t kind = 0; kind < kTrafficKinds; ++kind) {
        const KindTotals& totals = link->kinds[kind];
        traffic.bytes_received[kind] = static_cast<std::int64_t>(
            std::min<std::uint64_t>(totals.received, INT64_MAX));
        traffic.bytes_sent[kind] = static_cast<std::int64_t>(
            std::min<std::uint64_t>(totals.sent, INT64_MAX));
        traffic.items_received[kind] = totals.files_received;
        traffic.items_sent[kind] = totals.files_sent;
      }
      AppendTrafficRecord(traffic, outputs->traffic->buffer(), &write_counts);
    }
    if (json) WriteLinkJson(*link, json);
  }
  if (outputs->lines) {
    WorkLine row;
    row.name = "binkd";
    if (!result.node_address.empty()) row.name += " " + result.node_address;
    // days_back counts from the period's start, else from the first session day: 30 days between
    // that day and today gives 30. With neither, it is 0.
    const std::optional<CivilDate> first =
        options.from ? options.from : result.first_day;
    row.days_back =
        first ? DaysFromCivil(options.today) - DaysFromCivil(*first) : 0;
    // The single lines row covers the whole day, "00" to "24".
    row.from_hour = "00";
    row.to_hour = "24";
    AppendLinesRow(row, outputs->lines->buffer());
  }
  result.counts.values_clamped = write_counts.values_clamped;
  result.counts.texts_cut = write_counts.texts_cut;
  result.counts.texts_cleaned = write_counts.texts_cleaned;
  if (json) {
    json->EndArray();
    json->Key("counts");
    json->BeginObject();
    const ImportCounts& c = result.counts;
    for (const auto& [key, value] :
         std::initializer_list<std::pair<const char*, std::int64_t>>{
             {"sessions", c.sessions},
             {"incoming", c.incoming},
             {"outgoing", c.outgoing},
             {"aborted", c.aborted},
             {"links", c.links},
             {"calls_not_connected", c.calls_not_connected},
             {"lines_not_understood", c.lines_not_understood},
             {"values_clamped", c.values_clamped}}) {
      json->Key(key);
      json->Int(value);
    }
    json->EndObject();
    // Closes the top-level object opened in SessionWriter, after the counts.
    json->EndObject();
  }
  // Committed last, after all output is written. A failure here changes the status but leaves the
  // counts already set.
  if (!outputs->FinishAndCommit(&error)) {
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
  }
  return result;
}

}  // namespace kavmir_import
