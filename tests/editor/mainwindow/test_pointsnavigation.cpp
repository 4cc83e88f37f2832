// In and out points, labels, selection and clips of the controller, and
// the timeline's jumps, scrolls and zooms.
#include <gtest/gtest.h>

#include <string>

#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/floatautos.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"

using namespace vztest;

namespace {

std::vector<double> label_times(EDL *edl) {
  std::vector<double> times;
  for (Label *label = edl->labels->first; label; label = label->next)
    times.push_back(label->position);
  return times;
}

}  // namespace

TEST(Points, InAndOutPointsToggleAndUndoBetweenTheirValues) {
  EditProject p(0);
  LocalSession *local = p.edl->local_session;
  p.select(3, 3);
  p.mwindow.set_inpoint(1);
  EXPECT_DOUBLE_EQ(local->get_inpoint(), 3);
  // The same place again clears it; undo sets it again, redo clears it.
  p.mwindow.set_inpoint(1);
  EXPECT_FALSE(local->inpoint_valid());
  EXPECT_STREQ(p.last_step(), "in point");
  p.mwindow.undo_entry(nullptr);
  EXPECT_DOUBLE_EQ(local->get_inpoint(), 3);
  p.mwindow.redo_entry(nullptr);
  EXPECT_FALSE(local->inpoint_valid());

  // An in point after the out point clears the out point; undo brings
  // back the in point only.
  EditProject q(0);
  local = q.edl->local_session;
  q.select(2, 2);
  q.mwindow.set_outpoint(1);
  EXPECT_STREQ(q.last_step(), "out point");
  q.select(4, 4);
  q.mwindow.set_inpoint(1);
  EXPECT_DOUBLE_EQ(local->get_inpoint(), 4);
  EXPECT_FALSE(local->outpoint_valid());
  q.mwindow.undo_entry(nullptr);
  EXPECT_FALSE(local->inpoint_valid());
  EXPECT_FALSE(local->outpoint_valid());
  // The points are taken from the stored selection, not from each other.
  q.mwindow.undo_entry(nullptr);
  EXPECT_FALSE(local->outpoint_valid());
}

TEST(Labels, ToggleClearAndFollowPlayback) {
  struct Case {
    const char *name;
    double start, end;
    int cursor_on_frames;
    int playing;
    double playing_at;
    std::vector<double> labels;
  } cases[] = {
      {"both ends of a selection", 2, 5, 0, 0, 0, {1, 2, 5, 6}},
      {"at a bare cursor", 1.03, 1.03, 0, 0, 0, {1, 1.03, 6}},
      {"snapped to the frame", 1.53, 1.53, 1, 0, 0, {1, 1.52, 6}},
      {"at the playback position", 2, 5, 0, 1, 8.5, {1, 6, 8.5}},
      {"an existing label goes", 6, 6, 0, 0, 0, {1}},
  };
  for (const Case &c : cases) {
    EditProject p(0);
    p.edl->session->cursor_on_frames = c.cursor_on_frames;
    p.mwindow.playing = c.playing;
    p.mwindow.playing_position = c.playing_at;
    p.select(c.start, c.end);
    p.mwindow.toggle_label(1);
    std::vector<double> got = label_times(p.edl);
    ASSERT_EQ(got.size(), c.labels.size()) << c.name;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.labels[i], 1e-9) << c.name;
    EXPECT_STREQ(p.last_step(), "label");
    // Toggling again restores the labels as they were.
    p.mwindow.toggle_label(1);
    EXPECT_EQ(label_times(p.edl), (std::vector<double>{1, 6})) << c.name;
  }
  {
    // With the cursor on frames at 25 frames per second, 1.03 s is 1.00 s.
    EditProject p(0);
    p.edl->session->cursor_on_frames = 1;
    p.select(1.03, 1.03);
    p.mwindow.toggle_label(1);
    EXPECT_EQ(label_times(p.edl), (std::vector<double>{6}));
  }
  {
    EditProject p(0);
    p.edl->labels->toggle_label(2, 4);
    p.edl->labels->toggle_label(5, 5);
    p.select(2, 5);
    p.mwindow.clear_labels();
    EXPECT_EQ(label_times(p.edl), (std::vector<double>{1, 5, 6}));
    EXPECT_STREQ(p.last_step(), "clear labels");
  }
}

TEST(Selection, SelectAllAndClipsOfTheRange) {
  EditProject p(0);
  p.select(4, 4);
  p.mwindow.select_all();
  EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionstart(1), 0);
  EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionend(1), 20);
  p.mwindow.select_point(7.5);
  EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionstart(1), 7.5);
  EXPECT_DOUBLE_EQ(p.edl->local_session->get_selectionend(1), 7.5);

  // A bare cursor makes a clip of the whole project; clips are numbered.
  p.mwindow.to_clip();
  p.select(2, 5);
  p.audio2->record = 0;
  p.mwindow.to_clip();
  ASSERT_EQ(p.mwindow.clips.size(), 2u);
  EDL *whole = p.mwindow.clips[0];
  EDL *part = p.mwindow.clips[1];
  EXPECT_STREQ(whole->local_session->clip_title, "Clip 1");
  EXPECT_STREQ(part->local_session->clip_title, "Clip 2");
  EXPECT_EQ(p.mwindow.session->clip_number, 3);
  EXPECT_DOUBLE_EQ(whole->tracks->total_length(), 20);
  EXPECT_DOUBLE_EQ(part->tracks->total_length(), 3);
  // Only the armed tracks go into the clip.
  EXPECT_EQ(part->tracks->total_audio_tracks(), 1);
  EXPECT_EQ(std::string(part->local_session->clip_notes).find("\nCreated from main window"),
            std::string(part->local_session->clip_notes).size() - 25);
  EXPECT_DOUBLE_EQ(part->local_session->get_selectionstart(1), 0);
  // No undo step: the project did not change.
  EXPECT_EQ(p.steps(), 0);
}

// ---- Navigation ----

TEST(Navigation, ScrollsAndJumpsLandWhereTheyShould) {
  EditProject p(0);
  LocalSession *local = p.edl->local_session;
  // 256 samples a pixel on 700 pixels: 3.73 seconds in view.
  local->zoom_sample = 256;
  p.mwindow.canvas_w = 700;
  local->view_start = 30;
  p.mwindow.move_left();
  EXPECT_EQ(local->view_start, 0);
  p.mwindow.move_right();
  EXPECT_EQ(local->view_start, 70);

  // Labels at 1 s and 6 s: from the label at 1 s the next is 6 s; from the
  // last label the cursor goes to the end, and the view shows it.
  p.select(1, 1);
  p.mwindow.next_label(0);
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 6);
  EXPECT_DOUBLE_EQ(local->get_selectionend(1), 6);
  p.mwindow.next_label(0);
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 20);
  // 20 s is 3750 pixels in; half the canvas before that.
  EXPECT_EQ(local->view_start, 3750 - 350);
  p.mwindow.prev_label(0);
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 6);

  // Edit boundaries of the armed tracks: 0, 4, 20 after a cut at 4 s.
  p.audio1->insert_asset(p.asset, 4.0, 0.0, 0);
  p.audio1->optimize();
  p.select(10, 12);
  p.mwindow.prev_edit_handle(0);
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 4);
  EXPECT_DOUBLE_EQ(local->get_selectionend(1), 4);
  // With Shift the end moves to the next boundary and the start stays.
  p.select(2, 3);
  p.mwindow.next_edit_handle(1);
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 2);
  EXPECT_DOUBLE_EQ(local->get_selectionend(1), 4);

  // A boundary off the left edge is centred; a visible one leaves the view.
  local->view_start = 1000;
  p.select(10, 10);
  p.mwindow.prev_edit_handle(0);
  EXPECT_EQ(local->view_start, 750 - 350);
  local->view_start = 600;
  p.select(10, 10);
  p.mwindow.prev_edit_handle(0);
  EXPECT_EQ(local->view_start, 600);

  // The start, with and without Shift.
  p.select(5, 9);
  p.mwindow.shift = 1;
  p.mwindow.goto_start();
  EXPECT_DOUBLE_EQ(local->get_selectionstart(1), 0);
  EXPECT_DOUBLE_EQ(local->get_selectionend(1), 9);
  p.mwindow.shift = 0;
  p.mwindow.goto_start();
  EXPECT_DOUBLE_EQ(local->get_selectionend(1), 0);
}

TEST(Navigation, TheFourZoomsStayInTheirLimits) {
  EditProject p(0);
  LocalSession *local = p.edl->local_session;
  struct ZoomCase {
    const char *name;
    int64_t LocalSession::*field;
    int64_t start;
    int (MWindow::*zoom)();
    int64_t expected;
  } cases[] = {
      {"zoom_in_y at 8", &LocalSession::zoomy, 8, &MWindow::zoom_in_y, 8},
      {"zoom_in_y at 200", &LocalSession::zoomy, 200, &MWindow::zoom_in_y, 100},
      {"expand_y at 200000", &LocalSession::zoomy, 200000, &MWindow::expand_y, 262144},
      {"zoom_in_t at 40", &LocalSession::zoom_track, 40, &MWindow::zoom_in_t, 32},
      {"expand_t at 600", &LocalSession::zoom_track, 600, &MWindow::expand_t, 1024},
  };
  for (const ZoomCase &c : cases) {
    local->*c.field = c.start;
    (p.mwindow.*c.zoom)();
    EXPECT_EQ(local->*c.field, c.expected) << c.name;
  }
  // The waveform keeps its share of the track.
  local->zoom_track = 64;
  local->zoomy = 48;
  p.mwindow.expand_t();
  EXPECT_EQ(local->zoomy, 96);
  local->zoom_track = 600;
  local->zoomy = 200000;
  p.mwindow.expand_t();
  EXPECT_EQ(local->zoomy, 262144);

  // Time zoom: at the limits nothing happens; zooming in keeps the
  // column of the time it was asked at.
  local->zoom_sample = 1;
  local->view_start = 5;
  p.mwindow.zoom_in_sample(1);
  EXPECT_EQ(local->zoom_sample, 1);
  EXPECT_EQ(local->view_start, 5);
  local->zoom_sample = 1048576;
  p.mwindow.expand_sample(1);
  EXPECT_EQ(local->zoom_sample, 1048576);
  local->zoom_sample = 1024;
  local->view_start = 200;
  double at = 8.0;
  double column = at * 48000 / 1024 - 200;
  p.mwindow.zoom_in_sample(at);
  EXPECT_EQ(local->zoom_sample, 512);
  EXPECT_NEAR(at * 48000 / 512 - local->view_start, column, 1);
  p.mwindow.expand_sample(at);
  EXPECT_EQ(local->zoom_sample, 1024);
  EXPECT_NEAR(at * 48000 / 1024 - local->view_start, column, 1);

  // Ten seconds at 48000 Hz on 1000 pixels: 512 samples a pixel, centred.
  p.mwindow.canvas_w = 1000;
  p.select(20, 30);
  p.mwindow.fit_selection();
  EXPECT_EQ(local->zoom_sample, 512);
  EXPECT_EQ(local->view_start, (int64_t)(25.0 * 48000 / 512 - 500 + 0.5));
}

TEST(Navigation, AutomationRangesChangeOnlyWhileTheyStayOrdered) {
  EditProject p(0);
  LocalSession *local = p.edl->local_session;
  struct Case {
    int group;
    float min, max;
    int increment, change_max;
    float want_min, want_max;
  } cases[] = {
      {AUTOGROUPTYPE_AUDIO_FADE, -80, 6, 1, 1, -80, 8},
      {AUTOGROUPTYPE_AUDIO_FADE, -80, 6, 0, 0, -82, 6},
      {AUTOGROUPTYPE_VIDEO_FADE, 0, 100, 0, 1, 0, 99},
      // The maximum may not fall to the minimum.
      {AUTOGROUPTYPE_VIDEO_FADE, 99, 100, 0, 1, 99, 100},
      {AUTOGROUPTYPE_ZOOM, 0, 4, 1, 0, 0.001f, 4},
      {AUTOGROUPTYPE_ZOOM, 0.001f, 4, 0, 1, 0.001f, 2},
      {AUTOGROUPTYPE_X, -100, 100, 1, 0, -95, 100},
      {AUTOGROUPTYPE_Y, -100, 100, 0, 1, -100, 95},
      {AUTOGROUPTYPE_INT255, 0, 255, 1, 1, 0, 255},
  };
  for (const Case &c : cases) {
    local->automation_mins[c.group] = c.min;
    local->automation_maxs[c.group] = c.max;
    p.mwindow.change_currentautorange(c.group, c.increment, c.change_max);
    EXPECT_FLOAT_EQ(local->automation_mins[c.group], c.want_min) << c.group;
    EXPECT_FLOAT_EQ(local->automation_maxs[c.group], c.want_max) << c.group;
  }
  // A constant X automation of 10, shown on the timeline, shows -40 to 60.
  p.edl->session->auto_conf->autos[AUTOMATION_CAMERA_X] = 1;
  Autos *camera_x = p.video->automation->autos[AUTOMATION_CAMERA_X];
  ((FloatAuto *)camera_x->insert_auto(0))->value = 10;
  ((FloatAuto *)camera_x->insert_auto(250))->value = 10;
  p.mwindow.zoombar_showautotype = AUTOGROUPTYPE_X;
  p.mwindow.fit_autos(0);
  EXPECT_FLOAT_EQ(local->automation_mins[AUTOGROUPTYPE_X], -40);
  EXPECT_FLOAT_EQ(local->automation_maxs[AUTOGROUPTYPE_X], 60);
}
