// SPDX-License-Identifier: MIT
//
// Clock texts added as texts, the way a host program adds them: the plain
// forms whose results the library's sums of ClockParts must give. Tests
// hold the two to each other, and the benchmark times both.

#ifndef KAVMIR_TEST_CLOCK_TEXTS_H_
#define KAVMIR_TEST_CLOCK_TEXTS_H_

#include <cstdint>
#include <string_view>

#include "base/arithmetic.h"
#include "base/short_text.h"
#include "page/format.h"

namespace kavmir_test {

// Minutes as a clock text without wrap: 61 gives 01:01, 6000 gives 100:00.
// A negative count takes the same rule (truncating division), e.g. -61
// gives -1:-1; valid clock texts never produce one.
inline kavmir::ShortText MinutesToClock(std::int32_t minutes) {
  return kavmir::JoinClock(kavmir::PartsOfMinutes(minutes));
}

// Sum of two durations, hours growing without limit.
inline kavmir::ShortText AddDurations(std::string_view a, std::string_view b) {
  return MinutesToClock(
      kavmir::WrapAdd(kavmir::ClockToMinutes(a), kavmir::ClockToMinutes(b)));
}

// Sum of two clock times modulo 24 hours.
inline kavmir::ShortText AddClockTimes(std::string_view a, std::string_view b) {
  return kavmir::JoinClock(
      kavmir::AddClockParts(kavmir::SplitClock(a), kavmir::SplitClock(b)));
}

}  // namespace kavmir_test

#endif  // KAVMIR_TEST_CLOCK_TEXTS_H_
