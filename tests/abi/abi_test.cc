// SPDX-License-Identifier: MIT
//
// The exported interface as a host sees it: the library loaded at run time
// and every export called through a pointer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kavmir/kavmir.h"
#include "test_support.h"

extern "C" int kavmir_c_header_check(void);

namespace {

using kavmir_test::Cp;
using kavmir_test::Library;

// Reads a short text: byte 0 holds the character count and the characters follow it, so a field
// whose byte 0 is 4 gives the 4 bytes from offset 1.
std::string Text(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// The C file returns its count of failed checks, so 0 means its header, layout and short-text
// checks all held.
TEST(AbiTest, HeaderCompilesAsC) { EXPECT_EQ(kavmir_c_header_check(), 0); }

TEST(AbiTest, EveryExportResolves) {
  const kavmir_test::Api& api = Library();
  // Listed in ordinal order, so entry i is the export at ordinal i + 1, as the failure message
  // reports.
  const void* exports[] = {
      reinterpret_cast<const void*>(api.MakeLinkTable),
      reinterpret_cast<const void*>(api.MakeLinkHistogram),
      reinterpret_cast<const void*>(api.MakeBusyHistogram),
      reinterpret_cast<const void*>(api.MakeTransferTable),
      reinterpret_cast<const void*>(api.MakeLinesTable),
      reinterpret_cast<const void*>(api.MakeSummaryTableI),
      reinterpret_cast<const void*>(api.MakeSummaryTable),
      reinterpret_cast<const void*>(api.MakeExtendedTable),
      reinterpret_cast<const void*>(api.MakeDetailTableI),
      reinterpret_cast<const void*>(api.MakeDetailTableM),
      reinterpret_cast<const void*>(api.MakeDetailTable),
      reinterpret_cast<const void*>(api.GetDLLVersionInfo),
      reinterpret_cast<const void*>(api.GetStDayOfWeek),
      reinterpret_cast<const void*>(api._stNma),
      reinterpret_cast<const void*>(api.GetStMonth),
  };
  for (std::size_t i = 0; i < sizeof exports / sizeof exports[0]; ++i) {
    EXPECT_NE(exports[i], nullptr) << "export at ordinal " << i + 1;
  }
}

// Two calls must give one pointer, so the record lives past the call and a host may keep the
// pointer.
TEST(AbiTest, VersionRecordOutlivesTheCall) {
  ASSERT_NE(Library().GetDLLVersionInfo, nullptr);
  const VersionInfo* first = Library().GetDLLVersionInfo();
  const VersionInfo* second = Library().GetDLLVersionInfo();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Text(first->VersionText), "2300");
  EXPECT_EQ(Text(first->Description), "Main Tivmex DLL");
  EXPECT_EQ(first->Number, 22);
}

// Each of the three functions fills a 256-byte short text from a number; numbers without a text
// give a count byte of 0.
TEST(AbiTest, NameLists) {
  const kavmir_test::Api& api = Library();
  ASSERT_NE(api.GetStMonth, nullptr);
  ASSERT_NE(api.GetStDayOfWeek, nullptr);
  ASSERT_NE(api._stNma, nullptr);
  using Fn = kavmir_test::Api::TextFn;
  // The 'p' in several expected words is a Latin p, kept as the library writes it.
  struct Case {
    Fn fn;
    int32_t number;
    const char* want;  // UTF-8; "" for no text
  } cases[] = {
      {api.GetStMonth, 1, "Янваpь"},
      {api.GetStMonth, 2, "Февpаль"},
      {api.GetStMonth, 3, "Маpт"},
      {api.GetStMonth, 4, "Апpель"},
      {api.GetStMonth, 5, "Май"},
      {api.GetStMonth, 6, "Июнь"},
      {api.GetStMonth, 7, "Июль"},
      {api.GetStMonth, 8, "Август"},
      {api.GetStMonth, 9, "Сентябpь"},
      {api.GetStMonth, 10, "Октябpь"},
      {api.GetStMonth, 11, "Hоябpь"},
      {api.GetStMonth, 12, "Декабpь"},
      {api.GetStMonth, 0, ""},
      {api.GetStMonth, 13, ""},
      {api.GetStMonth, -1, ""},
      {api.GetStDayOfWeek, 0, "Воскpесенье"},
      {api.GetStDayOfWeek, 1, "Понедельник"},
      {api.GetStDayOfWeek, 2, "Втоpник"},
      {api.GetStDayOfWeek, 3, "Сpеда"},
      {api.GetStDayOfWeek, 4, "Четвеpг"},
      {api.GetStDayOfWeek, 5, "Пятница"},
      {api.GetStDayOfWeek, 6, "Суббота"},
      {api.GetStDayOfWeek, 7, ""},
      {api.GetStDayOfWeek, -1, ""},
      {api._stNma, KAVMIR_CAPTION_SESSION_DETAIL,
       "Детальная таблица по соединениям"},
      {api._stNma, KAVMIR_CAPTION_LINK_TABLE, "Таблица по линкам"},
      {api._stNma, KAVMIR_CAPTION_LINK_EXTRA,
       "Дополнительная инфоpмация по линкам"},
      {api._stNma, KAVMIR_CAPTION_LINK_SUMMARY, "Суммаpная таблица по линкам"},
      {api._stNma, KAVMIR_CAPTION_CREATED, "Создано"},
      {api._stNma, 6, ""},  // numbers without a caption
      {api._stNma, KAVMIR_CAPTION_FROM, "От  :"},
      {api._stNma, KAVMIR_CAPTION_TO, "До  :"},
      {api._stNma, KAVMIR_CAPTION_TIME_USED, "Использованное вpемя:"},
      {api._stNma, KAVMIR_CAPTION_LINE_STATISTICS, "Статистика линии"},
      {api._stNma, 11, ""},
      {api._stNma, KAVMIR_CAPTION_PLUGIN_USED, "Использован plug`in"},
      {api._stNma, KAVMIR_CAPTION_LINE_SUMMARY, "Суммаpная статистика линии"},
      {api._stNma, KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY,
       "Суммаpная статистика по многолинейной Dial-Up линии"},
      {api._stNma, KAVMIR_CAPTION_DIALUP_LINES, "Описание Dial-Up линий"},
      {api._stNma, KAVMIR_CAPTION_TCPIP_STATISTICS,
       "Статистика по TCP/IP соединениям"},
      {api._stNma, KAVMIR_CAPTION_TRAFFIC_DETAIL,
       "Детальная статистика тpафика"},
      {api._stNma, KAVMIR_CAPTION_TRAFFIC_SUMMARY,
       "Суммаpная статистика по тpафику"},
      {api._stNma, KAVMIR_CAPTION_TRAFFIC_HISTOGRAMS, "Гистогpаммы по тpафику"},
      {api._stNma, KAVMIR_CAPTION_BUSY_HISTOGRAM, "Гистогpамма занятости"},
      {api._stNma, KAVMIR_CAPTION_TRAFFIC_TIME_HISTOGRAM,
       "Гистогpамма по тpафику и вpемени"},
      {api._stNma, 22, ""},
      {api._stNma, -1, ""},
  };
  for (const Case& c : cases) {
    uint8_t buffer[256];
    // Fill with 0xEE so any byte the call does not write can be told apart afterwards.
    std::memset(buffer, 0xEE, sizeof buffer);
    c.fn(buffer, c.number);
    // Cp turns the UTF-8 expectation into the bytes compared against the buffer; "" stays empty,
    // so an unknown number expects a count of 0.
    std::string want = Cp(c.want);
    EXPECT_EQ(Text(buffer), want) << c.want << " " << c.number;
    // Nothing is written behind the text.
    EXPECT_EQ(buffer[1 + want.size()], 0xEE) << c.number;
    EXPECT_EQ(want.find('\xE0'), std::string::npos);
    EXPECT_EQ(want.find('\x8D'), std::string::npos);
  }
  uint8_t caption[256];
  api._stNma(caption, KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY);
  // The longest caption: 51 characters, one byte each in the count, so it still fits the 255 a
  // short text can hold.
  EXPECT_EQ(caption[0], 51);
}

}  // namespace
