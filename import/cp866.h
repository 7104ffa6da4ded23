// SPDX-License-Identifier: MIT
//
// CP866 and UTF-8: the code page of the reports and the text of a terminal.
//
// The conversions are pure functions over one 256-entry table (bytes 0x00 to
// 0x7F are ASCII, 0x80 to 0xFF the Cyrillic letters, box-drawing and block
// characters of the code page), so the Windows build, which has no iconv,
// converts exactly as the Linux build does.

#ifndef KAVMIR_IMPORT_CP866_H_
#define KAVMIR_IMPORT_CP866_H_

#include <string>
#include <string_view>

namespace kavmir_import {

// The Unicode code point of a CP866 byte; bytes below 0x80 are their own
// ASCII code points, control characters included.
char32_t Cp866CodePoint(unsigned char byte);

// UTF-8 text of CP866 bytes, byte for character; control bytes are kept.
std::string Cp866ToUtf8(std::string_view cp866);

// CP866 bytes of a UTF-8 text. Returns false, and leaves *out unspecified,
// when the text is not valid UTF-8 or holds a character CP866 lacks.
[[nodiscard]] bool Utf8ToCp866(std::string_view utf8, std::string* out);

// True when the text is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// CP866 bytes of a valid UTF-8 text, "?" for each character CP866 lacks.
// REQUIRES: IsValidUtf8(utf8).
std::string Utf8ToCp866Lossy(std::string_view utf8);

// A report as a UTF-8 terminal shows it, the way a CP866 screen shows it:
// every CR is dropped and LF ends the line (so CR LF and the CR CR LF of
// some reports both end one line); TAB stays; the other control bytes
// 0x00 to 0x1F and 0x7F become the characters a CP866 screen draws for
// them (0x04, the legend's mark, is "♦"; 0x1A is "→"; 0x00 is a space);
// every other byte is converted as Cp866ToUtf8 does.
std::string ScreenText(std::string_view cp866);

}  // namespace kavmir_import

#endif  // KAVMIR_IMPORT_CP866_H_
