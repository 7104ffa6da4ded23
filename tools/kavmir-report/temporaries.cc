// SPDX-License-Identifier: MIT

#include "temporaries.h"

#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace kavmir_report {
namespace fs = std::filesystem;
namespace {

struct Registry {
  std::mutex mutex;
  bool stopping = false;
  std::set<fs::path> folders;
};

// Never destroyed: a stop may use it while the program ends.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Removes `path` with everything in it; true when it is gone. A file that
// the work still going on makes in it meanwhile is removed on the next
// try.
bool RemoveTree(const fs::path& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code ec;
    fs::remove_all(path, ec);
    std::error_code status_ec;
    if (!fs::exists(fs::symlink_status(path, status_ec))) return true;
  }
  return false;
}

}  // namespace

bool Temporaries::MakeFolder(const fs::path& path, std::string* error) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  if (registry.stopping) {
    *error = "the program is stopping";
    return false;
  }
  std::error_code ec;
  if (!fs::create_directory(path, ec)) {
    *error = ec ? ec.message() : "it exists";
    return false;
  }
  registry.folders.insert(path);
  return true;
}

void Temporaries::RemoveFolder(const fs::path& path) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  RemoveTree(path);
  registry.folders.erase(path);
}

bool Temporaries::UnlessStopping(const std::function<bool()>& step) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  if (registry.stopping) return false;
  return step();
}

bool Temporaries::Stopping() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  return registry.stopping;
}

bool Temporaries::RemoveAllForStop() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.stopping = true;
  for (auto it = registry.folders.begin(); it != registry.folders.end();) {
    it = RemoveTree(*it) ? registry.folders.erase(it) : std::next(it);
  }
  return registry.folders.empty();
}

ScratchDir::ScratchDir(std::string_view prefix) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    fs::path candidate =
        base / (std::string(prefix) + std::to_string(random()));
    std::string error;
    if (Temporaries::MakeFolder(candidate, &error)) {
      path_ = candidate;
    } else if (Temporaries::Stopping() || !fs::exists(candidate, ec)) {
      break;  // not a name taken: no other name will do better
    }
  }
}

ScratchDir::~ScratchDir() {
  if (!path_.empty()) Temporaries::RemoveFolder(path_);
}

}  // namespace kavmir_report
