/*
 * Lays out the Interface page from top to bottom and gives its widgets callbacks that write a
 * change straight into the edited session or preferences. Changes to the time format or meter
 * range also raise a redraw flag on the preferences thread. Deleting indexes takes a path of its
 * own: the button notes the directory and starts a thread, which asks in a separate window and
 * then removes the files, so the page is not held up by the question.
 */
#include "editor/preferences/interfaceprefs.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/filesystem.h"
#include "base/units.h"
#include "editor/filegui/browsebutton.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/plugins/pluginserver.h"
#include "editor/preferences/prefswidgets.h"
#include "toolkit/gxtitle.h"

#define _(text) gettext(text)

namespace {

// The position of an entry is also its index in InterfacePrefs::time_formats, so update() can pair
// buttons and formats by number alone.
struct TimeFormatButton {
  const char *caption;
  int format;
};
const TimeFormatButton time_format_buttons[INTERFACE_TIME_FORMATS] = {
    {"Use Hours:Minutes:Seconds.xxx", TIME_HMS},
    {"Use Hours:Minutes:Seconds:Frames", TIME_HMSF},
    {"Use Samples", TIME_SAMPLES},
    {"Use Hex Samples", TIME_SAMPLES_HEX},
    {"Use Frames", TIME_FRAMES},
    {"Use Feet-frames", TIME_FEET_FRAMES},
    {"Use Seconds", TIME_SECONDS},
};

// The length test comes first because the subtraction is unsigned: a path of 1 character less a
// suffix of 4 would wrap to a huge offset. compare() gives 0 for equal text, hence the negation.
int ends_with(const std::string &path, const char *suffix) {
  size_t n = strlen(suffix);
  return path.size() >= n && !path.compare(path.size() - n, n, suffix);
}

}  // namespace

DeleteAllIndexes::DeleteAllIndexes(MWindow *mwindow, PreferencesWindow *pwindow, int x, int y)
    : GX_GenericButton(x, y, _("Delete existing indexes")),
      Thread(1, 0, 0),
      mwindow(mwindow),
      pwindow(pwindow) {}

// The thread also counts as running while its question is open, so this waits for the answer as
// well.
DeleteAllIndexes::~DeleteAllIndexes() {
  if (running()) join();
}

int DeleteAllIndexes::handle_event() {
  // A second click during the question or the deletion is swallowed, so there is one run at a
  // time.
  if (running()) return 1;
  // The thread object is used again for each run, so the finished one is joined before the next
  // start.
  join();
  // The path is copied before the thread starts. Editing the index path while the question is open
  // therefore does not change which directory is emptied.
  directory = pwindow->thread->preferences->index_directory;
  start();
  return 1;
}

void DeleteAllIndexes::run() {
  // complete_path() works on the buffer it is given, so it gets a copy and the directory member
  // stays as entered.
  char complete[FILESYSTEM_PATH_MAX + 1];
  snprintf(complete, sizeof(complete), "%s", directory.c_str());
  FileSystem fs;
  fs.complete_path(complete);
  // The extra 64 bytes are room for the words around the path; snprintf() cuts a longer
  // translation instead of overrunning.
  char question[FILESYSTEM_PATH_MAX + 64];
  snprintf(question, sizeof(question), _("Delete all indexes in %s?"), complete);
  ConfirmDeleteAllIndexes confirm(mwindow, question);
  confirm.create_objects();
  // Any result but 0 means the question was not confirmed, and the thread ends with no file
  // touched.
  if (confirm.run_window()) return;
  delete_indexes(directory.c_str());
}

int DeleteAllIndexes::delete_indexes(const char *directory) {
  char complete[FILESYSTEM_PATH_MAX + 1];
  snprintf(complete, sizeof(complete), "%s", directory);
  FileSystem fs;
  // A non-zero result stops here when no entries were listed. If there are some, the loop below
  // still works through them.
  if (fs.update(directory) && !fs.total_files()) return 0;
  fs.complete_path(complete);
  std::string dir = complete;
  // The names are appended directly, so "/tmp/idx" must become "/tmp/idx/" to give
  // "/tmp/idx/a.idx". The empty test guards back(), which may not be called on an empty string.
  if (dir.empty() || dir.back() != '/') dir += "/";
  int deleted = 0;
  for (int i = 0; i < fs.total_files(); i++) {
    std::string path = dir + fs.get_entry(i)->name;
    // Other files in the directory are left alone. Case counts, so "a.IDX" is kept.
    if (ends_with(path, ".idx") || ends_with(path, ".toc")) {
      printf("DeleteAllIndexes::run %s\n", path.c_str());
      // remove() returns 0 on success. A file that cannot be removed is not counted, and the loop
      // goes on to the next.
      if (!remove(path.c_str())) deleted++;
    }
  }
  return deleted;
}

// Opens at the mouse pointer, or at 0, 0 when there is no main window to ask for its position.
ConfirmDeleteAllIndexes::ConfirmDeleteAllIndexes(MWindow *mwindow, const char *string)
    : GX_Window(_("Vizavuv: Delete All Indexes"),
                mwindow->gui ? mwindow->gui->get_abs_cursor_x(1) : 0,
                mwindow->gui ? mwindow->gui->get_abs_cursor_y(1) : 0, 340, 140),
      string(string) {}

void ConfirmDeleteAllIndexes::create_objects() {
  add_subwindow(new GX_Title(10, 10, string.c_str(), MEDIUMFONT));
  add_subwindow(new GX_OKButton(10, 30));
  add_subwindow(new GX_CancelButton(get_w() - 100, 30));
  show_window();
  flush();
}

InterfacePrefs::InterfacePrefs(MWindow *mwindow, PreferencesWindow *pwindow)
    : PreferencesDialog(mwindow, pwindow) {}

InterfacePrefs::~InterfacePrefs() { delete browse; }

// Labels both the menu rows and the current choice, so the two texts agree. A mode outside 0 to 3
// gives an empty text, not null.
const char *InterfacePrefs::behavior_to_text(int mode) {
  switch (mode) {
    case 0:
      return _("Drag all following edits");
    case 1:
      return _("Drag only one edit");
    case 2:
      return _("Drag source only");
    case 3:
      return _("No effect");
  }
  return "";
}

// Each button is set from the comparison, so the old choice goes dark as the new one lights. All
// entries of time_formats are used, so they must have been created first.
void InterfacePrefs::update(int format) {
  pwindow->thread->redraw_times = 1;
  pwindow->thread->edl->session->time_format = format;
  for (int i = 0; i < INTERFACE_TIME_FORMATS; i++)
    time_formats[i]->update(time_format_buttons[i].format == format);
}

int InterfacePrefs::create_objects() {
  Theme *theme = mwindow->theme;
  // The callbacks below keep these pointers, so the session and preferences must live at least as
  // long as the page's widgets.
  EDLSession *s = pwindow->thread->edl->session;
  Preferences *p = preferences;
  PreferencesThread *thread = pwindow->thread;
  int x = theme->preferencesoptions_x, y = theme->preferencesoptions_y;
  char text[64];

  add_subwindow(new GX_Title(x, y, _("Time Format"), LARGEFONT));
  y += get_text_height(LARGEFONT) + 5;
  for (int i = 0; i < INTERFACE_TIME_FORMATS; i++) {
    int format = time_format_buttons[i].format;
    // Feet-frames stands a row lower, beside its frames-per-foot box.
    if (format == TIME_FEET_FRAMES) {
      add_subwindow(new GX_Title(260, y, _("frames per foot"), MEDIUMFONT));
      snprintf(text, sizeof(text), "%0.2f", s->frames_per_foot);
      add_subwindow(frames_per_foot =
                        new PrefsTextBox(x + 155, y - 5, 90, text, [s](const char *t) {
                          // Anything below 1 is stored as 1, so typing 0.5 gives 1. The callback
                          // leaves the text in the box alone.
                          double value = prefs_text_float(t);
                          s->frames_per_foot = value < 1 ? 1 : (float)value;
                          return 0;
                        }));
    }
    // The format is captured by value, because the loop's variable is gone by the time a button is
    // clicked.
    add_subwindow(time_formats[i] = new PrefsRadial(x, y, s->time_format == format,
                                                    _(time_format_buttons[i].caption),
                                                    [this, format] { update(format); }));
    y += 20;
  }
  y += 15;
  add_subwindow(new PrefsCheckBox(x, y, &p->use_tipwindow, _("Show tip of the day")));
  y += 35;
  add_subwindow(new GX_Bar(5, y, get_w() - 10));
  y += 5;

  // The top of the index section stays fixed in i, and its rows are placed at set distances from
  // it; y is not moved any further.
  int i = y;
  add_subwindow(new GX_Title(x, i, _("Index files"), LARGEFONT));
  add_subwindow(new GX_Title(x, i + 40, _("Index files go here:"), MEDIUMFONT));
  add_subwindow(index_path =
                    new PrefsTextBox(x + 230, i + 35, 240, p->index_directory, [p](const char *t) {
                      // index_directory is an array inside the preferences, so sizeof gives its
                      // full capacity and not the size of a pointer.
                      prefs_copy_text(p->index_directory, t, sizeof(p->index_directory));
                      return 1;
                    }));
  // The button stands at the right edge of the path box and is handed that box, so the box has to
  // be made first.
  browse = new BrowseButton(mwindow, this, index_path, x + 230 + index_path->get_w(), i + 35,
                            p->index_directory, _("Index Path"),
                            _("Select the directory for index files"), 1);
  add_subwindow(browse);
  add_subwindow(new GX_Title(x, i + 70, _("Size of index file:"), MEDIUMFONT));
  add_subwindow(index_size = new PrefsTextBox(x + 230, i + 65, 100, (int64_t)p->index_size,
                                              [p](const char *t) {
                                                int64_t value = prefs_text_int(t);
                                                // The lower limit is 64000: 12800 is stored as
                                                // 64000, and 128000 as itself.
                                                p->index_size = value < 64000 ? 64000 : value;
                                                return 0;
                                              }));
  add_subwindow(new GX_Title(x, i + 100, _("Number of index files to keep:"), MEDIUMFONT));
  add_subwindow(index_count = new PrefsTextBox(x + 230, i + 95, 100, (int64_t)p->index_count,
                                               [p](const char *t) {
                                                 int64_t value = prefs_text_int(t);
                                                 // At least one index file is kept, so 0 or a
                                                 // negative number is stored as 1.
                                                 p->index_count = value < 1 ? 1 : (int)value;
                                                 return 0;
                                               }));
  add_subwindow(delete_indexes = new DeleteAllIndexes(mwindow, pwindow, 350, i + 95));

  add_subwindow(new GX_Bar(5, i + 130, get_w() - 10));
  int e = i + 135;
  add_subwindow(new GX_Title(x, e, _("Editing"), LARGEFONT));
  add_subwindow(
      new PrefsCheckBox(x, e + 35, &p->use_thumbnails, _("Use thumbnails in resource window")));
  add_subwindow(new GX_Title(x, e + 70, _("Dragging edit boundaries does what:"), MEDIUMFONT));
  std::vector<PrefsPopupMenu::Entry> modes;
  // The number of an entry is the mode itself, so the menu callback can store what it receives
  // without a lookup.
  for (int m = 0; m < 4; m++) modes.push_back({behavior_to_text(m), m});
  int b = 0;
  for (int button = 0; button < 3; button++) {
    // The three rows fall at e + 95, e + 125 and e + 155. After the loop b still holds the last
    // one, and the meter and theme rows below are placed from it.
    b = e + 70 + 25 + 30 * button;
    snprintf(text, sizeof(text), _("Button %d:"), button + 1);
    add_subwindow(new GX_Title(x, b, text, MEDIUMFONT));
    // The address is taken anew in each pass, so each menu writes its own element. The array
    // counts from 0, while the label shows 1 to 3.
    int *field = &s->edit_handle_mode[button];
    PrefsPopupMenu *menu = new PrefsPopupMenu(80, b - 5, 200, behavior_to_text(*field), modes,
                                              [field](int mode) { *field = mode; });
    add_subwindow(menu);
    menu->create_objects();
  }

  GX_Title *title = new GX_Title(x, b + 45, _("Min DB for meter:"), MEDIUMFONT);
  add_subwindow(title);
  // Positions are summed from the real widths of titles and boxes, so a longer translated caption
  // pushes the next widget along instead of lying under it.
  int box_x = x + title->get_w() + 10;
  add_subwindow(min_db = new PrefsTextBox(box_x, b + 40, 50, (int64_t)s->min_meter_db,
                                          [s, thread](const char *t) {
                                            // The flag is set with the change, so that the
                                            // preferences thread knows the meters have to be
                                            // redrawn for the new range.
                                            thread->redraw_meters = 1;
                                            s->min_meter_db = (int)prefs_text_int(t);
                                            return 0;
                                          }));
  box_x += min_db->get_w() + 10;
  add_subwindow(title = new GX_Title(box_x, b + 45, _("Max DB:"), MEDIUMFONT));
  box_x += title->get_w() + 10;
  add_subwindow(max_db = new PrefsTextBox(box_x, b + 40, 50, (int64_t)s->max_meter_db,
                                          [s, thread](const char *t) {
                                            thread->redraw_meters = 1;
                                            s->max_meter_db = (int)prefs_text_int(t);
                                            return 0;
                                          }));

  add_subwindow(new GX_Title(x, b + 80, _("Theme:"), MEDIUMFONT));
  // This list ends with the method, so the callback below holds its own copies of the title
  // strings.
  ArrayList<PluginServer *> themes;
  mwindow->create_plugindb(0, 0, -1, 0, 1, themes);
  std::vector<PrefsPopupMenu::Entry> theme_entries;
  for (int t = 0; t < themes.total; t++)
    if (themes.values[t]->title) theme_entries.push_back({_(themes.values[t]->title), t});
  std::vector<std::string> titles;
  for (const PrefsPopupMenu::Entry &entry : theme_entries) titles.push_back(entry.text);
  PrefsPopupMenu *theme_menu =
      new PrefsPopupMenu(x + 60, b + 80, 200, p->theme, theme_entries, [p, titles](int number) {
        prefs_copy_text(p->theme, titles[number].c_str(), sizeof(p->theme));
      });
  add_subwindow(theme_menu);
  theme_menu->create_objects();
  return 0;
}
