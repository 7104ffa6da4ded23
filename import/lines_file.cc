// SPDX-License-Identifier: MIT

#include "lines_file.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "cp866.h"

namespace kavmir_import {
namespace {

// Only spaces and tabs are dropped, at both ends; a text of blanks gives an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool ParseRow(std::string_view row, LineRecord* record, std::string* error) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The row is split at every "|", so empty fields are kept and no field can contain "|". For
  // example, "a | 1 | 2" gives three fields and is refused.
  while (true) {
    const std::size_t bar = row.find('|', start);
    fields.push_back(Trim(row.substr(start, bar == std::string_view::npos
                                                ? std::string_view::npos
                                                : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (fields.size() != 4) {
    *error =
        "want four fields (name | days back | from hour | to hour), "
        "found " +
        std::to_string(fields.size());
    return false;
  }
  std::string name, from, to;
  // Conversion comes before the length checks because each CP866 character is one byte. So the 255
  // and two-character limits count characters, not UTF-8 bytes.
  if (!Utf8ToCp866(fields[0], &name) || !Utf8ToCp866(fields[2], &from) ||
      !Utf8ToCp866(fields[3], &to)) {
    *error = "a text is not UTF-8 or holds a character CP866 lacks";
    return false;
  }
  if (name.size() > 255) {
    *error = "the name is longer than 255 characters";
    return false;
  }
  if (from.size() > 2 || to.size() > 2) {
    *error = "an hour takes at most two characters";
    return false;
  }
  std::int32_t days_back = 0;
  const std::string_view days = fields[1];
  const auto [end, ec] =
      std::from_chars(days.data(), days.data() + days.size(), days_back);
  // from_chars refuses an empty field, a leading "+", trailing characters such as "1x", and values
  // outside int32_t such as 99999999999. Spaces were already trimmed off.
  if (days.empty() || ec != std::errc() || end != days.data() + days.size()) {
    *error = "days back '" + std::string(days) + "' is not a 32-bit integer";
    return false;
  }
  // The record is zeroed whole, so every byte the setters below do not write stays 0.
  std::memset(record, 0, sizeof *record);
  // The lengths were checked above: every text fits its field whole.
  KavmirSetShortText(record->LineName, sizeof record->LineName, name.data(),
                     name.size());
  // The cast keeps the two's-complement bits. For example, -2 becomes 0xFFFFFFFE and is stored as
  // FE FF FF FF.
  const auto days_bits = static_cast<std::uint32_t>(days_back);
  for (std::size_t i = 0; i < 4; ++i) {  // little-endian
    record->DaysBack[i] = static_cast<std::uint8_t>(days_bits >> (8 * i));
  }
  KavmirSetShortText(record->FromHour, sizeof record->FromHour, from.data(),
                     from.size());
  KavmirSetShortText(record->ToHour, sizeof record->ToHour, to.data(),
                     to.size());
  return true;
}

}  // namespace

bool ParseLinesFile(std::string_view text, std::vector<LineRecord>* records,
                    std::string* error) {
  // On failure, the records parsed before the bad row stay in *records.
  records->clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t row_number = 0;
  while (!text.empty()) {
    // Blank and comment rows are counted too, so the number in an error is the row's place in the
    // file.
    ++row_number;
    const std::size_t newline = text.find('\n');
    std::string_view row = text.substr(0, newline);
    // A last row without a final newline is still parsed.
    text.remove_prefix(newline == std::string_view::npos ? text.size()
                                                         : newline + 1);
    // The CR of a CR LF ending is removed before trimming, so it is not left in the last field.
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    const std::string_view trimmed = Trim(row);
    // The "#" test comes after trimming, so indented comments are skipped too. A "#" later in a
    // row is kept as text.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    LineRecord record;
    if (!ParseRow(trimmed, &record, error)) {
      *error = "row " + std::to_string(row_number) + ": " + *error;
      return false;
    }
    records->push_back(record);
  }
  return true;
}

}  // namespace kavmir_import
