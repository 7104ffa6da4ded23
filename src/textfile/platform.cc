// SPDX-License-Identifier: MIT

#include "textfile/platform.h"

namespace kavmir::platform {
namespace {
// Null while no test platform is in place, so CurrentPlatform falls back to the build's own
// backend.
Platform* test_platform = nullptr;
}  // namespace

Platform* CurrentPlatform() {
  return test_platform != nullptr ? test_platform : Platform::Default();
}

Platform* SetPlatformForTesting(Platform* platform) {
  Platform* replaced = test_platform;
  test_platform = platform;
  return replaced;
}

bool UsablePath(std::string_view path, std::string* c_path) {
  // A NUL would cut the C string short and name another file, so such paths are refused.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  c_path->assign(path);
  return true;
}

}  // namespace kavmir::platform
