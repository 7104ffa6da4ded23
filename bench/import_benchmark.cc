// SPDX-License-Identifier: MIT
//
// The import of binkd's logs against its floors, measured in the same run.
//
//   kavmir_import_benchmark [--sizes 100M,1G] [--forms plain,gz]
//       [--repeat 3] [--folder DIR] [--markdown FILE] [--report-size 1G]
//       [--seed 2026] [--kavmir-report PATH]
//
// For each size of generated log (decimal: 100M is 10^8 bytes) and each
// form (plain, gzip) it prints:
//  - the floor: for a plain log, reading the file with 256 KiB `read`
//    calls and finding its line ends with memchr; for a gzip log, zlib's
//    inflate of the file into a 256 KiB buffer whose bytes are dropped;
//  - the import: ImportBinkdLogs of the log into work files in a scratch
//    folder, the year given, UTC, no JSON; its ratio to the floor;
//  - the peak resident memory of a process that does that import and
//    nothing else (this program run again as a child; wait4's ru_maxrss),
//    and of one that does nothing, for the baseline;
//  - whether the import's counts (sessions in and out, aborted, links,
//    calls never connected, lines) are those the generator wrote.
// Each time is the fastest of the repetitions; the floor and the import
// alternate, so both see the same state of the machine (the log in the page
// cache). With --report-size, `kavmir-report report binkd --year Y
// --timezone UTC --report FILE LOG` runs on the plain log of that size as
// a child process, timed the same way.
//
// Logs come from the seeded generator (tests/support/binkd_log_generator.h),
// written once into the folder (kept between runs; their names carry the
// size, the seed and the generator's version). Work files and reports are
// removed after each run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binkd_import.h"
#include "binkd_log_generator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavmir_test::BinkdLogCounts;

constexpr std::size_t kBlock = 1 << 18;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string Label(std::uint64_t bytes) {
  const std::pair<std::uint64_t, const char*> units[] = {
      {1000000000, "G"}, {1000000, "M"}, {1000, "K"}};
  for (const auto& [unit, name] : units) {
    if (bytes % unit == 0) return std::to_string(bytes / unit) + name;
  }
  return std::to_string(bytes);
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// --- The floors
// -------------------------------------------------------------------

std::vector<char>& Block() {
  static std::vector<char> block(kBlock);
  return block;
}

// Reads the file to its end and counts its line ends.
std::uint64_t CountLines(const std::string& path) {
  std::vector<char>& block = Block();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::uint64_t lines = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got <= 0) break;
    const char* p = block.data();
    const char* end = p + got;
    while ((p = static_cast<const char*>(std::memchr(
                p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  ::close(fd);
  return lines;
}

// Inflates a gzip file (of one or more members) and drops its bytes; the
// bytes it gave.
std::uint64_t Inflate(const std::string& path) {
  static std::vector<unsigned char> in(kBlock);
  std::vector<char>& out = Block();
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    ::close(fd);
    return 0;
  }
  std::uint64_t total = 0;
  bool done = false;
  while (!done) {
    const ssize_t got = ::read(fd, in.data(), in.size());
    if (got <= 0) break;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in > 0) {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&z, Z_NO_FLUSH);
      total += out.size() - z.avail_out;
      if (result == Z_STREAM_END) {
        if (z.avail_in == 0) break;
        inflateReset(&z);  // another member follows
      } else if (result != Z_OK) {
        done = true;
        break;
      }
    }
  }
  inflateEnd(&z);
  ::close(fd);
  return total;
}

// --- Logs
// --------------------------------------------------------------------------

struct Log {
  std::uint64_t size = 0;  // asked for
  std::string label;
  std::string plain, gzip;
  BinkdLogCounts counts;
  double generated_s = -1;  // -1: found in the folder
};

bool SaveCounts(const std::string& path, const BinkdLogCounts& c) {
  std::ofstream out(path);
  out << c.bytes << ' ' << c.lines << ' ' << c.blank_lines << ' ' << c.sessions
      << ' ' << c.incoming << ' ' << c.outgoing << ' ' << c.aborted << ' '
      << c.killed << ' ' << c.calls_not_connected << ' ' << c.links << ' '
      << c.bytes_sent << ' ' << c.bytes_received << ' ' << c.daemon_starts
      << ' ' << c.poll_clients << ' ' << c.first_day.year << ' '
      << c.first_day.month << ' ' << c.first_day.day << ' ' << c.last_day.year
      << ' ' << c.last_day.month << ' ' << c.last_day.day << '\n';
  return static_cast<bool>(out);
}

bool LoadCounts(const std::string& path, BinkdLogCounts* c) {
  std::ifstream in(path);
  in >> c->bytes >> c->lines >> c->blank_lines >> c->sessions >> c->incoming >>
      c->outgoing >> c->aborted >> c->killed >> c->calls_not_connected >>
      c->links >> c->bytes_sent >> c->bytes_received >> c->daemon_starts >>
      c->poll_clients >> c->first_day.year >> c->first_day.month >>
      c->first_day.day >> c->last_day.year >> c->last_day.month >>
      c->last_day.day;
  return static_cast<bool>(in);
}

// The log of `size` bytes in the folder, written when missing.
Log LogOf(const std::string& folder, std::uint64_t size, std::uint64_t seed) {
  Log log;
  log.size = size;
  log.label = Label(size);
  const std::string stem =
      folder + "/binkd-" + log.label + "-s" + std::to_string(seed) + "-v" +
      std::to_string(kavmir_test::kBinkdLogGeneratorVersion);
  log.plain = stem + ".log";
  log.gzip = stem + ".log.gz";
  const std::string counts = stem + ".counts";
  if (fs::exists(log.plain) && fs::exists(log.gzip) &&
      LoadCounts(counts, &log.counts)) {
    return log;
  }
  std::fprintf(stderr, "writing %s and %s\n", log.plain.c_str(),
               log.gzip.c_str());
  kavmir_test::BinkdLogOptions options;
  options.seed = seed;
  options.bytes = size;
  std::string error;
  const Clock::time_point start = Clock::now();
  if (!kavmir_test::WriteBinkdLogFiles(options, log.plain + ".part",
                                       log.gzip + ".part", &log.counts,
                                       &error) ||
      !SaveCounts(counts, log.counts)) {
    std::fprintf(stderr, "cannot write the log: %s\n", error.c_str());
    std::exit(2);
  }
  log.generated_s = Seconds(Clock::now() - start);
  fs::rename(log.plain + ".part", log.plain);
  fs::rename(log.gzip + ".part", log.gzip);
  return log;
}

// --- The import
// --------------------------------------------------------------------

kavmir_import::ImportOptions OptionsOf(const std::string& path,
                                       const std::string& out_dir,
                                       std::int64_t year) {
  kavmir_import::ImportOptions options;
  options.logs = {path};
  options.out_dir = out_dir;
  options.year = year;
  options.today = {year + 3, 1, 1};
  return options;  // the zone: UTC
}

// Where the import's counts differ from the generator's; "ok" when none.
std::string Check(const kavmir_import::ImportResult& result,
                  const BinkdLogCounts& c) {
  if (result.status != kavmir_import::ImportStatus::kDone) {
    return "failed: " + result.error;
  }
  const kavmir_import::ImportCounts& r = result.counts;
  std::string wrong;
  const auto compare = [&](const char* what, std::int64_t got,
                           std::int64_t want) {
    if (got != want) {
      wrong += std::string(wrong.empty() ? "" : ", ") + what + " " +
               std::to_string(got) + " not " + std::to_string(want);
    }
  };
  compare("sessions", r.sessions, c.sessions);
  compare("in", r.incoming, c.incoming);
  compare("out", r.outgoing, c.outgoing);
  compare("aborted", r.aborted, c.aborted);
  compare("links", r.links, c.links);
  compare("calls", r.calls_not_connected, c.calls_not_connected);
  compare("lines", r.lines_read, c.lines);
  compare("not understood", r.lines_not_understood, 0);
  return wrong.empty() ? "ok" : wrong;
}

// --- Child processes
// ------------------------------------------------------------------

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

// Runs `args` (args[0] the program) and waits for it: its wall time and
// its peak resident size.
ChildRun RunChild(const std::vector<std::string>& args,
                  const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  ChildRun run;
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = Seconds(Clock::now() - start);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

// --- Measuring
// ----------------------------------------------------------------------------

struct Row {
  std::string label;
  std::string form;
  std::uint64_t file_bytes = 0;
  std::uint64_t log_bytes = 0;
  std::int64_t lines = 0;
  std::int64_t sessions = 0;
  double floor_s = 1e30;
  double import_s = 1e30;
  long peak_kib = 0;
  std::string check;
};

struct ReportRow {
  std::string label;
  std::uint64_t bytes = 0;
  double seconds = 1e30;
  long peak_kib = 0;
  std::uint64_t report_bytes = 0;
  bool ok = true;
};

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // The child that imports once, for its peak memory; and the one that
  // does nothing, for the baseline.
  if (argc == 5 && std::strcmp(argv[1], "--child-import") == 0) {
    const kavmir_import::ImportResult result = kavmir_import::ImportBinkdLogs(
        OptionsOf(argv[2], argv[3], std::atoll(argv[4])));
    return result.status == kavmir_import::ImportStatus::kDone ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--child-idle") == 0) return 0;

  std::vector<std::uint64_t> sizes = {100000000, 1000000000};
  std::vector<std::string> forms = {"plain", "gz"};
  int repeat = 3;
  std::string folder = (fs::temp_directory_path() / "kavmir-bench").string();
  std::string markdown;
  std::uint64_t report_size = 1000000000;
  std::uint64_t seed = 2026;
  std::string program = (fs::path(Self()).parent_path() / "kavmir-report");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--sizes") {
      sizes.clear();
      for (const std::string& size : Split(value)) {
        sizes.push_back(kavmir_test::ParseByteSize(size));
      }
    } else if (option == "--forms") {
      forms = Split(value);
    } else if (option == "--repeat") {
      repeat = std::max(1, std::atoi(value.c_str()));
    } else if (option == "--folder") {
      folder = value;
    } else if (option == "--markdown") {
      markdown = value;
    } else if (option == "--report-size") {
      report_size = kavmir_test::ParseByteSize(value);
    } else if (option == "--seed") {
      seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (option == "--kavmir-report") {
      program = value;
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  fs::create_directories(folder);
  folder = fs::absolute(folder).string();
  const std::string self = Self();

  std::vector<Log> logs;
  for (const std::uint64_t size : sizes) {
    if (size == 0) {
      std::fprintf(stderr, "a size is 0 or not a size\n");
      return 2;
    }
    logs.push_back(LogOf(folder, size, seed));
  }

  bool all_ok = true;
  std::vector<Row> rows;
  std::vector<ReportRow> reports;
  for (const Log& log : logs) {
    const std::int64_t year = log.counts.first_day.year;
    std::vector<Row> these;
    for (const std::string& form : forms) {
      Row row;
      row.label = log.label;
      row.form = form;
      const std::string& path = form == "gz" ? log.gzip : log.plain;
      row.file_bytes = fs::file_size(path);
      row.log_bytes = log.counts.bytes;
      row.lines = log.counts.lines;
      these.push_back(row);
    }
    for (int r = 0; r < repeat; ++r) {
      for (Row& row : these) {
        const bool gz = row.form == "gz";
        const std::string& path = gz ? log.gzip : log.plain;
        const std::string out = folder + "/work-" + log.label + "-" + row.form;
        fs::create_directories(out);
        Clock::time_point start = Clock::now();
        const std::uint64_t floor_units = gz ? Inflate(path) : CountLines(path);
        row.floor_s = std::min(row.floor_s, Seconds(Clock::now() - start));
        if (floor_units !=
            (gz ? log.counts.bytes
                : static_cast<std::uint64_t>(log.counts.lines))) {
          std::fprintf(stderr, "the floor of %s read %llu, not all\n",
                       path.c_str(),
                       static_cast<unsigned long long>(floor_units));
          all_ok = false;
        }
        start = Clock::now();
        const kavmir_import::ImportResult result =
            kavmir_import::ImportBinkdLogs(OptionsOf(path, out, year));
        row.import_s = std::min(row.import_s, Seconds(Clock::now() - start));
        row.check = Check(result, log.counts);
        row.sessions = result.counts.sessions;
        if (row.check != "ok") all_ok = false;
        fs::remove_all(out);
      }
    }
    for (Row& row : these) {
      const std::string out = folder + "/work-" + log.label + "-" + row.form;
      fs::create_directories(out);
      const ChildRun run = RunChild({self, "--child-import",
                                     row.form == "gz" ? log.gzip : log.plain,
                                     out, std::to_string(year)});
      row.peak_kib = run.ok ? run.peak_kib : -1;
      if (!run.ok) all_ok = false;
      fs::remove_all(out);
      std::fprintf(stderr, "%s %s: floor %.1f ms, import %.1f ms, %s\n",
                   row.label.c_str(), row.form.c_str(), row.floor_s * 1e3,
                   row.import_s * 1e3, row.check.c_str());
      rows.push_back(row);
    }
    if (log.size == report_size) {
      ReportRow report;
      report.label = log.label;
      report.bytes = log.counts.bytes;
      const std::string file = folder + "/report-" + log.label + ".txt";
      for (int r = 0; r < repeat; ++r) {
        const ChildRun run = RunChild({program, "report", "binkd", "--year",
                                       std::to_string(year), "--timezone",
                                       "UTC", "--report", file, log.plain});
        report.ok = report.ok && run.ok;
        report.seconds = std::min(report.seconds, run.seconds);
        report.peak_kib = std::max(report.peak_kib, run.peak_kib);
        report.report_bytes = fs::exists(file) ? fs::file_size(file) : 0;
        fs::remove(file);
      }
      if (!report.ok) all_ok = false;
      std::fprintf(stderr, "report %s: %.2f s\n", report.label.c_str(),
                   report.seconds);
      reports.push_back(report);
    }
  }
  const ChildRun idle = RunChild({self, "--child-idle"});

  std::string out;
  out +=
      "| Log | Form | File MB | Lines | Sessions | Floor ms | Import ms | "
      "Import MB/s | Ratio | Peak RSS KiB | Counts |\n";
  out += "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
  for (const Row& r : rows) {
    out += "| " + r.label + " | " + r.form + " | " +
           Fixed(static_cast<double>(r.file_bytes) / 1e6, 1) + " | " +
           std::to_string(r.lines) + " | " + std::to_string(r.sessions) +
           " | " + Fixed(r.floor_s * 1e3, 1) + " | " +
           Fixed(r.import_s * 1e3, 1) + " | " +
           Fixed(static_cast<double>(r.log_bytes) / 1e6 / r.import_s, 0) +
           " | " + Fixed(r.import_s / r.floor_s, 2) + " | " +
           std::to_string(r.peak_kib) + " | " + r.check + " |\n";
  }
  out += "\nPeak RSS of a child that does nothing: " +
         std::to_string(idle.peak_kib) + " KiB.\n";
  // Memory against the size of the log: each form's peak over the sizes.
  for (const std::string& form : forms) {
    std::string line;
    long first = -1;
    for (const Row& r : rows) {
      if (r.form != form) continue;
      if (first < 0) first = r.peak_kib;
      line += (line.empty() ? "" : ", ") + r.label + " " +
              std::to_string(r.peak_kib) + " KiB";
      if (r.peak_kib != first) {
        line += " (" + std::string(r.peak_kib > first ? "+" : "") +
                std::to_string(r.peak_kib - first) + ")";
      }
    }
    out += "Peak RSS of the import, " + form + ": " + line + ".\n";
  }
  if (!reports.empty()) {
    out +=
        "\n| Report of | Log MB | `kavmir-report report binkd` s | Peak RSS "
        "KiB | Report KB |\n|---|---:|---:|---:|---:|\n";
    for (const ReportRow& r : reports) {
      out += "| " + r.label + " | " +
             Fixed(static_cast<double>(r.bytes) / 1e6, 1) + " | " +
             (r.ok ? Fixed(r.seconds, 2) : std::string("failed")) + " | " +
             std::to_string(r.peak_kib) + " | " +
             Fixed(static_cast<double>(r.report_bytes) / 1e3, 1) + " |\n";
    }
  }
  for (const Log& log : logs) {
    if (log.generated_s >= 0) {
      out += "\nGenerated " + log.label + " (plain and gzip) in " +
             Fixed(log.generated_s, 1) + " s.";
    }
  }
  out += "\n";
  std::fputs(out.c_str(), stdout);
  if (!markdown.empty()) std::ofstream(markdown) << out;
  return all_ok ? 0 : 1;
}
