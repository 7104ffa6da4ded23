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
  TempDir dir;
  dir.Write("report.txt", "");
  TextFile report;
  EXPECT_TRUE(report.OpenForAppend(ShortText(dir.Path("report.txt"))));
  write(report);
  report.Close();
  return dir.Read("report.txt").value_or("<missing>");
}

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
  TableFrame frame = BuildTableFrame({" 1 ", "Abcd"});
  EXPECT_EQ(frame.top_border.view(), Cp("╔═══╤════╗"));
  EXPECT_EQ(frame.caption_row.view(), Cp("║ 1 │Abcd║"));
  EXPECT_EQ(frame.separator_row.view(), Cp("╟───┼────╢"));
  EXPECT_EQ(frame.closing_row.view(), Cp("╚═══╧════╝"));

  TableFrame none = BuildTableFrame({});
  EXPECT_EQ(none.top_border.view(), Cp("╔"));
  EXPECT_EQ(none.caption_row.view(), Cp("║"));
  EXPECT_EQ(none.separator_row.view(), Cp("╢"));
  EXPECT_EQ(none.closing_row.view(), Cp("╝"));
}

TEST(TableFrameTest, RowsTurnTheirLastBarIntoTheEdge) {
  EXPECT_EQ(RowBuilder().Finish().view(), Cp("║"));
  EXPECT_EQ(RowBuilder().AddCell("ab").AddCell("").Finish().view(),
            Cp("║ab│║"));
  // A row past 255 characters is capped like every built text.
  RowBuilder wide;
  for (int i = 0; i < 30; ++i) wide.AddCell("0123456789");
  ShortText row = wide.Finish();
  EXPECT_EQ(row.size(), 255u);
  EXPECT_EQ(row.view().substr(250), Cp("789│║"));
}

TEST(WriteTableHeadTest, WritesThreeCentredLines) {
  TableFrame frame = BuildTableFrame({"Abcd"});
  EXPECT_EQ(Written([&](TextFile& r) { WriteTableHead(r, frame); }),
            CrLf({Spaces(37) + "╔════╗", Spaces(37) + "║Abcd║",
                  Spaces(37) + "╟────╢"}));
}

TEST(BoxedTitleTest, EmptyTitle) {
  EXPECT_EQ(Written([](TextFile& r) { WriteBoxedTitle(r, ""); }),
            CrLf({"", Spaces(38) + "┌──┐ ", Spaces(38) + "│  │▐",
                  Spaces(38) + "└──┘▐", Spaces(38) + "  ▀▀▀", ""}));
}

TEST(BoxedTitleTest, ShadowFallsToTheLowerRight) {
  EXPECT_EQ(
      Written([](TextFile& r) { WriteBoxedTitle(r, Cp("Сpедняя")); }),
      CrLf({"", Spaces(34) + "┌" + Rep("─", 9) + "┐ ",
            Spaces(34) + "│ Сpедняя │▐", Spaces(34) + "└" + Rep("─", 9) + "┘▐",
            Spaces(34) + "  " + Rep("▀", 10), ""}));
}

TEST(LegendTest, HeaderAndKeyLinesAtTheMargin) {
  EXPECT_EQ(Written([](TextFile& r) {
              WriteLegendHeader(r);
              WriteLegendLine(r, "1", Cp("Статус"));
            }),
            CrLf({"  \x04  Легенда:", "            1 - Статус"}));
}

}  // namespace
}  // namespace kavmir
