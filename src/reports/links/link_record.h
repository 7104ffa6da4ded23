// SPDX-License-Identifier: MIT
//
// The link work file: one record per remote system, one value per line.
//
// A LinkRecord has 13 lines: an integer, six texts, three integers, two
// texts and the session count. The reader always takes a record whole, all
// 13 lines in order, so it stays in step with the file whichever fields the
// calling report uses; the end of the stream is found only between records
// (TextFile::AtEndOfData). Values past the end of a file cut short read as 0
// and empty texts. Lines 1, 7, 10 and 12 belong to the host: they are read
// (line 1 and 10 as integers) and thrown away.
//
// Read by the link table, the extended link table and the link histogram.

#ifndef KAVMIR_REPORTS_LINKS_LINK_RECORD_H_
#define KAVMIR_REPORTS_LINKS_LINK_RECORD_H_

#include <cstdint>

#include "base/short_text.h"
#include "textfile/text_file.h"

namespace kavmir {

class FieldCursor;

struct LinkRecord {
  ShortText address;                // line 2: FTN address of the link
  ShortText akas;                   // line 3: its addresses, space-separated
  ShortText station;                // line 4: station name
  ShortText sysop;                  // line 5: sysop name
  ShortText mailer;                 // line 6: name of the link's mailer
  std::int32_t bytes_sent = 0;      // line 8
  std::int32_t bytes_received = 0;  // line 9
  ShortText time_on_line;           // line 11: a duration, hours ":" minutes
  std::int32_t sessions = 0;        // line 13
};

// Reads one record, every line of it, into `record` (which the caller
// keeps from record to record); false when a value did not convert (it
// reads as 0) or reading failed. REQUIRES: `file` open for reading.
bool ReadLinkRecord(TextFile& file, LinkRecord* record);
// The same, as a value.
LinkRecord ReadLinkRecord(TextFile& file);
// The same, every line read, but only the address, the byte counts and the
// time on line kept: what a chart of the links takes (the other fields are
// left as they were).
bool ReadLinkAddressAndFigures(TextFile& file, LinkRecord* record);
// Reads one record through `cursor` (record_reader.h): true when it lay
// whole in the cursor's block and read the plain way. For the look for
// record starts of part_reading.h.
bool CursorTakesLinkRecord(FieldCursor& cursor);

// What the first pass over a link work file adds up: the divisors of the
// link table's time shares and of the link histogram's bars.
struct LinkTotals {
  // Bytes sent and received of all links: a 32-bit sum that wraps.
  std::int32_t traffic = 0;
  // Minutes on line of all links: the sum of the durations, wrapping as a
  // 32-bit sum (hours growing without limit).
  std::int32_t time_minutes = 0;

  // `time_minutes`, taken as 1 when they are 0.
  std::int32_t TimeMinutesOrOne() const {
    return time_minutes == 0 ? 1 : time_minutes;
  }
};

// Reads every record of `file` to the end of its data. REQUIRES: `file`
// open for reading.
LinkTotals SumLinkFile(TextFile& file);

}  // namespace kavmir

#endif  // KAVMIR_REPORTS_LINKS_LINK_RECORD_H_
