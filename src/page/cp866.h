// SPDX-License-Identifier: MIT
//
// CP866 texts written as readable UTF-8 in the source.
//
// Report texts are kept in the source as UTF-8 literals and turned into
// CP866 bytes at compile time: "Адpес"_cp866 is a std::string_view of the
// CP866 bytes. A character that CP866 cannot hold stops the compilation.
// Bytes below 0x80 pass through unchanged, so control bytes such as 0x04 are
// written as escapes. The Latin "p" and "H" that stand for Cyrillic letters
// in report words are plain ASCII and stay as they are.
//
// Utf8ToCp866 does the same at run time (tests build expected reports with
// it); it returns false on a character CP866 cannot hold.

#ifndef KAVMIR_PAGE_CP866_H_
#define KAVMIR_PAGE_CP866_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavmir {

// Unicode code points of the CP866 bytes 0x80 to 0xFF.
inline constexpr char32_t kCp866High[128] = {
    // 0x80-0x9F: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418,
    0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421,
    0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0-0xAF: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0-0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555,
    0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569,
    0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580,
    // 0xE0-0xEF: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448,
    0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0-0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

namespace cp866_internal {

// Decodes one UTF-8 sequence at `pos`; returns -1 on a malformed one.
constexpr long DecodeUtf8(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    pos += 1;
    return b0;
  }
  int extra = (b0 & 0xE0) == 0xC0   ? 1
              : (b0 & 0xF0) == 0xE0 ? 2
              : (b0 & 0xF8) == 0xF0 ? 3
                                    : -1;
  if (extra < 0 || pos + static_cast<std::size_t>(extra) >= s.size()) {
    return -1;
  }
  long cp = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(pos + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// The CP866 byte of a code point, or -1 when there is none.
constexpr int EncodeCp866(long cp) {
  if (cp >= 0 && cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i) {
    if (static_cast<long>(kCp866High[i]) == cp) return 0x80 + i;
  }
  return -1;
}

}  // namespace cp866_internal

// A literal converted at compile time; N is the UTF-8 size with its NUL.
template <std::size_t N>
struct Cp866Literal {
  char bytes[N] = {};
  std::size_t size = 0;

  consteval Cp866Literal(const char (&utf8)[N]) {  // NOLINT
    std::string_view s(utf8, N - 1);
    std::size_t pos = 0;
    while (pos < s.size()) {
      long cp = cp866_internal::DecodeUtf8(s, pos);
      int b = cp866_internal::EncodeCp866(cp);
      if (b < 0) throw "character outside CP866";  // stops compilation
      bytes[size++] = static_cast<char>(b);
    }
  }
  constexpr std::string_view view() const { return {bytes, size}; }
};

template <Cp866Literal L>
constexpr std::string_view operator""_cp866() {
  return L.view();
}

// Run-time conversion; false when `utf8` holds a character CP866 lacks.
inline bool Utf8ToCp866(std::string_view utf8, std::string* out) {
  out->clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    long cp = cp866_internal::DecodeUtf8(utf8, pos);
    int b = cp866_internal::EncodeCp866(cp);
    if (b < 0) return false;
    out->push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace kavmir

#endif  // KAVMIR_PAGE_CP866_H_
