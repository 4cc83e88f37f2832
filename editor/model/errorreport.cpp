#include "editor/model/errorreport.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

static std::atomic<ErrorReport> installed_report{nullptr};

void set_error_report(ErrorReport report) { installed_report = report; }

void report_error(const char *text) {
  ErrorReport report = installed_report;
  if (report)
    report(text);
  else
    report_error_to_console(text);
}

void report_error_to_console(const char *text) {
  if (!text) text = "";
  // One write per message, so that reports of several threads stay whole.
  size_t len = strlen(text);
  if (len && text[len - 1] == '\n')
    fputs(text, stdout);
  else
    printf("%s\n", text);
  fflush(stdout);
}
