// The patch bay in a real main window: patches following the tracks, the
// vertical scroll bar and the automation range, the switches under
// Shift-clicks and drags, and the overlay-mode icons.
#include <gtest/gtest.h>

#include <vector>

#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/intautos.h"
#include "editor/timeline/apatchgui.h"
#include "editor/timeline/trackscroll.h"
#include "editor/timeline/vpatchgui.h"
#include "editor/timeline/zoombar.h"
#include "tests/editor/timeline/patch_fixture.h"
#include "toolkit/gxpixmap.h"

namespace pbtest {
namespace {

using PatchBayTest = PatchTest;

TEST_F(PatchBayTest, PatchesFollowTracksByPositionAndId) {
  Track *first = add_track(TRACK_AUDIO);
  Track *second = add_track(TRACK_VIDEO);
  Track *third = add_track(TRACK_AUDIO);
  open_window();
  ASSERT_NE(patchbay, nullptr);
  ASSERT_EQ(patchbay->patches.total, 3);
  EXPECT_EQ(patch(0)->data_type, TRACK_AUDIO);
  EXPECT_EQ(patch(1)->data_type, TRACK_VIDEO);
  // Every control of a tall row is there.
  APatchGUI *audio = (APatchGUI *)patch(0);
  EXPECT_TRUE(audio->play && audio->fade && audio->meter && audio->pan &&
              audio->nudge);
  VPatchGUI *video = (VPatchGUI *)patch(1);
  EXPECT_TRUE(video->play && video->fade && video->mode && video->nudge);
  EXPECT_EQ(patch(1)->y, second->y_pixel);

  // A typed title goes into the track with a step of its own.
  int before = steps();
  locked([&] {
    patch(0)->title->update("Voice over");
    return patch(0)->title->handle_event();
  });
  EXPECT_STREQ(first->title, "Voice over");
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"track title"});

  // Deleting the first track: the two that moved up no longer match their
  // places and are made anew; the third patch goes.
  PatchGUI *kept_before = patch(1);
  locked([&] {
    edl->tracks->delete_track(first);
    mwindow.gui->update(0, 0, 0, 0, 1, 0, 0);
    return 0;
  });
  ASSERT_EQ(patchbay->patches.total, 2);
  EXPECT_EQ(patch(0)->track, second);
  EXPECT_EQ(patch(1)->track, third);
  EXPECT_EQ(patch(0)->y, second->y_pixel);
  EXPECT_NE(patch(0), kept_before);

  locked([&] {
    edl->tracks->delete_track(second);
    edl->tracks->delete_track(third);
    patchbay->update();
    return 0;
  });
  EXPECT_EQ(patchbay->patches.total, 0);
}

TEST_F(PatchBayTest, ShortRowsLeaveOutWhatDoesNotFit) {
  Track *track = add_track(TRACK_AUDIO);
  Theme *theme = mwindow.theme;
  int title_switches_fader =
      theme->patch_title_h + theme->patch_toggles_h + theme->patch_fader_h;
  edl->local_session->zoom_track = title_switches_fader;
  open_window();
  APatchGUI *audio = (APatchGUI *)patch(0);
  EXPECT_TRUE(audio->play && audio->fade);
  EXPECT_FALSE(audio->meter || audio->pan || audio->nudge);

  locked([&] {
    edl->local_session->zoom_track = title_switches_fader - 1;
    edl->tracks->update_y_pixels(theme);
    patchbay->update();
    return 0;
  });
  EXPECT_TRUE(audio->play);
  EXPECT_FALSE(audio->fade);

  // Below the switch row only the title is left; growing brings the
  // switches back with the track's present settings.
  locked([&] {
    edl->local_session->zoom_track =
        theme->patch_title_h + theme->patch_toggles_h - 1;
    patchbay->update();
    track->play = 0;
    return 0;
  });
  EXPECT_TRUE(audio->title != nullptr);
  EXPECT_FALSE(audio->play);
  locked([&] {
    edl->local_session->zoom_track = 128;
    patchbay->update();
    return 0;
  });
  ASSERT_TRUE(audio->play);
  EXPECT_EQ(audio->play->get_value(), 0);
  EXPECT_TRUE(audio->fade && audio->meter && audio->pan);
}

TEST_F(PatchBayTest, ShiftClickSolosThePlaySwitch) {
  for (int i = 0; i < 3; i++) add_track(TRACK_AUDIO);
  open_window();
  run_window();
  struct Case {
    std::vector<int> before;
    int clicked;
    std::vector<int> after;
  } cases[] = {
      {{1, 0, 0}, 0, {1, 1, 1}},  // the only playing track: all play
      {{1, 1, 0}, 2, {0, 0, 1}},  // others play: the clicked one alone
      {{1, 0, 0}, 1, {0, 1, 0}},  // one other plays: the clicked one alone
      {{0, 0, 0}, 1, {1, 1, 1}},  // none plays: all play
  };
  for (const Case &c : cases) {
    locked([&] {
      int i = 0;
      for (Track *t = edl->tracks->first; t; t = t->next)
        t->play = c.before[i++];
      patchbay->update();
      return 0;
    });
    int before = steps();
    size_t syncs = mwindow.syncs.size();
    ASSERT_TRUE(click(patch(c.clicked)->play, true));
    EXPECT_TRUE(wait_for([&] { return steps() == before + 1; }));
    std::vector<int> after = locked([&] {
      std::vector<int> out;
      for (Track *t = edl->tracks->first; t; t = t->next)
        out.push_back(t->play);
      return out;
    });
    EXPECT_EQ(after, c.after) << "clicked " << c.clicked;
    // The switches show the new settings.
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(patch(i)->play->get_value(), c.after[i]);
    EXPECT_EQ(steps_after(before), std::vector<std::string>{"play patch"});
    ASSERT_EQ(mwindow.syncs.size(), syncs + 1);
    EXPECT_EQ(mwindow.syncs.back(), CHANGE_EDL);
  }
}

TEST_F(PatchBayTest, DragAcrossSwitchesSetsEveryRowItPasses) {
  for (int i = 0; i < 4; i++) add_track(TRACK_AUDIO);
  for (Track *t = edl->tracks->first; t; t = t->next) t->record = 0;
  edl->tracks->last->record = 1;
  open_window();
  run_window();
  int before = steps();
  // Press on the first arm switch, drag down over the second and third
  // rows and release there.
  GX_WindowBase *start = patch(0)->record;
  int x = start->get_w() / 2, y = start->get_h() / 2;
  int down = patch(2)->y - patch(0)->y + 5;
  ASSERT_TRUE(xdotool(start, "mousemove --sync --window WID " +
                                 std::to_string(x) + " " + std::to_string(y) +
                                 " mousedown 1"));
  for (int step = 10; step <= down; step += 10)
    ASSERT_TRUE(xdotool(start, "mousemove --sync --window WID " +
                                   std::to_string(x) + " " +
                                   std::to_string(y + step)));
  ASSERT_TRUE(xdotool(start, "sleep 0.3 mouseup 1"));
  EXPECT_TRUE(wait_for([&] { return patchbay->drag_operation == 0; }));
  std::vector<int> armed = locked([&] {
    std::vector<int> out;
    for (Track *t = edl->tracks->first; t; t = t->next)
      out.push_back(t->record);
    return out;
  });
  EXPECT_EQ(armed, (std::vector<int>{1, 1, 1, 1}));
  // One step for the press, none for the rows the drag reached.
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"record patch"});

  // A drag over rows that already have the value changes nothing.
  int after_first = steps();
  ASSERT_TRUE(xdotool(start, "mousemove --sync --window WID " +
                                 std::to_string(x) + " " + std::to_string(y) +
                                 " mousedown 1"));
  ASSERT_TRUE(xdotool(start, "mousemove --sync --window WID " +
                                 std::to_string(x + 300) + " " +
                                 std::to_string(y + down)));
  // The release waits until the window has taken the motion.
  ASSERT_TRUE(xdotool(start, "sleep 0.3 mouseup 1"));
  EXPECT_TRUE(wait_for([&] { return patchbay->drag_operation == 0; }));
  armed = locked([&] {
    std::vector<int> out;
    for (Track *t = edl->tracks->first; t; t = t->next)
      out.push_back(t->record);
    return out;
  });
  // The press turned the first off; the pointer jumped straight to the
  // third row far right of the column, and that row alone followed.
  EXPECT_EQ(armed, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(steps(), after_first + 1);
}

TEST_F(PatchBayTest, MuteClickRecordsTwoStepsAndAKeyframeAtTheCursor) {
  add_track(TRACK_AUDIO);
  add_track(TRACK_VIDEO);
  select(2.0);
  open_window();
  run_window();
  int before = steps();
  ASSERT_TRUE(click(patch(1)->mute));
  ASSERT_TRUE(wait_for([&] { return steps() == before + 2; }));
  EXPECT_EQ(steps_after(before),
            (std::vector<std::string>{"mute patch", "keyframe"}));
  locked([&] {
    Track *video = edl->tracks->last;
    Autos *mute = video->automation->autos[AUTOMATION_MUTE];
    Auto *keyframe = mute->get_auto_at_position(2.0);
    EXPECT_TRUE(keyframe);
    if (keyframe) {
      EXPECT_EQ(keyframe->position, 50);
      EXPECT_EQ(((IntAuto *)keyframe)->value, 1);
    }
    // The audio track is untouched.
    EXPECT_EQ(MutePatch::get_keyframe(&mwindow, edl->tracks->first)->value, 0);
    return 0;
  });
  EXPECT_EQ(mwindow.syncs.back(), CHANGE_PARAMS);
  EXPECT_EQ(patch(1)->mute->get_value(), 1);
}

TEST_F(PatchBayTest, ModeIconsOutsideTheModesAreNormal) {
  add_track(TRACK_VIDEO);
  open_window();
  for (int i = 0; i < PATCHBAY_MODES; i++)
    ASSERT_NE(patchbay->mode_icons[i], nullptr) << i;
  struct Case {
    int mode, icon;
  } cases[] = {{0, 0},
               {6, 6},
               {3, 3},
               {-1, 0},
               {7, 0},
               {1000000, 0},
               {-2147483647 - 1, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(patchbay->mode_to_icon(c.mode), patchbay->mode_icons[c.icon])
        << c.mode;
  }
  EXPECT_STREQ(VModePatch::mode_to_text(9), "Normal");
  EXPECT_STREQ(VModePatch::mode_to_text(-3), "Normal");
  EXPECT_STREQ(VModePatch::mode_to_text(6), "Max");

  // A project file's stray mode shows Normal's icon and text, not a crash.
  locked([&] {
    Track *video = edl->tracks->first;
    ((IntAuto *)video->automation->autos[AUTOMATION_MODE]->insert_auto(0))
        ->value = 42;
    patchbay->update();
    return 0;
  });
  VModePatch *menu = ((VPatchGUI *)patch(0))->mode;
  for (int i = 0; i < menu->total_items(); i++)
    EXPECT_FALSE(menu->get_item(i)->get_checked());
}

}  // namespace
}  // namespace pbtest

namespace pbtest {
namespace {

// Collapsing a row too short for its switches removes the switch that was
// pressed; the drag it started still ends.
TEST_F(PatchBayTest, CollapsingRowDropsItsSwitchesSafely) {
  Track *track = add_track(TRACK_AUDIO);
  add_track(TRACK_AUDIO);
  edl->local_session->zoom_track = 32;
  track->expand_view = 1;
  open_window();
  run_window();
  ASSERT_TRUE(patch(0)->expand);
  int before = steps();
  ASSERT_TRUE(click(patch(0)->expand));
  ASSERT_TRUE(wait_for([&] { return steps() == before + 1; }));
  EXPECT_EQ(track->expand_view, 0);
  EXPECT_TRUE(wait_for([&] { return patch(0)->expand == nullptr; }));
  EXPECT_TRUE(wait_for([&] { return patchbay->drag_operation == 0; }));
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"expand patch"});
}

}  // namespace
}  // namespace pbtest

namespace pbtest {
namespace {

// Scrolling the tracks with the vertical bar moves every patch to its
// track's new row.
TEST_F(PatchBayTest, PatchesFollowTheVerticalScrollBar) {
  for (int i = 0; i < 12; i++) add_track(TRACK_AUDIO);
  open_window();
  run_window();
  TrackScroll *scroll = mwindow.gui->track_scroll;
  ASSERT_TRUE(scroll);
  int first_row = edl->tracks->first->y_pixel;
  // Two steps of the wheel on the bar.
  ASSERT_TRUE(xdotool(scroll, "mousemove --window WID " +
                                  std::to_string(scroll->get_w() / 2) + " " +
                                  std::to_string(scroll->get_h() / 2) +
                                  " click 5 sleep 0.1 click 5"));
  ASSERT_TRUE(wait_for([&] { return edl->local_session->track_start > 0; }));
  EXPECT_TRUE(wait_for([&] {
    int i = 0;
    for (Track *track = edl->tracks->first; track; track = track->next, i++) {
      PatchGUI *p = patch(i);
      if (p->track != track || p->y != track->y_pixel ||
          p->title->get_y() < track->y_pixel ||
          p->title->get_y() >=
              track->y_pixel + track->vertical_span(mwindow.theme))
        return false;
    }
    return i == patchbay->patches.total;
  }));
  EXPECT_LT(edl->tracks->first->y_pixel, first_row);
}

// A new range in the zoom bar's automation box reaches the faders.
TEST_F(PatchBayTest, FadersTakeTheZoomBarsRange) {
  add_track(TRACK_AUDIO);
  open_window();
  APatchGUI *audio = (APatchGUI *)patch(0);
  ASSERT_TRUE(audio->fade);
  locked([&] {
    mwindow.zoombar_showautotype = AUTOGROUPTYPE_AUDIO_FADE;
    mwindow.gui->zoombar->auto_text->update("-20 to 10");
    return mwindow.gui->zoombar->auto_text->handle_event();
  });
  EXPECT_FLOAT_EQ(audio->fade->get_length(), 30);
}

}  // namespace
}  // namespace pbtest
