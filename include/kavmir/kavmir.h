/* SPDX-License-Identifier: MIT */

/* kavmir: report writer of the mailer statistics program.
 *
 * Conventions of this interface:
 *  - The host owns every record passed in (ReportRequest, the switch array,
 *    BusyPeriod, the LineRecord array) and keeps it valid for the call. The
 *    library reads them only, except that the two summary functions clear
 *    byte 12 of the switch array.
 *  - Texts are ShortText fields: one length byte (0..255), then that many
 *    CP866 bytes; a field always takes 256 bytes and bytes behind the counted
 *    length are ignored.
 *  - A table function given a NULL pointer where it needs a record returns
 *    KAVMIR_RESULT_REPORT_NOT_OPENED (48) without touching any file; a NULL
 *    LineRecord array with a count of 0 or less is simply no lines. The
 *    text functions store nothing into a NULL buffer.
 *  - Table functions return KAVMIR_RESULT_DONE (21), or
 *    KAVMIR_RESULT_REPORT_NOT_OPENED (48) / KAVMIR_RESULT_WORK_FILE_NOT_OPENED
 *    (96) when a file could not be opened; a failed call leaves no file open.
 *  - All or nothing: a table call either appends its whole output to the
 *    report and returns 21, or leaves the report exactly as it was (every
 *    byte, a 0x1A at its end included) and returns 48 - also when writing
 *    fails half way (a full disk, a file-size limit, a failed flush), and
 *    also after a crash, once the report is used again: before its first
 *    byte a call writes REPORT.kavmir-journal beside the report (the old
 *    length and last bytes), flushed to the disk, and removes it when the
 *    table is whole and flushed; any later call that opens the report for
 *    writing and finds a journal there puts the report back first. A call
 *    whose host dies (killed, crashed, the power cut) therefore leaves a
 *    report that the next call restores. The report stays open and locked
 *    from the first byte to the last, and is put back on that same open
 *    file; the journal needs the report's folder to be writable (48 when it
 *    is not). 96 means the work file could not be opened; the report is
 *    then as it was, except that MakeLinkTable and MakeTransferTable keep
 *    what they write before opening their work file (the table head, and
 *    MakeTransferTable's table before its bar chart). A report that is not
 *    a regular file (a folder, FIFO, socket or device; a link to a regular
 *    file is followed) gives 48 before anything is written. Only
 *    MakeBusyHistogram makes a report that does not exist: it writes the
 *    chart into a file nobody else sees and gives it the report's name only
 *    when it is whole (appending instead when someone made the report
 *    meanwhile), so it never removes a file; a report that exists but
 *    cannot be opened (another writer holds it, say) is never made anew.
 *  - The VersionInfo record belongs to the library and stays valid for as
 *    long as the library is loaded.
 *  - On 32-bit Windows every function but GetDLLVersionInfo uses __stdcall
 *    (the callee removes its arguments); elsewhere the platform's C
 *    convention applies. Records are packed little-endian as laid out below.
 */
#ifndef KAVMIR_KAVMIR_H_
#define KAVMIR_KAVMIR_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(_WIN32) && !defined(_WIN64)
#define KAVMIR_CALL __stdcall
#else
#define KAVMIR_CALL
#endif

#if defined(_WIN32)
#define KAVMIR_EXPORT
#elif defined(KAVMIR_BUILDING_LIBRARY)
#define KAVMIR_EXPORT __attribute__((visibility("default")))
#else
#define KAVMIR_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  KAVMIR_RESULT_DONE = 21,
  KAVMIR_RESULT_REPORT_NOT_OPENED = 48,
  KAVMIR_RESULT_WORK_FILE_NOT_OPENED = 96
};

/* Line kinds the library tells apart; every other value is a plain line. */
enum {
  KAVMIR_LINE_KIND_JOINED = 0x2002, /* on-line time summed without wrap */
  KAVMIR_LINE_KIND_TCPIP = 0x2005   /* the line carries TCP/IP sessions */
};

#define KAVMIR_SHORT_TEXT_SIZE 256

typedef struct ReportRequest {
  uint8_t WorkFilePath[KAVMIR_SHORT_TEXT_SIZE];   /* offset 0 */
  uint8_t ReportFilePath[KAVMIR_SHORT_TEXT_SIZE]; /* offset 256 */
  int32_t LineKind;                               /* offset 512 */
} ReportRequest;

typedef struct VersionInfo {
  uint8_t VersionText[KAVMIR_SHORT_TEXT_SIZE]; /* offset 0: "2300" */
  uint8_t Description[KAVMIR_SHORT_TEXT_SIZE]; /* offset 256 */
  int32_t Number;                              /* offset 512: 22 */
} VersionInfo;

typedef struct BusyPeriod {
  int32_t StartHour; /* offset 0: first hour of the chart, 0..23 */
  int32_t HourCount; /* offset 4: length of the period in hours, 1..48 */
} BusyPeriod;

#define KAVMIR_LINE_RECORD_SIZE 1546

typedef struct LineRecord {
  uint8_t LineName[KAVMIR_SHORT_TEXT_SIZE]; /* offset 0 */
  uint8_t HostArea1[256];                   /* offset 256, not read */
  uint8_t DaysBack[4];                      /* offset 512, int32 LE */
  uint8_t HostArea2[256];                   /* offset 516, not read */
  uint8_t FromHour[3];                      /* offset 772, at most 2 chars */
  uint8_t ToHour[3];                        /* offset 775, at most 2 chars */
  uint8_t HostArea3[768];                   /* offset 778, not read */
} LineRecord;

/* Switch indices.
 *
 * The second argument of most table functions is an array of one-byte
 * switches that the host fills: a byte other than 0 switches a column or
 * section on, 0 switches it off. Each function gives the indices its own
 * meaning, named below; the host passes at least *_SWITCH_COUNT bytes. */

/* MakeDetailTable, MakeDetailTableM and MakeDetailTableI. */
typedef enum KavmirDetailSwitch {
  KAVMIR_DETAIL_ADDRESS = 0,
  KAVMIR_DETAIL_BYTES_SENT = 1,
  KAVMIR_DETAIL_BYTES_RECEIVED = 2,
  KAVMIR_DETAIL_BYTES_TOTAL = 3,
  KAVMIR_DETAIL_CPS = 4,
  KAVMIR_DETAIL_DCE = 5, /* connection speed; MakeDetailTableI has none */
  KAVMIR_DETAIL_START = 6,
  KAVMIR_DETAIL_DURATION = 7,
  KAVMIR_DETAIL_END = 8,
  KAVMIR_DETAIL_STATUS = 9,    /* status letters, and the legend under it */
  KAVMIR_DETAIL_BBS_ROWS = 10, /* rows of BBS calls */
  KAVMIR_DETAIL_SWITCH_COUNT = 11
} KavmirDetailSwitch;

/* MakeLinkTable: columns, left to right in index order. */
typedef enum KavmirLinkSwitch {
  KAVMIR_LINK_ADDRESS = 0,
  KAVMIR_LINK_SESSIONS = 1,
  KAVMIR_LINK_SENT = 2,
  KAVMIR_LINK_RECEIVED = 3,
  KAVMIR_LINK_TOTAL = 4,
  KAVMIR_LINK_TIME = 5,       /* time on line */
  KAVMIR_LINK_TIME_SHARE = 6, /* share of all links' time on line */
  KAVMIR_LINK_MAILER = 7,
  KAVMIR_LINK_SWITCH_COUNT = 8
} KavmirLinkSwitch;

/* MakeTransferTable. Indices 1 and 2 are not used. */
typedef enum KavmirTransferSwitch {
  KAVMIR_TRANSFER_ADDRESS = 0,
  KAVMIR_TRANSFER_NETMAIL = 3,
  KAVMIR_TRANSFER_ECHOMAIL = 4,
  KAVMIR_TRANSFER_FILES = 5,     /* files and TICs */
  KAVMIR_TRANSFER_BAR_CHART = 6, /* the bar chart with its legend */
  KAVMIR_TRANSFER_TABLE = 7,     /* the table; 0, 3, 4 and 5 need it */
  KAVMIR_TRANSFER_SWITCH_COUNT = 8
} KavmirTransferSwitch;

/* MakeExtendedTable: the columns after the address, which is always shown. */
typedef enum KavmirExtendedSwitch {
  KAVMIR_EXTENDED_SYSOP = 0,
  KAVMIR_EXTENDED_SECOND_AKA = 1,
  KAVMIR_EXTENDED_STATION = 2,
  KAVMIR_EXTENDED_SWITCH_COUNT = 3
} KavmirExtendedSwitch;

/* MakeLinkHistogram. */
typedef enum KavmirLinkHistogramSwitch {
  KAVMIR_LINK_HISTOGRAM_SPACER = 0,     /* a spacer line after every row */
  KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY = 1, /* rows with two empty bars left out */
  KAVMIR_LINK_HISTOGRAM_DOTTED = 2,     /* bar fields filled with dots */
  KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT = 3
} KavmirLinkHistogramSwitch;

/* MakeSummaryTable and MakeSummaryTableI: the first 16 bytes of a
 * SummarySwitches record. */
typedef enum KavmirSummarySwitch {
  KAVMIR_SUMMARY_ALL_ROW = 0, /* and the label column of the head */
  KAVMIR_SUMMARY_BBS_ROW = 1, /* and the BBS bars; MakeSummaryTable only */
  KAVMIR_SUMMARY_INCOMING_ROW = 2,
  KAVMIR_SUMMARY_OUTGOING_ROW = 3,
  KAVMIR_SUMMARY_ABORTED_ROW = 4,
  KAVMIR_SUMMARY_SENT = 5,
  KAVMIR_SUMMARY_RECEIVED = 6,
  KAVMIR_SUMMARY_TOTAL = 7,
  KAVMIR_SUMMARY_CPS = 8,
  KAVMIR_SUMMARY_ONLINE = 9,
  KAVMIR_SUMMARY_TIME_HISTOGRAM = 10,
  KAVMIR_SUMMARY_SESSIONS_HISTOGRAM = 11,
  /* The average connection speed (MakeSummaryTable only). The call clears
   * this byte in the host's record for line kinds 0x2002 and 0x2005, and
   * MakeSummaryTableI on every call. */
  KAVMIR_SUMMARY_SPEED_SECTION = 12,
  KAVMIR_SUMMARY_SESSIONS_SHARE = 13,
  KAVMIR_SUMMARY_TIME_SHARE = 14,
  KAVMIR_SUMMARY_BAR_SPACER = 15, /* a spacer line after every bar */
  KAVMIR_SUMMARY_SWITCH_COUNT = 16
} KavmirSummarySwitch;

/* The switch record of the two summary functions: the switch bytes, then
 * three texts. Pass its address as the switch array. */
typedef struct SummarySwitches {
  uint8_t Switch[KAVMIR_SUMMARY_SWITCH_COUNT]; /* offset 0 */
  uint8_t PeriodStartHour[3]; /* offset 16: ShortText of at most 2 chars */
  uint8_t PeriodEndHour[3];   /* offset 19: ShortText of at most 2 chars */
  uint8_t NominalSpeed[KAVMIR_SHORT_TEXT_SIZE]; /* offset 22: bps, digits */
} SummarySwitches;

/* Captions of report sections: the numbers _stNma takes. Numbers 6 and 11
 * have no caption (an empty text), as has every number outside 1..21. */
typedef enum KavmirCaption {
  KAVMIR_CAPTION_SESSION_DETAIL = 1, /* detail table of the sessions */
  KAVMIR_CAPTION_LINK_TABLE = 2,
  KAVMIR_CAPTION_LINK_EXTRA = 3, /* more about the links (the extended table) */
  KAVMIR_CAPTION_LINK_SUMMARY = 4,
  KAVMIR_CAPTION_CREATED = 5,   /* "made on", before a date */
  KAVMIR_CAPTION_FROM = 7,      /* start of a period */
  KAVMIR_CAPTION_TO = 8,        /* end of a period */
  KAVMIR_CAPTION_TIME_USED = 9, /* time taken */
  KAVMIR_CAPTION_LINE_STATISTICS = 10,
  KAVMIR_CAPTION_PLUGIN_USED = 12,
  KAVMIR_CAPTION_LINE_SUMMARY = 13,
  KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY = 14, /* a dial-up line of many */
  KAVMIR_CAPTION_DIALUP_LINES = 15,             /* the lines table */
  KAVMIR_CAPTION_TCPIP_STATISTICS = 16,
  KAVMIR_CAPTION_TRAFFIC_DETAIL = 17,
  KAVMIR_CAPTION_TRAFFIC_SUMMARY = 18,
  KAVMIR_CAPTION_TRAFFIC_HISTOGRAMS = 19,
  KAVMIR_CAPTION_BUSY_HISTOGRAM = 20,
  KAVMIR_CAPTION_TRAFFIC_TIME_HISTOGRAM = 21
} KavmirCaption;

/* Stores the `length` bytes at `text` as a ShortText field of `field_size`
 * bytes, the length byte included: as many characters as fit (at most
 * field_size - 1, and at most 255) behind their count. The bytes behind
 * them are left as they were. Returns the number of characters stored, so
 * a caller that must not cut a text compares it with `length`. A helper for
 * hosts, compiled into the caller; not a function of the library. */
static inline size_t KavmirSetShortText(uint8_t* field, size_t field_size,
                                        const char* text, size_t length) {
  size_t kept = length;
  if (field_size == 0) return 0;
  if (kept > field_size - 1) kept = field_size - 1;
  if (kept > 255) kept = 255;
  field[0] = kept & 0xFFu;
  if (kept > 0) memcpy(field + 1, text, kept);
  return kept;
}

/* Table functions (ordinals in brackets). */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinkTable(const ReportRequest* request,
                                                uint8_t* switches); /* 1 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeLinkHistogram(const ReportRequest* request, uint8_t* switches); /* 2 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeBusyHistogram(
    const ReportRequest* request, const BusyPeriod* period); /* 3 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeTransferTable(const ReportRequest* request, uint8_t* switches); /* 4 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinesTable(const ReportRequest* request,
                                                 const LineRecord* first,
                                                 const int32_t* count); /* 5 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeSummaryTableI(const ReportRequest* request, uint8_t* switches); /* 6 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeSummaryTable(const ReportRequest* request,
                                                   uint8_t* switches); /* 7 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeExtendedTable(const ReportRequest* request, uint8_t* switches); /* 8 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTableI(const ReportRequest* request,
                                                   uint8_t* switches); /* 9 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTableM(const ReportRequest* request,
                                                   uint8_t* switches); /* 10 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeDetailTable(const ReportRequest* request,
                                                  uint8_t* switches); /* 11 */

/* The version record; plain C convention, no arguments (12). */
KAVMIR_EXPORT const VersionInfo* GetDLLVersionInfo(void);

/* Texts by number, stored into a 256-byte ShortText buffer. */
KAVMIR_EXPORT void KAVMIR_CALL GetStDayOfWeek(uint8_t* buffer,
                                              int32_t number);          /* 13 */
KAVMIR_EXPORT void KAVMIR_CALL _stNma(uint8_t* buffer, int32_t number); /* 14 */
KAVMIR_EXPORT void KAVMIR_CALL GetStMonth(uint8_t* buffer,
                                          int32_t number); /* 15 */

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layouts are an interface format: pin them. */
#ifdef __cplusplus
#define KAVMIR_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KAVMIR_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
KAVMIR_STATIC_ASSERT(sizeof(ReportRequest) == 516, "ReportRequest size");
KAVMIR_STATIC_ASSERT(offsetof(ReportRequest, ReportFilePath) == 256,
                     "ReportFilePath offset");
KAVMIR_STATIC_ASSERT(offsetof(ReportRequest, LineKind) == 512,
                     "LineKind offset");
KAVMIR_STATIC_ASSERT(sizeof(VersionInfo) == 516, "VersionInfo size");
KAVMIR_STATIC_ASSERT(offsetof(VersionInfo, Description) == 256,
                     "Description offset");
KAVMIR_STATIC_ASSERT(offsetof(VersionInfo, Number) == 512, "Number offset");
KAVMIR_STATIC_ASSERT(sizeof(BusyPeriod) == 8, "BusyPeriod size");
KAVMIR_STATIC_ASSERT(offsetof(BusyPeriod, HourCount) == 4, "HourCount offset");
KAVMIR_STATIC_ASSERT(sizeof(LineRecord) == KAVMIR_LINE_RECORD_SIZE,
                     "LineRecord size");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, DaysBack) == 512, "DaysBack offset");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, FromHour) == 772, "FromHour offset");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, ToHour) == 775, "ToHour offset");
KAVMIR_STATIC_ASSERT(sizeof(SummarySwitches) == 278, "SummarySwitches size");
KAVMIR_STATIC_ASSERT(offsetof(SummarySwitches, PeriodStartHour) == 16,
                     "PeriodStartHour offset");
KAVMIR_STATIC_ASSERT(offsetof(SummarySwitches, PeriodEndHour) == 19,
                     "PeriodEndHour offset");
KAVMIR_STATIC_ASSERT(offsetof(SummarySwitches, NominalSpeed) == 22,
                     "NominalSpeed offset");
#undef KAVMIR_STATIC_ASSERT

#endif /* KAVMIR_KAVMIR_H_ */
