// SPDX-License-Identifier: MIT
//
// The forms of a report for people: UTF-8 text without the blanks at the
// ends of lines, and the page with its tables found in the report.

#include "formats.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace {

using kavmir_report::HtmlEscape;
using kavmir_report::HtmlPage;
using kavmir_report::PageHead;
using kavmir_report::PeriodOfReport;
using kavmir_report::ReportPart;
using kavmir_report::SplitReport;
using kavmir_report::TrailingBlankTrimmer;
using kavmir_report::TrimmedScreenText;
using kavmir_test::CrLf;

TEST(FormatsTest, HtmlEscape) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a<b>c", "a&lt;b&gt;c"},
      {"R&D", "R&amp;D"},
      {"&amp;", "&amp;amp;"},  // already escaped text is text
      {"\"2:5020/1\"", "&quot;2:5020/1&quot;"},
      {"║ <Всего> ║", "║ &lt;Всего&gt; ║"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.text), c.escaped);
}

TEST(FormatsTest, TrailingBlanksAreDroppedAcrossPieces) {
  TrailingBlankTrimmer trimmer;
  std::string out = trimmer.Feed("ab  ");
  out += trimmer.Feed("  \ncd \t");
  out += trimmer.Feed("x  ");
  out += trimmer.Feed("\n   \n  y");
  EXPECT_EQ(out, "ab\ncd \tx\n\n  y");

  // A run of blanks longer than any margin is let through, not held.
  const std::size_t most = TrailingBlankTrimmer::kMostHeld;
  TrailingBlankTrimmer endless;
  EXPECT_EQ(endless.Feed(std::string(most, ' ')), "");
  EXPECT_EQ(endless.Feed(std::string(most + 1, ' ')),
            std::string(2 * most, ' '));

  // CP866: CR LF and CR CR LF end a line; 0x00 is drawn as a blank.
  using std::string_view_literals::operator""sv;
  EXPECT_EQ(TrimmedScreenText("\xBA 1 \xBA   \r\n  \r\r\n\x80\x00 \r\n"sv),
            "║ 1 ║\n\nА\n");
}

// A report of a head, a heading with its table, a boxed chart, two lines
// that only look like a heading, and a heading with a box right under it.
const std::vector<std::string> kLines = {
    "Создано: Среда, 9 Декабpь 2026",     // 0
    "От  : Понедельник, 30 Hоябpь 2026",  // 1
    "До  : Воскpесенье, 6 Декабpь 2026",  // 2
    "",                                   // 3
    "   Таблица по линкам",               // 4
    "   ─────────────────",               // 5
    "╔═══╗",                              // 6
    "║ 1 ║",                              // 7
    "╚═══╝",                              // 8
    "",                                   // 9
    "   ┌───────┐",                       // 10
    "   │ Время │▐",                      // 11
    "   └───────┘▐",                      // 12
    "     ▀▀▀▀▀▀▀▀",                      // 13
    "",                                   // 14
    "█ 10",                               // 15
    "",                                   // 16
    "  Текст",                            // 17: the rule is too short
    "  ────",                             // 18
    "",                                   // 19
    "Итоги",                              // 20
    "─────",                              // 21
    "",                                   // 22
    "  ┌───────┐",                        // 23: names no table of
    "  │ Итоги │▐",                       // 24  its own
    "  └───────┘▐",                       // 25
    "",                                   // 26
    "x ┌───┐",                            // 27: not a box
    "  │ a │▐",                           // 28
    "  └───┘▐",                           // 29
};

TEST(FormatsTest, SplitsAReportAtItsHeadingsAndBoxedTitles) {
  const std::vector<ReportPart> parts = SplitReport(kLines);
  ASSERT_EQ(parts.size(), 4u);
  const struct {
    std::string title;
    bool boxed;
    std::size_t first, end;
  } expected[] = {
      {"", false, 0, 4},
      {"Таблица по линкам", false, 4, 10},
      {"Время", true, 10, 20},
      {"Итоги", false, 20, 30},
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].title, expected[i].title) << i;
    EXPECT_EQ(parts[i].boxed, expected[i].boxed) << i;
    EXPECT_EQ(parts[i].first, expected[i].first) << i;
    EXPECT_EQ(parts[i].end, expected[i].end) << i;
  }

  // A report that begins with its table has no head; empty lines before
  // it are none.
  const std::vector<ReportPart> table =
      SplitReport({"", "  ┌───┐", "  │ a │▐", "  └───┘▐", "    ▀▀▀▀"});
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].title, "a");
  EXPECT_EQ(table[0].first, 1u);
  EXPECT_EQ(table[0].end, 5u);
  // Nothing but text: one part without a title.
  const std::vector<ReportPart> text = SplitReport({"a", "b"});
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].title, "");
  EXPECT_EQ(text[0].end, 2u);
}

TEST(FormatsTest, PeriodFromTheHead) {
  const std::string report = CrLf(kLines);
  EXPECT_EQ(PeriodOfReport(report, "От  :", "До  :"),
            "Понедельник, 30 Hоябpь 2026 — Воскpесенье, 6 Декабpь 2026");
  // Only the head counts, and both ends are needed.
  EXPECT_EQ(PeriodOfReport(CrLf({"От  : 1", "", "Итоги", "─────", "До  : 2"}),
                           "От  :", "До  :"),
            "");
  EXPECT_EQ(PeriodOfReport(CrLf({"От  : 1", "До  :"}), "От  :", "До  :"), "");
}

TEST(FormatsTest, PageOfAReport) {
  const std::string report =
      CrLf({"Создано: сегодня", "", "   <Линки> & узлы", "   ──────────────",
            "╔═══╗   ", "║ 1 ║", "╚═══╝", "", "", "  ┌──────┐", "  │ Ч<Ч> │▐",
            "  └──────┘▐", "    ▀▀▀▀▀▀▀", "", "█ 10   "});
  const std::string page = HtmlPage(report, {"Узел <2:5020/1>", "неделя"});
  const char* const expected[] = {
      "<!DOCTYPE html>\n",
      "<meta charset=\"utf-8\">\n",
      "<title>Узел &lt;2:5020/1&gt; — неделя</title>\n",
      "<h1>Узел &lt;2:5020/1&gt;<span class=\"period\">неделя</span></h1>\n",
      "<nav>\n<h2>Содержание</h2>\n<ul>\n"
      "<li><a href=\"#table-1\">&lt;Линки&gt; &amp; узлы</a>\n"
      "<ul>\n<li><a href=\"#table-2\">Ч&lt;Ч&gt;</a></li></ul></li>\n"
      "</ul>\n</nav>\n",
      "<pre id=\"head\">Создано: сегодня</pre>\n"
      "<pre id=\"table-1\">   &lt;Линки&gt; &amp; узлы\n"
      "   ──────────────\n╔═══╗\n║ 1 ║\n╚═══╝</pre>\n"
      "<pre id=\"table-2\">  ┌──────┐\n  │ Ч&lt;Ч&gt; │▐\n"
      "  └──────┘▐\n    ▀▀▀▀▀▀▀\n\n█ 10</pre>\n",
      "@media (prefers-color-scheme: dark)",
      "color-scheme: light dark;",
  };
  for (const char* text : expected) {
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);

  // No period known; no table, no contents.
  const std::string bare = HtmlPage(CrLf({"a"}), {"r.txt", ""});
  EXPECT_NE(bare.find("<title>r.txt</title>"), std::string::npos) << bare;
  EXPECT_NE(bare.find("<span class=\"period\">Период отчёта не указан</span>"),
            std::string::npos)
      << bare;
  EXPECT_EQ(bare.find("<nav>"), std::string::npos) << bare;
}

}  // namespace
