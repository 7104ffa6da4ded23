// SPDX-License-Identifier: MIT
//
// The sample work files of examples/, built into the program so that
// `kavmir-report demo` needs no source tree.

#ifndef KAVMIR_TOOLS_KAVMIR_REPORT_EXAMPLES_DATA_H_
#define KAVMIR_TOOLS_KAVMIR_REPORT_EXAMPLES_DATA_H_

#include <span>
#include <string_view>

namespace kavmir_report {

struct EmbeddedFile {
  std::string_view name;   // file name, without a folder
  std::string_view bytes;  // the file's bytes
};

// Defined in the source that the build generates from examples/.
extern const std::span<const EmbeddedFile> kExampleFiles;

}  // namespace kavmir_report

#endif  // KAVMIR_TOOLS_KAVMIR_REPORT_EXAMPLES_DATA_H_
