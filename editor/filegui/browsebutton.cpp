#include "editor/filegui/browsebutton.h"

#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"

namespace {

// The theme's magnifier; the toolkit's own button face where no theme is
// loaded (dialogs made outside the editor's main window).
VFrame **browse_images(MWindow *mwindow) {
  VFrame **images = nullptr;
  if (mwindow && mwindow->theme) images = mwindow->theme->get_image_set("magnify_button", 0);
  if (!images) images = GX_WindowBase::get_resources()->filebox_text_images;
  return images;
}

}  // namespace

BrowseButtonWindow::BrowseButtonWindow(BrowseButton *button, int x, int y, const char *init_path,
                                       const char *title, const char *caption, int want_directory)
    : GX_FileBox(x, y, init_path, title, caption, 0, want_directory) {
  (void)button;
}

BrowseButtonThread::BrowseButtonThread(BrowseButton *button) : button(button) {}

BrowseButtonThread::~BrowseButtonThread() { stop_dialog(); }

GX_WindowBase *BrowseButtonThread::new_gui() {
  // Under the pointer, read on a connection of our own: the button's
  // window is locked by the click that started us.
  GX_DisplayInfo info("", 0);
  int x = info.get_abs_cursor_x() - 50;
  int y = info.get_abs_cursor_y() - 50;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  BrowseButtonWindow *window =
      new BrowseButtonWindow(button, x, y, button->start_path().c_str(), button->title.c_str(),
                             button->caption.c_str(), button->want_directory);
  window->create_objects();
  return window;
}

void BrowseButtonThread::handle_done_event(int result) {
  if (result) return;
  BrowseButtonWindow *window = (BrowseButtonWindow *)gui;
  // The box's own path: for a directory box the listed directory when no
  // entry was typed or picked.
  const char *path = window->get_submitted_path();
  if (!path || !path[0]) path = window->get_current_path();
  if (path && path[0]) button->submit(path);
}

BrowseButton::BrowseButton(MWindow *mwindow, GX_WindowBase *parent_window, GX_TextBox *textbox,
                           int x, int y, const char *init_directory, const char *title,
                           const char *caption, int want_directory, const char *recent_prefix)
    : GX_Button(x, y, browse_images(mwindow)),
      mwindow(mwindow),
      parent_window(parent_window),
      textbox(textbox),
      init_directory(init_directory ? init_directory : ""),
      title(title ? title : ""),
      caption(caption ? caption : ""),
      want_directory(want_directory),
      recent_prefix(recent_prefix ? recent_prefix : "") {
  thread = new BrowseButtonThread(this);
  set_tooltip(want_directory ? "Look for a directory" : "Look for a file");
}

BrowseButton::~BrowseButton() { delete thread; }

std::string BrowseButton::start_path() {
  const char *text = textbox ? textbox->get_text() : nullptr;
  if (text && text[0]) return text;
  return init_directory;
}

int BrowseButton::handle_event() {
  thread->start();
  return 1;
}

void BrowseButton::submit(const char *path) {
  if (!textbox) return;
  parent_window->lock_window("BrowseButton::submit");
  textbox->update(path);
  textbox->handle_event();
  parent_window->unlock_window();
}
