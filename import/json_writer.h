// SPDX-License-Identifier: MIT
//
// A small streaming JSON writer: values appended to a text the caller
// owns (and may flush between values). Strings are taken as bytes from
// anywhere: valid UTF-8 is written as it is, anything else is read as
// CP866 (the code page of the nodes whose texts are not UTF-8); control
// characters are escaped. Objects and arrays at the top two levels start
// each member on a line of its own, so a file of a million sessions is
// one session a line.

#ifndef KAVMIR_IMPORT_JSON_WRITER_H_
#define KAVMIR_IMPORT_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavmir_import {

class JsonWriter {
 public:
  explicit JsonWriter(std::string* out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next member. REQUIRES: inside an object.
  void Key(std::string_view key);
  void String(std::string_view bytes);
  void Int(std::int64_t value);
  void Uint(std::uint64_t value);
  void Bool(bool value);

  // The bytes as a JSON string's content: UTF-8, escaped.
  static void AppendEscaped(std::string_view bytes, std::string* out);

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine(std::size_t depth);

  std::string* out_;
  std::vector<bool> has_members_;  // per open level
  bool after_key_ = false;
};

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_JSON_WRITER_H_
