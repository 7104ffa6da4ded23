// SPDX-License-Identifier: MIT
//
// Fixed texts handed to the host by number: month names, weekday names and
// the captions of report sections, in the report's own encoding.

#ifndef KAVMIR_PAGE_NAMES_H_
#define KAVMIR_PAGE_NAMES_H_

#include <cstdint>
#include <string_view>

namespace kavmir {

// The text of a number; the empty text for a number without one.
std::string_view MonthName(std::int32_t number);       // 1..12
std::string_view DayOfWeekName(std::int32_t number);   // 0 = Sunday .. 6
std::string_view SectionCaption(std::int32_t number);  // 1..21, with gaps

}  // namespace kavmir

#endif  // KAVMIR_PAGE_NAMES_H_
