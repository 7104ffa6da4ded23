#include "files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace kavmir_report {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in),
                    std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string_view AppendedPart(std::string_view before, std::string_view after) {
  std::size_t common = 0;
  while (common < before.size() && common < after.size() &&
         before[common] == after[common]) {
    ++common;
  }
  return after.substr(common);
}

bool WriteStdout(std::string_view bytes) {
#if defined(_WIN32)
  static const bool binary = (_setmode(_fileno(stdout), _O_BINARY), true);
  (void)binary;
#endif
  if (bytes.empty()) return true;
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace kavmir_report
