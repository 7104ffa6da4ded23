// SPDX-License-Identifier: MIT
//
// The JSON text: layout, escapes, and texts that are not UTF-8.

#include "json_writer.h"

#include <gtest/gtest.h>

namespace kavmir_import {
namespace {

// Each session object, including its nested akas array, stays on one line under the indented
// sessions array. Commas follow values with no space, and the empty array closes as "[]" on the
// key's line.
TEST(JsonWriterTest, OneSessionALine) {
  std::string out;
  JsonWriter json(&out);
  json.BeginObject();
  json.Key("sessions");
  json.BeginArray();
  for (int i = 1; i <= 2; ++i) {
    json.BeginObject();
    json.Key("n");
    json.Int(i);
    json.Key("akas");
    json.BeginArray();
    json.String("2:5020/1");
    json.String("2:5020/2");
    json.EndArray();
    json.Key("aborted");
    json.Bool(i == 2);
    json.EndObject();
  }
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("count");
  json.Int(-5);
  json.EndObject();
  EXPECT_EQ(out,
            "{\n"
            "  \"sessions\": [\n"
            "    {\"n\": 1,\"akas\": [\"2:5020/1\",\"2:5020/2\"],"
            "\"aborted\": false},\n"
            "    {\"n\": 2,\"akas\": [\"2:5020/1\",\"2:5020/2\"],"
            "\"aborted\": true}\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"count\": -5\n"
            "}\n");
}

TEST(JsonWriterTest, StringsAreEscapedAndMadeUtf8) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"tab\tcr\rlf\n", "tab\\tcr\\rlf\\n"},
      {std::string("nul\0\x1A\x7F", 6), "nul\\u0000\\u001a\\u007f"},
      {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80"},  // UTF-8 kept
      {"\x8C\xA8\xE0", "\xD0\x9C\xD0\xB8\xD1\x80"},  // CP866 "Мир" made UTF-8
  };
  for (const Case& c : cases) {
    std::string out;
    JsonWriter::AppendEscaped(c.bytes, &out);
    EXPECT_EQ(out, c.json) << c.bytes;
  }
}

}  // namespace
}  // namespace kavmir_import
