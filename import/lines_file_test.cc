// SPDX-License-Identifier: MIT
//
// The lines file of `kavmir-report lines`: the records it gives the library
// and the rows it refuses.

#include "lines_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavmir_import {
namespace {

TEST(LinesFileTest, FillsTheFourFieldsTheLibraryReads) {
  std::vector<LineRecord> records;
  std::string error;
  ASSERT_TRUE(ParseLinesFile("Линия 1 | -2 | 8 | 20\n", &records, &error))
      << error;
  ASSERT_EQ(records.size(), 1u);
  const LineRecord& r = records[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.LineName), 8),
            "\x07\x8B\xA8\xAD\xA8\xEF 1");  // length 7, CP866
  EXPECT_EQ(r.DaysBack[0], 0xFE);           // -2, little-endian
  EXPECT_EQ(r.DaysBack[3], 0xFF);
  // Three bytes are compared so that the zero left after the single hour character is checked as
  // well.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.FromHour), 3),
            std::string("\x01"
                        "8\0",
                        3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ToHour), 3),
            "\x02"
            "20");
  // HostArea1 is never written by the parser, so its zero comes from the memset.
  EXPECT_EQ(r.HostArea1[0], 0);  // what the library does not read is zero
}

TEST(LinesFileTest, RefusesBadRowsNamingTheRow) {
  const std::string long_name(256, 'x');
  // Each expected message is a prefix of the error. The comment row is counted, so the five-field
  // row is row 2. The empty days field is quoted as '', and the 256-character name is one over the
  // limit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a | 1 | 2\n", "row 1: want four fields"},
      {"# c\na | 1 | 2 | 3 | 4\n", "row 2: want four fields"},
      {"a | 1x | 2 | 3\n", "row 1: days back '1x'"},
      {"a |  | 2 | 3\n", "row 1: days back ''"},
      {"a | 99999999999 | 2 | 3\n", "row 1: days back"},
      {"a | 1 | 123 | 3\n", "row 1: an hour takes at most two characters"},
      {"€ | 1 | 2 | 3\n", "row 1: a text is not UTF-8"},
      {long_name + " | 1 | 2 | 3\n", "row 1: the name is longer than 255"},
  };
  for (const auto& [text, message] : cases) {
    std::vector<LineRecord> records;
    std::string error;
    EXPECT_FALSE(ParseLinesFile(text, &records, &error)) << text;
    // rfind from position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(message, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace kavmir_import
