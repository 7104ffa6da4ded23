#include "textfile/platform.h"

namespace kavmir::platform {
namespace {
Platform* test_platform = nullptr;
}  // namespace

Platform* CurrentPlatform() {
  return test_platform != nullptr ? test_platform : Platform::Default();
}

void SetPlatformForTesting(Platform* platform) { test_platform = platform; }

}  // namespace kavmir::platform
