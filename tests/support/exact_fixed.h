// SPDX-License-Identifier: MIT
//
// The exact reference of FormatFixed, kept for tests: every double expanded
// exactly, then rounded as FormatFixed rounds. Slow; not in the library.

#ifndef KAVMIR_TESTS_SUPPORT_EXACT_FIXED_H_
#define KAVMIR_TESTS_SUPPORT_EXACT_FIXED_H_

#include <string>

namespace kavmir_test {

// What FormatFixed(x, width, decimals) must give.
std::string ExactFormatFixed(double x, int width, int decimals);

}  // namespace kavmir_test

#endif  // KAVMIR_TESTS_SUPPORT_EXACT_FIXED_H_
