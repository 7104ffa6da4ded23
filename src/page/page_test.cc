// SPDX-License-Identifier: MIT

#include "page/page.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace kavmir {
namespace {

using kavmir_test::Cp;
using kavmir_test::CrLf;
using kavmir_test::Rep;
using kavmir_test::Spaces;
using kavmir_test::TempDir;

// Runs `write` on an empty report and returns what it wrote.
template <typename Write>
std::string Written(Write write) {
  // The report file is created empty before it is opened for appending, so the text read back
  // holds exactly what `write` produced.
  TempDir dir;
  dir.Write("report.txt", "");
  TextFile report;
  EXPECT_TRUE(report.OpenForAppend(ShortText(dir.Path("report.txt"))));
  write(report);
  EXPECT_TRUE(report.Close());
  // A report file that cannot be read back yields "<missing>", which no expected text equals, so
  // the comparison fails.
  return dir.Read("report.txt").value_or("<missing>");
}

// Worked indents: 18 gives 40 - 9 = 31; 1 gives 40 - round(0.5) = 40 - 0; 75 gives 40 -
// round(37.5) = 40 - 38 = 2; 77 gives 40 - round(38.5) = 40 - 38 = 2; 79 gives 40 - 40 = 0; 200
// would be negative, so no indent.
TEST(WriteCentredTest, IndentIsFortyLessHalfTheLengthRoundedToEven) {
  struct Case {
    std::size_t length;
    std::size_t indent;
  } cases[] = {{0, 40}, {1, 40}, {2, 39}, {18, 31}, {75, 2},
               {77, 2}, {79, 0}, {80, 0}, {200, 0}};
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    EXPECT_EQ(Written([&](TextFile& r) { WriteCentred(r, text); }),
              Spaces(c.indent) + text + "\r\n")
        << c.length;
  }
}

TEST(TableFrameTest, FrameLinesFollowTheCaptions) {
  // Each caption's width sets its column: " 1 " gives three "═" and "Abcd" gives four, with one
  // tee between them.
  TableFrame frame = BuildTableFrame({" 1 ", "Abcd"});
  EXPECT_EQ(frame.top_border.view(), Cp("╔═══╤════╗"));
  EXPECT_EQ(frame.caption_row.view(), Cp("║ 1 │Abcd║"));
  EXPECT_EQ(frame.separator_row.view(), Cp("╟───┼────╢"));
  EXPECT_EQ(frame.closing_row.view(), Cp("╚═══╧════╝"));

  // With no captions the top border is the single "╔", so its first and last character are the
  // same; the last-character rule runs after the first-character rule and wins, giving "╢" and
  // "╝".
  TableFrame none = BuildTableFrame({});
  EXPECT_EQ(none.top_border.view(), Cp("╔"));
  EXPECT_EQ(none.caption_row.view(), Cp("║"));
  EXPECT_EQ(none.separator_row.view(), Cp("╢"));
  EXPECT_EQ(none.closing_row.view(), Cp("╝"));
}

TEST(TableFrameTest, RowsTurnTheirLastBarIntoTheEdge) {
  // Without a cell, Finish skips the replacement and the row stays the lone edge.
  EXPECT_EQ(RowBuilder().Finish().view(), Cp("║"));
  // An empty cell still adds its bar: "║ab│" then "│", whose final bar becomes "║".
  EXPECT_EQ(RowBuilder().AddCell("ab").AddCell("").Finish().view(),
            Cp("║ab│║"));
  // A row past 255 characters is capped like every built text.
  RowBuilder wide;
  // 30 cells of 11 characters plus the edge would be 331 characters; the cap keeps 255, which is
  // 23 whole cells and the first digit of the 24th, and that digit is turned into "║".
  for (int i = 0; i < 30; ++i) wide.AddCell("0123456789");
  ShortText row = wide.Finish();
  EXPECT_EQ(row.size(), 255u);
  EXPECT_EQ(row.view().substr(250), Cp("789│║"));
}

TEST(WriteTableHeadTest, WritesThreeCentredLines) {
  // The framed "Abcd" is 6 characters wide, so each line is indented by 40 - 3 = 37.
  TableFrame frame = BuildTableFrame({"Abcd"});
  EXPECT_EQ(Written([&](TextFile& r) { WriteTableHead(r, frame); }),
            CrLf({Spaces(37) + "╔════╗", Spaces(37) + "║Abcd║",
                  Spaces(37) + "╟────╢"}));
}

// An empty title still gets one space of padding on each side, so the box is 4 wide and stands at
// 38.
TEST(BoxedTitleTest, EmptyTitle) {
  EXPECT_EQ(Written([](TextFile& r) { WriteBoxedTitle(r, ""); }),
            CrLf({"", Spaces(38) + "┌──┐ ", Spaces(38) + "│  │▐",
                  Spaces(38) + "└──┘▐", Spaces(38) + "  ▀▀▀", ""}));
}

// The 7-character title plus its padding makes 9 "─"; the shadow is a "▐" right of the box's lower
// two lines and a row of "▀" shifted two columns right.
TEST(BoxedTitleTest, ShadowFallsToTheLowerRight) {
  EXPECT_EQ(
      Written([](TextFile& r) { WriteBoxedTitle(r, Cp("Сpедняя")); }),
      CrLf({"", Spaces(34) + "┌" + Rep("─", 9) + "┐ ",
            Spaces(34) + "│ Сpедняя │▐", Spaces(34) + "└" + Rep("─", 9) + "┘▐",
            Spaces(34) + "  " + Rep("▀", 10), ""}));
}

// Legend lines are not centred: the header starts with two spaces and key lines with twelve.
TEST(LegendTest, HeaderAndKeyLinesAtTheMargin) {
  EXPECT_EQ(Written([](TextFile& r) {
              WriteLegendHeader(r);
              WriteLegendLine(r, "1", Cp("Статус"));
            }),
            CrLf({"  \x04  Легенда:", "            1 - Статус"}));
}

// A text of 17 in 18 gets a single leading space and no trailing pad, since the lead already fills
// the field.
TEST(CentreInFieldTest, LeadIsHalfTheWidthLessHalfTheLengthRoundedToEven) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* want;
  } cases[] = {
      {"abcdefghijklmnop", 18, " abcdefghijklmnop "},  // 16: 1 and 1
      {"abcdefghijklm", 18, "   abcdefghijklm  "},     // 13: 9 - 6 = 3, 2
      {"abcdefghijklmno", 18, " abcdefghijklmno  "},   // 15: 9 - 8 = 1, 2
      {"abcde", 18, "       abcde      "},             // 5: 9 - 2 = 7, 6
      {"abcdefg", 18, "     abcdefg      "},           // 7: 9 - 4 = 5, 6
      {"a", 18, "         a        "},                 // 1: 9 - 0 = 9, 8
      {"", 18, "                  "},
      {"abcdefghijklmnopq", 18, " abcdefghijklmnopq"},  // 17: 9 - 8 = 1
      {"abcdefghijklmnopqr", 18, "abcdefghijklmnopqr"},
      {"abcdefghijklmnopqrst", 18, "abcdefghijklmnopqrst"},  // never cut
      {"abc", 5, "abc  "},  // round(2.5) - round(1.5) = 2 - 2 = 0
      {"a", 5, "  a  "},    // 2 - 0 = 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentreInField(ShortText(c.text), c.width).view(), c.want)
        << '"' << c.text << "\" in " << c.width;
  }
}

}  // namespace
}  // namespace kavmir
