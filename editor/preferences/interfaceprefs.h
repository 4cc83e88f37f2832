// The Interface page: time format, index files, edit-handle modes,
// thumbnails, the tip of the day, meter range and theme; and the action
// that deletes every index file of the index directory.
#ifndef EDITOR_PREFERENCES_INTERFACEPREFS_H
#define EDITOR_PREFERENCES_INTERFACEPREFS_H

#include <string>

#include "base/thread.h"
#include "editor/preferences/preferencesthread.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxwindow.h"

class BrowseButton;
class PrefsRadial;
class PrefsTextBox;

#define INTERFACE_TIME_FORMATS 7

// Asks, then deletes the ".idx" and ".toc" files of the index directory,
// on a thread of its own.
class DeleteAllIndexes : public GX_GenericButton, public Thread {
 public:
  DeleteAllIndexes(MWindow *mwindow, PreferencesWindow *pwindow, int x, int y);
  // Waits for a deletion under way.
  ~DeleteAllIndexes() override;
  int handle_event() override;
  void run() override;
  // Deletes the index files listed in DIRECTORY without asking; the number
  // deleted. A directory that cannot be listed deletes nothing.
  static int delete_indexes(const char *directory);

  MWindow *mwindow;
  PreferencesWindow *pwindow;
  std::string directory;
};

class ConfirmDeleteAllIndexes : public GX_Window {
 public:
  ConfirmDeleteAllIndexes(MWindow *mwindow, const char *string);
  void create_objects();

  std::string string;
};

class InterfacePrefs : public PreferencesDialog {
 public:
  InterfacePrefs(MWindow *mwindow, PreferencesWindow *pwindow);
  ~InterfacePrefs() override;

  int create_objects() override;
  // Stores time format FORMAT and sets the radio buttons.
  void update(int format);
  static const char *behavior_to_text(int mode);

  PrefsRadial *time_formats[INTERFACE_TIME_FORMATS] = {};
  PrefsTextBox *min_db = nullptr, *max_db = nullptr;
  PrefsTextBox *index_path = nullptr, *index_size = nullptr, *index_count = nullptr;
  PrefsTextBox *frames_per_foot = nullptr;
  BrowseButton *browse = nullptr;
  DeleteAllIndexes *delete_indexes = nullptr;
};

#endif
