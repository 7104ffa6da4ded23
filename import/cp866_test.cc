// SPDX-License-Identifier: MIT
//
// The code page table against glibc's iconv, and the screen form of a
// report.

#include "cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

namespace kavmir_import {
namespace {

using namespace std::string_view_literals;

// glibc's conversion of one CP866 byte to UTF-8.
std::string IconvOf(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP866");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  EXPECT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left),
            static_cast<std::size_t>(-1))
      << "byte " << int{byte};
  iconv_close(cd);
  return std::string(out, sizeof out - out_left);
}

TEST(Cp866Test, EveryByteConvertsAsIconvDoesAndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp866ToUtf8(byte);
    EXPECT_EQ(utf8, IconvOf(static_cast<unsigned char>(b))) << "byte " << b;
    std::string back;
    EXPECT_TRUE(Utf8ToCp866(utf8, &back)) << "byte " << b;
    EXPECT_EQ(back, byte) << "byte " << b;
  }
}

TEST(Cp866Test, RefusesWhatCp866CannotHold) {
  std::string out;
  EXPECT_FALSE(Utf8ToCp866("€", &out));             // not in the code page
  EXPECT_FALSE(Utf8ToCp866("\xD0", &out));          // cut sequence
  EXPECT_FALSE(Utf8ToCp866("\xC0\xA0", &out));      // overlong space
  EXPECT_FALSE(Utf8ToCp866("\xED\xA0\x80", &out));  // surrogate
}

TEST(Cp866Test, ScreenTextDrawsControlBytesAndDropsCarriageReturns) {
  // The legend's 0x04, end of file 0x1A, NUL, DEL; CR LF, CR CR LF and a
  // lone LF all end one line; TAB stays.
  EXPECT_EQ(ScreenText("\x04 a\r\nb\r\r\nc\n\x1A\x00\x7F\t"
                       "\xC9\xCD\xBB"sv),
            std::string("♦ a\nb\nc\n→ ⌂\t╔═╗"));
}

}  // namespace
}  // namespace kavmir_import
