// The controls of the audio and video patches: faders, pan and overlay
// mode writing keyframes at the cursor with their undo steps, ganged
// faders and nudges, and the nudge field's units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/compositing/transfermodes.h"
#include "editor/mainwindow/levelwindow.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/panautos.h"
#include "editor/timeline/apatchgui.h"
#include "editor/timeline/tracking.h"
#include "editor/timeline/vpatchgui.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/timeline/patch_fixture.h"

namespace pbtest {
namespace {

using PatchControlsTest = PatchTest;

// The fade keyframe at POSITION, made when there is none.
FloatAuto *fade_at(Track *track, int64_t position) {
  return (FloatAuto *)track->automation->autos[AUTOMATION_FADE]->insert_auto(
      position);
}

// The keyframe exactly at POSITION, or null.
Auto *keyframe_at(Track *track, int autoidx, int64_t position) {
  for (Auto *current = track->automation->autos[autoidx]->first; current;
       current = current->next)
    if (current->position == position) return current;
  return nullptr;
}

TEST_F(PatchControlsTest, FaderPanAndModeWriteKeyframesAtTheCursor) {
  Track *audio = add_track(TRACK_AUDIO);
  Track *video = add_track(TRACK_VIDEO);
  select(2.0);
  open_window();
  APatchGUI *apatch = (APatchGUI *)patch(0);
  VPatchGUI *vpatch = (VPatchGUI *)patch(1);
  int before = steps();
  locked([&] {
    apatch->fade->update(-6.0f);
    apatch->fade->handle_event();
    apatch->pan->update(20, -10);
    apatch->pan->handle_event();
    vpatch->fade->update((int64_t)40);
    vpatch->fade->handle_event();
    // "Max" is the last item of the mode menu.
    vpatch->mode->get_item(TRANSFER_MAX)->handle_event();
    return 0;
  });
  // 2 s is sample 96000 of the audio track and frame 50 of the video one.
  FloatAuto *afade = (FloatAuto *)keyframe_at(audio, AUTOMATION_FADE, 96000);
  ASSERT_NE(afade, nullptr);
  EXPECT_FLOAT_EQ(afade->value, -6.0f);
  PanAuto *pan = (PanAuto *)keyframe_at(audio, AUTOMATION_PAN, 96000);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->handle_x, 20);
  EXPECT_EQ(pan->handle_y, -10);
  for (int i = 0; i < edl->session->audio_channels; i++)
    EXPECT_FLOAT_EQ(pan->values[i], apatch->pan->get_values()[i]) << i;
  FloatAuto *vfade = (FloatAuto *)keyframe_at(video, AUTOMATION_FADE, 50);
  ASSERT_NE(vfade, nullptr);
  EXPECT_FLOAT_EQ(vfade->value, 40.0f);
  IntAuto *mode = (IntAuto *)keyframe_at(video, AUTOMATION_MODE, 50);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->value, TRANSFER_MAX);
  EXPECT_EQ(vpatch->mode->icon, patchbay->mode_icons[TRANSFER_MAX]);
  for (int i = 0; i < PATCHBAY_MODES; i++)
    EXPECT_EQ(vpatch->mode->get_item(i)->get_checked(), i == TRANSFER_MAX) << i;
  // Nothing was written at the start of the project.
  EXPECT_EQ(keyframe_at(audio, AUTOMATION_FADE, 0), nullptr);
  EXPECT_EQ(keyframe_at(video, AUTOMATION_MODE, 0), nullptr);
  EXPECT_EQ(steps_after(before),
            (std::vector<std::string>{"fade", "pan", "fade", "mode"}));
  EXPECT_EQ(mwindow.syncs, (std::vector<int>{CHANGE_PARAMS, CHANGE_PARAMS,
                                             CHANGE_PARAMS, CHANGE_PARAMS}));
  // Only the video fader restarts background rendering.
  EXPECT_EQ(mwindow.brenders, 1);
  EXPECT_EQ(session->changes_made, 1);

  // The next update shows the values in effect at the cursor.
  locked([&] {
    apatch->fade->update(-30.0f);
    patchbay->update();
    return 0;
  });
  EXPECT_FLOAT_EQ(apatch->fade->get_value(), -6.0f);
}

TEST_F(PatchControlsTest, MovesOfOneFaderMergeIntoOneStep) {
  Track *track = add_track(TRACK_AUDIO);
  fade_at(track, 0);
  open_window();
  run_window();
  // The cursor sits on the track's first keyframe; the clock stands still
  // so every move falls inside the merge time.
  tick_ms = 0;
  int before = steps();
  GX_WindowBase *fader = ((APatchGUI *)patch(0))->fade;
  int y = fader->get_h() / 2;
  ASSERT_TRUE(xdotool(
      fader, "mousemove --window WID 0 0 mousemove --sync --window WID " +
                 std::to_string(fader->get_w() / 2) + " " + std::to_string(y) +
                 " mousedown 1"));
  for (int x = fader->get_w() / 2 + 20; x < fader->get_w() - 10; x += 20)
    ASSERT_TRUE(xdotool(fader, "mousemove --sync --window WID " +
                                   std::to_string(x) + " " +
                                   std::to_string(y)));
  ASSERT_TRUE(xdotool(fader, "sleep 0.2 mouseup 1"));
  ASSERT_TRUE(wait_for([&] { return fade_at(track, 0)->value > 0.5f; }));
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"fade"});

  // At a cursor without a keyframe the first move inserts one and records
  // its own step; the moves after it merge.
  close_window();
  tick_ms = 100;
  select(3.0);
  before = steps();
  APatchGUI *apatch = (APatchGUI *)patch(0);
  for (float value : {-1.0f, -2.0f, -3.0f}) {
    locked([&] {
      apatch->fade->update(value);
      return apatch->fade->handle_event();
    });
  }
  EXPECT_EQ(steps_after(before), (std::vector<std::string>{"fade", "fade"}));
  ASSERT_NE(keyframe_at(track, AUTOMATION_FADE, 144000), nullptr);
  EXPECT_FLOAT_EQ(fade_at(track, 144000)->value, -3.0f);
  // A pause longer than the merge time starts a new step.
  now_ms += 1000;
  locked([&] {
    apatch->fade->update(-4.0f);
    return apatch->fade->handle_event();
  });
  EXPECT_EQ(steps(), before + 3);
}

TEST_F(PatchControlsTest, ShiftOnAFaderSetsItsNeutralValue) {
  add_track(TRACK_AUDIO);
  add_track(TRACK_VIDEO);
  fade_at(edl->tracks->first, 0)->value = -20;
  fade_at(edl->tracks->last, 0)->value = 30;
  open_window();
  run_window();
  // A fader acts on a move with the button down; Shift held throughout.
  auto shift_drag = [&](GX_WindowBase *fader) {
    int x = fader->get_w() / 3, y = fader->get_h() / 2;
    return xdotool(
        fader, "mousemove --window WID 0 0 mousemove --sync --window WID " +
                   std::to_string(x) + " " + std::to_string(y) +
                   " keydown shift mousedown 1 mousemove --sync --window WID " +
                   std::to_string(x + 15) + " " + std::to_string(y) +
                   " sleep 0.2 mouseup 1 keyup shift");
  };
  ASSERT_TRUE(shift_drag(((APatchGUI *)patch(0))->fade));
  ASSERT_TRUE(shift_drag(((VPatchGUI *)patch(1))->fade));
  EXPECT_TRUE(
      wait_for([&] { return fade_at(edl->tracks->first, 0)->value == 0.0f; }));
  EXPECT_TRUE(
      wait_for([&] { return fade_at(edl->tracks->last, 0)->value == 100.0f; }));
}

TEST_F(PatchControlsTest, GangedFadersAddTheChangeAndClampAtTheRange) {
  Track *moving = add_track(TRACK_AUDIO);
  Track *follower = add_track(TRACK_AUDIO);
  Track *unarmed = add_track(TRACK_AUDIO);
  Track *ungang = add_track(TRACK_AUDIO);
  Track *video = add_track(TRACK_VIDEO);
  for (Track *t = edl->tracks->first; t; t = t->next) t->gang = t->record = 1;
  unarmed->record = 0;
  ungang->gang = 0;
  auto fade = [&](Track *t) { return fade_at(t, 0); };
  for (Track *t = edl->tracks->first; t; t = t->next) fade(t);
  fade(follower)->value = -78;
  fade(unarmed)->value = -10;
  fade(ungang)->value = -10;
  fade(video)->value = 50;
  open_window();
  AFadePatch *fader = ((APatchGUI *)patch(0))->fade;
  auto move = [&](float value) {
    locked([&] {
      fader->update(value);
      return fader->handle_event();
    });
  };
  move(-5);
  EXPECT_FLOAT_EQ(fade(moving)->value, -5);
  EXPECT_FLOAT_EQ(fade(follower)->value, -80);  // not -83
  EXPECT_FLOAT_EQ(fade(unarmed)->value, -10);
  EXPECT_FLOAT_EQ(fade(ungang)->value, -10);
  EXPECT_FLOAT_EQ(fade(video)->value, 50);
  // The follower's fader shows its new value.
  EXPECT_FLOAT_EQ(((APatchGUI *)patch(1))->fade->get_value(), -80);
  // The distance lost at the limit stays lost.
  move(0);
  EXPECT_FLOAT_EQ(fade(follower)->value, -75);

  // At the top of the range likewise.
  fade(follower)->value = 6;
  move(3);
  EXPECT_FLOAT_EQ(fade(follower)->value, 6);
  move(1);
  EXPECT_FLOAT_EQ(fade(follower)->value, 4);
}

TEST_F(PatchControlsTest, NudgeTakesTheSessionsUnits) {
  Track *audio = add_track(TRACK_AUDIO);
  Track *video = add_track(TRACK_VIDEO);
  open_window();
  PatchGUI *apatch = patch(0), *vpatch = patch(1);
  struct Case {
    PatchGUI *patch;
    int64_t rate;  // samples or frames per second
    int format;    // 1 seconds, 0 native units
    int64_t nudge;
    const char *shown;
    const char *typed;
    int64_t stored;
  } cases[] = {
      {apatch, 48000, 1, 48000, "1.0000", "0.5", 24000},
      {apatch, 48000, 0, 48000, "48000", "123", 123},
      {apatch, 44100, 1, -22050, "-0.5000", "-0.25", -11025},
      {vpatch, 25, 1, 50, "2.0000", "1.5", 37},  // 37.5 frames, truncated
      {vpatch, 25, 0, 50, "50", "-7", -7},
      {apatch, 48000, 1, 480, "0.0100", "no number", 480},  // left as it is
      {vpatch, 25, 0, 3, "3", "", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    locked([&] {
      edl->session->sample_rate = c.patch == apatch ? c.rate : 48000;
      edl->session->frame_rate = c.patch == vpatch ? (double)c.rate : 25;
      edl->session->nudge_format = c.format;
      c.patch->track->nudge = c.nudge;
      patchbay->update();
      EXPECT_STREQ(c.patch->nudge->get_text(), c.shown);
      c.patch->nudge->GX_TextBox::update(c.typed);
      c.patch->nudge->handle_event();
      EXPECT_EQ(c.patch->track->nudge, c.stored);
      return 0;
    });
  }
  // A value typed in another form than the one shown is left as typed.
  locked([&] {
    edl->session->nudge_format = 1;
    edl->session->sample_rate = 48000;
    audio->nudge = 72000;
    apatch->nudge->GX_TextBox::update("1.5");
    patchbay->update();
    EXPECT_STREQ(apatch->nudge->get_text(), "1.5");
    return 0;
  });

  // Wheel steps: a tenth of a second of samples, one frame of video.
  locked([&] {
    edl->session->sample_rate = 44100;
    edl->session->frame_rate = 25;
    edl->session->nudge_format = 0;
    audio->nudge = 0;
    video->nudge = 10;
    patchbay->update();
    return 0;
  });
  run_window();
  ASSERT_TRUE(click(apatch->nudge, false, 4));
  ASSERT_TRUE(click(vpatch->nudge, false, 5));
  EXPECT_TRUE(wait_for([&] { return audio->nudge == 4410; })) << audio->nudge;
  EXPECT_TRUE(wait_for([&] { return video->nudge == 9; })) << video->nudge;
  EXPECT_TRUE(wait_for(
      [&] { return std::string(apatch->nudge->get_text()) == "4410"; }));
  close_window();
  EXPECT_EQ(((NudgePatch *)apatch->nudge)->calculate_increment(), 4410);
  locked([&] {
    edl->session->frame_rate = 0.5;  // two seconds a frame: still one frame
    return 0;
  });
  EXPECT_EQ(vpatch->nudge->calculate_increment(), 2);
}

TEST_F(PatchControlsTest, GangedNudgeIsCopiedToArmedTracksOfTheSameKind) {
  Track *moving = add_track(TRACK_AUDIO);
  Track *follower = add_track(TRACK_AUDIO);
  Track *unarmed = add_track(TRACK_AUDIO);
  Track *video = add_track(TRACK_VIDEO);
  for (Track *t = edl->tracks->first; t; t = t->next) {
    t->gang = t->record = 1;
    t->nudge = 5;
  }
  unarmed->record = 0;
  edl->session->nudge_format = 0;
  open_window();
  int before = steps();
  locked([&] {
    patch(0)->nudge->set_value(1000);
    return 0;
  });
  EXPECT_EQ(moving->nudge, 1000);
  EXPECT_EQ(follower->nudge, 1000);
  EXPECT_STREQ(patch(1)->nudge->get_text(), "1000");
  EXPECT_EQ(unarmed->nudge, 5);
  EXPECT_EQ(video->nudge, 5);
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"nudge"});
  EXPECT_EQ(mwindow.syncs, std::vector<int>{CHANGE_PARAMS});
  EXPECT_EQ(mwindow.brenders, 0);  // audio nudges leave background rendering
}

TEST_F(PatchControlsTest, NudgePopupNamesTheTracksUnits) {
  add_track(TRACK_AUDIO);
  add_track(TRACK_VIDEO);
  open_window();
  NudgePopup *popup = patchbay->nudge_popup;
  struct Case {
    int patch, format;
    const char *native;
  } cases[] = {{0, 1, "Samples"}, {1, 0, "Frames"}};
  for (const Case &c : cases) {
    locked([&] {
      edl->session->nudge_format = c.format;
      popup->activate_menu(patch(c.patch));
      EXPECT_STREQ(popup->native->get_text(), c.native);
      EXPECT_EQ(popup->seconds->get_checked(), c.format == 1);
      EXPECT_EQ(popup->native->get_checked(), c.format == 0);
      popup->deactivate_menu();
      return 0;
    });
  }
  locked([&] {
    popup->native->handle_event();
    EXPECT_EQ(edl->session->nudge_format, 0);
    popup->seconds->handle_event();
    EXPECT_EQ(edl->session->nudge_format, 1);
    EXPECT_STREQ(patch(0)->nudge->get_text(), "0.0000");
    return 0;
  });
  EXPECT_STREQ(popup->seconds->get_text(), "Seconds");
}

// An engine that reports the levels a test gives: one per output channel
// and one per audio track.
struct LevelEngine : vztest::QueueEngine {
  int get_output_levels(double *levels, long position) override {
    for (size_t i = 0; i < outputs.size(); i++) levels[i] = outputs[i];
    return !outputs.empty();
  }
  int get_module_levels(ArrayList<double> *module_levels,
                        long position) override {
    for (double level : tracks) module_levels->append(level);
    return 1;
  }
  std::vector<double> outputs, tracks;
};

// The compositor's tracker as far as the meters go.
struct LevelTracking : Tracking {
  LevelTracking(MWindow *mwindow, PlaybackEngine *engine)
      : Tracking(mwindow), engine(engine) {}
  PlaybackEngine *get_playback_engine() override { return engine; }
  PlaybackEngine *engine;
};

// A tracking step gives each audio patch's meter its track's level, video
// patches taking none; only a level above 1 lights the over sign. Playback's
// end drops the meters, and a press on a patch meter clears the over sign
// of every meter, the levels window's too.
TEST_F(PatchControlsTest, MetersFollowTheAudioTracksLevels) {
  add_track(TRACK_AUDIO);
  add_track(TRACK_VIDEO);
  add_track(TRACK_AUDIO);
  edl->session->audio_channels = 2;
  open_window();
  run_window();
  mwindow.init_lwindow();
  mwindow.show_lwindow();
  struct LevelsWindow {
    MWindow *mwindow;
    ~LevelsWindow() {
      delete mwindow->lwindow;
      mwindow->lwindow = nullptr;
    }
  } levels_window{&mwindow};
  AMeterPatch *first = ((APatchGUI *)patch(0))->meter;
  AMeterPatch *second = ((APatchGUI *)patch(2))->meter;
  ASSERT_TRUE(first && second);
  LevelEngine engine;
  LevelTracking tracking(&mwindow, &engine);
  struct Meter {
    float level;
    int over;
  };
  auto meters = [&] {
    return locked([&] {
      return std::vector<Meter>{{first->level, first->over_count > 0},
                                {second->level, second->over_count > 0}};
    });
  };
  auto level_window_over = [&] {
    MeterMeter *meter = mwindow.lwindow->gui->panel->meters.values[0];
    mwindow.lwindow->gui->lock_window("test");
    bool over = meter->over_count > 0;
    mwindow.lwindow->gui->unlock_window();
    return over;
  };

  struct Step {
    std::vector<double> tracks;
    Meter first, second;
  } steps[] = {
      {{0.5, 1.0}, {-6.02f, 0}, {0, 0}},
      {{1.0001, 0.25}, {0.0f, 1}, {-12.04f, 0}},
  };
  engine.outputs = {0.5, 0.5};
  for (const Step &step : steps) {
    engine.tracks = step.tracks;
    tracking.update_meters(48000);
    std::vector<Meter> shown = meters();
    EXPECT_NEAR(shown[0].level, step.first.level, 0.01);
    EXPECT_EQ(shown[0].over, step.first.over);
    EXPECT_NEAR(shown[1].level, step.second.level, 0.01);
    EXPECT_EQ(shown[1].over, step.second.over);
  }
  // No audio playing: nothing changes.
  engine.outputs.clear();
  engine.tracks = {0.1, 0.1};
  tracking.update_meters(48000);
  EXPECT_NEAR(meters()[1].level, -12.04f, 0.01);

  // Playback's end drops the meters to the bottom of their scale.
  tracking.start_playback(0);
  tracking.stop_playback();
  for (const Meter &m : meters()) {
    EXPECT_EQ(m.level, (float)first->min);
    EXPECT_EQ(m.over, 0);
  }

  engine.outputs = {1.5, 1.5};
  engine.tracks = {1.5, 1.5};
  tracking.update_meters(48000);
  ASSERT_TRUE(meters()[0].over && meters()[1].over);
  ASSERT_TRUE(level_window_over());
  ASSERT_TRUE(click(first));
  EXPECT_TRUE(wait_for([&] { return second->over_count == 0; }));
  EXPECT_EQ(meters()[0].over, 0);
  EXPECT_FALSE(level_window_over());
}

}  // namespace
}  // namespace pbtest
