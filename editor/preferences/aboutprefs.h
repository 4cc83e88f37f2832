// The About page: the program's name and version, its build date, the
// versions its two media libraries report, the credits and the licence.
#ifndef EDITOR_PREFERENCES_ABOUTPREFS_H
#define EDITOR_PREFERENCES_ABOUTPREFS_H

#include <string>

#include "editor/preferences/preferencesthread.h"

class GX_Pixmap;

class AboutPrefs : public PreferencesDialog {
 public:
  AboutPrefs(MWindow *mwindow, PreferencesWindow *pwindow);
  ~AboutPrefs() override;
  int create_objects() override;

  // The texts as drawn, in order: title line, build date, library
  // versions.
  static std::string title_text();
  static std::string build_date();
  static std::string versions_text();

  GX_Pixmap *picture = nullptr;
};

#endif
