// SPDX-License-Identifier: MIT

#include "reports/links/transfer_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/call_files.h"
#include "frame/switches.h"
#include "page/cp866.h"
#include "page/format.h"
#include "page/page.h"
#include "reports/links/traffic_record.h"
#include "textfile/part_reading.h"
#include "textfile/text_file.h"

namespace kavmir {

namespace {

// --- Layout constants --------------------------------------------------------

// The table: an address column of 17 and, per group of mail kinds, three
// sub-columns of 5, 6 and 6 (19 with the bars between them).
constexpr std::size_t kAddressWidth = 17;
constexpr std::size_t kAddressTextWidth = 16;  // the cell: a space, then 16
constexpr std::size_t kGroupWidth = 19;
constexpr std::size_t kItemsWidth = 5;
constexpr std::size_t kBytesWidth = 6;

constexpr std::string_view kAddressCaption = "    FTN Адpес    "_cp866;
constexpr std::string_view kItemsCaption = "  N  "_cp866;
constexpr std::string_view kSentCaption = " Посл."_cp866;
constexpr std::string_view kReceivedCaption = "Получ."_cp866;
// Where the address caption line meets the rules over the sub-captions.
constexpr std::string_view kAddressCaptionEnd = "├"_cp866;
constexpr std::string_view kItemsRule = "─────┬"_cp866;
constexpr std::string_view kSubColumnTee = "┬"_cp866;
// The border over the sub-columns of a group, from which the separator and
// closing rows are derived.
constexpr std::string_view kItemsBorder = "═════╤"_cp866;

// A group of the table: its switch, its caption and the mail kinds it adds
// up (first to last).
struct Group {
  KavmirTransferSwitch shown_by;
  std::string_view caption;
  MailKind first_kind;
  MailKind last_kind;
};
constexpr Group kGroups[] = {
    {KAVMIR_TRANSFER_NETMAIL, "       Hетмейл     "_cp866, MailKind::kNetmail,
     MailKind::kNetmail},
    {KAVMIR_TRANSFER_ECHOMAIL, "      Эхомейл      "_cp866, MailKind::kEchomail,
     MailKind::kEchomail},
    {KAVMIR_TRANSFER_FILES, "    Файлы и TIC`и  "_cp866, MailKind::kFiles,
     MailKind::kTics},
};
constexpr std::size_t kGroupCount = sizeof kGroups / sizeof kGroups[0];

// The bar chart: bands of up to four links. A band has an address line and
// eight band lines; each link adds a block 18 wide to them (its address
// centred, and eight block rows, the last one empty).
constexpr std::size_t kLinksPerBand = 4;
constexpr std::size_t kBandRows = 8;
constexpr std::size_t kBlockWidth = 18;
constexpr std::size_t kBandAddressIndent = 6;
constexpr std::string_view kBandStarts[kBandRows] = {
    " 100% │"_cp866, "      │"_cp866, "      │"_cp866, "      │"_cp866,
    "       ",       "       ",       "       ",       "       ",
};

// Rows 1 to 4 of a block hold the bars; a share reaches row r + 1 when it
// is above kBarThresholds[r].
constexpr std::size_t kBarRows = 4;
constexpr std::int32_t kBarThresholds[kBarRows] = {75, 50, 25, 0};
constexpr std::string_view kBarShades[kMailKinds.size()] = {
    "░"_cp866, "▒"_cp866, "▓"_cp866, "▓"_cp866};  // files and TICs alike
constexpr std::string_view kBarFoot = "▄"_cp866;  // row 4, every kind
// Rows 5 to 7 of a block (0-based 4 to 6): a rule, the kind letters, the
// directions.
constexpr std::size_t kRuleRow = 4;
constexpr std::size_t kKindsRow = 5;
constexpr std::size_t kDirectionsRow = 6;
// 17 "─" and a space.
constexpr std::string_view kBlockRule = "───────────────── "_cp866;
constexpr std::string_view kBlockKinds = "NEFT NEFT         ";
constexpr std::string_view kBlockDirections = "Посл Получ.       "_cp866;

constexpr std::string_view kLegend =
    " N - Hетмейл;  E - Эхомейл;  F - Файлы;  T - TIC`и"_cp866;

// --- Row builders ------------------------------------------------------------

// The parts of the table that are switched on.
struct TableParts {
  bool address = false;
  std::array<bool, kGroupCount> groups = {};
};

TableParts ChooseParts(const Switches<KavmirTransferSwitch>& on) {
  TableParts parts;
  parts.address = on.On(KAVMIR_TRANSFER_ADDRESS);
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    parts.groups[g] = on.On(kGroups[g].shown_by);
  }
  return parts;
}

// The two-level head: five lines written in order, and the closing row.
struct TransferHead {
  std::array<ShortText, 5> lines;  // border, groups, address, subs, separator
  ShortText closing_row;
};

TransferHead BuildHead(const TableParts& parts) {
  ShortText top_border(kBorderTopLeft);
  ShortText group_captions(kRowEdge);
  ShortText address_caption(kRowEdge);
  ShortText sub_captions(kRowEdge);
  // The border of the sub-columns: never written, only derived from.
  ShortText sub_border(kBorderTopLeft);
  bool any_group = false;

  if (parts.address) {
    top_border.AppendRepeated(kBorderDouble, kAddressWidth)
        .Append(kBorderTopTee);
    group_captions.AppendRepeated(' ', kAddressWidth).Append(kCellBar);
    address_caption.Append(kAddressCaption).Append(kAddressCaptionEnd);
    sub_captions.AppendRepeated(' ', kAddressWidth).Append(kCellBar);
    sub_border.AppendRepeated(kBorderDouble, kAddressWidth)
        .Append(kBorderTopTee);
  }
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (!parts.groups[g]) continue;
    any_group = true;
    top_border.AppendRepeated(kBorderDouble, kGroupWidth).Append(kBorderTopTee);
    group_captions.Append(kGroups[g].caption).Append(kCellBar);
    address_caption.Append(kItemsRule)
        .AppendRepeated(kSeparatorLine, kBytesWidth)
        .Append(kSubColumnTee)
        .AppendRepeated(kSeparatorLine, kBytesWidth)
        .Append(kSeparatorCross);
    sub_captions.Append(kItemsCaption).Append(kCellBar);
    sub_captions.Append(kSentCaption).Append(kCellBar);
    sub_captions.Append(kReceivedCaption).Append(kCellBar);
    sub_border.Append(kItemsBorder)
        .AppendRepeated(kBorderDouble, kBytesWidth)
        .Append(kBorderTopTee)
        .AppendRepeated(kBorderDouble, kBytesWidth)
        .Append(kBorderTopTee);
  }
  if (parts.address || any_group) {
    top_border.ReplaceLast(kBorderTopRight);
    group_captions.ReplaceLast(kRowEdge);
    // The address caption alone ends in its "├", which closes the line.
    address_caption.ReplaceLast(any_group ? kSeparatorRight : kRowEdge);
    sub_captions.ReplaceLast(kRowEdge);
    sub_border.ReplaceLast(kBorderTopRight);
  }

  // Separator and closing row come from the sub-column border as every
  // table derives them from its top border. With no part switched on that
  // gives "╢" and "╝", the one-character frame of an empty table.
  TransferHead head;
  head.lines = {top_border, group_captions, address_caption, sub_captions,
                SeparatorFromBorder(sub_border)};
  head.closing_row = ClosingFromBorder(sub_border);
  return head;
}

// The row of one link.
ShortText BuildTableRow(const TrafficRecord& record, const TableParts& parts) {
  RowBuilder row;
  if (parts.address) {
    // A space, then the address cut or padded to 16.
    row.cell().Append(' ').AppendFitted(record.address.view(),
                                        kAddressTextWidth);
    row.EndCell();
  }
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (!parts.groups[g]) continue;
    std::int32_t items = 0;
    std::int32_t sent = 0;
    std::int32_t received = 0;
    for (MailKind kind : kMailKinds) {
      if (kind < kGroups[g].first_kind || kind > kGroups[g].last_kind) continue;
      items = WrapAdd(
          items, WrapAdd(record.items_first[kind], record.items_second[kind]));
      sent = WrapAdd(sent, record.sent[kind]);
      received = WrapAdd(received, record.received[kind]);
    }
    char text[kByteCountTextSize];
    // Items as a byte count without its unit letter: 1536 items read 1.5.
    row.cell().AppendRightAligned(
        {text, ByteCountText(items, ByteUnit::kWithout, text)}, kItemsWidth);
    row.EndCell();
    row.cell().AppendRightAligned(
        {text, ByteCountText(sent, ByteUnit::kWith, text)}, kBytesWidth);
    row.EndCell();
    row.cell().AppendRightAligned(
        {text, ByteCountText(received, ByteUnit::kWith, text)}, kBytesWidth);
    row.EndCell();
  }
  return row.Finish();
}

// Shares of the kinds in percent, to the nearest integer (halves to even);
// a total of 0 is taken as 1.
PerMailKind Shares(const PerMailKind& parts) {
  std::int32_t total = 0;
  for (MailKind kind : kMailKinds) total = WrapAdd(total, parts[kind]);
  if (total == 0) total = 1;
  PerMailKind shares;
  for (MailKind kind : kMailKinds) {
    // Floating-point order: part / total x 100, then rounded.
    shares[kind] = RoundHalfEven(static_cast<double>(parts[kind]) /
                                 static_cast<double>(total) * 100.0);
  }
  return shares;
}

// The character a share puts in bar row `row` (0 to 3).
char BarCell(std::int32_t share, MailKind kind, std::size_t row) {
  if (share <= kBarThresholds[row]) return ' ';
  return row + 1 == kBarRows ? kBarFoot[0]
                             : kBarShades[static_cast<std::size_t>(kind)][0];
}

// What a band takes of one link's record: its address centred in its
// block (written whole: a wider address pushes the later ones to the
// right), and the block's bar rows: four sent shares, a space, four
// received shares, then spaces.
struct BandLink {
  ShortText address;
  std::array<std::array<char, kBlockWidth>, kBarRows> bars;
};

void MakeBandLink(const TrafficRecord& record, BandLink* link) {
  link->address = CentreInField(record.address, kBlockWidth);
  const PerMailKind sent = Shares(record.sent);
  const PerMailKind received = Shares(record.received);
  for (std::size_t r = 0; r < kBarRows; ++r) {
    std::array<char, kBlockWidth>& row = link->bars[r];
    row.fill(' ');
    std::size_t at = 0;
    for (MailKind kind : kMailKinds) row[at++] = BarCell(sent[kind], kind, r);
    ++at;
    for (MailKind kind : kMailKinds) {
      row[at++] = BarCell(received[kind], kind, r);
    }
  }
}

// One band of the bar chart, built link by link.
class Band {
 public:
  using Bars = std::array<std::array<char, kBlockWidth>, kBarRows>;

  Band() { address_line_.AppendRepeated(' ', kBandAddressIndent); }

  // REQUIRES: fewer than kLinksPerBand links in the band.
  void AddLink(std::string_view centred_address, const Bars& bars) {
    // Like every built text the line holds at most 255 characters; four
    // addresses of more than 60 characters lose their tail.
    address_line_.Append(centred_address);
    bars_[links_++] = bars;
  }

  // The address line, an empty line and the band lines, at the margin, in
  // one piece: each band line is its start and the link's block rows (the
  // bars, a rule, the kind letters, the directions; the last row empty).
  void Write(TextFile& report) const {
    char text[kBandTextSize];
    std::size_t size = 0;
    const auto put = [&](std::string_view piece) {
      std::memcpy(text + size, piece.data(), piece.size());
      size += piece.size();
    };
    put(address_line_.view());
    put("\r\n\r\n");
    for (std::size_t r = 0; r < kBandRows; ++r) {
      put(kBandStarts[r]);
      for (std::size_t link = 0; link < links_; ++link) {
        if (r < kBarRows) {
          put(std::string_view(bars_[link][r].data(), kBlockWidth));
        } else if (r == kRuleRow) {
          put(kBlockRule);
        } else if (r == kKindsRow) {
          put(kBlockKinds);
        } else if (r == kDirectionsRow) {
          put(kBlockDirections);
        }
      }
      put("\r\n");
    }
    report.WriteText(std::string_view(text, size));
  }

 private:
  // The address line, its line end and an empty line, and the band lines
  // of four blocks with their line ends.
  static constexpr std::size_t kBandStartWidth = 7;
  static constexpr std::size_t kBandTextSize =
      ShortText::kCapacity + 4 +
      kBandRows * (kBandStartWidth + kLinksPerBand * kBlockWidth + 2);
  static_assert(kBlockRule.size() == kBlockWidth &&
                kBlockKinds.size() == kBlockWidth &&
                kBlockDirections.size() == kBlockWidth);
  static_assert([] {
    for (std::string_view start : kBandStarts) {
      if (start.size() > kBandStartWidth) return false;
    }
    return true;
  }());

  ShortText address_line_;
  std::array<Bars, kLinksPerBand> bars_;
  std::size_t links_ = 0;
};

// --- The table function ------------------------------------------------------

void WriteTable(CallFiles& files, const TableParts& parts,
                const ShortText& closing_row) {
  TextFile& work = files.work();
  WriteRowsInParts<TrafficRecord>(
      work, files.report(),
      // Values are taken as read: a malformed integer still gives its row.
      [](TextFile& file, TrafficRecord* record) {
        ReadTrafficRecord(file, record);
      },
      [&](const TrafficRecord& record, TextFile& out) {
        WriteCentred(out, BuildTableRow(record, parts).view());
      },
      CursorTakesTrafficRecord);
  (void)work.Close();
  WriteCentred(files.report(), closing_row.view());
}

// Fills `band` from its `links` on: records are read without looking for
// the end of the data (past it a record reads with an empty address, which
// ends the band); a value that does not convert, or a failed read, ends
// the band too.
void FillBand(TextFile& work, Band* band, std::size_t links) {
  TrafficRecord record;  // one record at a time, filled in place
  BandLink link;
  for (; links < kLinksPerBand; ++links) {
    if (!ReadTrafficRecord(work, &record) || record.address.empty()) return;
    MakeBandLink(record, &link);
    band->AddLink(link.address.view(), link.bars);
  }
}

// The bands from where `work` stands: the band in hand first (when there
// is one, `links` links in it), then a band for every record that starts
// one, to the end of the data.
void WriteBandsInOrder(TextFile& work, TextFile& report, Band* in_hand,
                       std::size_t links) {
  if (in_hand != nullptr) {
    FillBand(work, in_hand, links);
    in_hand->Write(report);
  }
  while (!work.AtEndOfData()) {
    Band band;
    FillBand(work, &band, 0);
    band.Write(report);
  }
}

// One record as the bands take it, read in a part.
struct BarItem {
  bool ends_band = false;      // did not convert, or an empty address
  bool blanks_before = false;  // blanks were passed over before it
  std::int64_t from = 0;       // where its reading began, blanks included
  std::size_t address_at = 0;  // its centred address in the part's
  std::size_t address_size = 0;
  std::array<std::array<char, kBlockWidth>, kBarRows> bars;
};

// A part's records, and the blanks passed over behind the last of them.
struct BarPart {
  std::vector<BarItem> items;
  std::string addresses;          // centred, of the items, one after the other
  std::int64_t blanks_from = -1;  // where they began, -1 for none
};

void ReadBarPart(TextFile& file, std::int64_t end, BarPart& part) {
  TrafficRecord record;  // one record at a time, filled in place
  BandLink link;
  for (;;) {
    const std::int64_t from = file.position();
    if (!file.RecordStartsBefore(end)) {
      if (file.position() != from) part.blanks_from = from;
      return;
    }
    BarItem& item = part.items.emplace_back();
    item.from = from;
    item.blanks_before = file.position() != from;
    item.ends_band =
        !ReadTrafficRecord(file, &record) || record.address.empty();
    if (!item.ends_band) {
      MakeBandLink(record, &link);
      item.address_at = part.addresses.size();
      item.address_size = link.address.size();
      part.addresses.append(link.address.view());
      item.bars = link.bars;
    }
  }
}

// The bands. A band's records are read one right after the other, blanks
// and all; only a band's first record is looked for past blanks. The
// records are read in parts (on two threads, for a large file) the way a
// band's first record is, and put into bands here in order; where blanks
// were passed over inside a band, the rest is read in order from there, as
// a band reads it.
void WriteBarChart(TextFile& work, TextFile& report) {
  char probe = 0;
  if (!CurrentPartSizes().second_thread || work.PeekAt(0, &probe, 1) != 1) {
    // Not to be read again from a point (a pipe, say), or empty; or one
    // thread only, as the tests ask for the plain way.
    WriteBandsInOrder(work, report, nullptr, 0);
    WriteCentred(report, kLegend);
    return;
  }
  Band band;
  std::size_t links = 0;
  bool in_band = false;
  std::int64_t blanks_from = -1;  // blanks passed over before the next record
  std::int64_t resume_at = -1;
  ReadInParts<BarPart>(
      work, ReadBarPart,
      [&](BarPart& part) {
        for (BarItem& item : part.items) {
          std::int64_t from = item.from;
          if (blanks_from >= 0) {
            from = blanks_from;
            blanks_from = -1;
          } else if (!item.blanks_before) {
            from = -1;
          }
          if (!in_band) {
            band = Band();
            links = 0;
            in_band = true;
          } else if (from >= 0) {
            resume_at = from;  // blanks inside a band: read in order
            return false;
          }
          if (item.ends_band) {
            band.Write(report);
            in_band = false;
            continue;
          }
          band.AddLink(std::string_view(part.addresses)
                           .substr(item.address_at, item.address_size),
                       item.bars);
          if (++links == kLinksPerBand) {
            band.Write(report);
            in_band = false;
          }
        }
        blanks_from = part.blanks_from;
        part.items.clear();
        part.addresses.clear();
        part.blanks_from = -1;
        return true;
      },
      CursorTakesTrafficRecord);
  // Blanks at the end of the data inside a band are read as a band reads
  // them, too.
  if (resume_at < 0 && in_band && blanks_from >= 0) resume_at = blanks_from;
  if (resume_at >= 0) {
    TextFile range;
    range.OpenRange(work, resume_at, kNoPartEnd);
    WriteBandsInOrder(range, report, in_band ? &band : nullptr, links);
  } else if (in_band) {
    band.Write(report);  // the data ended inside it
  }
  WriteCentred(report, kLegend);
}

}  // namespace

std::int32_t MakeTransferTable(const ReportRequest& request,
                               const std::uint8_t* switches) {
  const Switches<KavmirTransferSwitch> on(switches);
  CallFiles files(request);
  if (std::int32_t result = files.OpenReport(); result != kOpened) {
    return result;
  }
  if (on.On(KAVMIR_TRANSFER_TABLE)) {
    TableParts parts = ChooseParts(on);
    TransferHead head = BuildHead(parts);
    // The head goes out before the work file is opened: a 96 leaves it.
    for (const ShortText& line : head.lines) {
      WriteCentred(files.report(), line.view());
    }
    if (std::int32_t result = files.OpenWork(); result != kOpened) {
      return result;
    }
    WriteTable(files, parts, head.closing_row);
  }
  files.report().WriteLineEnd();
  if (on.On(KAVMIR_TRANSFER_BAR_CHART)) {
    if (std::int32_t result = files.OpenWork(); result != kOpened) {
      return result;
    }
    WriteBarChart(files.work(), files.report());
  }
  return files.Finish();
}

}  // namespace kavmir
