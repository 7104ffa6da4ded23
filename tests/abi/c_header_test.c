/* SPDX-License-Identifier: MIT */

/* The public header compiles as C, its records keep their layout, and its
 * names keep their numbers: a host compiled against an older header passes
 * the same bytes. Every name of the header is pinned here, and only here;
 * the other tests use the names. */
#include <string.h>

#include "kavmir/kavmir.h"

/* Pairs a header name with the number it must keep, so renumbering a name in the header shows up
   here as a failure. */
struct Pin {
  long name;
  long value;
};

/* Each row adds one failure when the name's value differs from the pinned number; gaps such as
   caption 6 and 11 belong to no name. */
static const struct Pin kPins[] = {
    {KAVMIR_RESULT_DONE, 21},
    {KAVMIR_RESULT_REPORT_NOT_OPENED, 48},
    {KAVMIR_RESULT_WORK_FILE_NOT_OPENED, 96},
    {KAVMIR_LINE_KIND_JOINED, 0x2002},
    {KAVMIR_LINE_KIND_TCPIP, 0x2005},
    {KAVMIR_SHORT_TEXT_SIZE, 256},
    {KAVMIR_LINE_RECORD_SIZE, 1546},

    {KAVMIR_DETAIL_ADDRESS, 0},
    {KAVMIR_DETAIL_BYTES_SENT, 1},
    {KAVMIR_DETAIL_BYTES_RECEIVED, 2},
    {KAVMIR_DETAIL_BYTES_TOTAL, 3},
    {KAVMIR_DETAIL_CPS, 4},
    {KAVMIR_DETAIL_DCE, 5},
    {KAVMIR_DETAIL_START, 6},
    {KAVMIR_DETAIL_DURATION, 7},
    {KAVMIR_DETAIL_END, 8},
    {KAVMIR_DETAIL_STATUS, 9},
    {KAVMIR_DETAIL_BBS_ROWS, 10},
    {KAVMIR_DETAIL_SWITCH_COUNT, 11},

    {KAVMIR_LINK_ADDRESS, 0},
    {KAVMIR_LINK_SESSIONS, 1},
    {KAVMIR_LINK_SENT, 2},
    {KAVMIR_LINK_RECEIVED, 3},
    {KAVMIR_LINK_TOTAL, 4},
    {KAVMIR_LINK_TIME, 5},
    {KAVMIR_LINK_TIME_SHARE, 6},
    {KAVMIR_LINK_MAILER, 7},
    {KAVMIR_LINK_SWITCH_COUNT, 8},

    {KAVMIR_TRANSFER_ADDRESS, 0},
    {KAVMIR_TRANSFER_NETMAIL, 3},
    {KAVMIR_TRANSFER_ECHOMAIL, 4},
    {KAVMIR_TRANSFER_FILES, 5},
    {KAVMIR_TRANSFER_BAR_CHART, 6},
    {KAVMIR_TRANSFER_TABLE, 7},
    {KAVMIR_TRANSFER_SWITCH_COUNT, 8},

    {KAVMIR_EXTENDED_SYSOP, 0},
    {KAVMIR_EXTENDED_SECOND_AKA, 1},
    {KAVMIR_EXTENDED_STATION, 2},
    {KAVMIR_EXTENDED_SWITCH_COUNT, 3},

    {KAVMIR_LINK_HISTOGRAM_SPACER, 0},
    {KAVMIR_LINK_HISTOGRAM_SKIP_EMPTY, 1},
    {KAVMIR_LINK_HISTOGRAM_DOTTED, 2},
    {KAVMIR_LINK_HISTOGRAM_SWITCH_COUNT, 3},

    {KAVMIR_SUMMARY_ALL_ROW, 0},
    {KAVMIR_SUMMARY_BBS_ROW, 1},
    {KAVMIR_SUMMARY_INCOMING_ROW, 2},
    {KAVMIR_SUMMARY_OUTGOING_ROW, 3},
    {KAVMIR_SUMMARY_ABORTED_ROW, 4},
    {KAVMIR_SUMMARY_SENT, 5},
    {KAVMIR_SUMMARY_RECEIVED, 6},
    {KAVMIR_SUMMARY_TOTAL, 7},
    {KAVMIR_SUMMARY_CPS, 8},
    {KAVMIR_SUMMARY_ONLINE, 9},
    {KAVMIR_SUMMARY_TIME_HISTOGRAM, 10},
    {KAVMIR_SUMMARY_SESSIONS_HISTOGRAM, 11},
    {KAVMIR_SUMMARY_SPEED_SECTION, 12},
    {KAVMIR_SUMMARY_SESSIONS_SHARE, 13},
    {KAVMIR_SUMMARY_TIME_SHARE, 14},
    {KAVMIR_SUMMARY_BAR_SPACER, 15},
    {KAVMIR_SUMMARY_SWITCH_COUNT, 16},

    {KAVMIR_CAPTION_SESSION_DETAIL, 1},
    {KAVMIR_CAPTION_LINK_TABLE, 2},
    {KAVMIR_CAPTION_LINK_EXTRA, 3},
    {KAVMIR_CAPTION_LINK_SUMMARY, 4},
    {KAVMIR_CAPTION_CREATED, 5},
    {KAVMIR_CAPTION_FROM, 7},
    {KAVMIR_CAPTION_TO, 8},
    {KAVMIR_CAPTION_TIME_USED, 9},
    {KAVMIR_CAPTION_LINE_STATISTICS, 10},
    {KAVMIR_CAPTION_PLUGIN_USED, 12},
    {KAVMIR_CAPTION_LINE_SUMMARY, 13},
    {KAVMIR_CAPTION_MULTILINE_DIALUP_SUMMARY, 14},
    {KAVMIR_CAPTION_DIALUP_LINES, 15},
    {KAVMIR_CAPTION_TCPIP_STATISTICS, 16},
    {KAVMIR_CAPTION_TRAFFIC_DETAIL, 17},
    {KAVMIR_CAPTION_TRAFFIC_SUMMARY, 18},
    {KAVMIR_CAPTION_TRAFFIC_HISTOGRAMS, 19},
    {KAVMIR_CAPTION_BUSY_HISTOGRAM, 20},
    {KAVMIR_CAPTION_TRAFFIC_TIME_HISTOGRAM, 21},
};

/* KavmirSetShortText: the count, the characters, and nothing behind them;
 * a text is cut to what its field holds. */
static int ShortTextFailures(void) {
  /* Each check adds 1 when it fails, since a C comparison gives 0 or 1. */
  int failures = 0;
  /* One byte more than a short text, so the byte behind a full 256-byte field can be seen
     untouched. */
  uint8_t field[KAVMIR_SHORT_TEXT_SIZE + 1];
  /* Three bytes: the count byte and room for two characters. */
  uint8_t hour[3];
  char long_text[300];
  /* Not terminated; every call passes its length explicitly. */
  memset(long_text, 'x', sizeof long_text);

  memset(field, 0xEE, sizeof field);
  /* Returns how many characters it stored. */
  failures += KavmirSetShortText(field, KAVMIR_SHORT_TEXT_SIZE, "08", 2) != 2;
  failures += field[0] != 2 || field[1] != '0' || field[2] != '8';
  failures += field[3] != 0xEE;

  /* An empty text sets only the count; field[1] still holds '0' from the call before, so bytes
     behind the count are not cleared. */
  failures += KavmirSetShortText(field, KAVMIR_SHORT_TEXT_SIZE, "", 0) != 0;
  failures += field[0] != 0 || field[1] != '0';

  /* 300 characters into a 256-byte field: the count byte leaves room for 255, and 255 is returned. */
  failures += KavmirSetShortText(field, KAVMIR_SHORT_TEXT_SIZE, long_text,
                                 sizeof long_text) != 255;
  failures += field[0] != 255 || field[255] != 'x';
  failures += field[KAVMIR_SHORT_TEXT_SIZE] != 0xEE;

  /* A field of 257 bytes still counts in one byte: 255 characters. */
  memset(field, 0xEE, sizeof field);
  failures += KavmirSetShortText(field, sizeof field, long_text,
                                 sizeof long_text) != 255;
  failures += field[0] != 255 || field[KAVMIR_SHORT_TEXT_SIZE] != 0xEE;

  memset(hour, 0xEE, sizeof hour);
  /* "123" into 3 bytes keeps "12" and returns 2. */
  failures += KavmirSetShortText(hour, sizeof hour, "123", 3) != 2;
  failures += hour[0] != 2 || hour[1] != '1' || hour[2] != '2';

  /* A field of size 0 takes nothing and returns 0. */
  failures += KavmirSetShortText(hour, 0, "1", 1) != 0;
  return failures;
}

/* Returns the total of all failures; abi_test expects 0. */
int kavmir_c_header_check(void) {
  ReportRequest request;
  LineRecord line;
  int failures = 0;
  size_t i;
  /* A host passes the request by these bytes, so a change in its size means a host built against
     an older header passes a different record. */
  failures += sizeof request != 516;
  failures += sizeof line != KAVMIR_LINE_RECORD_SIZE;
  /* Compares each pinned name with its number and counts the mismatches. */
  for (i = 0; i < sizeof kPins / sizeof kPins[0]; ++i) {
    failures += kPins[i].name != kPins[i].value;
  }
  failures += ShortTextFailures();
  return failures;
}
