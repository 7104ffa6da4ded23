// SPDX-License-Identifier: MIT

#include "reports/links/link_record.h"

#include "base/arithmetic.h"
#include "page/format.h"
#include "textfile/part_reading.h"
#include "textfile/record_reader.h"

namespace kavmir {

namespace {

// Which of a link record's texts a reading keeps.
enum class LinkTexts {
  kAll,
  kAddress,  // the address (and the time on line)
  kNone,     // the time on line only
};

// The 13 lines of a link record, through `fields`. Lines 1, 7, 10 and 12
// are the host's: read by their kind, not kept. The figures of the totals
// and the time on line are always kept; the texts `texts` does not keep,
// and the session count unless every text is kept, are passed over.
template <typename Fields>
bool LinkFields(Fields& fields, LinkRecord* record, LinkTexts texts) {
  std::int32_t unused = 0;
  const bool all = texts == LinkTexts::kAll;
  const auto text = [&](ShortText* value) {
    return all ? fields.Text(value) : fields.Skip();
  };
  const auto address = [&](ShortText* value) {
    return texts != LinkTexts::kNone ? fields.Text(value) : fields.Skip();
  };
  const auto count = [&](std::int32_t* value) {
    return fields.Integer(all ? value : &unused);
  };
  return fields.Integer(&unused) && address(&record->address) &&
         text(&record->akas) && text(&record->station) &&
         text(&record->sysop) && text(&record->mailer) && fields.Skip() &&
         fields.Integer(&record->bytes_sent) &&
         fields.Integer(&record->bytes_received) && fields.Integer(&unused) &&
         fields.Text(&record->time_on_line) && fields.Skip() &&
         count(&record->sessions);
}

}  // namespace

bool ReadLinkRecord(TextFile& file, LinkRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    return LinkFields(fields, record, LinkTexts::kAll);
  });
}

bool ReadLinkAddressAndFigures(TextFile& file, LinkRecord* record) {
  return ReadRecord(file, [&](auto& fields) {
    return LinkFields(fields, record, LinkTexts::kAddress);
  });
}

LinkRecord ReadLinkRecord(TextFile& file) {
  LinkRecord record;
  (void)ReadLinkRecord(file, &record);
  return record;
}

bool CursorTakesLinkRecord(FieldCursor& cursor) {
  LinkRecord record;
  return LinkFields(cursor, &record, LinkTexts::kAll);
}

LinkTotals SumLinkFile(TextFile& file) {
  // Sums that wrap in 32 bits come out the same in any grouping: each part
  // sums its links, and the parts' sums are added.
  LinkTotals totals;
  ReadInParts<LinkTotals>(
      file,
      [](TextFile& part_file, std::int64_t end, LinkTotals& part) {
        LinkRecord record;
        while (part_file.RecordStartsBefore(end)) {
          // Every line read, but only the figures of the totals kept.
          (void)ReadRecord(part_file, [&](auto& fields) {
            return LinkFields(fields, &record, LinkTexts::kNone);
          });
          // The durations added as AddDurations adds them: minutes that
          // wrap.
          part.time_minutes = WrapAdd(
              ClockToMinutes(record.time_on_line.view()), part.time_minutes);
          part.traffic = WrapAdd(
              part.traffic, WrapAdd(record.bytes_sent, record.bytes_received));
        }
      },
      [&](LinkTotals& part) {
        totals.time_minutes = WrapAdd(totals.time_minutes, part.time_minutes);
        totals.traffic = WrapAdd(totals.traffic, part.traffic);
        part = LinkTotals();
      },
      CursorTakesLinkRecord);
  return totals;
}

}  // namespace kavmir
