// The controller as the host of the file layer's index builders.
#include <libintl.h>
#include <stdlib.h>

#include <string>

#include "editor/fileio/threadindexer.h"
#include "editor/mainwindow/load.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"

#define _(text) gettext(text)

Preferences *MWindow::indexer_preferences() { return preferences; }

std::string MWindow::locate_missing_file(ThreadIndexer *indexer, Asset *asset) {
  // With no display there is no one to ask, and the empty path stands for no answer.
  if (!getenv("DISPLAY")) return "";
  std::string caption =
      std::string(_("Where has this file gone: ")) + asset->path;
  LocateFileWindow *window =
      new LocateFileWindow(this, asset->path, caption.c_str());
  window->create_objects();
  indexer->question_opened(window);
  int result = window->run_window();
  // The indexer is told that the question is over before the window is deleted, so it does not
  // keep a pointer that cancel_question would then use.
  indexer->question_opened(nullptr);
  std::string path;
  if (!result && window->get_submitted_path())
    path = window->get_submitted_path();
  // The chosen path has been copied into the string by now, so it outlives the window.
  delete window;
  return path;
}

// A nonzero result counts as no choice in locate_missing_file, which then returns an empty path.
void MWindow::cancel_question(GX_FileBox *question) { question->set_done(1); }

void MWindow::relocate_assets(const char *old_path, const char *new_path) {
  if (!edl || !edl->assets) return;
  if (gui) gui->lock_window("MWindow::relocate_assets");
  edl->assets->update_old_filename(old_path, new_path);
  if (gui) gui->unlock_window();
}
