// SPDX-License-Identifier: MIT

#include "json_writer.h"

#include <cstdio>

#include "cp866.h"

namespace kavmir_import {
namespace {

// Members of the two outermost open levels each start a new line, indented two spaces per level;
// deeper levels stay on one line. The root object and its sessions array are indented, while each
// session object is inline.
constexpr std::size_t kIndentedLevels = 2;

}  // namespace

void JsonWriter::AppendEscaped(std::string_view bytes, std::string* out) {
  // The choice is made for the whole string: one invalid byte makes every byte be read as CP866,
  // UTF-8 parts included.
  const std::string converted =
      IsValidUtf8(bytes) ? std::string() : Cp866ToUtf8(bytes);
  const std::string_view text = converted.empty() ? bytes : converted;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          *out += escape;
        } else {
          out->push_back(c);
        }
    }
  }
}

void JsonWriter::NewLine(std::size_t depth) {
  out_->push_back('\n');
  out_->append(depth * 2, ' ');
}

// has_members_.size() is the depth of the container that receives the value. After a key the value
// follows ": " directly. A value at top level gets no separator; otherwise it gets a comma unless
// it is the first member.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;
  if (has_members_.back()) out_->push_back(',');
  has_members_.back() = true;
  if (has_members_.size() <= kIndentedLevels) NewLine(has_members_.size());
}

// Key does the separator work itself and sets after_key_, so the value's own BeforeValue adds
// nothing. It reads back(), which needs an open level.
void JsonWriter::Key(std::string_view key) {
  if (has_members_.back()) out_->push_back(',');
  has_members_.back() = true;
  if (has_members_.size() <= kIndentedLevels) NewLine(has_members_.size());
  out_->push_back('"');
  AppendEscaped(key, out_);
  *out_ += "\": ";
  after_key_ = true;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_->push_back(bracket);
  // The bracket is placed as a value of its parent before the new level starts, so the comma and
  // newline belong to the parent.
  has_members_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  const bool had_members = has_members_.back();
  has_members_.pop_back();
  // The closing bracket gets its own line only when the level had members and the parent is an
  // indented level. Empty containers close as "[]", and a session object closes inline.
  if (had_members && has_members_.size() < kIndentedLevels) {
    NewLine(has_members_.size());
  }
  out_->push_back(bracket);
  // Closing the outermost level ends the document with a newline.
  if (has_members_.empty()) out_->push_back('\n');
}

void JsonWriter::String(std::string_view bytes) {
  BeforeValue();
  out_->push_back('"');
  AppendEscaped(bytes, out_);
  out_->push_back('"');
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  *out_ += std::to_string(value);
}

void JsonWriter::Uint(std::uint64_t value) {
  BeforeValue();
  *out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  *out_ += value ? "true" : "false";
}

}  // namespace kavmir_import
