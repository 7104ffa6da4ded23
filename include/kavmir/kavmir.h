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
 *  - Every pointer argument must be non-NULL.
 *  - Table functions return KAVMIR_RESULT_DONE (21), or
 *    KAVMIR_RESULT_REPORT_NOT_OPENED (48) / KAVMIR_RESULT_WORK_FILE_NOT_OPENED
 *    (96) when a file could not be opened; a failed call leaves no file open.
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

/* Offsets inside the switch array of the two summary functions. */
enum {
  KAVMIR_SUMMARY_SPEED_SWITCH = 12,
  KAVMIR_SUMMARY_PERIOD_START_HOUR = 16, /* 3 bytes, at most 2 chars */
  KAVMIR_SUMMARY_PERIOD_END_HOUR = 19,   /* 3 bytes, at most 2 chars */
  KAVMIR_SUMMARY_NOMINAL_SPEED = 22      /* ShortText */
};

/* Table functions (ordinals in brackets). */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinkTable(const ReportRequest* request,
                                                uint8_t* switches); /* 1 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeLinkHistogram(const ReportRequest* request, uint8_t* switches); /* 2 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeBusyHistogram(const ReportRequest* request,
                  const BusyPeriod* period); /* 3 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeTransferTable(const ReportRequest* request, uint8_t* switches); /* 4 */
KAVMIR_EXPORT int32_t KAVMIR_CALL MakeLinesTable(const ReportRequest* request,
                                                 const LineRecord* first,
                                                 const int32_t* count); /* 5 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeSummaryTableI(const ReportRequest* request, uint8_t* switches); /* 6 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeSummaryTable(const ReportRequest* request, uint8_t* switches); /* 7 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeExtendedTable(const ReportRequest* request, uint8_t* switches); /* 8 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeDetailTableI(const ReportRequest* request, uint8_t* switches); /* 9 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeDetailTableM(const ReportRequest* request, uint8_t* switches); /* 10 */
KAVMIR_EXPORT int32_t KAVMIR_CALL
MakeDetailTable(const ReportRequest* request, uint8_t* switches); /* 11 */

/* The version record; plain C convention, no arguments (12). */
KAVMIR_EXPORT const VersionInfo* GetDLLVersionInfo(void);

/* Texts by number, stored into a 256-byte ShortText buffer. */
KAVMIR_EXPORT void KAVMIR_CALL GetStDayOfWeek(uint8_t* buffer,
                                              int32_t number); /* 13 */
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
KAVMIR_STATIC_ASSERT(offsetof(BusyPeriod, HourCount) == 4,
                     "HourCount offset");
KAVMIR_STATIC_ASSERT(sizeof(LineRecord) == KAVMIR_LINE_RECORD_SIZE,
                     "LineRecord size");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, DaysBack) == 512,
                     "DaysBack offset");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, FromHour) == 772,
                     "FromHour offset");
KAVMIR_STATIC_ASSERT(offsetof(LineRecord, ToHour) == 775, "ToHour offset");
#undef KAVMIR_STATIC_ASSERT

#endif /* KAVMIR_KAVMIR_H_ */
