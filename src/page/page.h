// SPDX-License-Identifier: MIT
//
// The report page: CP866 text, 80 columns, CR LF line ends.
//
// Tables are drawn with box-drawing characters and centred on the page;
// legends and charts stand at the left margin. This module holds the frame
// characters, the centring routine, the single-row table frame that every
// table builds from its switched-on columns, the data-row builder, the
// legend block of the detail tables and the boxed title.
//
// Every routine writes through a TextFile open for appending; failures of
// the file are recorded there and never stop a routine.

#ifndef KAVMIR_PAGE_PAGE_H_
#define KAVMIR_PAGE_PAGE_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "base/short_text.h"
#include "page/cp866.h"
#include "textfile/text_file.h"

namespace kavmir {

// Frame characters (one CP866 byte each).
inline constexpr std::string_view kBorderTopLeft = "╔"_cp866;
inline constexpr std::string_view kBorderDouble = "═"_cp866;
inline constexpr std::string_view kBorderTopTee = "╤"_cp866;
inline constexpr std::string_view kBorderTopRight = "╗"_cp866;
inline constexpr std::string_view kRowEdge = "║"_cp866;
inline constexpr std::string_view kCellBar = "│"_cp866;
inline constexpr std::string_view kSeparatorLeft = "╟"_cp866;
inline constexpr std::string_view kSeparatorLine = "─"_cp866;
inline constexpr std::string_view kSeparatorCross = "┼"_cp866;
inline constexpr std::string_view kSeparatorRight = "╢"_cp866;
inline constexpr std::string_view kBorderBottomLeft = "╚"_cp866;
inline constexpr std::string_view kBorderBottomTee = "╧"_cp866;
inline constexpr std::string_view kBorderBottomRight = "╝"_cp866;

inline constexpr int kPageCentre = 40;

// Writes `text` with the indent that centres it on the page:
// 40 - round(L / 2) spaces (halves to even), none when that is not positive.
void WriteCentred(TextFile& report, std::string_view text);
// That indent for a text of `length` characters.
std::size_t CentringIndent(std::size_t length);

// Writes `text` and a line end at the left margin.
void WriteLine(TextFile& report, std::string_view text);

// The four lines of a single-row table frame.
struct TableFrame {
  ShortText top_border;
  ShortText caption_row;
  ShortText separator_row;
  ShortText closing_row;
};

// The frame of the columns whose captions are given, in table order; each
// caption is as wide as its column.
TableFrame BuildTableFrame(std::span<const std::string_view> captions);
TableFrame BuildTableFrame(std::initializer_list<std::string_view> captions);

// Lines derived from a top border: its first character becomes "╟" / "╚",
// every "═" a "─" (separator only), every "╤" a "┼" / "╧", and its last
// character "╢" / "╝".
ShortText SeparatorFromBorder(const ShortText& top_border);
ShortText ClosingFromBorder(const ShortText& top_border);

// Writes the top border, caption row and separator row, centred.
void WriteTableHead(TextFile& report, const TableFrame& frame);

// Builds one row of a table, the one way every table builds its rows: "║",
// each cell followed by "│", the last character then turned into "║"
// (with no cell the row is "║" alone). A cell is given whole (AddCell) or
// appended to cell() and closed with EndCell(). Like every built text the
// row holds at most 255 characters.
class RowBuilder {
 public:
  RowBuilder() : text_(&room_) { text_.Append(kRowEdge); }
  RowBuilder(const RowBuilder&) = delete;
  RowBuilder& operator=(const RowBuilder&) = delete;

  // The row so far, to append the current cell to.
  TextBuilder& cell() { return text_; }
  // Closes the current cell.
  RowBuilder& EndCell() {
    text_.Append(kCellBar);
    has_cells_ = true;
    return *this;
  }
  RowBuilder& AddCell(std::string_view cell) {
    text_.Append(cell);
    return EndCell();
  }

  ShortText Finish() {
    if (has_cells_) text_.ReplaceLast(kRowEdge);
    return ShortText(text_.view());
  }

 private:
  TextBuilder::Room room_;
  TextBuilder text_;
  bool has_cells_ = false;
};

// Legend block under the detail tables: a header line, then one line per
// key, all at the left margin.
void WriteLegendHeader(TextFile& report);
void WriteLegendLine(TextFile& report, std::string_view key,
                     std::string_view meaning);

// `text` centred in a field of `width`: round(width / 2) - round(length / 2)
// leading spaces (halves to even) when that is positive, then spaces up to
// `width`. A text longer than the field is never cut.
ShortText CentreInField(const ShortText& text, std::size_t width);

// A title in a shadowed box, between two empty lines.
void WriteBoxedTitle(TextFile& report, std::string_view title);

}  // namespace kavmir

#endif  // KAVMIR_PAGE_PAGE_H_
