// SPDX-License-Identifier: MIT

#include "page/cp866.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <iconv.h>
#endif

namespace kavmir {
namespace {

// The _cp866 literal gives one byte per character, so each expected text has as many bytes as its
// source has characters, and ASCII characters, the backquote and the control byte 0x04 among them,
// come through as themselves.
TEST(Cp866Test, LiteralsBecomeCp866Bytes) {
  EXPECT_EQ("Адpес"_cp866, "\x80\xA4p\xA5\xE1");
  EXPECT_EQ("╔═║│▐▀∙"_cp866, "\xC9\xCD\xBA\xB3\xDE\xDF\xF9");
  EXPECT_EQ("plug`in \x04"_cp866, "plug`in \x04");
}

TEST(Cp866Test, RunTimeConversionRefusesForeignCharacters) {
  std::string out;
  EXPECT_TRUE(Utf8ToCp866("Hоябpь", &out));
  EXPECT_EQ(out, "H\xAE\xEF\xA1p\xEC");
  // A character that has no CP866 byte makes the conversion report false.
  EXPECT_FALSE(Utf8ToCp866("€", &out));
  EXPECT_FALSE(Utf8ToCp866("\xD0", &out));  // cut-short sequence
}

#if !defined(_WIN32)
// The table agrees with the C library's own CP866 converter.
TEST(Cp866Test, TableMatchesIconv) {
  iconv_t cd = iconv_open("UTF-32LE", "CP866");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Walks the 128 upper bytes 0x80 to 0xFF one at a time, setting each against kCp866High[i]; each
  // byte becomes one 32-bit code unit, so the output buffer holds exactly one.
  for (int i = 0; i < 128; ++i) {
    char in = static_cast<char>(0x80 + i);
    char32_t out = 0;
    char* in_p = &in;
    std::size_t in_left = 1;
    char* out_p = reinterpret_cast<char*>(&out);
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left),
              static_cast<std::size_t>(-1));
    EXPECT_EQ(out, kCp866High[i]) << "byte " << 0x80 + i;
  }
  iconv_close(cd);
}
#endif

}  // namespace
}  // namespace kavmir
