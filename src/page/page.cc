// SPDX-License-Identifier: MIT

#include "page/page.h"

#include "base/arithmetic.h"

namespace kavmir {

std::size_t CentringIndent(std::size_t length) {
  // round(L / 2), halves to even: L / 2 for an even L; for an odd L the
  // even one of (L - 1) / 2 and (L + 1) / 2.
  const std::size_t half = length / 2;
  const std::size_t rounded = length % 2 == 0 ? half : half + (half & 1);
  const auto centre = static_cast<std::size_t>(kPageCentre);
  return rounded < centre ? centre - rounded : 0;
}

// The indent is at most kPageCentre, and the static_assert ties the length of kSpaces to it, so
// the view cut from kSpaces stays in bounds.
void WriteCentred(TextFile& report, std::string_view text) {
  static constexpr char kSpaces[] = "                                        ";
  static_assert(sizeof kSpaces - 1 == kPageCentre);
  report.WriteText(std::string_view(kSpaces, CentringIndent(text.size())));
  report.WriteText(text);
  report.WriteLineEnd();
}

void WriteLine(TextFile& report, std::string_view text) {
  report.WriteText(text);
  report.WriteLineEnd();
}

// The top border is the top-left corner, then per caption as many double lines as the caption has
// bytes and a tee; the last tee becomes the top-right corner. Separator and closing rows are built
// from it position for position, so their joints fall in the same columns. With no captions the
// border is the corner alone.
TableFrame BuildTableFrame(std::span<const std::string_view> captions) {
  TableFrame frame;
  frame.top_border.Append(kBorderTopLeft);
  RowBuilder caption_row;
  for (std::string_view caption : captions) {
    frame.top_border.AppendRepeated(kBorderDouble, caption.size())
        .Append(kBorderTopTee);
    caption_row.AddCell(caption);
  }
  if (!captions.empty()) frame.top_border.ReplaceLast(kBorderTopRight);
  frame.caption_row = caption_row.Finish();
  frame.separator_row = SeparatorFromBorder(frame.top_border);
  frame.closing_row = ClosingFromBorder(frame.top_border);
  return frame;
}

TableFrame BuildTableFrame(std::initializer_list<std::string_view> captions) {
  return BuildTableFrame(
      std::span<const std::string_view>(captions.begin(), captions.size()));
}

namespace {

// The frame's characters are one CP866 byte each: a byte for a byte.
ShortText DeriveFromBorder(const ShortText& top_border, char left, char line,
                           char tee, char right) {
  ShortText derived;
  const std::size_t size = top_border.size();
  char* out = derived.data_for_writing();
  // Double lines become `line`, tees become `tee`, other bytes stay; then the first and last
  // bytes, the top corners, are overwritten by `left` and `right`.
  for (std::size_t i = 0; i < size; ++i) {
    const char c = top_border[i];
    out[i] = c == kBorderDouble[0] ? line : c == kBorderTopTee[0] ? tee : c;
  }
  derived.set_size(size);
  if (size > 0) {
    out[0] = left;
    out[size - 1] = right;
  }
  return derived;
}

}  // namespace

ShortText SeparatorFromBorder(const ShortText& top_border) {
  return DeriveFromBorder(top_border, kSeparatorLeft[0], kSeparatorLine[0],
                          kSeparatorCross[0], kSeparatorRight[0]);
}

ShortText ClosingFromBorder(const ShortText& top_border) {
  return DeriveFromBorder(top_border, kBorderBottomLeft[0], kBorderDouble[0],
                          kBorderBottomTee[0], kBorderBottomRight[0]);
}

// Only the head is written; the closing row is not.
void WriteTableHead(TextFile& report, const TableFrame& frame) {
  WriteCentred(report, frame.top_border.view());
  WriteCentred(report, frame.caption_row.view());
  WriteCentred(report, frame.separator_row.view());
}

void WriteLegendHeader(TextFile& report) {
  WriteLine(report, "  \x04  Легенда:"_cp866);
}

void WriteLegendLine(TextFile& report, std::string_view key,
                     std::string_view meaning) {
  ShortText line;
  line.AppendRepeated(' ', 12).Append(key).Append(" - ").Append(meaning);
  WriteLine(report, line.view());
}

// Width 7 and a text of 3: round(3.5) = 4 less round(1.5) = 2 gives two leading spaces, then
// padding on the right to 7. A text that leaves lead at zero or below gets no leading spaces.
ShortText CentreInField(const ShortText& text, std::size_t width) {
  std::int32_t lead = RoundHalfEven(static_cast<double>(width) / 2.0) -
                      RoundHalfEven(static_cast<double>(text.size()) / 2.0);
  ShortText centred = text;
  if (lead > 0) centred.PrependRepeated(' ', static_cast<std::size_t>(lead));
  return centred.PadRight(width);
}

void WriteBoxedTitle(TextFile& report, std::string_view title) {
  ShortText text(title);  // a title is a text like any other: 255 at most
  // Two more than the title for the spaces beside it; the top, middle and bottom lines then all
  // come to size + 5 one-byte characters, the top through its trailing space and the others
  // through the ▐, so WriteCentred gives them one indent.
  const std::size_t rule = text.size() + 2;
  report.WriteLineEnd();
  ShortText top;
  top.Append("┌"_cp866).AppendRepeated("─"_cp866, rule).Append("┐"_cp866);
  top.Append(' ');
  WriteCentred(report, top.view());
  ShortText middle;
  middle.Append("│ "_cp866).Append(text.view()).Append(" │"_cp866);
  middle.Append("▐"_cp866);
  WriteCentred(report, middle.view());
  ShortText bottom;
  bottom.Append("└"_cp866).AppendRepeated("─"_cp866, rule).Append("┘"_cp866);
  bottom.Append("▐"_cp866);
  WriteCentred(report, bottom.view());
  // Two spaces and size + 3 half blocks make the shadow size + 5 wide as well, its blocks two
  // columns right of the box's left edge.
  ShortText shadow("  ");
  shadow.AppendRepeated("▀"_cp866, text.size() + 3);
  WriteCentred(report, shadow.view());
  report.WriteLineEnd();
}

}  // namespace kavmir
