#include "editor/mainwindow/mainerror.h"

#include <stdio.h>
#include <string.h>

MainError *MainError::main_error = nullptr;

void MainError::show_error(const char *text) {
  if (!text) text = "";
  // One write per message, so that reports of several threads stay whole.
  size_t len = strlen(text);
  if (len && text[len - 1] == '\n')
    fputs(text, stdout);
  else
    printf("%s\n", text);
  fflush(stdout);
}
