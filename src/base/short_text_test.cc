// SPDX-License-Identifier: MIT

#include "base/short_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace kavmir {
namespace {

TEST(ShortTextTest, KeepsAtMost255Bytes) {
  ShortText text(std::string(300, 'a'));
  EXPECT_EQ(text.size(), 255u);
  text.Append("more").AppendRepeated('b', 10);
  EXPECT_EQ(text.size(), 255u);
  text.Prepend("zz");
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.view().substr(0, 3), "zza");
  EXPECT_EQ(ShortText("ab").PadLeft(1000).size(), 255u);
}

TEST(ShortTextTest, PadsAndCuts) {
  EXPECT_EQ(ShortText("ab").PadRight(4).view(), "ab  ");
  EXPECT_EQ(ShortText("ab").PadLeft(4).view(), "  ab");
  EXPECT_EQ(ShortText("abcdef").PadLeft(4).view(), "abcdef");
  EXPECT_EQ(ShortText("abcdef").FitRight(4).view(), "abcd");
  EXPECT_EQ(ShortText("ab").FitRight(4).view(), "ab  ");
  EXPECT_EQ(ShortText("abc").Substring(1, 10).view(), "bc");
  EXPECT_EQ(ShortText("abc").Substring(5, 1).view(), "");
  EXPECT_EQ(ShortText("abc").Insert(1, "XY").view(), "aXYbc");
  EXPECT_EQ(ShortText("abc").Insert(9, "XY").view(), "abcXY");
}

TEST(ShortTextTest, FieldsAreReadWithinTheirSize) {
  std::uint8_t field[256] = {};
  field[0] = 200;  // claims more than a 3-byte field holds
  field[1] = '2';
  field[2] = '3';
  field[3] = 'X';
  EXPECT_EQ(ShortText::FromField(field, 3).view(), "23");
  field[0] = 1;
  EXPECT_EQ(ShortText::FromField(field, 3).view(), "2");
  field[0] = 3;
  EXPECT_EQ(ShortText::FromField(field).view(), "23X");

  std::uint8_t out[256];
  out[3] = 'q';
  ShortText("hi").StoreInto(out);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 'h');
  EXPECT_EQ(out[3], 'q');  // bytes behind the text are left alone
}

// CopyBytes copies exactly n bytes in each of its size classes (none,
// 1..3, 4..7, 8..16, more) and at their edges: every byte of the source in
// its place, nothing written in front of the copy or behind it.
TEST(ShortTextTest, CopyBytesCopiesExactlyTheBytes) {
  char from[300];
  for (std::size_t i = 0; i < sizeof from; ++i) {
    from[i] = static_cast<char>('A' + i % 53);
  }
  for (const std::size_t n : std::initializer_list<std::size_t>{
           0,  1,  2,  3,  4,  5,  6,  7,  8,   9,  12,
           15, 16, 17, 18, 31, 32, 33, 64, 254, 255}) {
    for (const std::size_t offset :
         std::initializer_list<std::size_t>{0, 1, 3}) {
      char to[300];
      std::memset(to, '.', sizeof to);
      text_detail::CopyBytes(to + 8, from + offset, n);
      EXPECT_EQ(std::string(to, 8), std::string(8, '.')) << n;
      EXPECT_EQ(std::string(to + 8, n), std::string(from + offset, n)) << n;
      EXPECT_EQ(to[8 + n], '.') << n;
    }
  }
}

}  // namespace
}  // namespace kavmir
