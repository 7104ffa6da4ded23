// SPDX-License-Identifier: MIT
//
// The lines file of the `lines` subcommand: the Dial-Up lines of the
// station, one line record per row, in UTF-8.
//
//   # comment
//   Modem 1 (33600, around the clock) | 7 | 00 | 24
//
// Each row holds four fields separated by "|": the line's name, the days
// back (a decimal integer, negative allowed), the first hour and the last
// hour (texts of at most two characters, either may be empty). Spaces
// around a field are dropped. Blank rows and rows whose first non-blank
// character is "#" are skipped; a UTF-8 byte order mark and CR before LF
// are allowed. Texts are converted to CP866 (the name takes at most 255
// bytes).

#ifndef KAVMIR_IMPORT_LINES_FILE_H_
#define KAVMIR_IMPORT_LINES_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "kavmir/kavmir.h"

namespace kavmir_import {

// Parses the text of a lines file into records (every byte the library does
// not read is 0). On a bad row returns false, with "row N: reason" in
// *error.
[[nodiscard]] bool ParseLinesFile(std::string_view text,
                                  std::vector<LineRecord>* records,
                                  std::string* error);

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_LINES_FILE_H_
