// The main menu on a private X server: every menu's items, texts and keys;
// every key driven by xdotool firing its command; the recent files and
// effects kept in the settings; the View menu and the overlays window
// switching the same fifteen settings.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/mainwindow/gwindow.h"
#include "editor/mainwindow/gwindowgui.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxrecentlist.h"

using namespace vztest;

namespace {

// The project of the editing tests with a main window holding the menu.
struct MenuProject {
  // The first member, so it is destroyed last: the destructor's body deletes the window while the
  // controller and the project it was built on are still alive.
  EditProject project;
  MWindowGUI *gui;
  MainMenu *menu;

  // Builds a window that holds nothing but the menu bar, since create_objects is called on the
  // menu and not on the window. It is 800 by 400 at the origin, so the point 400,300 used by the
  // key tests lies inside it.
  MenuProject() {
    RecordingMWindow &m = project.mwindow;
    m.session->mwindow_x = 0;
    m.session->mwindow_y = 0;
    m.session->mwindow_w = 800;
    m.session->mwindow_h = 400;
    gui = new MWindowGUI(&m);
    m.gui = gui;
    gui->lock_window("MenuProject");
    // The window's mainmenu is set while the argument is evaluated, so it already points to the
    // menu when add_menubar runs. The titles and items are made only afterwards, once the menu
    // belongs to the window.
    gui->add_menubar(gui->mainmenu = new MainMenu(&m, gui));
    gui->mainmenu->create_objects();
    gui->unlock_window();
    menu = gui->mainmenu;
  }
  ~MenuProject() {
    for (Replaced &r : replaced) {
      GX_MenuItem *pending = r.popup->menu_items.values[r.index];
      r.popup->menu_items.values[r.index] = r.real;
      delete pending;
    }
    // Cleared first, so that nothing reaches the window through the controller while it is being
    // deleted.
    project.mwindow.gui = nullptr;
    delete gui;
  }

  // Finds a menu by its exact title; null when there is none.
  GX_Menu *menu_titled(const char *title) {
    for (int i = 0; i < menu->menu_titles.total; i++)
      if (!strcmp(menu->menu_titles.values[i]->text, title)) return menu->menu_titles.values[i];
    return nullptr;
  }
  // Finds the first item with exactly this text in one menu, or null when the menu or the item
  // does not exist. The title is needed because texts repeat: "Add track" and "Default Transition"
  // are in both Audio and Video. For "-" only the first separator of a menu can be reached.
  GX_MenuItem *item(const char *menu_title, const char *text) {
    GX_Menu *m = menu_titled(menu_title);
    if (!m) return nullptr;
    for (int i = 0; i < m->menu_popup->menu_items.total; i++)
      if (!strcmp(m->menu_popup->menu_items.values[i]->get_text(), text))
        return m->menu_popup->menu_items.values[i];
    return nullptr;
  }
  // The dialogs of Load, Save, Export EDL, Render, New, Format and
  // Preferences run on threads of their own that the key test does not
  // drive: a counting item with the same text and key stands in for each
  // until the fixture ends.
  MainMenuPending *stand_in(const char *menu_title, const char *text) {
    GX_MenuPopup *popup = menu_titled(menu_title)->menu_popup;
    for (int i = 0; i < popup->menu_items.total; i++) {
      GX_MenuItem *real = popup->menu_items.values[i];
      if (strcmp(real->get_text(), text)) continue;
      MainMenuPending *pending =
          new MainMenuPending(&project.mwindow, text, real->hotkey_text, real->hotkey, real->shift);
      pending->initialize(gui, menu, popup);
      // Overwriting the slot keeps the number and order of the items, and leaves the real item out
      // of the menu's reach when a key is looked up.
      popup->menu_items.values[i] = pending;
      replaced.push_back({popup, i, real});
      return pending;
    }
    return nullptr;
  }
  // What the destructor needs to undo one replacement. The index stays right only while no item is
  // inserted or removed before it in the same popup.
  struct Replaced {
    GX_MenuPopup *popup;
    int index;
    GX_MenuItem *real;
  };
  std::vector<Replaced> replaced;

  // Runs F with the main window locked and hands back its result. Needed for whatever the test
  // reads or changes while the window's loop runs beside it.
  template <class F>
  auto locked(F f) -> decltype(f()) {
    gui->lock_window("MenuProject::locked");
    struct Unlock {
      GX_WindowBase *w;
      ~Unlock() { w->unlock_window(); }
    } unlock{gui};
    // The result is built before the guard's destructor unlocks, so a string made from the
    // project, for instance, is complete before the loop can change anything.
    return f();
  }
};

// One expected menu item. The hotkey text is what the menu shows, while key, shift and alt are
// what a key press is matched with. A shifted letter is listed as a capital with shift 1, as 'R',
// 1 for Render; Delete keeps one code and differs by shift alone. Items without a key have an
// empty text and zeros.
struct Row {
  const char *text;
  const char *hotkey_text;
  int key, shift, alt;
};

struct MenuTable {
  const char *title;
  std::vector<Row> rows;
};

// Compared by position, so a new item belongs at the same place here as in the menu. The texts are
// compared letter by letter, including whether a key is written with "+" or "-". Keys may share a
// letter if the modifiers differ: 'c' is Copy with alt 0 and Copy default keyframe with alt 1.
const MenuTable menus[] = {
    {"File",
     {{"New...", "n", 'n', 0, 0},
      {"Load files...", "o", 'o', 0, 0},
      {"Save", "s", 's', 0, 0},
      {"Save as...", "", 0, 0, 0},
      {"Record...", "r", 'r', 0, 0},
      {"Render...", "Shift+R", 'R', 1, 0},
      {"Export EDL...", "Shift+E", 'E', 1, 0},
      {"Batch Render...", "Shift-B", 'B', 1, 0},
      {"-", "", 0, 0, 0},
      {"Quit", "q", 'q', 0, 0},
      {"Dump EDL", "", 0, 0, 0},
      {"Dump Plugins", "", 0, 0, 0},
      {"Load backup", "", 0, 0, 0},
      {"Save backup", "", 0, 0, 0}}},
    {"Edit",
     {{"Undo", "z", 'z', 0, 0},
      {"Redo", "Shift+Z", 'Z', 1, 0},
      {"-", "", 0, 0, 0},
      {"Cut", "x", 'x', 0, 0},
      {"Copy", "c", 'c', 0, 0},
      {"Paste", "v", 'v', 0, 0},
      {"Clear", "Del", DELETE, 0, 0},
      {"Paste silence", "Shift+Space", ' ', 1, 0},
      {"Mute Region", "m", 'm', 0, 0},
      {"Trim Selection", "", 0, 0, 0},
      {"Select All", "a", 'a', 0, 0},
      {"-", "", 0, 0, 0},
      {"Clear labels", "", 0, 0, 0}}},
    {"Keyframes",
     {{"Cut keyframes", "Shift-X", 'X', 1, 0},
      {"Copy keyframes", "Shift-C", 'C', 1, 0},
      {"Paste keyframes", "Shift-V", 'V', 1, 0},
      {"Clear keyframes", "Shift-Del", DELETE, 1, 0},
      {"Straighten curves", "", 0, 0, 0},
      {"-", "", 0, 0, 0},
      {"Copy default keyframe", "Alt-c", 'c', 0, 1},
      {"Paste default keyframe", "Alt-v", 'v', 0, 1}}},
    {"Audio",
     {{"Add track", "t", 't', 0, 0},
      {"Default Transition", "u", 'u', 0, 0},
      {"Map 1:1", "", 0, 0, 0},
      {"Map 5.1:2", "", 0, 0, 0},
      {"Render effect...", "", 0, 0, 0}}},
    {"Video",
     {{"Add track", "Shift-T", 'T', 1, 0},
      {"Default Transition", "Shift-U", 'U', 1, 0},
      {"Render effect...", "", 0, 0, 0}}},
    {"Tracks",
     {{"Move tracks up", "", 0, 0, 0},
      {"Move tracks down", "", 0, 0, 0},
      {"Delete tracks", "", 0, 0, 0},
      {"Delete last track", "d", 'd', 0, 0},
      {"Concatenate tracks", "", 0, 0, 0}}},
    {"Settings",
     {{"Format...", "Shift-F", 'F', 1, 0},
      {"Preferences...", "Shift+P", 'P', 1, 0},
      {"Edit labels", "", 0, 0, 0},
      {"Edit effects", "", 0, 0, 0},
      {"Align cursor on frames", "", 0, 0, 0},
      {"Save settings now", "", 0, 0, 0},
      {"Loop Playback", "Shift+L", 'L', 1, 0},
      {"Set background render", "", 0, 0, 0}}},
    {"View",
     {{"Show assets", "0", '0', 0, 0},
      {"Show titles", "1", '1', 0, 0},
      {"Show transitions", "2", '2', 0, 0},
      {"Fade", "3", '3', 0, 0},
      {"Mute", "4", '4', 0, 0},
      {"Mode", "5", '5', 0, 0},
      {"Pan", "6", '6', 0, 0},
      {"Plugin Autos", "7", '7', 0, 0},
      {"Mask", "8", '8', 0, 0},
      {"Camera X", "", 0, 0, 0},
      {"Camera Y", "", 0, 0, 0},
      {"Camera Z", "", 0, 0, 0},
      {"Projector X", "", 0, 0, 0},
      {"Projector Y", "", 0, 0, 0},
      {"Projector Z", "", 0, 0, 0}}},
    {"Window",
     {{"Show Viewer", "", 0, 0, 0},
      {"Show Resources", "", 0, 0, 0},
      {"Show Compositor", "", 0, 0, 0},
      {"Show Overlays", "", 0, 0, 0},
      {"Show Levels", "", 0, 0, 0},
      {"Default positions", "", 0, 0, 0}}},
};

// The clipboard's text as this program reads it.
std::string clipboard_text(RecordingMWindow &m) {
  // The caller owns the array that comes back, hence the delete[]. Null becomes an empty string,
  // which matches none of the prefixes looked for in the key test.
  char *text = m.read_clipboard();
  std::string result = text ? text : "";
  delete[] text;
  return result;
}

}  // namespace

TEST(MainMenu, ItemsTextsAndKeysOfEveryMenu) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuProject f;
  // Stops the test here if the count differs, as the loop indexes both the table and the menu's
  // titles up to 9.
  ASSERT_EQ(f.menu->menu_titles.total, 9);
  for (int m = 0; m < 9; m++) {
    const MenuTable &table = menus[m];
    GX_Menu *menu = f.menu->menu_titles.values[m];
    EXPECT_STREQ(menu->text, table.title);
    ArrayList<GX_MenuItem *> &items = menu->menu_popup->menu_items;
    // An item added or dropped anywhere fails here, before the loop could read past the end of the
    // table's rows.
    ASSERT_EQ(items.total, (int)table.rows.size()) << table.title;
    for (int i = 0; i < items.total; i++) {
      const Row &row = table.rows[i];
      GX_MenuItem *item = items.values[i];
      SCOPED_TRACE(std::string(table.title) + " " + row.text);
      EXPECT_STREQ(item->get_text(), row.text);
      // An item without a key may hold a null text; it counts as the table's empty string.
      EXPECT_STREQ(item->hotkey_text ? item->hotkey_text : "", row.hotkey_text);
      EXPECT_EQ(item->hotkey, row.key);
      EXPECT_EQ(item->shift, row.shift);
      EXPECT_EQ(item->alt, row.alt);
    }
  }
}

// All the cases work on one project, one after another, and some build on those before: z and
// shift+z undo and redo the paste made by v, and d deletes from the tracks left by t and shift+t.
// Moving or removing a case can therefore change what a later one must expect.
TEST(MainMenu, EveryKeyFiresItsCommand) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuProject f;
  EditProject &p = f.project;
  RecordingMWindow &m = p.mwindow;
  // Every step is its own: no two merge however quickly they follow.
  static int64_t now = 0;
  // Gives 1000, 2000, 3000 and so on, one step for each call. The counter is static so that the
  // lambda can use it without a capture.
  m.undo->clock = [] { return now += 1000; };
  // Names that no transition of this project answers to, so the u and shift+u cases end in a
  // message. Two different names tell the audio command from the video one.
  snprintf(p.edl->session->default_atransition, EDLSESSION_TEXT_SIZE, "Crossfade");
  snprintf(p.edl->session->default_vtransition, EDLSESSION_TEXT_SIZE, "Dissolve");
  p.video->automation->autos[AUTOMATION_FADE]->insert_auto(25);
  // The items are swapped before the loop starts, so no key can reach a real one. These nine are
  // the items the pending cases below look up.
  f.locked([&] {
    f.stand_in("File", "Load files...");
    f.stand_in("File", "Save");
    f.stand_in("File", "Export EDL...");
    f.stand_in("File", "Render...");
    f.stand_in("File", "Batch Render...");
    f.stand_in("File", "Record...");
    f.stand_in("File", "New...");
    f.stand_in("Settings", "Format...");
    f.stand_in("Settings", "Preferences...");
    f.gui->show_window();
    f.gui->flush();
    return 0;
  });
  // Declared after the fixture and so destroyed before it, while the window still exists.
  LoopRunner loop(f.gui);
  // Waits until a window of this name exists; keys sent earlier would go nowhere.
  ASSERT_EQ(0, server.run("xdotool search --sync --name 'Vizavuv: Program'"));
  // The pointer in the window gives it the keyboard.
  auto p0 = f.locked([&] {
    int x = 0, y = 0;
    Window child;
    // The pointer is moved in screen coordinates, so the window's own point 400,300 is translated
    // to the root window.
    XTranslateCoordinates(f.gui->display, f.gui->win, f.gui->rootwin, 400, 300, &x, &y, &child);
    return std::make_pair(x, y);
  });
  ASSERT_EQ(0, server.run("xdotool mousemove " + std::to_string(p0.first) + " " +
                          std::to_string(p0.second)));

  auto pending = [&](const char *menu, const char *text) {
    return [&f, menu, text] { return ((MainMenuPending *)f.item(menu, text))->chosen == 1; };
  };
  // The last undo step has this label. A case proves something only if the step before it had
  // another label, which the order of the cases ensures: cut, paste, cut again after the undo,
  // paste again after the redo. The label is captured by value because the check runs long after
  // this call has returned.
  auto step_is = [&](const char *label) {
    return [&p, label] { return std::string(p.last_step()) == label; };
  };
  // WAS is the setting's value before the key, 1 for show_assets and 0 for the mute curve, for
  // example. It must match what the project starts with: given the wrong way round, the check
  // would pass with no key pressed.
  auto view_switch = [&](int *flag, int was) { return [flag, was] { return *flag == !was; }; };
  AutoConf *conf = p.edl->session->auto_conf;
  EDLSession *s = p.edl->session;
  // Written by a case's setup and read by its check, so both sides capture it by reference. The t,
  // shift+t and d cases each fill it anew.
  int tracks_before = 0;
  // The setup may be null when the state left by the case before is enough. Both functions are
  // called with the window locked, so they use the project directly.
  struct Case {
    const char *keys;
    std::function<void()> setup;
    std::function<bool()> fired;
  } cases[] = {
      {"n", nullptr, pending("File", "New...")},
      {"o", nullptr, pending("File", "Load files...")},
      {"s", nullptr, pending("File", "Save")},
      {"r", nullptr, pending("File", "Record...")},
      {"shift+r", nullptr, pending("File", "Render...")},
      {"shift+e", nullptr, pending("File", "Export EDL...")},
      {"shift+b", nullptr, pending("File", "Batch Render...")},
      {"shift+f", nullptr, pending("Settings", "Format...")},
      {"shift+p", nullptr, pending("Settings", "Preferences...")},
      {"q", nullptr, [&] { return !m.calls.empty() && m.calls.back() == "quit"; }},
      {"c", [&] { p.select(2, 5); }, [&] { return clipboard_text(m).rfind("<EDL", 0) == 0; }},
      {"x", [&] { p.select(2, 5); }, step_is("cut")},
      {"v", [&] { p.select(8, 8); }, step_is("paste")},
      {"z", nullptr, step_is("cut")},
      {"shift+z", nullptr, step_is("paste")},
      {"Delete", [&] { p.select(1, 2); }, step_is("clear")},
      {"shift+space", [&] { p.select(1, 2); }, step_is("silence")},
      {"m", [&] { p.select(3, 4); }, step_is("mute")},
      {"a", [&] { p.select(0, 0); },
       [&] { return p.edl->local_session->get_selectionend(1) == p.edl->tracks->total_length(); }},
      {"shift+c", [&] { p.select(0, 2); },
       [&] { return clipboard_text(m).rfind("<AUTO_CLIPBOARD", 0) == 0; }},
      {"shift+x", [&] { p.select(0, 2); }, step_is("cut keyframes")},
      {"shift+v", [&] { p.select(4, 4); }, step_is("paste keyframes")},
      {"shift+Delete", [&] { p.select(0, 9); }, step_is("clear keyframes")},
      // Alt+c is the default keyframe, not Copy.
      {"alt+c", [&] { p.select(2, 5); },
       [&] { return clipboard_text(m).rfind("<AUTO_CLIPBOARD", 0) == 0; }},
      {"alt+v", nullptr, step_is("paste default keyframe")},
      {"t", [&] { tracks_before = p.edl->tracks->total_audio_tracks(); },
       [&] {
         // The count alone would not tell where the track went: a new audio track belongs at the
         // end of the list.
         return p.edl->tracks->total_audio_tracks() == tracks_before + 1 &&
                p.edl->tracks->last->data_type == TRACK_AUDIO;
       }},
      {"shift+t", [&] { tracks_before = p.edl->tracks->total_video_tracks(); },
       [&] {
         // A new video track goes to the front. The audio track added by t therefore stays last,
         // and d, which deletes the last track, lowers the audio count by one.
         return p.edl->tracks->total_video_tracks() == tracks_before + 1 &&
                p.edl->tracks->first->data_type == TRACK_VIDEO;
       }},
      {"u", nullptr,
       [&] {
         return !m.messages.empty() &&
                m.messages.back() == "No default transition Crossfade found.";
       }},
      {"shift+u", nullptr,
       [&] {
         return !m.messages.empty() && m.messages.back() == "No default transition Dissolve found.";
       }},
      {"d", [&] { tracks_before = p.edl->tracks->total_audio_tracks(); },
       [&] { return p.edl->tracks->total_audio_tracks() == tracks_before - 1; }},
      {"shift+l", nullptr, [&] { return p.edl->local_session->loop_playback == 1; }},
      {"0", nullptr, view_switch(&s->show_assets, 1)},
      {"1", nullptr, view_switch(&s->show_titles, 1)},
      {"2", nullptr, view_switch(&conf->transitions, 1)},
      {"3", nullptr, view_switch(&conf->autos[AUTOMATION_FADE], 1)},
      {"4", nullptr, view_switch(&conf->autos[AUTOMATION_MUTE], 0)},
      {"5", nullptr, view_switch(&conf->autos[AUTOMATION_MODE], 0)},
      {"6", nullptr, view_switch(&conf->autos[AUTOMATION_PAN], 0)},
      {"7", nullptr, view_switch(&conf->plugins, 1)},
      {"8", nullptr, view_switch(&conf->autos[AUTOMATION_MASK], 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    if (c.setup)
      f.locked([&] {
        c.setup();
        return 0;
      });
    ASSERT_EQ(0, server.run(std::string("xdotool key ") + c.keys));
    // The lock is taken anew for each poll and released between polls, so the loop can get it to
    // handle the key. Holding it throughout would keep the command from ever running. A failed
    // case does not end the test, so the others still report.
    EXPECT_TRUE(wait_until([&] { return f.locked([&] { return c.fired(); }); }, 3000));
  }
  // A plain space is not Paste silence.
  f.locked([&] {
    // With a range selected, silence pasted by mistake would show in the project's XML.
    p.select(1, 2);
    return 0;
  });
  std::string before = f.locked([&] { return p.xml(); });
  ASSERT_EQ(0, server.run("xdotool key space"));
  // Nothing is expected to happen, so there is no state to wait for; the key gets a fixed 0.2
  // seconds to do harm.
  usleep(200000);
  EXPECT_EQ(f.locked([&] { return p.xml(); }), before);
}

TEST(MainMenu, RecentFilesAndEffectsLiveInTheSettings) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  TempDir dir;
  // Declared before the fixture, so the settings outlive the menu and the controller that use
  // them.
  GX_Hash defaults(dir.file("settings").c_str());
  // Two more than the menu keeps, so loading must stop at ten. The three video effects below stay
  // under the limit and leave room for one to be added.
  defaults.update("TOTAL_AEFFECTS", 12);
  for (int i = 0; i < 12; i++) {
    char key[32], title[32];
    snprintf(key, sizeof(key), "AEFFECTRECENT%d", i);
    snprintf(title, sizeof(title), "Effect %d", i);
    defaults.update(key, title);
  }
  defaults.update("TOTAL_VEFFECTS", 3);
  defaults.update("VEFFECTRECENT0", "Blur");
  defaults.update("VEFFECTRECENT1", "Sharpen");
  defaults.update("VEFFECTRECENT2", "Invert");
  MenuProject f;
  // Set before the first add_load: the recent files are looked up in these settings below without
  // any call of save_defaults in between.
  f.project.mwindow.defaults = &defaults;
  GX_Menu *file = f.menu_titled("File");
  f.locked([&] {
    f.menu->load_defaults(&defaults);
    return 0;
  });
  // No recent files: the File menu ends with Save backup.
  EXPECT_STREQ(
      file->menu_popup->menu_items.values[file->menu_popup->menu_items.total - 1]->get_text(),
      "Save backup");
  EXPECT_EQ(f.menu->total_aeffects, 10);
  EXPECT_EQ(f.menu->total_veffects, 3);

  f.locked([&] {
    f.menu->add_load("/projects/one.xml");
    return 0;
  });
  // The first recent file brings two items, a separator and the file itself. The item shows only
  // the file's name, while its path keeps the directory.
  int items = file->menu_popup->menu_items.total;
  EXPECT_STREQ(file->menu_popup->menu_items.values[items - 2]->get_text(), "-");
  EXPECT_STREQ(file->menu_popup->menu_items.values[items - 1]->get_text(), "one.xml");
  EXPECT_STREQ(f.menu->load[0]->path, "/projects/one.xml");

  // The same file again stays one entry, at the top; the eleventh distinct
  // file pushes the oldest out of the menu and the settings.
  f.locked([&] {
    // After one.xml the loop adds ten more, which pushes one.xml out and leaves 11, 10 and so on
    // down to 2. Adding 5 again moves it up: 5, 11, 10, 9, 8, 7, 6, 4, 3, 2. So entry 1 is 11.xml
    // and entry 9 is still 2.xml.
    for (int i = 2; i <= 11; i++) {
      char path[64];
      snprintf(path, sizeof(path), "/projects/%d.xml", i);
      f.menu->add_load(path);
    }
    f.menu->add_load("/projects/5.xml");
    return 0;
  });
  EXPECT_EQ(f.menu->total_loads, 10);
  EXPECT_STREQ(f.menu->load[0]->path, "/projects/5.xml");
  EXPECT_STREQ(f.menu->load[0]->get_text(), "5.xml");
  EXPECT_STREQ(f.menu->load[1]->path, "/projects/11.xml");
  EXPECT_STREQ(f.menu->load[9]->path, "/projects/2.xml");
  char value[1024] = "";
  // The settings number the files as the menu does, 0 for the newest and 9 for the oldest.
  defaults.get("RECENT_ANY_PATH_9", value);
  EXPECT_STREQ(value, "/projects/2.xml");
  for (int i = 0; i < 10; i++) {
    char key[32];
    snprintf(key, sizeof(key), "RECENT_ANY_PATH_%d", i);
    // Emptied in each round, so that a path read in the round before cannot be taken for this
    // key's value.
    value[0] = 0;
    defaults.get(key, value);
    EXPECT_STRNE(value, "/projects/one.xml") << key;
  }

  // An effect already third moves to the top; the count stays.
  EXPECT_EQ(f.locked([&] { return f.menu->add_veffect("Invert"); }), 1);
  EXPECT_EQ(f.menu->total_veffects, 3);
  EXPECT_STREQ(f.menu->veffect[0]->get_text(), "Invert");
  EXPECT_STREQ(f.menu->veffect[1]->get_text(), "Blur");
  EXPECT_STREQ(f.menu->veffect[2]->get_text(), "Sharpen");
  // The result tells whether the effect was listed already: 1 for Invert above, 0 for this new
  // one. The list is now Denoise, Invert, Blur, Sharpen, which puts Sharpen at number 3 in the
  // saved settings.
  EXPECT_EQ(f.locked([&] { return f.menu->add_veffect("Denoise"); }), 0);
  EXPECT_EQ(f.menu->total_veffects, 4);
  EXPECT_STREQ(f.menu->veffect[0]->get_text(), "Denoise");
  f.menu->save_defaults(&defaults);
  EXPECT_EQ(defaults.get("TOTAL_VEFFECTS", 0), 4);
  value[0] = 0;
  defaults.get("VEFFECTRECENT3", value);
  EXPECT_STREQ(value, "Sharpen");
  // Twelve were stored at the start; saving writes back the ten that were kept.
  EXPECT_EQ(defaults.get("TOTAL_AEFFECTS", 0), 10);
  // The settings are a local of this test, so the controller lets go of them before it is
  // destroyed.
  f.project.mwindow.defaults = nullptr;
}

TEST(Overlays, ViewMenuAndOverlaysWindowStayInStep) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  MenuProject f;
  RecordingMWindow &m = f.project.mwindow;
  AutoConf *conf = f.project.edl->session->auto_conf;
  // At x 600 the overlays window leaves the main window's point 400,300 uncovered, so a pointer
  // placed there gives its keys to the main window.
  m.session->gwindow_x = 600;
  m.session->gwindow_y = 100;
  GWindow *gwindow = new GWindow(&m);
  gwindow->create_objects();
  // The controller knows the window before its thread starts and before show_gwindow is called.
  // The test keeps the ownership and deletes it at the end.
  m.gwindow = gwindow;
  gwindow->start();
  GWindowGUI *overlays = gwindow->gui;

  // The window fits the widest box plus 20 and cannot be resized.
  int widest = 0;
  // The boxes follow the order of the switches table, and the View menu's view_toggles use the
  // same numbers: 1 is titles, 3 is Fade and 6 is Pan in both.
  for (int i = 0; i < GWINDOW_TOGGLES; i++) {
    EXPECT_STREQ(overlays->toggles[i]->caption, GWindowGUI::switches[i].text);
    widest = std::max(widest, overlays->toggles[i]->get_w());
  }
  EXPECT_EQ(overlays->get_w(), widest + 20);
  EXPECT_EQ(overlays->toggles[0]->get_y(), 10);
  // The boxes are stacked with a gap of 5: if the first were 20 high, the second would start at 10
  // + 20 + 5 = 35.
  EXPECT_EQ(overlays->toggles[1]->get_y(), 10 + overlays->toggles[0]->get_h() + 5);

  f.locked([&] {
    f.gui->show_window();
    return 0;
  });
  LoopRunner loop(f.gui);
  m.show_gwindow();
  EXPECT_EQ(m.session->show_gwindow, 1);
  EXPECT_EQ(f.menu->show_gwindow->get_checked(), 1);
  ASSERT_EQ(0, server.run("xdotool search --sync --name 'Vizavuv: Overlays'"));
  ASSERT_EQ(0, server.run("xdotool search --sync --name 'Vizavuv: Program'"));

  // Fade off from the View menu's key: the overlays box follows.
  // X, Y of a window or of a widget of TOP on the screen.
  auto point = [](GX_WindowBase *top, GX_WindowBase *w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    // Both windows have loops of their own running by now, so the display connection is used only
    // under the lock of the window it is taken from.
    top->lock_window("point");
    XTranslateCoordinates(top->display, w->win, top->rootwin, x, y, &rx, &ry, &child);
    top->unlock_window();
    return std::to_string(rx) + " " + std::to_string(ry);
  };
  ASSERT_EQ(0, server.run("xdotool mousemove " + point(f.gui, f.gui, 400, 300)));
  ASSERT_EQ(0, server.run("xdotool key 3"));
  GWindowToggle *fade = overlays->toggles[3];
  EXPECT_TRUE(wait_until([&] {
    // The box belongs to the overlays window, so it is read under that window's lock and not under
    // the main window's.
    overlays->lock_window("test");
    int value = fade->get_value();
    overlays->unlock_window();
    return value == 0;
  }));
  EXPECT_EQ(conf->autos[AUTOMATION_FADE], 0);
  EXPECT_EQ(f.locked([&] { return f.menu->view_toggles[3]->get_checked(); }), 0);

  // A click on Fade in the overlays window ticks the View menu item again.
  ASSERT_EQ(0,
            server.run("xdotool mousemove " +
                       point(overlays, fade, fade->get_h() / 2, fade->get_h() / 2) + " click 1"));
  // The click is handled by the overlays window's own loop, so the menu's tick is polled until it
  // comes round.
  EXPECT_TRUE(wait_until(
      [&] { return f.locked([&] { return f.menu->view_toggles[3]->get_checked(); }) == 1; }));
  EXPECT_EQ(conf->autos[AUTOMATION_FADE], 1);

  // A project whose settings hide titles: both sides follow the refresh.
  conf->autos[AUTOMATION_PAN] = 1;
  // Written straight into the project, so neither side learns of it before update_toggles. Pan
  // goes on while titles go off: a refresh that could only tick or only untick would fail one of
  // the checks.
  f.project.edl->session->show_titles = 0;
  f.menu->update_toggles(1);
  overlays->update_toggles(1);
  EXPECT_EQ(f.locked([&] { return f.menu->view_toggles[1]->get_checked(); }), 0);
  EXPECT_EQ(f.locked([&] { return f.menu->view_toggles[6]->get_checked(); }), 1);
  overlays->lock_window("test");
  EXPECT_EQ(overlays->toggles[1]->get_value(), 0);
  EXPECT_EQ(overlays->toggles[6]->get_value(), 1);
  overlays->unlock_window();

  // "w" alone leaves the window open; Ctrl+W closes it and unticks the menu.
  ASSERT_EQ(0, server.run("xdotool mousemove " + point(overlays, overlays, 5, 5)));
  ASSERT_EQ(0, server.run("xdotool key w"));
  // Again nothing should change, so a fixed wait stands in for a poll.
  usleep(200000);
  EXPECT_EQ(m.session->show_gwindow, 1);
  ASSERT_EQ(0, server.run("xdotool key ctrl+w"));
  // Closing reaches the session and the menu's tick separately, so each is waited for by itself.
  EXPECT_TRUE(wait_until([&] { return m.session->show_gwindow == 0; }));
  EXPECT_TRUE(wait_until(
      [&] { return f.locked([&] { return f.menu->show_gwindow->get_checked(); }) == 0; }));
  // Cleared before the delete, so that the controller is not left pointing to a window that is
  // gone.
  m.gwindow = nullptr;
  delete gwindow;
}
