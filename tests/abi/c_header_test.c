/* The public header compiles as C, and its records keep their layout. */
#include "kavmir/kavmir.h"

int kavmir_c_header_check(void) {
  ReportRequest request;
  LineRecord line;
  int failures = 0;
  failures += sizeof request != 516;
  failures += sizeof line != KAVMIR_LINE_RECORD_SIZE;
  failures += KAVMIR_RESULT_DONE != 21;
  failures += KAVMIR_RESULT_REPORT_NOT_OPENED != 48;
  failures += KAVMIR_RESULT_WORK_FILE_NOT_OPENED != 96;
  return failures;
}
