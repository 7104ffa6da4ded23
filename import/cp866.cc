// SPDX-License-Identifier: MIT

#include "cp866.h"

#include <array>
#include <cstddef>

namespace kavmir_import {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0410, 0x0411, 0x0412, 0x0413,
    0x0414, 0x0415, 0x0416, 0x0417,  // 80 АБВГДЕЖЗ
    0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F,  // 88 ИЙКЛМНОП
    0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427,  // 90 РСТУФХЦЧ
    0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F,  // 98 ШЩЪЫЬЭЮЯ
    0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437,  // A0 абвгдежз
    0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,  // A8 ийклмноп
    0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447,  // E0 рстуфхцч
    0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,  // E8 шщъыьэюя
    0x0401, 0x0451, 0x0404, 0x0454,
    0x0407, 0x0457, 0x040E, 0x045E,  // F0 ЁёЄєЇїЎў
    0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8 °∙·√№¤■ (no-break space)
};

// What a CP866 screen draws for the control bytes 0x00 to 0x1F; TAB, LF and
// CR are handled as line layout and never looked up here.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char32_t kDeleteGlyph = 0x2302;  // 0x7F, "⌂"

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 character at *pos and moves past it; false on a
// malformed or overlong sequence or a surrogate.
bool DecodeUtf8(std::string_view text, std::size_t* pos, char32_t* c) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(*pos);
  std::size_t extra = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *c = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07u, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() - *pos <= extra) return false;
  for (std::size_t i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*pos + i);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *c = value;
  *pos += extra + 1;
  return true;
}

// The CP866 byte of a character from U+0080 on, or "?" when the code page
// lacks it.
char Cp866ByteOf(char32_t c) {
  // The Cyrillic letters А to я lie in two runs of the table (checked
  // against it in cp866_test); everything else is looked up.
  if (c >= 0x0410 && c <= 0x043F) return static_cast<char>(0x80 + (c - 0x0410));
  if (c >= 0x0440 && c <= 0x044F) return static_cast<char>(0xE0 + (c - 0x0440));
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

char32_t Cp866CodePoint(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80u]};
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    AppendUtf8(Cp866CodePoint(static_cast<unsigned char>(ch)), &out);
  }
  return out;
}

bool Utf8ToCp866(std::string_view utf8, std::string* out) {
  out->clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(utf8, &pos, &c)) return false;
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      continue;
    }
    const char byte = Cp866ByteOf(c);
    if (byte == '?') return false;
    out->push_back(byte);
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  char32_t c = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // ASCII runs are the common case
      continue;
    }
    if (!DecodeUtf8(text, &pos, &c)) return false;
  }
  return true;
}

std::string Utf8ToCp866Lossy(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(utf8, &pos, &c)) {
      ++pos;  // not reached for valid UTF-8; never loops
      out.push_back('?');
      continue;
    }
    out.push_back(c < 0x80 ? static_cast<char>(c) : Cp866ByteOf(c));
  }
  return out;
}

std::string ScreenText(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\r') continue;
    if (byte == '\n' || byte == '\t') {
      out.push_back(ch);
    } else if (byte < 0x20) {
      AppendUtf8(kControlGlyphs[byte], &out);
    } else if (byte == 0x7F) {
      AppendUtf8(kDeleteGlyph, &out);
    } else {
      AppendUtf8(Cp866CodePoint(byte), &out);
    }
  }
  return out;
}

}  // namespace kavmir_import
