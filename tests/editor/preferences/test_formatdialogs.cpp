// The format presets, the aspect ratio taken from a size, the speaker
// canvas, and the New project and Set format dialogs inside a main window:
// a preset fills the working session, OK or Apply changes the project,
// rescales its positions, records the undo step and refreshes playback.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>

#include "base/mutex.h"
#include "base/units.h"
#include "editor/devices/playbackconfig.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/model/atrack.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/preferences/formatpresets.h"
#include "editor/preferences/newproject.h"
#include "editor/preferences/prefswidgets.h"
#include "editor/preferences/setformat.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/preferences/prefs_fixture.h"

namespace {

using vztest::PrefsFrame;

struct SessionValues {
  double frame_rate;
  int atracks, achannels;
  int64_t rate;
  int vtracks, vchannels, w, h;
  float aspect_w, aspect_h;
  int interlace;
};

void set(EDLSession *s, const SessionValues &v) {
  s->frame_rate = v.frame_rate;
  s->audio_tracks = v.atracks;
  s->audio_channels = v.achannels;
  s->sample_rate = v.rate;
  s->video_tracks = v.vtracks;
  s->video_channels = v.vchannels;
  s->output_w = v.w;
  s->output_h = v.h;
  s->aspect_w = v.aspect_w;
  s->aspect_h = v.aspect_h;
  s->interlace_mode = v.interlace;
}

TEST(FormatPresets, TheFirstPresetWithTheSessionsValuesMatches) {
  const double ntsc = Units::atoframerate("29.97"), ntsc2 = Units::atoframerate("59.94");
  struct Case {
    SessionValues values;
    const char *title;
  } cases[] = {
      {{ntsc, 2, 2, 48000, 1, 1, 720, 480, 4, 3, 2}, "NTSC"},
      // Video channels and the colour model take no part.
      {{ntsc, 2, 2, 48000, 1, 2, 720, 480, 4, 3, 2}, "NTSC"},
      {{ntsc2, 2, 2, 48000, 1, 1, 720, 480, 4, 3, 3}, "NTSC Progressive"},
      {{25, 2, 2, 48000, 1, 1, 720, 576, 4, 3, 2}, "PAL"},
      // No row has 25 frames, 720 x 576 and no interlace.
      {{25, 2, 2, 48000, 1, 1, 720, 576, 4, 3, 3}, nullptr},
      {{50, 2, 2, 48000, 1, 1, 720, 576, 4, 3, 3}, "PAL Progressive"},
      {{24, 2, 2, 48000, 1, 1, 1920, 1080, 16, 9, 3}, "1080P/24"},
      {{ntsc, 2, 2, 48000, 1, 1, 1920, 1080, 16, 9, 2}, "1080I"},
      {{15, 1, 1, 22050, 1, 1, 320, 240, 4, 3, 3}, "Internet"},
      {{ntsc, 2, 2, 44100, 0, 1, 720, 480, 4, 3, 3}, "CD Audio"},
      {{ntsc, 2, 2, 48000, 0, 1, 720, 480, 4, 3, 3}, "DAT Audio"},
      // 29.97 as typed is not the NTSC rate: only the dialogs' reading
      // makes it one.
      {{29.97, 2, 2, 48000, 1, 1, 720, 480, 4, 3, 2}, nullptr},
      {{ntsc, 2, 2, 48000, 1, 1, 720, 480, 16, 9, 2}, nullptr},
  };
  vztest::TopEDL project;
  for (const Case &c : cases) {
    set(project.edl.session, c.values);
    const char *found = FormatPresets::match(project.edl.session);
    EXPECT_STREQ(found, c.title) << c.values.w << "x" << c.values.h << " " << c.values.frame_rate;
  }
  // Each row's own values find that row or an earlier equal one.
  int count = 0;
  const FormatPreset *table = FormatPresets::table(count);
  ASSERT_EQ(count, 13);
  for (int i = 0; i < count; i++) {
    FormatPresets::apply(&table[i], project.edl.session);
    EXPECT_STREQ(FormatPresets::match(project.edl.session), table[i].title);
  }
}

TEST(FormatPresets, TheAspectRatioOfASize) {
  struct Case {
    int w, h;
    float aspect_w, aspect_h;
  } cases[] = {
      {720, 480, 3, 2},
      {720, 576, 5, 4},
      {640, 480, 4, 3},
      {1920, 1080, 16, 9},
      {1280, 720, 16, 9},
      {352, 288, 11, 9},
      {1000, 1000, 1, 1},
      {1920, 1088, 30, 17},
      // No multiplier below 100 gives a whole number.
      {997, 1000, 99, 100},
  };
  for (const Case &c : cases) {
    float w = -1, h = -1;
    MWindow::create_aspect_ratio(w, h, c.w, c.h);
    EXPECT_EQ(w, c.aspect_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.aspect_h) << c.w << "x" << c.h;
  }
  float w = 7, h = 5;
  MWindow::create_aspect_ratio(w, h, 0, 480);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 5);
}

TEST(SetChannelsCanvas, SpeakersStandOnACircleAroundTheCentre) {
  // A 250 x 250 canvas with 100 x 100 speaker images: the circle's radius
  // is 70, its centre the image corner (75, 75).
  struct Case {
    int angle, x, y;
  } cases[] = {
      {0, 145, 75},   {90, 75, 5},   {180, 5, 75},  {270, 75, 145},
      {-90, 75, 145}, {45, 124, 26}, {135, 26, 26}, {20, 140, 52},
  };
  for (const Case &c : cases) {
    int x = 0, y = 0;
    SetChannelsCanvas::speaker_position(c.angle, 250, 250, 50, x, y);
    EXPECT_EQ(x, c.x) << c.angle;
    EXPECT_EQ(y, c.y) << c.angle;
  }
}

// The main window over a project of its own, which New may replace, with
// an undo history.
class FormatFrame : public PrefsFrame {
 protected:
  void SetUp() override {
    PrefsFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    edl = new EDL;
    edl->create_objects();
    edl->copy_session(&project.edl, 0);
    EDLSession *s = edl->session;
    s->sample_rate = 48000;
    s->frame_rate = 10;
    s->output_w = 720;
    s->output_h = 576;
    asset = edl->assets->update("/media/take.mov");
    asset->video_data = asset->audio_data = 1;
    asset->layers = 1;
    asset->frame_rate = 10;
    asset->width = 720;
    asset->height = 576;
    asset->video_length = 100;
    asset->channels = 1;
    asset->sample_rate = 48000;
    asset->audio_length = 480000;
    video = edl->tracks->add_video_track(0, nullptr);
    audio = edl->tracks->add_audio_track(0, nullptr);
    video->insert_asset(asset, 2.0, 1.0, 0);
    audio->insert_asset(asset, 2.0, 1.0, 0);
    mwindow.edl = edl;
    undo.reset(new MainUndo(edl));
    undo->capture_state();
    mwindow.undo = undo.get();
  }
  void TearDown() override {
    if (mwindow.edl != &project.edl) delete mwindow.edl;
    mwindow.edl = &project.edl;
    mwindow.undo = nullptr;
    undo.reset();
    PrefsFrame::TearDown();
  }
  const char *last_step() {
    return undo->undo_stack.last ? undo->undo_stack.last->description : "";
  }
  // The project's edit of the track of DATA_TYPE that holds the asset.
  Edit *media_edit(int data_type) {
    for (Track *t = mwindow.edl->tracks->first; t; t = t->next)
      if (t->data_type == data_type)
        for (Edit *e = t->edits->first; e; e = e->next)
          if (e->asset) return e;
    return nullptr;
  }

  EDL *edl = nullptr;
  Asset *asset = nullptr;
  Track *video = nullptr, *audio = nullptr;
  std::unique_ptr<MainUndo> undo;
};

// Waits until a dialog's window exists, then until it is built: the
// window is made and filled under the dialog's window lock.
bool wait_made(Mutex *window_lock, std::function<bool()> exists) {
  if (!vztest::wait_until(exists, 20000)) return false;
  window_lock->lock("test");
  window_lock->unlock();
  return true;
}

SetFormatThread *format_thread(MWindowGUI *gui) {
  GX_Menu *settings = gui->mainmenu->settingsmenu;
  for (int i = 0; i < settings->menu_popup->menu_items.total; i++)
    if (SetFormat *item = dynamic_cast<SetFormat *>(settings->menu_popup->menu_items.values[i]))
      return item->thread;
  return nullptr;
}

TEST_F(FormatFrame, SetFormatScalesSizesAndRatiosAgainstTheOpeningSize) {
  SetFormatThread *thread = format_thread(gui);
  ASSERT_TRUE(thread) << "Settings > Format... is not the format dialog";
  thread->open_window();
  ASSERT_NE(vztest::wait_for_window(server, "Vizavuv: Set Format"), "");
  ASSERT_TRUE(wait_made(thread->window_lock, [&] { return thread->window != nullptr; }));
  SetFormatWindow *w = thread->window;
  auto typed = [&](PrefsTextBox *box, const char *text) {
    box->update(text);
    box->handle_event();
  };
  w->lock_window("test");
  struct Case {
    int box;  // 0, 1 sizes; 2, 3 ratios
    const char *text;
    int w, h;
    const char *ratio_w, *ratio_h;
  } cases[] = {
      {0, "1280", 1280, 576, "1.7778", "1.0000"},
      // A typed ratio keeps its text; the other one is shown again.
      {3, "0.5", 1280, 288, "1.7778", "0.5"},
      {0, "721", 720, 288, "1.0000", "0.5000"},
      {0, "1", 2, 288, "0.0028", "0.5000"},
      {0, "20000", 10000, 288, "13.8889", "0.5000"},
      // A ratio of 0 or below changes no size.
      {2, "0", 10000, 288, "0", "0.5000"},
      {0, "720", 720, 288, "1.0000", "0.5000"},
      {1, "576", 720, 576, "1.0000", "1.0000"},
  };
  for (const Case &c : cases) {
    PrefsTextBox *box = c.box < 2 ? w->dimension[c.box] : w->ratio[c.box - 2];
    typed(box, c.text);
    EXPECT_EQ(thread->dimension[0], c.w) << c.text;
    EXPECT_EQ(thread->dimension[1], c.h) << c.text;
    EXPECT_STREQ(w->ratio[0]->get_text(), c.ratio_w) << c.text;
    EXPECT_STREQ(w->ratio[1]->get_text(), c.ratio_h) << c.text;
  }
  w->unlock_window();
  // The swap button: 576 x 720 and both ratios follow.
  std::vector<PrefsButton *> buttons = vztest::widgets_of<PrefsButton>(w);
  ASSERT_EQ(buttons.size(), 1u);
  ASSERT_EQ(server.run("xdotool mousemove --window " + vztest::window_id(w->win) + " " +
                       std::to_string(buttons[0]->get_x() + 5) + " " +
                       std::to_string(buttons[0]->get_y() + 5) + " click 1"),
            0);
  ASSERT_TRUE(vztest::wait_until([&] { return thread->dimension[0] == 576; }, 10000));
  w->lock_window("test");
  EXPECT_EQ(thread->dimension[1], 720);
  EXPECT_STREQ(w->ratio[0]->get_text(), "0.8000");
  EXPECT_STREQ(w->ratio[1]->get_text(), "1.2500");
  // Auto aspect follows the size: 5:4 for 720 x 576.
  w->auto_aspect->set_value(1);
  w->auto_aspect->handle_event();
  EXPECT_STREQ(w->aspect_w->get_text(), "4.00");
  EXPECT_STREQ(w->aspect_h->get_text(), "5.00");
  typed(w->dimension[0], "720");
  typed(w->dimension[1], "576");
  EXPECT_STREQ(w->aspect_w->get_text(), "5.00");
  EXPECT_STREQ(w->aspect_h->get_text(), "4.00");
  // Six channels take the six-speaker layout; 20 shows 16.
  typed(w->channels, "6");
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(thread->new_settings->session->achannel_positions[i],
              preferences.channel_positions[5][i]);
  typed(w->channels, "20");
  EXPECT_EQ(thread->new_settings->session->audio_channels, 16);
  // A preset switches Auto off and shows its values.
  w->presets->choose(4);
  EXPECT_EQ(thread->auto_aspect, 0);
  EXPECT_EQ(w->auto_aspect->get_value(), 0);
  EXPECT_STREQ(w->presets->text->get_text(), "PAL");
  EXPECT_STREQ(w->dimension[0]->get_text(), "720");
  EXPECT_EQ(thread->new_settings->session->frame_rate, 25);
  w->set_done(1);
  w->unlock_window();
  ASSERT_TRUE(vztest::wait_until([&] { return !thread->running(); }, 20000));
  // Cancel changes nothing in the project.
  EXPECT_EQ(mwindow.edl->session->frame_rate, 10);
  EXPECT_EQ(mwindow.edl->session->audio_channels, project.edl.session->audio_channels);
  EXPECT_STREQ(last_step(), "");
}

TEST_F(FormatFrame, SetFormatRescalesTheProjectAndRestartsPlayback) {
  SetFormatThread *thread = format_thread(gui);
  ASSERT_TRUE(thread);
  Edit *v = media_edit(TRACK_VIDEO), *a = media_edit(TRACK_AUDIO);
  ASSERT_TRUE(v && a);
  EXPECT_EQ(v->startproject, 10);
  EXPECT_EQ(a->startproject, 48000);
  thread->open_window();
  ASSERT_TRUE(wait_made(thread->window_lock, [&] { return thread->window != nullptr; }));
  SetFormatWindow *w = thread->window;
  w->lock_window("test");
  w->sample_rate->update("96000");
  w->sample_rate->handle_event();
  w->frame_rate->update("20");
  w->frame_rate->handle_event();
  w->dimension[0]->update("1918");
  w->dimension[0]->handle_event();
  thread->new_settings->session->playback_config->video_config->driver = PLAYBACK_X11_GL;
  w->unlock_window();
  testing::internal::CaptureStdout();
  w->lock_window("test");
  w->set_done(0);
  w->unlock_window();
  ASSERT_TRUE(vztest::wait_until([&] { return !thread->running(); }, 20000));
  std::string printed = testing::internal::GetCapturedStdout();
  EDLSession *s = mwindow.edl->session;
  EXPECT_EQ(s->sample_rate, 96000);
  EXPECT_EQ(s->frame_rate, 20);
  EXPECT_EQ(s->output_w, 1918);
  EXPECT_EQ(s->output_h, 576);
  // Positions follow the rates: the same seconds in new units.
  EXPECT_EQ(v->startproject, 20);
  EXPECT_EQ(v->length, 40);
  EXPECT_EQ(a->startproject, 96000);
  EXPECT_EQ(a->length, 192000);
  EXPECT_STREQ(last_step(), "set format");
  EXPECT_NE(printed.find("This project's dimensions are not multiples of 4 so\nit can't be "
                         "rendered by OpenGL."),
            std::string::npos)
      << printed;
  // Playback starts over with the new format.
  EXPECT_EQ(engine.queued(), TRANSPORT_CURRENT_FRAME);
  EXPECT_EQ(engine.que->command.change_type, CHANGE_ALL);
  ASSERT_TRUE(engine.que->command.get_edl());
  EXPECT_EQ(engine.que->command.get_edl()->session->output_w, 1918);
}

TEST_F(FormatFrame, NewWithAPresetReplacesTheProject) {
  New *item = dynamic_cast<New *>(gui->mainmenu->new_project);
  ASSERT_TRUE(item) << "File > New... is not the new-project dialog";
  mwindow.edl->session->audio_channels = 2;
  item->handle_event();
  ASSERT_NE(vztest::wait_for_window(server, "Vizavuv: New Project"), "");
  ASSERT_TRUE(
      wait_made(item->thread->window_lock, [&] { return item->thread->nwindow != nullptr; }));
  NewWindow *w = item->thread->nwindow;
  w->lock_window("test");
  // The dialog starts from the current project's format.
  EXPECT_STREQ(w->output_w->get_text(), "720");
  EXPECT_STREQ(w->output_h->get_text(), "576");
  // Choosing "720x576" in the size list with auto aspect on gives 5:4.
  w->auto_aspect->set_value(1);
  w->auto_aspect->handle_event();
  EXPECT_STREQ(w->aspect_w->get_text(), "5.00");
  EXPECT_STREQ(w->aspect_h->get_text(), "4.00");
  w->output_w->update("1920");
  w->output_w->handle_event();
  w->output_h->update("1080");
  w->output_h->handle_event();
  EXPECT_STREQ(w->aspect_w->get_text(), "16.00");
  EXPECT_STREQ(w->aspect_h->get_text(), "9.00");
  w->output_w->update("0");
  w->output_w->handle_event();
  EXPECT_EQ(item->new_edl->session->output_w, 1);
  // "PAL" is row 4 after "User Defined".
  w->format_presets->choose(4);
  EXPECT_STREQ(w->format_presets->text->get_text(), "PAL");
  EXPECT_STREQ(w->output_w->get_text(), "720");
  EXPECT_STREQ(w->sample_rate->get_text(), "48000");
  w->set_done(0);
  w->unlock_window();
  ASSERT_TRUE(vztest::wait_until([&] { return !item->thread->running(); }, 20000));
  EDL *now = mwindow.edl;
  ASSERT_NE(now, edl);
  edl = nullptr;
  EDLSession *s = now->session;
  EXPECT_EQ(s->output_w, 720);
  EXPECT_EQ(s->output_h, 576);
  EXPECT_EQ(s->frame_rate, 25);
  EXPECT_EQ(s->sample_rate, 48000);
  EXPECT_EQ(s->audio_channels, 2);
  EXPECT_EQ(s->interlace_mode, 2);
  EXPECT_EQ(now->tracks->total_audio_tracks(), 2);
  EXPECT_EQ(now->tracks->total_video_tracks(), 1);
  EXPECT_EQ(now->assets->first, nullptr);
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(s->achannel_positions[i], preferences.channel_positions[1][i]);
  EXPECT_STREQ(last_step(), "New");
  EXPECT_EQ(undo->edl, now);
  EXPECT_EQ(session->changes_made, 0);
  // The dialog's values are the defaults for the next one.
  GX_Hash saved(rc.c_str());
  saved.load();
  EXPECT_EQ(saved.get("OUTPUTH", 0), 576);
  EXPECT_EQ(saved.get("AUTOASPECT", -1), 1);
}

TEST_F(FormatFrame, CancellingNewKeepsTheProjectAndWritesTheDefaults) {
  New *item = dynamic_cast<New *>(gui->mainmenu->new_project);
  ASSERT_TRUE(item);
  item->handle_event();
  ASSERT_TRUE(
      wait_made(item->thread->window_lock, [&] { return item->thread->nwindow != nullptr; }));
  NewWindow *w = item->thread->nwindow;
  // A second choice raises the open dialog.
  item->handle_event();
  EXPECT_EQ(item->thread->nwindow, w);
  w->lock_window("test");
  w->format_presets->choose(11);
  EXPECT_STREQ(w->format_presets->text->get_text(), "Internet");
  w->set_done(1);
  w->unlock_window();
  ASSERT_TRUE(vztest::wait_until([&] { return !item->thread->running(); }, 20000));
  EXPECT_EQ(mwindow.edl, edl);
  EXPECT_EQ(edl->session->output_w, 720);
  EXPECT_STREQ(last_step(), "");
  GX_Hash saved(rc.c_str());
  saved.load();
  EXPECT_EQ(saved.get("OUTPUTW", 0), 320);
  EXPECT_EQ(saved.get("SAMPLERATE", 0), 22050);
}

}  // namespace
