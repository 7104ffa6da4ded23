// SPDX-License-Identifier: MIT
//
// The text exports: GetStMonth, GetStDayOfWeek and _stNma with any number,
// and GetDLLVersionInfo, any number of calls in any order.
//
// Input: calls one after the other, each an export (byte, modulo 4) and a
// number (int32); zeros past the end of the input.
//
// Checks: a number with a text gives a non-empty text and every other
// number the empty one; the buffer behind the text is left as it was; a
// text holds no control byte and neither the Cyrillic er (0xE0) nor the
// capital en (0x8D); the same number gives the same text again; the
// version record stays at one address with "2300", "Main Tivmex DLL" and
// 22.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "call_check.h"
#include "fuzz_input.h"
#include "kavmir/kavmir.h"

namespace {

using TextExport = void(KAVMIR_CALL*)(std::uint8_t*, std::int32_t);

struct TextList {
  const char* name;
  TextExport run;
  bool (*has_text)(std::int32_t number);
};

constexpr TextList kLists[] = {
    {"GetStMonth", GetStMonth,
     [](std::int32_t n) { return n >= 1 && n <= 12; }},
    {"GetStDayOfWeek", GetStDayOfWeek,
     [](std::int32_t n) { return n >= 0 && n <= 6; }},
    {"_stNma", _stNma,
     [](std::int32_t n) { return n >= 1 && n <= 21 && n != 6 && n != 11; }},
};

// The text `list` gives for `number` in a buffer first filled with `fill`;
// checks the buffer behind it.
std::string TextOf(const TextList& list, std::int32_t number,
                   std::uint8_t fill) {
  std::vector<std::uint8_t> buffer(KAVMIR_SHORT_TEXT_SIZE, fill);
  list.run(buffer.data(), number);
  const std::size_t length = buffer[0];
  if (std::any_of(buffer.begin() + 1 + static_cast<std::ptrdiff_t>(length),
                  buffer.end(), [&](std::uint8_t b) { return b != fill; })) {
    kavmir_fuzz::Fail(list.name, "a byte behind the text changed");
  }
  return std::string(buffer.begin() + 1,
                     buffer.begin() + 1 + static_cast<std::ptrdiff_t>(length));
}

void CheckText(const TextList& list, std::int32_t number) {
  const std::string text = TextOf(list, number, 0xA5);
  if (text.empty() == list.has_text(number)) {
    kavmir_fuzz::Fail(list.name,
                      "number " + std::to_string(number) +
                          (text.empty() ? " gives no text" : " gives a text"));
  }
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xE0 || byte == 0x8D) {
      kavmir_fuzz::Fail(list.name, "a byte the texts never hold");
    }
  }
  if (TextOf(list, number, 0x5A) != text) {
    kavmir_fuzz::Fail(list.name, "the same number gives another text");
  }
}

std::string_view TextField(const std::uint8_t* field) {
  return {reinterpret_cast<const char*>(field + 1), field[0]};
}

void CheckVersion() {
  static const VersionInfo* const first = GetDLLVersionInfo();
  const VersionInfo* info = GetDLLVersionInfo();
  if (info != first || TextField(info->VersionText) != "2300" ||
      TextField(info->Description) != "Main Tivmex DLL" || info->Number != 22) {
    kavmir_fuzz::Fail("GetDLLVersionInfo", "not the version record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  kavmir_fuzz::InputReader input(data, size);
  do {
    const std::uint8_t which = input.Byte() % (std::size(kLists) + 1);
    const std::int32_t number = input.Int32();
    if (which == std::size(kLists)) {
      CheckVersion();
    } else {
      CheckText(kLists[which], number);
    }
  } while (!input.AtEnd());
  return 0;
}
