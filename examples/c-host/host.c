/* SPDX-License-Identifier: MIT */

/* A host of the kavmir library in C.
 *
 * Writes a session work file with one session, creates an empty report
 * (tables append to an existing report), appends the session detail table
 * with two of its columns, and prints the result code and the library's
 * version. Usage: host FOLDER (the files are written there). */
#include <kavmir/kavmir.h>
#include <stdio.h>
#include <string.h>

/* Stores a C string as a ShortText: a length byte, then the bytes. */
static int set_text(uint8_t* field, const char* text) {
  size_t length = strlen(text);
  if (length > 255) return 0;
  field[0] = (uint8_t)length;
  memcpy(field + 1, text, length);
  return 1;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  char work[256];
  char report[256];
  ReportRequest request;
  uint8_t columns[KAVMIR_DETAIL_SWITCH_COUNT] = {0};
  const VersionInfo* version;
  int32_t result;
  FILE* file;

  snprintf(work, sizeof work, "%s/sessions.txt", folder);
  snprintf(report, sizeof report, "%s/report.txt", folder);

  /* One session, twelve CR LF lines: flags (0x100, incoming), address, four
   * lines the detail table skips, speed, bytes sent, bytes received, CPS,
   * start and end with the clock time in characters 13 to 17. */
  file = fopen(work, "wb");
  if (file == NULL) return 2;
  fputs(
      "256\r\n2:5020/1\r\n\r\n\r\n\r\n\r\n33600\r\n1001\r\n999\r\n1234\r\n"
      "2026-12-06  09:05:10\r\n2026-12-06  09:15:59\r\n",
      file);
  fclose(file);
  file = fopen(report, "wb");
  if (file == NULL) return 2;
  fclose(file);

  memset(&request, 0, sizeof request);
  if (!set_text(request.WorkFilePath, work) ||
      !set_text(request.ReportFilePath, report)) {
    return 2;
  }
  request.LineKind = 0;
  columns[KAVMIR_DETAIL_ADDRESS] = 1;
  columns[KAVMIR_DETAIL_BYTES_SENT] = 1;
  result = MakeDetailTable(&request, columns);
  printf("MakeDetailTable: %d\n", (int)result);

  version = GetDLLVersionInfo();
  printf("library version: %.*s\n", (int)version->VersionText[0],
         (const char*)version->VersionText + 1);
  return result == KAVMIR_RESULT_DONE ? 0 : 1;
}
