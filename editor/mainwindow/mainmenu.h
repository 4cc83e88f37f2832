// The main window's menus. For now only the Edit menu's Undo and Redo items,
// whose captions name the step they would undo or redo.
#ifndef EDITOR_MAINWINDOW_MAINMENU_H
#define EDITOR_MAINWINDOW_MAINMENU_H

#define MAINMENU_CAPTION_SIZE 1024

class Undo {
 public:
  Undo();
  // The caption becomes "Undo " and the step's description.
  int update_caption(const char *new_caption);
  const char *get_text();

  char text[MAINMENU_CAPTION_SIZE];
};

class Redo {
 public:
  Redo();
  int update_caption(const char *new_caption);
  const char *get_text();

  char text[MAINMENU_CAPTION_SIZE];
};

#endif
