// SPDX-License-Identifier: MIT

#include "binkd_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>

#include "binkd_line.h"
#include "binkd_sessions.h"
#include "json_writer.h"
#include "log_calendar.h"
#include "log_input.h"
#include "platform.h"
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
  if (tally.console > 0 && tally.console >= tally.dated) {
    return name +
           " is a capture of binkd's console, whose lines carry the clock "
           "without a date; give the log file binkd writes (the `log` of its "
           "configuration)";
  }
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
    return stdout_buffer_.size() < (1 << 16) || FlushStdout(error);
  }
  bool Finish(std::string* error) {
    if (!to_stdout_) return file_->Finish(error);
    return FlushStdout(error) &&
           (std::fflush(stdout) == 0 ||
            (*error = "cannot write to standard output", false));
  }
  bool Commit(std::string* error) { return to_stdout_ || file_->Commit(error); }

 private:
  bool FlushStdout(std::string* error) {
    if (std::fwrite(stdout_buffer_.data(), 1, stdout_buffer_.size(), stdout) !=
        stdout_buffer_.size()) {
      *error = "cannot write to standard output";
      return false;
    }
    stdout_buffer_.clear();
    return true;
  }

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
  std::array<KindTotals, kTrafficKinds> kinds;
  std::int32_t flags = kSessionTcpIp;
  std::string last_start;  // work-file stamp of its last session
};

constexpr std::string_view kKindNames[kTrafficKinds] = {"netmail", "echomail",
                                                        "file", "tic"};

bool InPeriod(const CivilDate& day, const ImportOptions& options) {
  const std::int64_t days = DaysFromCivil(day);
  return (!options.from || days >= DaysFromCivil(*options.from)) &&
         (!options.to || days <= DaysFromCivil(*options.to));
}

// The words with a space between each two, into *text.
void Join(const std::vector<std::string>& words, std::string* text) {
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
    for (WorkFileOutput* file : Files()) {
      if (!file->Finish(error)) return false;
    }
    if (json_sink != nullptr && !json_sink->Finish(error)) return false;
    for (WorkFileOutput* file : Files()) {
      if (!file->Commit(error)) return false;
    }
    return json_sink == nullptr || json_sink->Commit(error);
  }

  std::unique_ptr<WorkFileOutput> sessions, numbered, links, traffic, lines;
  std::unique_ptr<TextSink> json_sink;

 private:
  const std::vector<WorkFileOutput*>& Files() const { return files_; }

  std::vector<WorkFileOutput*> files_;  // the work files, if any
};

}  // namespace

ImportResult ImportBinkdLogs(const ImportOptions& options) {
  ImportResult result;
  result.zone_name = options.zone.name();
  const std::string folder =
      !options.out_dir.empty() ? options.out_dir : options.scratch_dir;
  SessionSpool spool(folder.empty() ? "." : folder);
  std::string error;
  if (!spool.Open(&error)) {
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
    return result;
  }

  // --- First pass: the logs, line by line. ---------------------------------
  LogCalendar calendar;
  BinkdSessionTracker tracker([&](ImportedSession&& session) {
    if (error.empty() && !spool.Write(session, &error)) {
      result.status = ImportStatus::kOutputFailed;
    }
  });
  LogInput input(options.logs);
  LogTally tally;
  std::size_t tally_file = 0;
  LogLine log_line;
  BinkdLine line;
  const auto refuse = [&](std::size_t file) {
    const std::string why = RefusalOf(tally, options.logs[file]);
    if (why.empty()) return false;
    result.status = ImportStatus::kNotBinkdLog;
    result.error = why;
    return true;
  };
  while (input.Next(&log_line)) {
    if (log_line.file != tally_file) {
      if (refuse(tally_file)) return result;
      tally = LogTally();
      tally_file = log_line.file;
    }
    ++result.counts.lines_read;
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
      case BinkdLineKind::kMalformed:
        ++result.counts.lines_not_understood;
        break;
      default:
        break;
    }
    ++tally.dated;
    const PlacedStamp stamp = calendar.Place(line.stamp);
    tracker.Line(line, stamp, calendar.last_seconds(), log_line.file,
                 log_line.number);
    if (result.status != ImportStatus::kDone) {
      result.error = error;
      return result;
    }
  }
  if (!input.error().empty()) {
    result.status = ImportStatus::kLogNotRead;
    result.error = input.error();
    return result;
  }
  if (!options.logs.empty() && refuse(tally_file)) return result;
  tracker.Finish();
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
    std::int64_t reference = CurrentTime();
    if (options.reference_time) {
      reference = *options.reference_time;
    } else if (!options.logs.empty() && options.logs.back() != "-") {
      reference = ModificationTime(options.logs.back()).value_or(reference);
    }
    const std::int64_t wall = reference + options.zone.OffsetAt(reference);
    result.first_year = calendar.empty() ? CivilFromWallSeconds(wall).date.year
                                         : calendar.FirstYearBefore(wall);
    result.year_inferred = true;
  }
  for (const auto& [day, count] : tracker.calls_not_connected()) {
    const CivilDate date =
        CivilFromDays(DaysFromCivil(result.first_year + std::get<0>(day),
                                    std::get<1>(day), std::get<2>(day)));
    if (InPeriod(date, options)) result.counts.calls_not_connected += count;
  }

  // --- Second pass: the sessions, with the year and zone. ------------------
  Outputs outputs(options);
  if (!spool.Rewind(&error) || !outputs.Open(&error)) {
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
    return result;
  }
  WorkWriteCounts write_counts;
  std::unique_ptr<JsonWriter> json;
  if (outputs.json_sink) {
    json = std::make_unique<JsonWriter>(outputs.json_sink->buffer());
    json->BeginObject();
    json->Key("sessions");
    json->BeginArray();
  }
  std::map<std::string, LinkTotals> links;
  ImportedSession s;
  // One record for every session: its strings keep their room.
  WorkSession session_record;
  while (spool.Read(&s, &error)) {
    const CivilTime start = LogCalendar::Civil(s.start, result.first_year);
    if (!InPeriod(start.date, options)) {
      ++result.counts.sessions_outside;
      continue;
    }
    const std::int64_t start_instant =
        LogCalendar::Instant(s.start, result.first_year, options.zone);
    const std::int64_t end_instant =
        std::max(start_instant,
                 LogCalendar::Instant(s.end, result.first_year, options.zone));
    const std::int64_t seconds = end_instant - start_instant;
    // The end as the start's wall clock plus the true length: what the
    // report library, which reads only the clock, must see.
    const CivilTime end = CivilFromWallSeconds(WallSeconds(start) + seconds);

    ++result.counts.sessions;
    ++(s.outgoing ? result.counts.outgoing : result.counts.incoming);
    if (s.aborted) ++result.counts.aborted;
    if (!result.first_day ||
        DaysFromCivil(start.date) < DaysFromCivil(*result.first_day)) {
      result.first_day = start.date;
    }
    if (!result.last_day ||
        DaysFromCivil(start.date) > DaysFromCivil(*result.last_day)) {
      result.last_day = start.date;
    }

    const std::string start_stamp = WorkStamp(start);
    const auto bytes = static_cast<std::int64_t>(
        std::min<std::uint64_t>(AddBytes(s.sent, s.received), INT64_MAX));
    if (outputs.sessions) {
      session_record.flags =
          kSessionTcpIp | (s.outgoing ? kSessionOutgoing : kSessionIncoming) |
          (s.aborted ? kSessionAborted : 0);
      session_record.line_number = s.slot;
      session_record.address = s.remote;
      Join(s.akas, &session_record.akas);
      session_record.station = s.station;
      session_record.sysop = s.sysop;
      session_record.mailer = s.mailer;
      session_record.speed = "TCP";
      session_record.sent =
          static_cast<std::int64_t>(std::min<std::uint64_t>(s.sent, INT64_MAX));
      session_record.received = static_cast<std::int64_t>(
          std::min<std::uint64_t>(s.received, INT64_MAX));
      session_record.cps = seconds > 0 ? bytes / seconds : 0;
      session_record.start = start_stamp;
      session_record.end = WorkStamp(end);
      AppendSessionRecords(session_record, outputs.sessions->buffer(),
                           outputs.numbered->buffer(), &write_counts);
    }
    if (json) {
      const std::string source =
          options.logs[s.source_file] + ":" + std::to_string(s.source_line);
      WriteSessionJson(s, start, options.zone.OffsetAt(start_instant),
                       CivilFromWallSeconds(end_instant +
                                            options.zone.OffsetAt(end_instant)),
                       options.zone.OffsetAt(end_instant), seconds, source,
                       json.get());
    }
    if (s.remote != "?") {
      LinkTotals& link = links[s.remote];
      link.address = s.remote;
      for (const std::string& aka : s.akas) {
        if (std::find(link.akas.begin(), link.akas.end(), aka) ==
            link.akas.end()) {
          link.akas.push_back(aka);
        }
      }
      if (link.akas.empty()) link.akas.push_back(s.remote);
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
    if (!outputs.MaybeFlush(&error)) {
      result.status = ImportStatus::kOutputFailed;
      result.error = error;
      return result;
    }
  }
  if (!error.empty()) {
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
    return result;
  }

  // Links: the busiest first.
  std::vector<const LinkTotals*> order;
  for (const auto& [address, link] : links) order.push_back(&link);
  std::stable_sort(
      order.begin(), order.end(), [](const LinkTotals* a, const LinkTotals* b) {
        return AddBytes(a->sent, a->received) > AddBytes(b->sent, b->received);
      });
  result.counts.links = static_cast<std::int64_t>(order.size());
  if (json) {
    json->EndArray();
    json->Key("links");
    json->BeginArray();
  }
  for (const LinkTotals* link : order) {
    if (outputs.links) {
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
      record.cps = link->seconds > 0 ? total / link->seconds : 0;
      record.time = WorkDuration(link->seconds);
      record.last_session = link->last_start;
      record.sessions = link->sessions;
      AppendLinkRecord(record, outputs.links->buffer(), &write_counts);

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
      AppendTrafficRecord(traffic, outputs.traffic->buffer(), &write_counts);
    }
    if (json) WriteLinkJson(*link, json.get());
  }
  if (outputs.lines) {
    WorkLine row;
    row.name = "binkd";
    if (!result.node_address.empty()) row.name += " " + result.node_address;
    const std::optional<CivilDate> first =
        options.from ? options.from : result.first_day;
    row.days_back =
        first ? DaysFromCivil(options.today) - DaysFromCivil(*first) : 0;
    row.from_hour = "00";
    row.to_hour = "24";
    AppendLinesRow(row, outputs.lines->buffer());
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
    json->EndObject();
  }
  if (!outputs.FinishAndCommit(&error)) {
    result.status = ImportStatus::kOutputFailed;
    result.error = error;
  }
  return result;
}

}  // namespace kavmir_import
