// SPDX-License-Identifier: MIT
//
// The temporary folders of the running program, known by name so that a
// stop can remove them while the work that made them is still under way.
//
// `demo` and `report` keep everything they make in such folders: the work
// files, the import's outputs and spool, the report until it is whole
// (with the library's journal beside it). Once a stop has begun no folder
// can be made, and none is made or moved in between: a folder removed by
// the stop cannot come back, and whatever is later written into it fails.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_TEMPORARIES_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_TEMPORARIES_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kavmir_report {

class Temporaries {
 public:
  // Makes the folder `path` and keeps its name; false when it exists or
  // cannot be made (*error says why), or when a stop has begun.
  [[nodiscard]] static bool MakeFolder(const std::filesystem::path& path,
                                       std::string* error);

  // Removes a folder made by MakeFolder with everything in it, and forgets
  // it.
  static void RemoveFolder(const std::filesystem::path& path);

  // Runs `step` unless a stop has begun, with stops held off until it
  // returns (the move of a finished report into its place). False when a
  // stop had begun, else what `step` returned.
  [[nodiscard]] static bool UnlessStopping(const std::function<bool()>& step);

  // True once a stop has begun: work that checks it gives up.
  static bool Stopping();

  // Begins a stop and removes every folder made by MakeFolder; true when
  // none is left.
  static bool RemoveAllForStop();
};

// A temporary folder in the system's folder for temporary files, removed
// with its files when this goes away (or by a stop).
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "kavmir-");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string path() const { return path_.string(); }
  std::string File(std::string_view name) const {
    return (path_ / std::string(name)).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_TEMPORARIES_H_
