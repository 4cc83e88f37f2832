/*
 * Builds the main window's menu bar and turns each chosen item into a call on MWindow. Plain
 * commands are rows of tables or captureless lambdas run by MainMenuCommand, while items that need
 * a changing text, a path or a check of their own have classes. The View items write their check
 * into the project's session, and update_toggles copies the session back into the checks. The
 * recent files and recent effects sit at the ends of their menus and are filled from the settings,
 * so create_objects must run before load_defaults.
 */
#include "editor/mainwindow/mainmenu.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>

#include "base/gxhash.h"
#include "editor/mainwindow/gwindow.h"
#include "editor/mainwindow/gwindowgui.h"
#include "editor/mainwindow/load.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/save.h"
#include "editor/model/autoconf.h"
#include "editor/record/recordmenuitem.h"
#include "editor/render/exportedlwindow.h"
#include "editor/render/batchrender.h"
#include "editor/render/renderitem.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/preferences/newproject.h"
#include "editor/preferences/preferencesthread.h"
#include "editor/preferences/setformat.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxrecentlist.h"
#include "toolkit/gxwindowbase.h"

#define _(text) gettext(text)

namespace {

// One row of a menu's table: text, hotkey text, key, Shift, Alt and the
// operation. An empty text is a separator; a null operation an item whose
// dialog comes from elsewhere.
struct CommandRow {
  // Kept untranslated in the table; add_rows passes it through gettext when the menu is built.
  const char *text;
  const char *hotkey_text;
  int hotkey;
  int shift;
  int alt;
  MainMenuCommand::Command command;
};

// The lambda captures nothing, which lets it convert to the plain function pointer a row stores,
// so the body can use only mwindow, item and globals. The body may hold several statements parted
// by semicolons, but a comma outside parentheses would split it into two macro arguments.
#define COMMAND(body)                                  \
  [](MWindow *mwindow, MainMenuCommand *item) -> int { \
    body;                                              \
    return 1;                                          \
  }

const CommandRow edit_rows[] = {
    {"Cut", "x", 'x', 0, 0, COMMAND(mwindow->cut())},
    {"Copy", "c", 'c', 0, 0, COMMAND(mwindow->copy())},
    {"Paste", "v", 'v', 0, 0, COMMAND(mwindow->paste())},
    {"Clear", "Del", DELETE, 0, 0, COMMAND(mwindow->clear_entry())},
    {"Paste silence", "Shift+Space", ' ', 1, 0,
     COMMAND(mwindow->paste_silence())},
    {"Mute Region", "m", 'm', 0, 0, COMMAND(mwindow->mute_selection())},
    {"Trim Selection", nullptr, 0, 0, 0, COMMAND(mwindow->trim_selection())},
    {"Select All", "a", 'a', 0, 0, COMMAND(mwindow->select_all())},
    {"-", nullptr, 0, 0, 0, nullptr},
    {"Clear labels", nullptr, 0, 0, 0, COMMAND(mwindow->clear_labels())},
};

// These share keys with the Edit menu and differ by modifier: 'X' with Shift set beside 'x'
// without. DELETE has no capital form, so there the Shift field alone tells "Clear keyframes" from
// "Clear", and the Alt field alone tells "Copy default keyframe" from "Copy".
const CommandRow keyframe_rows[] = {
    {"Cut keyframes", "Shift-X", 'X', 1, 0,
     [](MWindow *mwindow, MainMenuCommand *) {
       // Passes on the result of the call as the event's result, where COMMAND would return 1
       // whatever happened; the paste row does the same.
       return mwindow->cut_automation();
     }},
    {"Copy keyframes", "Shift-C", 'C', 1, 0,
     COMMAND(mwindow->copy_automation())},
    {"Paste keyframes", "Shift-V", 'V', 1, 0,
     [](MWindow *mwindow, MainMenuCommand *) {
       return mwindow->paste_automation();
     }},
    {"Clear keyframes", "Shift-Del", DELETE, 1, 0,
     COMMAND(mwindow->clear_automation())},
    {"Straighten curves", nullptr, 0, 0, 0,
     COMMAND(mwindow->straighten_automation())},
    {"-", nullptr, 0, 0, 0, nullptr},
    {"Copy default keyframe", "Alt-c", 'c', 0, 1,
     COMMAND(mwindow->copy_default_keyframe())},
    {"Paste default keyframe", "Alt-v", 'v', 0, 1,
     COMMAND(mwindow->paste_default_keyframe())},
};

const CommandRow audio_rows[] = {
    {"Add track", "t", 't', 0, 0,
     COMMAND(mwindow->add_audio_track_entry(0, nullptr))},
    {"Default Transition", "u", 'u', 0, 0,
     COMMAND(mwindow->paste_audio_transition())},
    {"Map 1:1", nullptr, 0, 0, 0, COMMAND(mwindow->map_audio(1))},
    {"Map 5.1:2", nullptr, 0, 0, 0, COMMAND(mwindow->map_audio(0))},
};

const CommandRow video_rows[] = {
    {"Add track", "Shift-T", 'T', 1, 0,
     COMMAND(mwindow->add_video_track_entry(nullptr))},
    {"Default Transition", "Shift-U", 'U', 1, 0,
     COMMAND(mwindow->paste_video_transition())},
};

const CommandRow track_rows[] = {
    {"Move tracks up", nullptr, 0, 0, 0, COMMAND(mwindow->move_tracks_up())},
    {"Move tracks down", nullptr, 0, 0, 0,
     COMMAND(mwindow->move_tracks_down())},
    {"Delete tracks", nullptr, 0, 0, 0, COMMAND(mwindow->delete_tracks())},
    {"Delete last track", "d", 'd', 0, 0, COMMAND(mwindow->delete_track())},
    {"Concatenate tracks", nullptr, 0, 0, 0,
     COMMAND(mwindow->concatenate_tracks())},
};

void add_rows(MWindow *mwindow, GX_Menu *menu, const CommandRow *rows,
              int count) {
  for (int i = 0; i < count; i++) {
    const CommandRow &row = rows[i];
    // A row without an operation becomes a plain item with its text untranslated. The separators
    // take this path, with "-" as their text, and it keeps a null pointer from reaching
    // MainMenuCommand, which calls its command unchecked.
    if (!row.command)
      menu->add_item(new GX_MenuItem(row.text));
    else
      menu->add_item(new MainMenuCommand(mwindow, _(row.text), row.hotkey_text,
                                         row.hotkey, row.shift, row.alt,
                                         row.command));
  }
}

// Expands to two arguments, the table and its row count. It needs the array itself: with a pointer
// the division would give a wrong count.
#define ROWS(table) table, (int)(sizeof(table) / sizeof(table[0]))

// The file name of PATH without its folders.
const char *file_part(const char *path) {
  // "/video/a.mov" gives "a.mov", and a path without a slash comes back whole. The result points
  // into PATH, so it is good only as long as PATH is.
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The main window's timeline after a switch changed: assets and titles
// change the tracks' heights, the rest only what is drawn over them.
void redraw_view(MWindow *mwindow, int layout) {
  if (layout)
    mwindow->edit_redraw(1, 1, 0, 0, 1, 0);
  else
    mwindow->draw_overlays();
}

// The overlays window follows a View menu switch. The main window's lock
// is released first so that the two windows never wait for each other.
void view_changed(MWindow *mwindow, const char *location) {
  // Without an overlays window there is nothing to bring up to date, and the main window's lock is
  // left alone.
  if (!mwindow->gwindow || !mwindow->gwindow->gui) return;
  GX_WindowBase *main = mwindow->gui;
  // The caller must hold this lock, and holds it again on return. Another thread can take the main
  // window in between, so the handlers store the new value and redraw before they come here.
  if (main) main->unlock_window();
  mwindow->gwindow->gui->update_toggles(1);
  if (main) main->lock_window(location);
}

}  // namespace

// ---- Items ----

MainMenuCommand::MainMenuCommand(MWindow *mwindow, const char *text,
                                 const char *hotkey_text, int hotkey, int shift,
                                 int alt, Command command)
    : GX_MenuItem(text, hotkey_text, hotkey),
      mwindow(mwindow),
      command(command) {
  // The base constructor takes only the key, so the modifiers are set afterwards.
  set_shift(shift);
  set_alt(alt);
}

int MainMenuCommand::handle_event() { return command(mwindow, this); }

MainMenuPending::MainMenuPending(MWindow *mwindow, const char *text,
                                 const char *hotkey_text, int hotkey, int shift)
    : GX_MenuItem(text, hotkey_text, hotkey), mwindow(mwindow), chosen(0) {
  set_shift(shift);
}

int MainMenuPending::handle_event() {
  // Choosing the item does no more than raise this count.
  chosen++;
  return 1;
}

Undo::Undo(MWindow *mwindow)
    : GX_MenuItem(_("Undo"), "z", 'z'), mwindow(mwindow) {}

int Undo::handle_event() {
  if (mwindow) mwindow->undo_entry(mwindow->gui);
  return 1;
}

int Undo::update_caption(const char *new_caption) {
  char text[MAINMENU_CAPTION_SIZE];
  // The translated format must keep its single %s. A null caption leaves just the word and its
  // space, and a caption too long for the buffer is cut at its end.
  snprintf(text, sizeof(text), _("Undo %s"), new_caption ? new_caption : "");
  set_text(text);
  return 0;
}

Redo::Redo(MWindow *mwindow)
    : GX_MenuItem(_("Redo"), "Shift+Z", 'Z'), mwindow(mwindow) {
  set_shift(1);
}

int Redo::handle_event() {
  if (mwindow) mwindow->redo_entry(mwindow->gui);
  return 1;
}

int Redo::update_caption(const char *new_caption) {
  char text[MAINMENU_CAPTION_SIZE];
  snprintf(text, sizeof(text), _("Redo %s"), new_caption ? new_caption : "");
  set_text(text);
  return 0;
}

LoadPrevious::LoadPrevious(MWindow *mwindow)
    : GX_MenuItem(""), mwindow(mwindow) {
  // An empty path marks an item with no file yet; choosing it does nothing.
  path[0] = 0;
}

void LoadPrevious::set_path(const char *path) {
  // The item keeps its own copy, cut to the buffer's size, so it does not depend on the list the
  // path came from. The "%s" makes a percent sign in a file name ordinary text.
  snprintf(this->path, sizeof(this->path), "%s", path);
}

int LoadPrevious::handle_event() {
  // The list is rewritten by add_load, so the path is taken first.
  char chosen[MAINMENU_PATH_SIZE];
  snprintf(chosen, sizeof(chosen), "%s", path);
  if (!chosen[0]) return 1;
  // From here on only the local copy is used: add_load calls set_path on the recent items, this
  // one among them, and may put another file's path in it.
  mwindow->edit_load_file(chosen);
  if (mwindow->gui && mwindow->gui->mainmenu)
    mwindow->gui->mainmenu->add_load(chosen);
  return 1;
}

MenuAEffectItem::MenuAEffectItem(MWindow *mwindow, const char *title)
    : GX_MenuItem(title), mwindow(mwindow) {}

int MenuAEffectItem::handle_event() {
  // The item's text is the effect's title and serves as the argument, so it must stay exactly as
  // the effect is named. The first argument is 0 for audio and 1 for video; "Render effect..."
  // passes null in place of a title.
  mwindow->edit_render_effect(0, get_text());
  return 1;
}

MenuVEffectItem::MenuVEffectItem(MWindow *mwindow, const char *title)
    : GX_MenuItem(title), mwindow(mwindow) {}

int MenuVEffectItem::handle_event() {
  mwindow->edit_render_effect(1, get_text());
  return 1;
}

MainMenuWindowItem::MainMenuWindowItem(MWindow *mwindow, const char *text,
                                       int *flag)
    : GX_MenuItem(text), mwindow(mwindow), flag(flag) {
  // A null flag is allowed: the item then starts without a check taken from anywhere, and choosing
  // it sets only the check.
  if (flag) set_checked(*flag);
}

int MainMenuWindowItem::handle_event() {
  // Choosing the item again does not clear the flag; it can only be set here.
  if (flag) *flag = 1;
  set_checked(1);
  return 1;
}

ShowAssets::ShowAssets(MWindow *mwindow, const char *hotkey)
    : GX_MenuItem(_("Show assets"), hotkey, hotkey[0]), mwindow(mwindow) {
  set_checked(mwindow->edl->session->show_assets);
}

int ShowAssets::handle_event() {
  // The new value comes from the check, not from the session: a checked item turns to 0 and that 0
  // is stored. A check that had fallen behind the session would therefore store the wrong value,
  // which is why update_toggles must follow a change made elsewhere. The other View switches work
  // in the same way.
  set_checked(!get_checked());
  mwindow->edl->session->show_assets = get_checked();
  redraw_view(mwindow, 1);
  view_changed(mwindow, "ShowAssets::handle_event");
  return 1;
}

ShowTitles::ShowTitles(MWindow *mwindow, const char *hotkey)
    : GX_MenuItem(_("Show titles"), hotkey, hotkey[0]), mwindow(mwindow) {
  set_checked(mwindow->edl->session->show_titles);
}

int ShowTitles::handle_event() {
  set_checked(!get_checked());
  mwindow->edl->session->show_titles = get_checked();
  redraw_view(mwindow, 1);
  view_changed(mwindow, "ShowTitles::handle_event");
  return 1;
}

ShowTransitions::ShowTransitions(MWindow *mwindow, const char *hotkey)
    : GX_MenuItem(_("Show transitions"), hotkey, hotkey[0]), mwindow(mwindow) {
  set_checked(mwindow->edl->session->auto_conf->transitions);
}

int ShowTransitions::handle_event() {
  set_checked(!get_checked());
  mwindow->edl->session->auto_conf->transitions = get_checked();
  redraw_view(mwindow, 0);
  view_changed(mwindow, "ShowTransitions::handle_event");
  return 1;
}

PluginAutomation::PluginAutomation(MWindow *mwindow, const char *hotkey)
    : GX_MenuItem(_("Plugin Autos"), hotkey, hotkey[0]), mwindow(mwindow) {
  set_checked(mwindow->edl->session->auto_conf->plugins);
}

int PluginAutomation::handle_event() {
  set_checked(!get_checked());
  mwindow->edl->session->auto_conf->plugins = get_checked();
  redraw_view(mwindow, 0);
  view_changed(mwindow, "PluginAutomation::handle_event");
  return 1;
}

// HOTKEY must not be null, because its first character is taken as the key. An empty text gives 0,
// the value the tables above use for an item without a key.
ShowAutomation::ShowAutomation(MWindow *mwindow, const char *text,
                               const char *hotkey, int type)
    : GX_MenuItem(text, hotkey, hotkey[0]), mwindow(mwindow), type(type) {
  update_toggle();
}

int ShowAutomation::handle_event() {
  set_checked(!get_checked());
  mwindow->edl->session->auto_conf->autos[type] = get_checked();
  redraw_view(mwindow, 0);
  view_changed(mwindow, "ShowAutomation::handle_event");
  return 1;
}

// TYPE indexes the session's autos array, so it must be one of the AUTOMATION_ numbers. The
// project is looked up at each call, which lets the same item serve after the project was
// replaced.
void ShowAutomation::update_toggle() {
  set_checked(mwindow->edl->session->auto_conf->autos[type]);
}

// ---- The bar ----

MainMenu::MainMenu(MWindow *mwindow, MWindowGUI *gui)
    : GX_MenuBar(0, 0, gui->get_w()),
      mwindow(mwindow),
      gui(gui),
      filemenu(nullptr),
      editmenu(nullptr),
      keyframemenu(nullptr),
      audiomenu(nullptr),
      videomenu(nullptr),
      trackmenu(nullptr),
      settingsmenu(nullptr),
      viewmenu(nullptr),
      windowmenu(nullptr),
      load_file(nullptr),
      new_project(nullptr),
      record(nullptr),
      render(nullptr),
      quit_program(nullptr),
      undo(nullptr),
      redo(nullptr),
      recent_load(nullptr),
      total_loads(0),
      aeffects(nullptr),
      veffects(nullptr),
      total_aeffects(0),
      total_veffects(0),
      labels_follow_edits(nullptr),
      plugins_follow_edits(nullptr),
      cursor_on_frames(nullptr),
      loop_playback(nullptr),
      show_vwindow(nullptr),
      show_awindow(nullptr),
      show_cwindow(nullptr),
      show_gwindow(nullptr),
      show_lwindow(nullptr) {
  // Only the leading entries of these arrays are in use, as many as total_loads, total_aeffects
  // and total_veffects say; the rest stay null.
  for (int i = 0; i < TOTAL_LOADS; i++) load[i] = nullptr;
  for (int i = 0; i < TOTAL_EFFECTS; i++) {
    aeffect[i] = nullptr;
    veffect[i] = nullptr;
  }
  for (int i = 0; i < MAINMENU_VIEW_TOGGLES; i++) view_toggles[i] = nullptr;
}

// The recent list is deleted here because it is not handed to a menu, unlike the items. Deleting
// null is harmless when no list was ever made.
MainMenu::~MainMenu() { delete recent_load; }

// Needs the window's session and project in place, since the View and Window items read their
// first checks from them. The pointers kept here are used without a null test by update_toggles,
// quit and the recent lists.
void MainMenu::create_objects() {
  MainSession *session = mwindow->session;
  add_menu(filemenu = new GX_Menu(_("File")));
  New *new_item = new New(mwindow);
  new_item->create_objects();
  filemenu->add_item(new_project = new_item);
  Load *load_files = new Load(mwindow, this);
  load_files->create_objects();
  filemenu->add_item(load_file = load_files);
  filemenu->add_item(save = new Save(mwindow));
  filemenu->add_item(saveas = new SaveAs(mwindow));
  // Save is given the Save As item, so its set-up waits until both exist.
  save->create_objects(saveas);
  saveas->set_mainmenu(this);
  filemenu->add_item(record = new RecordMenuItem(mwindow));
  filemenu->add_item(render = new RenderItem(mwindow));
  filemenu->add_item(new ExportEDLItem(mwindow));
  filemenu->add_item(new BatchRenderMenuItem(mwindow));
  filemenu->add_item(new GX_MenuItem("-"));
  filemenu->add_item(quit_program = new MainMenuCommand(
                         mwindow, _("Quit"), "q", 'q', 0, 0,
                         [](MWindow *mwindow, MainMenuCommand *) {
                           mwindow->edit_quit();
                           return 1;
                         }));
  // The project is looked up when the item is chosen, not when the menu is built, so the dump
  // shows the project of that moment.
  filemenu->add_item(new MainMenuCommand(mwindow, _("Dump EDL"), nullptr, 0, 0,
                                         0, COMMAND(mwindow->edl->dump())));
  filemenu->add_item(new MainMenuCommand(mwindow, _("Dump Plugins"), nullptr, 0,
                                         0, 0,
                                         COMMAND(mwindow->dump_plugins())));
  filemenu->add_item(new LoadBackup(mwindow));
  filemenu->add_item(new SaveBackup(mwindow));

  add_menu(editmenu = new GX_Menu(_("Edit")));
  editmenu->add_item(undo = new Undo(mwindow));
  editmenu->add_item(redo = new Redo(mwindow));
  editmenu->add_item(new GX_MenuItem("-"));
  add_rows(mwindow, editmenu, ROWS(edit_rows));

  add_menu(keyframemenu = new GX_Menu(_("Keyframes")));
  add_rows(mwindow, keyframemenu, ROWS(keyframe_rows));

  add_menu(audiomenu = new GX_Menu(_("Audio")));
  add_rows(mwindow, audiomenu, ROWS(audio_rows));
  // Added after the table's rows, so that the recent effects, which are appended later, come below
  // it.
  audiomenu->add_item(aeffects = new MainMenuCommand(
                          mwindow, _("Render effect..."), nullptr, 0, 0, 0,
                          COMMAND(mwindow->edit_render_effect(0, nullptr))));

  add_menu(videomenu = new GX_Menu(_("Video")));
  add_rows(mwindow, videomenu, ROWS(video_rows));
  videomenu->add_item(veffects = new MainMenuCommand(
                          mwindow, _("Render effect..."), nullptr, 0, 0, 0,
                          COMMAND(mwindow->edit_render_effect(1, nullptr))));

  add_menu(trackmenu = new GX_Menu(_("Tracks")));
  add_rows(mwindow, trackmenu, ROWS(track_rows));

  add_menu(settingsmenu = new GX_Menu(_("Settings")));
  settingsmenu->add_item(new SetFormat(mwindow));
  PreferencesMenuitem *preferences = new PreferencesMenuitem(mwindow);
  settingsmenu->add_item(preferences);
  // The thread is made by the menu item; MWindow gets the pointer here so that it can reach the
  // preferences without going through the menu.
  mwindow->preferences_thread = preferences->thread;
  settingsmenu->add_item(labels_follow_edits = new MainMenuCommand(
                             mwindow, _("Edit labels"), nullptr, 0, 0, 0,
                             [](MWindow *mwindow, MainMenuCommand *item) {
                               // The check is flipped first and its new state handed on. The
                               // labels switch goes through an MWindow method, whereas the effects
                               // switch below writes the session field itself.
                               item->set_checked(!item->get_checked());
                               mwindow->set_labels_follow_edits(
                                   item->get_checked());
                               return 1;
                             }));
  settingsmenu->add_item(plugins_follow_edits = new MainMenuCommand(
                             mwindow, _("Edit effects"), nullptr, 0, 0, 0,
                             [](MWindow *mwindow, MainMenuCommand *item) {
                               item->set_checked(!item->get_checked());
                               mwindow->edl->session->plugins_follow_edits =
                                   item->get_checked();
                               return 1;
                             }));
  settingsmenu->add_item(cursor_on_frames = new MainMenuCommand(
                             mwindow, _("Align cursor on frames"), nullptr, 0,
                             0, 0, [](MWindow *mwindow, MainMenuCommand *item) {
                               EDLSession *s = mwindow->edl->session;
                               // Here the session is flipped and the check follows it, so even a
                               // check that was out of step comes right after one click.
                               s->cursor_on_frames = !s->cursor_on_frames;
                               item->set_checked(s->cursor_on_frames);
                               return 1;
                             }));
  settingsmenu->add_item(
      new MainMenuCommand(mwindow, _("Save settings now"), nullptr, 0, 0, 0,
                          [](MWindow *mwindow, MainMenuCommand *) {
                            // The settings and the backup are both written before the message
                            // appears.
                            mwindow->save_defaults();
                            mwindow->edit_save_backup();
                            mwindow->edit_show_message(_("Saved settings."));
                            return 1;
                          }));
  settingsmenu->add_item(loop_playback = new MainMenuCommand(
                             mwindow, _("Loop Playback"), "Shift+L", 'L', 1, 0,
                             [](MWindow *mwindow, MainMenuCommand *item) {
                               mwindow->toggle_loop_playback();
                               // The switching is MWindow's; the check is read back from the
                               // project rather than flipped, so it shows the state that resulted.
                               item->set_checked(
                                   mwindow->edl->local_session->loop_playback);
                               return 1;
                             }));
  settingsmenu->add_item(
      new MainMenuCommand(mwindow, _("Set background render"), nullptr, 0, 0, 0,
                          [](MWindow *mwindow, MainMenuCommand *) {
                            mwindow->set_brender_start();
                            return 1;
                          }));

  add_menu(viewmenu = new GX_Menu(_("View")));
  // The order is fixed: update_toggles finds assets, titles, transitions and plugin autos at 0, 1,
  // 2 and 7 and treats the other entries as ShowAutomation. The hotkeys 0 to 8 match the indexes;
  // the camera and projector items from 9 on have none. An item added here needs both that
  // function and MAINMENU_VIEW_TOGGLES adjusted.
  int v = 0;
  view_toggles[v++] = new ShowAssets(mwindow, "0");
  view_toggles[v++] = new ShowTitles(mwindow, "1");
  view_toggles[v++] = new ShowTransitions(mwindow, "2");
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Fade"), "3", AUTOMATION_FADE);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Mute"), "4", AUTOMATION_MUTE);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Mode"), "5", AUTOMATION_MODE);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Pan"), "6", AUTOMATION_PAN);
  view_toggles[v++] = new PluginAutomation(mwindow, "7");
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Mask"), "8", AUTOMATION_MASK);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Camera X"), "", AUTOMATION_CAMERA_X);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Camera Y"), "", AUTOMATION_CAMERA_Y);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Camera Z"), "", AUTOMATION_CAMERA_Z);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Projector X"), "", AUTOMATION_PROJECTOR_X);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Projector Y"), "", AUTOMATION_PROJECTOR_Y);
  view_toggles[v++] =
      new ShowAutomation(mwindow, _("Projector Z"), "", AUTOMATION_PROJECTOR_Z);
  // Runs to the constant and not to v, so the fifteen items made above must match it; a larger
  // constant would hand null entries to the menu.
  for (int i = 0; i < MAINMENU_VIEW_TOGGLES; i++)
    viewmenu->add_item(view_toggles[i]);

  add_menu(windowmenu = new GX_Menu(_("Window")));
  // The viewer's and the asset window's locks come before the main
  // window's, as the compositor's: each item lets go of the main window
  // while its window is shown.
  windowmenu->add_item(
      show_vwindow = new MainMenuCommand(
          mwindow, _("Show Viewer"), nullptr, 0, 0, 0,
          COMMAND(mwindow->gui->unlock_window(); mwindow->show_vwindow();
                  mwindow->gui->lock_window("MainMenu::show_vwindow"))));
  // The checks of the Window menu are set from the session here; update_toggles does not touch
  // them.
  show_vwindow->set_checked(session->show_vwindow);
  windowmenu->add_item(
      show_awindow = new MainMenuCommand(
          mwindow, _("Show Resources"), nullptr, 0, 0, 0,
          COMMAND(mwindow->gui->unlock_window(); mwindow->show_awindow();
                  mwindow->gui->lock_window("MainMenu::show_awindow"))));
  show_awindow->set_checked(session->show_awindow);
  // The compositor's lock comes before the main window's: the item lets go
  // of the main window while the compositor is shown.
  windowmenu->add_item(
      show_cwindow = new MainMenuCommand(
          mwindow, _("Show Compositor"), nullptr, 0, 0, 0,
          COMMAND(mwindow->gui->unlock_window(); mwindow->show_cwindow();
                  mwindow->gui->lock_window("MainMenu::show_cwindow"))));
  show_cwindow->set_checked(session->show_cwindow);
  windowmenu->add_item(show_gwindow = new MainMenuCommand(
                           mwindow, _("Show Overlays"), nullptr, 0, 0, 0,
                           COMMAND(mwindow->show_gwindow())));
  show_gwindow->set_checked(session->show_gwindow);
  windowmenu->add_item(show_lwindow = new MainMenuCommand(
                           mwindow, _("Show Levels"), nullptr, 0, 0, 0,
                           COMMAND(mwindow->show_lwindow())));
  show_lwindow->set_checked(session->show_lwindow);
  windowmenu->add_item(new MainMenuCommand(mwindow, _("Default positions"),
                                           nullptr, 0, 0, 0,
                                           COMMAND(mwindow->tile_windows())));
}

// Meant for one call after create_objects: the three functions append to menus that must exist,
// and a second call would append the separators and items again.
void MainMenu::load_defaults(GX_Hash *defaults) {
  init_loads(defaults);
  init_aeffects(defaults);
  init_veffects(defaults);
}

void MainMenu::save_defaults(GX_Hash *defaults) {
  // The recent files are not written here; their GX_RecentList was given the settings table
  // itself.
  save_aeffects(defaults);
  save_veffects(defaults);
}

// ---- Recent files ----

void MainMenu::init_loads(GX_Hash *defaults) {
  delete recent_load;
  recent_load = new GX_RecentList("PATH", defaults);
  int total = recent_load->load_items(nullptr);
  // The stored list may be longer than the load array, so only the first TOTAL_LOADS paths get an
  // item.
  if (total > TOTAL_LOADS) total = TOTAL_LOADS;
  // The separator is added only when a file follows it. With an empty list add_load adds it along
  // with the first file.
  if (total > 0) filemenu->add_item(new GX_MenuItem("-"));
  for (int i = 0; i < total; i++) {
    const char *path = recent_load->items.values[i]->get_text();
    load[i] = new LoadPrevious(mwindow);
    // The menu shows the bare file name and the item keeps the full path, so two files of one name
    // in different folders look alike but load separately.
    load[i]->set_text(file_part(path));
    load[i]->set_path(path);
    filemenu->add_item(load[i]);
  }
  total_loads = total;
}

void MainMenu::add_load(const char *path) {
  // Covers a load that comes before load_defaults has made the list.
  if (!recent_load) recent_load = new GX_RecentList("PATH", mwindow->defaults);
  if (!total_loads) filemenu->add_item(new GX_MenuItem("-"));
  int total = recent_load->add_item(nullptr, path);
  if (total > TOTAL_LOADS) total = TOTAL_LOADS;
  // Items are added only for entries that have none yet: with 2 items and 3 entries one is made,
  // and with equal numbers none. The new items get their text and path in the loop below.
  while (total_loads < total) {
    load[total_loads] = new LoadPrevious(mwindow);
    filemenu->add_item(load[total_loads]);
    total_loads++;
  }
  // Each item is rewritten, since adding one path can shift the others. The second bound keeps the
  // index inside the list should it hold fewer entries than the menu has items.
  for (int i = 0; i < total_loads && i < recent_load->items.total; i++) {
    const char *entry = recent_load->items.values[i]->get_text();
    load[i]->set_text(file_part(entry));
    load[i]->set_path(entry);
  }
}

// ---- Recent effects ----

void MainMenu::add_effect_separator(GX_Menu *menu, int total) {
  if (!total) menu->add_item(new GX_MenuItem("-"));
}

namespace {

// Serves both effect menus: Item needs a constructor taking the window and a title. ITEMS must
// have room for TOTAL_EFFECTS pointers.
template <class Item>
void init_effects(MWindow *mwindow, GX_Hash *defaults, GX_Menu *menu,
                  const char *total_key, const char *item_key, Item **items,
                  int &total) {
  int stored = defaults->get(total_key, 0);
  // The count comes from the settings and may be anything, so it is brought into 0 to
  // TOTAL_EFFECTS before it is used to fill the array: -3 becomes 0, and no separator is added.
  if (stored < 0) stored = 0;
  if (stored > TOTAL_EFFECTS) stored = TOTAL_EFFECTS;
  if (stored) menu->add_item(new GX_MenuItem("-"));
  total = 0;
  for (int i = 0; i < stored; i++) {
    char key[64];
    char title[GX_HASH_VALUE_SIZE];
    // A local array starts with undefined content; this makes it a valid, empty string before it
    // is passed on.
    title[0] = 0;
    // ITEM_KEY is itself the format and must hold one %d: "AEFFECTRECENT%d" with i = 2 gives
    // "AEFFECTRECENT2".
    snprintf(key, sizeof(key), item_key, i);
    defaults->get(key, title);
    items[i] = new Item(mwindow, title);
    menu->add_item(items[i]);
    total++;
  }
}

// Puts TITLE at the top of the recent effects; returns 1 when it was already listed and 0 when it
// is new. TITLE is read again after the texts have been shifted, so it must not point at the text
// of one of the items.
template <class Item>
int add_effect(MWindow *mwindow, GX_Menu *menu, const char *title, Item **items,
               int &total) {
  for (int i = 0; i < total; i++) {
    if (!strcmp(items[i]->get_text(), title)) {
      // The texts move, not the items. With A, B, C and the title C, i is 2: row 2 takes B, row 1
      // takes A and row 0 then gets C. Going downwards reads each text before it is overwritten;
      // rows below the match keep theirs.
      for (int j = i; j > 0; j--) items[j]->set_text(items[j - 1]->get_text());
      items[0]->set_text(title);
      return 1;
    }
  }
  if (!total) menu->add_item(new GX_MenuItem("-"));
  // While there is room an empty item is added and the shift below fills it: A, B and a new C
  // become C, A, B. In a full menu no item is added, and the shift overwrites the last title, the
  // oldest.
  if (total < TOTAL_EFFECTS) {
    items[total] = new Item(mwindow, "");
    menu->add_item(items[total]);
    total++;
  }
  for (int j = total - 1; j > 0; j--)
    items[j]->set_text(items[j - 1]->get_text());
  items[0]->set_text(title);
  return 0;
}

template <class Item>
void save_effects(GX_Hash *defaults, const char *total_key,
                  const char *item_key, Item **items, int total) {
  // Keys numbered from TOTAL up are left as they are; init_effects reads no further than the
  // stored count, so they do no harm.
  defaults->update(total_key, total);
  for (int i = 0; i < total; i++) {
    char key[64];
    snprintf(key, sizeof(key), item_key, i);
    defaults->update(key, items[i]->get_text());
  }
}

}  // namespace

// The two key texts must stay the same as in save_aeffects, or the saved effects are not found
// again; the video pair is bound in the same way.
void MainMenu::init_aeffects(GX_Hash *defaults) {
  init_effects(mwindow, defaults, audiomenu, "TOTAL_AEFFECTS",
               "AEFFECTRECENT%d", aeffect, total_aeffects);
}

void MainMenu::init_veffects(GX_Hash *defaults) {
  init_effects(mwindow, defaults, videomenu, "TOTAL_VEFFECTS",
               "VEFFECTRECENT%d", veffect, total_veffects);
}

int MainMenu::add_aeffect(const char *title) {
  return add_effect(mwindow, audiomenu, title, aeffect, total_aeffects);
}

int MainMenu::add_veffect(const char *title) {
  return add_effect(mwindow, videomenu, title, veffect, total_veffects);
}

void MainMenu::save_aeffects(GX_Hash *defaults) {
  save_effects(defaults, "TOTAL_AEFFECTS", "AEFFECTRECENT%d", aeffect,
               total_aeffects);
}

void MainMenu::save_veffects(GX_Hash *defaults) {
  save_effects(defaults, "TOTAL_VEFFECTS", "VEFFECTRECENT%d", veffect,
               total_veffects);
}

// ---- Checks ----

void MainMenu::update_toggles(int use_lock) {
  // USE_LOCK is for callers that do not hold the main window's lock; those that do pass 0.
  if (use_lock) gui->lock_window("MainMenu::update_toggles");
  // Fetched anew at each call, as the project may have been replaced since the last one.
  EDLSession *s = mwindow->edl->session;
  labels_follow_edits->set_checked(s->labels_follow_edits);
  plugins_follow_edits->set_checked(s->plugins_follow_edits);
  cursor_on_frames->set_checked(s->cursor_on_frames);
  loop_playback->set_checked(mwindow->edl->local_session->loop_playback);
  // These indexes are the places given in create_objects. The four items are not ShowAutomation
  // and have no update_toggle, so their checks are set directly.
  view_toggles[0]->set_checked(s->show_assets);
  view_toggles[1]->set_checked(s->show_titles);
  view_toggles[2]->set_checked(s->auto_conf->transitions);
  view_toggles[7]->set_checked(s->auto_conf->plugins);
  for (int i = 0; i < MAINMENU_VIEW_TOGGLES; i++) {
    // The cast below is unchecked. Skipping these four leaves 3 to 6 and 8 to 14, which are
    // ShowAutomation objects; on another class it would read a type field that is not there.
    if (i == 0 || i == 1 || i == 2 || i == 7) continue;
    ((ShowAutomation *)view_toggles[i])->update_toggle();
  }
  if (use_lock) gui->unlock_window();
}

// Goes through the menu item, so quitting from code and from the menu take the same path.
void MainMenu::quit() { quit_program->handle_event(); }
