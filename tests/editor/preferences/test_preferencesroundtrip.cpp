// Every page keeps what is edited on it: each field is changed, OK writes
// the settings file, and a program started again from that file holds the
// new values and shows them on the page.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include <functional>
#include <utility>

#include "editor/devices/playbackconfig.h"
#include "editor/model/preferences.h"
#include "editor/preferences/adeviceprefs.h"
#include "editor/preferences/interfaceprefs.h"
#include "editor/preferences/performanceprefs.h"
#include "editor/preferences/playbackprefs.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/preferences/recordprefs.h"
#include "editor/preferences/vdeviceprefs.h"
#include "tests/editor/preferences/prefs_fixture.h"
#include "toolkit/gxmenuitem.h"

namespace {

using vztest::PrefsFrame;

// Sets the text and then calls the handler by hand, because a text set by the program is no
// keystroke from the user; the handler is what takes the new text into the settings being edited.
void type(GX_TextBox *box, const char *text) {
  box->update(text);
  box->handle_event();
}
// The same two steps for a box with tumbler buttons, so that the page cases can write type() for
// either kind of box.
void type(GX_TumbleTextBox *box, const char *text) {
  box->update(text);
  box->handle_event();
}
// Clicks the check box or radio button captioned CAPTION.
void flip(GX_WindowBase *page, const char *caption) {
  GX_Toggle *t = vztest::toggle(page, caption);
  // A failed ASSERT returns from this helper only: the test is marked as failed, but the edits
  // that follow in the page case still run.
  ASSERT_TRUE(t) << caption;
  // The new value depends on the old one, so the expected keys below also rest on the starting
  // state. "View follows playback" has to start on to end as 0 in the file.
  t->set_value(!t->get_value());
  t->handle_event();
}
// Gives -1 when no toggle has the caption, so a comparison with 0 fails as surely as one with 1
// and a missing box cannot pass for an unchecked one.
int checked(GX_WindowBase *page, const char *caption) {
  GX_Toggle *t = vztest::toggle(page, caption);
  return t ? t->get_value() : -1;
}
// The item of MENU whose text is TEXT, chosen.
void pick(GX_PopupMenu *menu, const char *text) {
  // Compares the whole text and stops at the first match. The item's own handler is called,
  // without opening the menu.
  for (int i = 0; i < menu->total_items(); i++)
    if (!strcmp(menu->get_item(i)->get_text(), text)) {
      menu->get_item(i)->handle_event();
      return;
    }
  ADD_FAILURE() << "no item " << text;
}
// The text box among the driver form's widgets after title TITLE.
GX_TextBox *field(std::vector<GX_WindowBase *> &widgets, const char *title) {
  // The bound is i + 1 because the widget after the title is read too. Written this way it also
  // holds for an empty list, where size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < widgets.size(); i++) {
    GX_Title *t = dynamic_cast<GX_Title *>(widgets[i]);
    // The result is null when the widget right after the title is not a text box, as it is when no
    // title matches.
    if (t && !strcmp(t->get_text(), title)) return dynamic_cast<GX_TextBox *>(widgets[i + 1]);
  }
  return nullptr;
}

// One page of the dialog with its edits and the results expected. The test runs edit in a first
// window, looks up keys in the file written by OK, and runs shows in a second window opened on the
// reloaded settings.
struct PageCase {
  const char *name;
  int page;
  std::function<void(PreferencesDialog *)> edit;
  // Settings file keys with the value expected for each. A value that parses completely as a
  // number is compared as a number, the others as text.
  std::vector<std::pair<const char *, std::string>> keys;
  std::function<void(PreferencesDialog *)> shows;
};

TEST_F(PrefsFrame, EveryPageKeepsItsValuesAcrossARestart) {
  std::vector<PageCase> cases = {
      {"playback",
       PREFERENCES_PLAYBACK,
       [](PreferencesDialog *d) {
         PlaybackPrefs *p = dynamic_cast<PlaybackPrefs *>(d);
         pick(p->fragment, "65536");
         type(p->audio_offset, "1.25");
         flip(p, "View follows playback");
         flip(p, "Use software for positioning information");
         flip(p, "Audio playback in real time priority (root only)");
         // The driver is picked before its device is filled in, since the field edited next
         // belongs to the form of that driver.
         pick(p->audio_device->menu, "ALSA");
         p->audio_device->alsa_device->update("hw:0");
         p->audio_device->alsa_device->handle_event();
         flip(p, "Stop playback locks up.");
         flip(p, "Decode frames asynchronously");
         flip(p, "Nearest neighbor enlarge and reduce");
         type(p->preload, "12345");
         type(p->subtitle_number, "7");
         flip(p, "Enable subtitles");
         flip(p, "Interpolate CR2 images");
         // Box i gets the text i + 1, so the four boxes hold 1, 2, 3 and 4. The keys count the
         // other way: box 0 is saved as TIMECODE_OFFSET_3 and box 3 as TIMECODE_OFFSET_0. Four
         // different values make a swapped pair visible.
         for (int i = 0; i < 4; i++) type(p->timecode[i], std::to_string(i + 1).c_str());
         pick(p->video_device->menu, "X11");
         // Found by its title among the widgets of the form, after X11 has been picked, because
         // the list belongs to the driver menu's current choice.
         type(field(p->video_device->widgets, "Display for compositor:"), ":5");
       },
       {{"FRAGMENT_SIZE", "65536"},     {"AUDIO_OFFSET", "1.25"},
        {"VIEW_FOLLOWS_PLAYBACK", "0"}, {"PLAYBACK_SOFTWARE_POSITION", "1"},
        {"PLAYBACK_REALTIME", "1"},     {"AUDIO_OUT_DRIVER_0", "4"},
        {"ALSA_OUT_DEVICE", "hw:0"},    {"ALSA_INTERRUPT_WORKAROUND", "1"},
        {"VIDEO_ASYNCHRONOUS", "1"},    {"INTERPOLATION_TYPE", "0"},
        {"PLAYBACK_PRELOAD", "12345"},  {"SUBTITLE_NUMBER", "7"},
        {"DECODE_SUBTITLES", "1"},      {"INTERPOLATE_RAW", "0"},
        {"TIMECODE_OFFSET_3", "1"},     {"TIMECODE_OFFSET_2", "2"},
        {"TIMECODE_OFFSET_1", "3"},     {"TIMECODE_OFFSET_0", "4"},
        {"VIDEO_OUT_DRIVER", "10"},     {"X11_OUT_DEVICE", ":5"}},
       [](PreferencesDialog *d) {
         PlaybackPrefs *p = dynamic_cast<PlaybackPrefs *>(d);
         EXPECT_STREQ(p->fragment->get_text(), "65536");
         EXPECT_STREQ(p->audio_offset->get_text(), "1.25");
         EXPECT_EQ(checked(p, "View follows playback"), 0);
         EXPECT_EQ(checked(p, "Use software for positioning information"), 1);
         EXPECT_STREQ(p->audio_device->menu->get_text(), "ALSA");
         EXPECT_STREQ(p->audio_device->alsa_device->get_text(), "hw:0");
         EXPECT_EQ(checked(p, "Stop playback locks up."), 1);
         EXPECT_EQ(checked(p, "Nearest neighbor enlarge and reduce"), 1);
         // The other choice of the same radio group has to be off once "Nearest neighbor" is on.
         EXPECT_EQ(checked(p, "Bicubic enlarge and bilinear reduce"), 0);
         EXPECT_STREQ(p->preload->get_text(), "12345");
         EXPECT_STREQ(p->subtitle_number->get_text(), "7");
         // Off with raw interpolation, and disabled.
         EXPECT_EQ(checked(p, "White balance CR2 images"), 0);
         EXPECT_STREQ(p->timecode[0]->get_text(), "1");
         EXPECT_STREQ(p->timecode[3]->get_text(), "4");
         EXPECT_STREQ(p->video_device->menu->get_text(), "X11");
         GX_TextBox *display = field(p->video_device->widgets, "Display for compositor:");
         // Leaves only this lambda when the field is missing, before the null pointer would be
         // read.
         ASSERT_TRUE(display);
         EXPECT_STREQ(display->get_text(), ":5");
       }},
      {"recording",
       PREFERENCES_RECORD,
       [](PreferencesDialog *d) {
         RecordPrefs *p = dynamic_cast<RecordPrefs *>(d);
         pick(p->audio_in_device->menu, "OSS Envy24");
         type(field(p->audio_in_device->widgets, "Device path:"), "/dev/dsp1");
         type(p->write_length, "65536");
         type(p->sample_rate, "44100");
         type(p->channels, "4");
         flip(p, "Record in realtime priority (root only)");
         pick(p->video_in_device->menu, "Screencapture");
         type(field(p->video_in_device->widgets, "Display:"), ":9");
         type(p->video_write_length, "15");
         type(p->capture_length, "3");
         // The caption is the same as on the playback page but the setting is another one,
         // RECORD_SOFTWARE_POSITION. It starts on, so the flip leaves 0 here, where the playback
         // page ends with 1.
         flip(p, "Use software for positioning information");
         flip(p, "Sync drives automatically");
         type(p->record_w, "640");
         type(p->record_h, "360");
         type(p->frame_rate, "25");
         flip(p, "Import images with a duration of");
         type(p->still_duration, "2.5");
       },
       {{"AUDIOINDRIVER", "1"},
        {"OSS_IN_DEVICE_0", "/dev/dsp1"},
        {"RECORD_WRITE_LENGTH", "65536"},
        {"IN_SAMPLERATE", "44100"},
        {"IN_CHANNELS", "4"},
        {"REALTIME_RECORD", "1"},
        {"VIDEO_IN_DRIVER", "3"},
        {"SCREENCAPTURE_DISPLAY", ":9"},
        {"VIDEO_WRITE_LENGTH", "15"},
        {"VIDEO_CAPTURE_LENGTH", "3"},
        {"RECORD_SOFTWARE_POSITION", "0"},
        {"RECORD_SYNC_DRIVES", "1"},
        {"RECORD_W", "640"},
        {"RECORD_H", "360"},
        {"IN_FRAMERATE", "25"},
        {"SI_USEDURATION", "1"},
        {"SI_DURATION", "2.5"}},
       [](PreferencesDialog *d) {
         RecordPrefs *p = dynamic_cast<RecordPrefs *>(d);
         EXPECT_STREQ(p->audio_in_device->menu->get_text(), "OSS Envy24");
         EXPECT_STREQ(p->write_length->get_text(), "65536");
         EXPECT_STREQ(p->sample_rate->get_text(), "44100");
         EXPECT_STREQ(p->channels->get_text(), "4");
         EXPECT_STREQ(p->video_in_device->menu->get_text(), "Screencapture");
         EXPECT_STREQ(p->capture_length->get_text(), "3");
         EXPECT_EQ(checked(p, "Sync drives automatically"), 1);
         EXPECT_STREQ(p->record_w->get_text(), "640");
         // Compared as numbers, so that the number of decimals shown in the box does not matter.
         EXPECT_EQ(atof(p->frame_rate->get_text()), 25);
         EXPECT_EQ(atof(p->still_duration->get_text()), 2.5);
       }},
      {"performance",
       PREFERENCES_PERFORMANCE,
       [](PreferencesDialog *d) {
         PerformancePrefs *p = dynamic_cast<PerformancePrefs *>(d);
         // The box counts in megabytes and the file in bytes: 20 * 1024 * 1024 = 20971520.
         type(p->cache_size, "20");
         type(p->render_preroll, "1.5");
         flip(p, "Force single processor use");
         flip(p, "Use background rendering");
         type(p->brender_fragment, "5");
         type(p->brender_preroll, "3");
         flip(p, "Use render farm");
         type(p->edit_node, "node1");
         type(p->edit_port, "4000");
         // Has to come after both edit boxes are filled: the new node takes its name and port from
         // them, and is saved as RENDERFARM_NODE0 and RENDERFARM_PORT0.
         p->add_node();
         type(p->jobs, "9");
       },
       {{"CACHE_SIZE", "20971520"},
        {"RENDERFARM_PREROLL", "1.5"},
        {"FORCE_UNIPROCESSOR", "1"},
        {"USE_BRENDER", "1"},
        {"BRENDER_FRAGMENT", "5"},
        {"BRENDER_PREROLL", "3"},
        {"USE_RENDERFARM", "1"},
        {"RENDERFARM_PORT", "4000"},
        {"RENDERFARM_TOTAL", "1"},
        {"RENDERFARM_NODE0", "node1"},
        {"RENDERFARM_PORT0", "4000"},
        {"RENDERFARM_JOBS_COUNT", "9"}},
       [](PreferencesDialog *d) {
         PerformancePrefs *p = dynamic_cast<PerformancePrefs *>(d);
         EXPECT_STREQ(p->cache_size->get_text(), "20");
         EXPECT_EQ(checked(p, "Use background rendering"), 1);
         EXPECT_STREQ(p->brender_fragment->get_text(), "5");
         EXPECT_STREQ(p->edit_port->get_text(), "4000");
         // Fatal, because the next line reads the first entry of this column.
         ASSERT_EQ(p->nodes[1].total, 1);
         EXPECT_STREQ(p->nodes[1].values[0]->get_text(), "node1");
         EXPECT_STREQ(p->jobs->get_text(), "9");
       }},
      {"interface",
       PREFERENCES_INTERFACE,
       [this](PreferencesDialog *d) {
         InterfacePrefs *p = dynamic_cast<InterfacePrefs *>(d);
         flip(p, "Use Frames");
         type(p->frames_per_foot, "24");
         flip(p, "Show tip of the day");
         type(p->index_path, dir.path().c_str());
         type(p->index_size, "100000");
         type(p->index_count, "7");
         flip(p, "Use thumbnails in resource window");
         // The menus for the edit handles are told from the others on the page by their four
         // items. All of them get the same choice, which the file holds as 3 under
         // EDIT_HANDLE_MODE0 to EDIT_HANDLE_MODE2.
         for (PrefsPopupMenu *menu : vztest::widgets_of<PrefsPopupMenu>(p))
           if (menu->total_items() == 4) pick(menu, "No effect");
         type(p->min_db, "-70");
         type(p->max_db, "3");
       },
       {{"TIME_FORMAT", "4"},
        {"FRAMES_PER_FOOT", "24"},
        {"USE_TIPWINDOW", "0"},
        {"INDEX_DIRECTORY", dir.path() + "/"},
        {"INDEX_SIZE", "100000"},
        {"INDEX_COUNT", "7"},
        {"USE_THUMBNAILS", "0"},
        {"EDIT_HANDLE_MODE0", "3"},
        {"EDIT_HANDLE_MODE1", "3"},
        {"EDIT_HANDLE_MODE2", "3"},
        {"MIN_METER_DB", "-70"},
        {"MAX_METER_DB", "3"}},
       [this](PreferencesDialog *d) {
         InterfacePrefs *p = dynamic_cast<InterfacePrefs *>(d);
         EXPECT_EQ(checked(p, "Use Frames"), 1);
         EXPECT_EQ(checked(p, "Use Hours:Minutes:Seconds.xxx"), 0);
         // Typed as "24", shown again with two decimals.
         EXPECT_STREQ(p->frames_per_foot->get_text(), "24.00");
         EXPECT_EQ(checked(p, "Show tip of the day"), 0);
         // The preferences end the directory with a slash.
         EXPECT_EQ(p->index_path->get_text(), dir.path() + "/");
         EXPECT_STREQ(p->index_size->get_text(), "100000");
         EXPECT_STREQ(p->index_count->get_text(), "7");
         for (PrefsPopupMenu *menu : vztest::widgets_of<PrefsPopupMenu>(p)) {
           if (menu->total_items() == 4) {
             EXPECT_STREQ(menu->get_text(), "No effect");
           }
         }
         EXPECT_STREQ(p->min_db->get_text(), "-70");
         EXPECT_STREQ(p->max_db->get_text(), "3");
       }},
  };
  for (PageCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, so that the keys checked below come from this case's
    // OK. The fixture's preferences in memory are not reset here.
    unlink(rc.c_str());
    ASSERT_TRUE(open(c.page));
    in_window([&] { c.edit(page()); });
    // 0 closes the window as OK does, which writes the file read next. The second window is only
    // looked at and is closed with 1.
    ASSERT_TRUE(close(0));

    // A new start reads the settings file.
    GX_Hash saved(rc.c_str());
    saved.load();
    for (auto &key : c.keys) {
      char value[4096] = "(missing)";
      saved.get(key.first, value);
      // Numbers are compared as numbers: the file keeps floats in its own
      // notation.
      char *end = nullptr;
      double number = strtod(key.second.c_str(), &end);
      // "65536" is consumed to its end and counts as a number; "hw:0" stops at its first letter
      // and is compared as text. An empty string would also leave end at the terminator, hence the
      // first test.
      if (!key.second.empty() && !*end)
        EXPECT_EQ(atof(value), number) << key.first << " " << value;
      else
        EXPECT_EQ(std::string(value), key.second) << key.first;
    }
    // Fresh objects filled only from the file, so that a value kept in memory but never saved
    // cannot reach the second window.
    Preferences restarted;
    restarted.load_defaults(&saved);
    vztest::TopEDL restarted_project;
    restarted_project.edl.session->load_defaults(&saved);
    // The dialog takes its values from what mwindow points to, so both pointers have to be changed
    // before the page is opened again.
    mwindow.preferences = &restarted;
    mwindow.edl = &restarted_project.edl;
    ASSERT_TRUE(open(c.page));
    in_window([&] { c.shows(page()); });
    ASSERT_TRUE(close(1));
    // Back to the fixture's objects before the local ones go out of scope at the end of this
    // round; the next case edits the fixture's.
    mwindow.preferences = &preferences;
    mwindow.edl = &project.edl;
  }
}

}  // namespace
