// The compositor's mouse operations on its canvas: the magnifier's ladder,
// camera and projector drags into keyframes, the crop rectangle, the
// eyedropper, the panel, the zoom menu and dropping media on the picture.
#include <gtest/gtest.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/asset.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/timeline/dragoperations.h"
#include "editor/windows/cpanel.h"
#include "editor/windows/ctimebar.h"
#include "editor/windows/ctracking.h"
#include "tests/editor/windows/compositor_fixture.h"

namespace {

using vztest::ALT;
using vztest::CTRL;
using vztest::SHIFT;

class CanvasOperations : public vztest::Compositor {};

TEST_F(CanvasOperations, MagnifierStepsAlongTheLadderAndStopsAtItsEnds) {
  EDLSession *s = project.edl.session;
  operation(CWINDOW_ZOOM);
  // From fit mode the first click only switches to scroll mode at 1.0.
  s->cwindow_scrollbars = 0;
  press(100, 100);
  EXPECT_EQ(s->cwindow_scrollbars, 1);
  EXPECT_FLOAT_EQ(s->cwindow_zoom, 1.0);
  struct Case {
    float from;
    int mods, button;
    float to;
  } cases[] = {
      {1.0, 0, 1, 1.5},
      {1.0, CTRL, 1, 0.75},
      {1.0, SHIFT, 1, 0.75},
      {1.0, 0, 5, 0.75},
      {4.0, 0, 1, 4.0},
      {0.25, CTRL, 1, 0.25},
      {0.33, 0, 1, 0.5},
      // Off the ladder counts as past its end.
      {0.8, 0, 1, 4.0},
      {0.8, CTRL, 1, 4.0},
  };
  for (const Case &c : cases) {
    s->cwindow_zoom = c.from;
    press(100, 100, c.mods, c.button);
    release();
    EXPECT_FLOAT_EQ(s->cwindow_zoom, c.to) << c.from << " mods " << c.mods;
  }
  // The zoom panel follows.
  EXPECT_DOUBLE_EQ(cgui->zoom_panel->get_value(), 4.0);
}

TEST_F(CanvasOperations, ZoomMenuAutoStoresTheFirstValueAndPlusStepsFromIt) {
  EDLSession *s = project.edl.session;
  cgui->lock_window("test");
  cgui->zoom_panel->zoom_text->set_text("Auto");
  cgui->zoom_panel->zoom_text->handle_event();
  cgui->unlock_window();
  EXPECT_EQ(s->cwindow_scrollbars, 0);
  EXPECT_FLOAT_EQ(s->cwindow_zoom, 0.25);
  cgui->lock_window("test");
  cgui->key_pressed = '+';
  EXPECT_EQ(cgui->keypress_event(), 1);
  cgui->unlock_window();
  EXPECT_EQ(s->cwindow_scrollbars, 1);
  EXPECT_FLOAT_EQ(s->cwindow_zoom, 0.33f);
  // "-" at the bottom of the ladder stays there.
  for (int i = 0; i < 3; i++) {
    cgui->lock_window("test");
    cgui->key_pressed = '-';
    cgui->keypress_event();
    cgui->unlock_window();
  }
  EXPECT_FLOAT_EQ(s->cwindow_zoom, 0.25);
}

// Camera X keyframes 0 at frame 0 and 200 at frame 20, the insertion point
// at frame 10.
class CameraDrag : public vztest::Compositor {
 protected:
  void SetUp() override {
    Compositor::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FloatAutos *x = camera(AUTOMATION_CAMERA_X);
    x->add_auto(0, 0);
    x->add_auto(20, 200);
    project.edl.local_session->set_selectionstart(1.0);
    project.edl.local_session->set_selectionend(1.0);
    // The history starts from here.
    undo->capture_state();
    operation(CWINDOW_CAMERA);
  }
  FloatAutos *camera(int slot) { return (FloatAutos *)video()->automation->autos[slot]; }
  int keyframes(int slot) {
    int n = 0;
    for (Auto *a = camera(slot)->first; a; a = a->next) n++;
    return n;
  }
  float value_at(int slot, int64_t frame) {
    FloatAuto *p = nullptr, *n = nullptr;
    return camera(slot)->get_value(frame, PLAY_FORWARD, p, n);
  }
};

TEST_F(CameraDrag, AutomaticKeyframesAreInsertedAtTheInsertionPoint) {
  project.edl.session->auto_keyframes = 1;
  float before = value_at(AUTOMATION_CAMERA_X, 10);
  int steps = undo_steps();
  ASSERT_EQ(press(100, 100), 1);
  move(100, 100);
  EXPECT_EQ(keyframes(AUTOMATION_CAMERA_X), 3);
  EXPECT_EQ(keyframes(AUTOMATION_CAMERA_Y), 1);
  move(200, 100);
  release();
  FloatAuto *made = (FloatAuto *)camera(AUTOMATION_CAMERA_X)->first->next;
  EXPECT_EQ(made->position, 10);
  EXPECT_NEAR(made->value, before + 100, 1e-3);
  EXPECT_NEAR(((FloatAuto *)camera(AUTOMATION_CAMERA_Y)->first)->value, 0, 1e-3);
  // The keyframes around it are untouched.
  EXPECT_FLOAT_EQ(((FloatAuto *)camera(AUTOMATION_CAMERA_X)->first)->value, 0);
  EXPECT_FLOAT_EQ(((FloatAuto *)camera(AUTOMATION_CAMERA_X)->last)->value, 200);
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_STREQ(last_undo(), "camera");
  // The undo step takes the keyframe away again.
  undo->undo();
  EXPECT_EQ(keyframes(AUTOMATION_CAMERA_X), 2);
}

TEST_F(CameraDrag, WithoutAutomaticKeyframesTheKeyframeInForceMoves) {
  project.edl.session->auto_keyframes = 0;
  press(100, 100);
  move(100, 100);
  move(200, 150);
  release();
  EXPECT_EQ(keyframes(AUTOMATION_CAMERA_X), 2);
  EXPECT_FLOAT_EQ(((FloatAuto *)camera(AUTOMATION_CAMERA_X)->first)->value, 100);
  // Y has no keyframe: its default one moves.
  EXPECT_FLOAT_EQ(((FloatAuto *)camera(AUTOMATION_CAMERA_Y)->default_keyframe)->value, 50);
  EXPECT_STREQ(last_undo(), "camera");
}

TEST_F(CameraDrag, ShiftDragsTheProjectorZoomAndStopsItAtZero) {
  project.edl.session->auto_keyframes = 0;
  operation(CWINDOW_PROJECTOR);
  FloatAuto *z = (FloatAuto *)camera(AUTOMATION_PROJECTOR_Z)->default_keyframe;
  float start = z->value;
  press(100, 100, SHIFT);
  move(100, 100, SHIFT);
  move(100, 164, SHIFT);
  EXPECT_NEAR(z->value, start + 0.5, 1e-4);
  move(100, -2000, SHIFT);
  EXPECT_FLOAT_EQ(z->value, 0);
  release();
  EXPECT_STREQ(last_undo(), "projector");
}

TEST_F(CameraDrag, NoArmedVideoTrackNoDrag) {
  video()->record = 0;
  int steps = undo_steps();
  EXPECT_EQ(press(100, 100), 0);
  move(200, 100);
  release();
  EXPECT_EQ(keyframes(AUTOMATION_CAMERA_X), 2);
  EXPECT_EQ(undo_steps(), steps);
}

TEST_F(CanvasOperations, CropRectanglesFollowTheirCornersAndSwap) {
  EDLSession *s = project.edl.session;
  operation(CWINDOW_CROP);
  auto crop = [&] { return std::vector<int>{s->crop_x1, s->crop_y1, s->crop_x2, s->crop_y2}; };
  s->crop_x1 = s->crop_y1 = s->crop_x2 = s->crop_y2 = 0;
  // A click in an empty place starts a zero-sized rectangle there;
  // dragging left and up puts the pointer at its top left.
  press(50, 60);
  EXPECT_EQ(crop(), (std::vector<int>{50, 60, 50, 60}));
  move(20, 30);
  release();
  EXPECT_EQ(crop(), (std::vector<int>{20, 30, 50, 60}));
  // The top-left handle dragged past the bottom-right corner swaps the
  // corners and goes on as the bottom-right handle.
  press(22, 32);
  EXPECT_EQ(cgui->crop_handle, 0);
  move(80, 90);
  EXPECT_EQ(crop(), (std::vector<int>{50, 60, 78, 88}));
  EXPECT_EQ(cgui->crop_handle, 3);
  move(90, 95);
  release();
  EXPECT_EQ(crop(), (std::vector<int>{50, 60, 88, 93}));
  // Alt moves the whole rectangle; what goes past the output is cut off
  // where it is stored.
  press(300, 300, ALT);
  move(250, 270, ALT);
  EXPECT_EQ(crop(), (std::vector<int>{0, 30, 38, 63}));
  release();
  // Drawing a rectangle records no undo step.
  EXPECT_EQ(undo_steps(), 0);
}

TEST_F(CanvasOperations, EyedropperReadsTheShownFrameByItsColourModel) {
  LocalSession *local = project.edl.local_session;
  operation(CWINDOW_EYEDROP);
  struct Case {
    int model;
    float red, green, blue;
  } cases[] = {
      {GX_YUV888, 0.50471, 0.49989, 0.50544},
      {GX_RGB888, 128 / 255.0, 128 / 255.0, 128 / 255.0},
      {GX_RGBA8888, 128 / 255.0, 128 / 255.0, 128 / 255.0},
  };
  for (const Case &c : cases) {
    cgui->lock_window("test");
    delete canvas->refresh_frame;
    canvas->refresh_frame = new VFrame(nullptr, 640, 480, c.model, -1);
    memset(canvas->refresh_frame->get_data(), 128, canvas->refresh_frame->get_data_size());
    cgui->unlock_window();
    press(10, 10);
    release();
    EXPECT_NEAR(local->red, c.red, 1e-5) << c.model;
    EXPECT_NEAR(local->green, c.green, 1e-5) << c.model;
    EXPECT_NEAR(local->blue, c.blue, 1e-5) << c.model;
  }
  // Without a frame the colour is black.
  cgui->lock_window("test");
  delete canvas->refresh_frame;
  canvas->refresh_frame = nullptr;
  cgui->unlock_window();
  press(10, 10);
  release();
  EXPECT_EQ(local->red, 0);
  EXPECT_EQ(local->blue, 0);
}

TEST_F(CanvasOperations, PanelTogglesFollowTheOperation) {
  EDLSession *s = project.edl.session;
  s->tool_window = 1;
  s->safe_regions = 0;
  operation(CWINDOW_CAMERA);
  CPanel *panel = cgui->composite_panel;
  for (int i = 0; i < 7; i++) EXPECT_EQ(panel->operation[i]->get_value(), i == 3) << i;
  EXPECT_EQ(panel->operation[7]->get_value(), 1);
  EXPECT_EQ(panel->operation[8]->get_value(), 0);
  // Choosing a toggle chooses its operation.
  cgui->lock_window("test");
  panel->operation[5]->update(1);
  panel->operation[5]->handle_event();
  cgui->unlock_window();
  EXPECT_EQ(s->cwindow_operation, CWINDOW_CROP);
  EXPECT_EQ(panel->operation[3]->get_value(), 0);
}

TEST_F(CanvasOperations, DroppedMediaReplaceTheSelectionWithOneUndoStep) {
  MainSession *session = mwindow.session;
  LocalSession *local = project.edl.local_session;
  Asset *asset = new Asset("/media/drop.mov");
  asset->video_data = 1;
  asset->layers = 1;
  asset->frame_rate = 10;
  asset->video_length = 20;
  asset->width = 64;
  asset->height = 48;
  session->drag_assets->append(asset);
  session->current_operation = DRAG_ASSET;
  // Outside the canvas nothing is highlighted and nothing dropped.
  session->ccanvas_highlighted = 0;
  cgui->lock_window("test");
  EXPECT_EQ(cgui->drag_stop(), 0);
  cgui->unlock_window();
  EXPECT_EQ(video()->edits->first, video()->edits->last);
  // Over it, the media go in at the insertion point.
  local->set_selectionstart(0);
  local->set_selectionend(0);
  session->ccanvas_highlighted = 1;
  cgui->lock_window("test");
  EXPECT_EQ(cgui->drag_stop(), 1);
  cgui->unlock_window();
  EXPECT_EQ(session->ccanvas_highlighted, 0);
  EXPECT_STREQ(last_undo(), "insert assets");
  EXPECT_NEAR(video()->get_length(), 2.0, 1e-6);
  session->drag_assets->total = 0;
  Garbage::delete_object(asset);
}

TEST_F(CanvasOperations, ZoomEntriesResizeTheWindowToTheCanvasSize) {
  EDLSession *s = project.edl.session;
  s->output_w = 720;
  s->output_h = 480;
  int before_w = cgui->get_w(), before_h = cgui->get_h();
  int canvas_w = mwindow.theme->ccanvas_w, canvas_h = mwindow.theme->ccanvas_h;
  cgui->lock_window("test");
  canvas->zoom_resize_window(0.5);
  cgui->unlock_window();
  // A 360 x 270 canvas; the zoom setting stays.
  EXPECT_EQ(mwindow.session->cwindow_w, before_w + 360 - canvas_w);
  EXPECT_EQ(mwindow.session->cwindow_h, before_h + 270 - canvas_h);
  EXPECT_EQ(mwindow.theme->ccanvas_w, 360);
  EXPECT_EQ(mwindow.theme->ccanvas_h, 270);
  EXPECT_FLOAT_EQ(s->cwindow_zoom, 1.0);
}

TEST_F(CanvasOperations, OnlyTheRightButtonOpensAMenuAndFullScreenHasItsOwn) {
  for (int button : {1, 2, 4, 5}) {
    cgui->lock_window("test");
    event_state(10, 10, button, 0);
    EXPECT_EQ(canvas->Canvas::button_press_event(), 0) << button;
    cgui->unlock_window();
  }
  cgui->lock_window("test");
  event_state(10, 10, 3, 0);
  EXPECT_EQ(canvas->Canvas::button_press_event(), 1);
  EXPECT_TRUE(canvas->canvas_menu->popup_down);
  EXPECT_FALSE(canvas->fullscreen_menu->popup_down);
  canvas->canvas_menu->deactivate_menu();
  // The full-screen menu holds "Zoom Auto" and "Windowed" only.
  EXPECT_EQ(canvas->fullscreen_menu->total_items(), 2);
  EXPECT_STREQ(canvas->fullscreen_menu->get_item(1)->get_text(), "Windowed");
  // The windowed one: nine zoom sizes, the compositor's four entries and
  // "Fullscreen".
  EXPECT_EQ(canvas->canvas_menu->total_items(), 14);
  EXPECT_STREQ(canvas->canvas_menu->get_item(9)->get_text(), "Zoom Auto");
  // The controls are shown: the entry hides them.
  EXPECT_STREQ(canvas->canvas_menu->get_item(12)->get_text(), "Hide controls");
  cgui->unlock_window();
}

TEST_F(CanvasOperations, TimeBarLabelsMoveTheNearerEndOfTheSelectionWithShift) {
  LocalSession *local = project.edl.local_session;
  struct Case {
    double position;
    int shift;
    double start, end;
  } cases[] = {
      {2.5, 1, 1.0, 2.5},  // right of the middle (2.0): the end moves
      {1.5, 1, 1.5, 3.0},  // left of it: the start
      {2.5, 0, 2.5, 2.5},  // without Shift both
  };
  for (const Case &c : cases) {
    local->set_selectionstart(1.0);
    local->set_selectionend(3.0);
    cgui->lock_window("test");
    event_state(0, 0, 1, c.shift ? vztest::SHIFT : 0);
    cgui->timebar->select_label(c.position);
    cgui->unlock_window();
    EXPECT_DOUBLE_EQ(local->get_selectionstart(1), c.start) << c.position << " " << c.shift;
    EXPECT_DOUBLE_EQ(local->get_selectionend(1), c.end) << c.position << " " << c.shift;
  }
}

TEST(CompositorFollowing, TimelineScrollsOnceTheCursorPassesItsMiddle) {
  struct Case {
    double position;
    int64_t view_start;
    int reverse;
    int64_t pixels;
  } cases[] = {
      // 1000 pixels of 1000 samples at 48 kHz: the middle is at 10.4167 s.
      {10.5, 0, 0, 4},      {10.4, 0, 0, 0},    {30.0, 0, 0, 0},  // beyond the view: no scroll
      {10.3, 0, 1, 0},  // backward at column 0 never scrolls
      {10.3, 100, 1, -105}, {12.3, 100, 1, -9},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CTracking::scroll_distance(c.position, 1000, 48000, 1000, c.view_start, c.reverse),
              c.pixels)
        << c.position << " " << c.view_start << " " << c.reverse;
}

}  // namespace
