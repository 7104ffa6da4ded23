// SPDX-License-Identifier: MIT
//
// Writes a generated binkd log (tests/support/binkd_log_generator.h).
//
//   kavmir_binkd_log_generator --size 100M --out binkd.log [--gzip FILE]
//       [--seed N] [--start 2025-12-01] [--loglevel 4] [--links 300]
//       [--sessions-per-day 1800]
//
// Sizes are decimal (100M is 10^8 bytes); the log ends at the first line
// past the size on which no session is open. --gzip writes the same log
// compressed (as gzip -6 does) beside or instead of the plain one (--out
// may then be left out). Prints what the log holds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "binkd_log_generator.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kavmir_binkd_log_generator --size 100M [--out FILE] "
               "[--gzip FILE] [--seed N] [--start YYYY-MM-DD] [--loglevel "
               "2..4] [--links N] [--sessions-per-day N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kavmir_test::BinkdLogOptions options;
  std::string out, gzip;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[i + 1];
    if (option == "--size") {
      options.bytes = kavmir_test::ParseByteSize(value);
      if (options.bytes == 0) return Usage();
    } else if (option == "--out") {
      out = value;
    } else if (option == "--gzip") {
      gzip = value;
    } else if (option == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (option == "--start") {
      int year = 0, month = 0, day = 0;
      if (std::sscanf(value.c_str(), "%d-%d-%d", &year, &month, &day) != 3) {
        return Usage();
      }
      options.first_day = {year, month, day};
    } else if (option == "--loglevel") {
      options.loglevel = std::atoi(value.c_str());
      if (options.loglevel < 2 || options.loglevel > 4) return Usage();
    } else if (option == "--links") {
      options.links = std::atoi(value.c_str());
    } else if (option == "--sessions-per-day") {
      options.sessions_per_day = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }
  if (out.empty() && gzip.empty()) return Usage();
  const auto start = std::chrono::steady_clock::now();
  kavmir_test::BinkdLogCounts c;
  std::string error;
  if (!kavmir_test::WriteBinkdLogFiles(options, out, gzip, &c, &error)) {
    std::fprintf(stderr, "kavmir_binkd_log_generator: %s\n", error.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf(
      "%llu bytes, %lld lines (%lld blank) in %.2f s; %04lld-%02d-%02d to "
      "%04lld-%02d-%02d\n"
      "%lld sessions (%lld in, %lld out, %lld aborted, %lld killed), %lld "
      "calls never connected, %lld links, %llu bytes sent, %llu received; "
      "%lld daemon starts, %lld poll clients\n",
      static_cast<unsigned long long>(c.bytes), static_cast<long long>(c.lines),
      static_cast<long long>(c.blank_lines), seconds,
      static_cast<long long>(c.first_day.year), c.first_day.month,
      c.first_day.day, static_cast<long long>(c.last_day.year),
      c.last_day.month, c.last_day.day, static_cast<long long>(c.sessions),
      static_cast<long long>(c.incoming), static_cast<long long>(c.outgoing),
      static_cast<long long>(c.aborted), static_cast<long long>(c.killed),
      static_cast<long long>(c.calls_not_connected),
      static_cast<long long>(c.links),
      static_cast<unsigned long long>(c.bytes_sent),
      static_cast<unsigned long long>(c.bytes_received),
      static_cast<long long>(c.daemon_starts),
      static_cast<long long>(c.poll_clients));
  return 0;
}
