#include "editor/mainwindow/mainmenu.h"

#include <stdio.h>

Undo::Undo() { snprintf(text, sizeof(text), "Undo"); }

int Undo::update_caption(const char *new_caption) {
  snprintf(text, sizeof(text), "Undo %s", new_caption ? new_caption : "");
  return 0;
}

const char *Undo::get_text() { return text; }

Redo::Redo() { snprintf(text, sizeof(text), "Redo"); }

int Redo::update_caption(const char *new_caption) {
  snprintf(text, sizeof(text), "Redo %s", new_caption ? new_caption : "");
  return 0;
}

const char *Redo::get_text() { return text; }
