// The compositor's tool windows: one at a time on their own thread, the
// old one gone before the next one is installed; shown by the panel's
// switch and the compositor's visibility; the camera and projector boxes
// with the zoom's limits and the justify buttons; the crop rectangle and
// "Do it"; the eyedropper's colour; the mask window's edits and deleting
// a point out of every keyframe.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "base/mutex.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainmenu.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/model/asset.h"
#include "editor/model/automation.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/maskautos.h"
#include "editor/windows/cpanel.h"
#include "editor/windows/cwindowmaskgui.h"
#include "editor/windows/cwindowtool.h"
#include "tests/editor/windows/compositor_fixture.h"
#include "tests/support/testsupport.h"

namespace {

int ignore_errors(Display *, XErrorEvent *) { return 0; }

class ToolWindows : public vztest::Compositor {
 protected:
  void SetUp() override {
    Compositor::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    EDLSession *s = project.edl.session;
    s->tool_window = 1;
    s->auto_keyframes = 0;
    mwindow.session->show_cwindow = 1;
    // A second connection, as a window manager sees the windows.
    observer = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(observer);
    XSetErrorHandler(ignore_errors);
  }
  void TearDown() override {
    if (observer) XCloseDisplay(observer);
    Compositor::TearDown();
  }
  CWindowTool *tool() { return cgui->tool_panel; }
  // Read as the compositor does: the tool thread clears it when it deletes
  // the window.
  CWindowToolGUI *window() {
    tool()->tool_gui_lock->lock("test");
    CWindowToolGUI *result = tool()->tool_gui;
    tool()->tool_gui_lock->unlock();
    return result;
  }
  std::string title() { return window() ? window()->get_title() : ""; }
  // Whether the X window ID still exists on the server.
  bool exists(Window id) {
    XWindowAttributes attributes;
    XSync(observer, False);
    return XGetWindowAttributes(observer, id, &attributes) != 0;
  }
  // Types TEXT into BOX as a key press would: the window locked, the
  // handler called.
  void type(GX_TumbleTextBox *box, const char *text) {
    CWindowToolGUI *w = window();
    w->lock_window("test type");
    box->update(text);
    box->textbox->handle_event();
    w->unlock_window();
  }
  // Presses KEY in the tool window through the server, as a keyboard
  // would: the window's own thread handles it.
  void key(KeySym key) {
    Window id = window()->win;
    XEvent event = {};
    event.xkey.type = KeyPress;
    event.xkey.display = observer;
    event.xkey.window = id;
    event.xkey.root = DefaultRootWindow(observer);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(observer, key);
    XSendEvent(observer, id, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(observer, id, True, KeyReleaseMask, &event);
    XFlush(observer);
  }
  // The "Show tool info" toggle, read and set as the compositor does.
  int tool_toggle() {
    cgui->lock_window("test");
    int value = cgui->composite_panel->operation[7]->get_value();
    cgui->unlock_window();
    return value;
  }
  // 'w' closes the tool window, which turns the toggle off as its last
  // step: once it is off, every key sent before has been handled too.
  bool close_with_w() {
    cgui->lock_window("test");
    project.edl.session->tool_window = 1;
    cgui->composite_panel->operation[7]->update(1);
    cgui->unlock_window();
    key(XK_w);
    return vztest::wait_until([&] { return tool_toggle() == 0; }, 10000);
  }
  FloatAutos *autos(int slot) { return (FloatAutos *)video()->automation->autos[slot]; }
  int keyframes(Autos *autos) {
    int n = 0;
    for (Auto *a = autos->first; a; a = a->next) n++;
    return n;
  }
  float default_value(int slot) { return ((FloatAuto *)autos(slot)->default_keyframe)->value; }

  Display *observer = nullptr;
};

TEST_F(ToolWindows, EachOperationHasItsWindowAndTheOldOneGoesFirst) {
  operation(CWINDOW_CAMERA);
  ASSERT_EQ(title(), "Vizavuv: Camera");
  CWindowToolGUI *camera = window();
  Window camera_id = camera->win;
  ASSERT_TRUE(vztest::wait_until([&] { return !camera->get_hidden(); }, 5000));
  // The same operation again keeps the window and refreshes its fields.
  ((FloatAuto *)autos(AUTOMATION_CAMERA_X)->default_keyframe)->value = 42;
  operation(CWINDOW_CAMERA);
  EXPECT_EQ(window(), camera);
  EXPECT_FLOAT_EQ(atof(((CWindowTranslateGUI *)camera)->x->get_text()), 42);
  // The camera window is deleted before the projector's is installed: by
  // the time the projector's exists, the camera's X window is gone.
  operation(CWINDOW_PROJECTOR);
  ASSERT_EQ(title(), "Vizavuv: Projector");
  EXPECT_FALSE(exists(camera_id));
  struct Case {
    int operation;
    const char *title;
    int w, h;
  } cases[] = {
      {CWINDOW_MASK, "Vizavuv: Mask", 330, 280},
      {CWINDOW_CROP, "Vizavuv: Crop", 330, 100},
      {CWINDOW_EYEDROP, "Vizavuv: Color", 150, 150},
      {CWINDOW_CAMERA, "Vizavuv: Camera", 170, 170},
  };
  for (const Case &c : cases) {
    operation(c.operation);
    ASSERT_EQ(title(), c.title);
    EXPECT_EQ(window()->get_w(), c.w) << c.title;
    EXPECT_EQ(window()->get_h(), c.h) << c.title;
  }
  // Protect and magnify leave no window.
  Window last = window()->win;
  for (int op : {CWINDOW_PROTECT, CWINDOW_ZOOM}) {
    operation(op);
    EXPECT_TRUE(vztest::wait_until([&] { return window() == nullptr; }, 5000)) << op;
  }
  EXPECT_FALSE(exists(last));
  // And a window comes back after them.
  operation(CWINDOW_CROP);
  EXPECT_EQ(title(), "Vizavuv: Crop");
}

// A tool thread ended right after it was handed a window, before it has
// picked the window up, still deletes it: the window and its connection's
// threads must not outlive the compositor (they died with the server later,
// taking the program with them).
TEST_F(ToolWindows, AWindowHandedOverJustBeforeTheEndIsDeletedToo) {
  for (int round = 0; round < 20; round++) {
    CWindowTool *thread = new CWindowTool(&mwindow, cgui);
    thread->start();
    cgui->lock_window("test");
    thread->start_tool(CWINDOW_EYEDROP);
    cgui->unlock_window();
    thread->tool_gui_lock->lock("test");
    ASSERT_TRUE(thread->tool_gui);
    Window id = thread->tool_gui->win;
    thread->tool_gui_lock->unlock();
    delete thread;
    EXPECT_FALSE(exists(id)) << "round " << round;
  }
}

TEST_F(ToolWindows, TheSwitchAndTheCompositorShowAndHideTheWindow) {
  EDLSession *s = project.edl.session;
  s->tool_window = 0;
  s->crop_x1 = 0;
  s->crop_x2 = 320;
  operation(CWINDOW_CROP);
  CWindowToolGUI *crop = window();
  ASSERT_TRUE(crop);
  EXPECT_TRUE(crop->get_hidden());
  // Turning the switch on shows the same window with fresh values.
  s->crop_x1 = 16;
  CPanelToggle *toggle = cgui->composite_panel->operation[7];
  cgui->lock_window("test");
  toggle->update(1);
  toggle->handle_event();
  cgui->unlock_window();
  EXPECT_EQ(s->tool_window, 1);
  EXPECT_EQ(window(), crop);
  EXPECT_FALSE(crop->get_hidden());
  EXPECT_STREQ(((CWindowCropGUI *)crop)->x1->get_text(), "16");
  // Hiding the compositor hides its tool window and unticks the menu;
  // showing it brings both back.
  MainMenu *menu = gui->mainmenu;
  ASSERT_TRUE(menu && menu->show_cwindow);
  menu->show_cwindow->set_checked(1);
  cgui->lock_window("test");
  mwindow.cwindow->hide_window();
  cgui->unlock_window();
  EXPECT_TRUE(cgui->get_hidden());
  EXPECT_TRUE(crop->get_hidden());
  EXPECT_EQ(mwindow.session->show_cwindow, 0);
  EXPECT_EQ(menu->show_cwindow->get_checked(), 0);
  mwindow.show_cwindow();
  EXPECT_FALSE(cgui->get_hidden());
  EXPECT_FALSE(crop->get_hidden());
  // 'w' in the tool window hides it, turns the switch and its toggle off.
  ASSERT_TRUE(close_with_w());
  EXPECT_TRUE(crop->get_hidden());
  EXPECT_EQ(s->tool_window, 0);
  EXPECT_EQ(window(), crop);
}

TEST_F(ToolWindows, TypedZoomIsClampedPerOperationAndBadTextReadsAsZero) {
  struct Case {
    int operation;
    const char *text;
    float stored;
  } cases[] = {
      {CWINDOW_CAMERA, "25", 10},          {CWINDOW_CAMERA, "-3", 0},
      {CWINDOW_CAMERA, "2.5", 2.5},        {CWINDOW_CAMERA, "zoom", 0},
      {CWINDOW_PROJECTOR, "25", 25},       {CWINDOW_PROJECTOR, "-3", 0},
      {CWINDOW_PROJECTOR, "20000", 10000},
  };
  for (const Case &c : cases) {
    operation(c.operation);
    CWindowTranslateGUI *w = (CWindowTranslateGUI *)window();
    type(w->z, c.text);
    int slot = c.operation == CWINDOW_CAMERA ? AUTOMATION_CAMERA_Z : AUTOMATION_PROJECTOR_Z;
    // Without automatic keyframes the keyframe in force is edited.
    EXPECT_FLOAT_EQ(default_value(slot), c.stored) << c.operation << " " << c.text;
    EXPECT_EQ(keyframes(autos(slot)), 0);
  }
  // The position boxes are not clamped; with automatic keyframes on the
  // edit goes into a new keyframe at the insertion point.
  project.edl.session->auto_keyframes = 1;
  operation(CWINDOW_CAMERA);
  type(((CWindowTranslateGUI *)window())->x, "-70000.5");
  ASSERT_EQ(keyframes(autos(AUTOMATION_CAMERA_X)), 1);
  EXPECT_FLOAT_EQ(((FloatAuto *)autos(AUTOMATION_CAMERA_X)->first)->value, -70000.5);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), 0);
}

TEST(JustifyPosition, CameraAndProjectorFormulas) {
  struct Case {
    int button, use_camera, track_w, track_h;
    float z;
    int frame_w, frame_h;
    float expected;
  } cases[] = {
      // The camera over a 1920 x 1080 source, a 720 x 480 track at zoom 2.
      {JUSTIFY_LEFT, 1, 720, 480, 2, 1920, 1080, -780},
      {JUSTIFY_RIGHT, 1, 720, 480, 2, 1920, 1080, 780},
      {JUSTIFY_TOP, 1, 720, 480, 2, 1920, 1080, -420},
      {JUSTIFY_BOTTOM, 1, 720, 480, 2, 1920, 1080, 420},
      {JUSTIFY_CENTER, 1, 720, 480, 2, 1920, 1080, 0},
      {JUSTIFY_MIDDLE, 1, 720, 480, 2, 1920, 1080, 0},
      // The projector into a 1280 x 720 output at zoom 0.5.
      {JUSTIFY_RIGHT, 0, 720, 480, 0.5, 1280, 720, 460},
      {JUSTIFY_LEFT, 0, 720, 480, 0.5, 1280, 720, -460},
      {JUSTIFY_TOP, 0, 720, 480, 0.5, 1280, 720, -240},
      {JUSTIFY_BOTTOM, 0, 720, 480, 0.5, 1280, 720, 240},
      // The division and product differ: at zoom 3 the camera's view of
      // the track is a third of it.
      {JUSTIFY_LEFT, 1, 600, 400, 3, 100, 100, 50},
      {JUSTIFY_LEFT, 0, 600, 400, 3, 100, 100, 850},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(
        justify_position(c.button, c.use_camera, c.track_w, c.track_h, c.z, c.frame_w, c.frame_h),
        c.expected)
        << c.button << " camera " << c.use_camera;
}

TEST_F(ToolWindows, JustifyButtonsSetTheKeyframeTheyChange) {
  Track *track = video();
  track->track_w = 720;
  track->track_h = 480;
  EDLSession *s = project.edl.session;
  s->output_w = 1280;
  s->output_h = 720;
  ((FloatAuto *)autos(AUTOMATION_PROJECTOR_Z)->default_keyframe)->value = 0.5;
  operation(CWINDOW_PROJECTOR);
  CWindowTranslateGUI *w = (CWindowTranslateGUI *)window();
  auto press = [&](int button) {
    w->lock_window("test justify");
    w->buttons[button]->handle_event();
    w->unlock_window();
  };
  press(JUSTIFY_RIGHT);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_PROJECTOR_X), 460);
  EXPECT_FLOAT_EQ(atof(w->x->get_text()), 460);
  press(JUSTIFY_TOP);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_PROJECTOR_Y), -240);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_PROJECTOR_X), 460);
  // The camera over silence has no source to justify against; its center
  // buttons need none. No keyframe is inserted without automatic ones.
  ((FloatAuto *)autos(AUTOMATION_CAMERA_X)->default_keyframe)->value = 33;
  operation(CWINDOW_CAMERA);
  w = (CWindowTranslateGUI *)window();
  press(JUSTIFY_LEFT);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), 33);
  press(JUSTIFY_CENTER);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), 0);
  EXPECT_EQ(keyframes(autos(AUTOMATION_CAMERA_X)), 0);
  // Without an armed video track nothing changes.
  ((FloatAuto *)autos(AUTOMATION_CAMERA_X)->default_keyframe)->value = 33;
  track->record = 0;
  press(JUSTIFY_CENTER);
  type(w->z, "5");
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), 33);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_Z), 1);
  track->record = 1;
  // The canvas menu's reset refreshes the window.
  w->lock_window("test");
  w->update();
  w->unlock_window();
  EXPECT_FLOAT_EQ(atof(w->x->get_text()), 33);
  cgui->lock_window("test");
  canvas->reset_camera();
  cgui->unlock_window();
  EXPECT_FLOAT_EQ(atof(w->x->get_text()), 0);
}

TEST_F(ToolWindows, CameraJustifiesAgainstTheSourceUnderTheInsertionPoint) {
  // A 1920 x 1080 source on the 720 x 480 track, the camera at zoom 2.
  Asset *asset = new Asset("/media/wide.mov");
  asset->video_data = 1;
  asset->layers = 1;
  asset->frame_rate = 10;
  asset->video_length = 20;
  asset->width = 1920;
  asset->height = 1080;
  ArrayList<Asset *> assets;
  assets.append(asset);
  gui->lock_window("test");
  mwindow.load_assets(&assets, 0, LOADMODE_PASTE, nullptr, nullptr, 0, 0, 0);
  gui->unlock_window();
  Track *track = video();
  track->track_w = 720;
  track->track_h = 480;
  ((FloatAuto *)autos(AUTOMATION_CAMERA_Z)->default_keyframe)->value = 2;
  operation(CWINDOW_CAMERA);
  CWindowTranslateGUI *w = (CWindowTranslateGUI *)window();
  auto press = [&](int button) {
    w->lock_window("test justify");
    w->buttons[button]->handle_event();
    w->unlock_window();
  };
  press(JUSTIFY_LEFT);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), -780);
  press(JUSTIFY_BOTTOM);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_Y), 420);
  // A camera zoomed to nothing has no view to place: nothing changes.
  type(w->z, "0");
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_Z), 0);
  press(JUSTIFY_RIGHT);
  EXPECT_FLOAT_EQ(default_value(AUTOMATION_CAMERA_X), -780);
  assets.total = 0;
  Garbage::delete_object(asset);
}

TEST_F(ToolWindows, CropBoxesMoveOrResizeTheRectangleAndDoItCrops) {
  EDLSession *s = project.edl.session;
  s->crop_x1 = 0;
  s->crop_x2 = 320;
  s->crop_y1 = 20;
  s->crop_y2 = 260;
  operation(CWINDOW_CROP);
  CWindowCropGUI *w = (CWindowCropGUI *)window();
  EXPECT_STREQ(w->width->get_text(), "320");
  EXPECT_STREQ(w->height->get_text(), "240");
  // A new corner moves the rectangle, which keeps its size.
  type(w->x1, "10");
  EXPECT_EQ(s->crop_x1, 10);
  EXPECT_EQ(s->crop_x2, 330);
  // A new width moves the far corner.
  type(w->width, "200");
  EXPECT_EQ(s->crop_x1, 10);
  EXPECT_EQ(s->crop_x2, 210);
  type(w->y1, "0");
  EXPECT_EQ(s->crop_y1, 0);
  EXPECT_EQ(s->crop_y2, 240);
  // Typed values are not clamped.
  type(w->height, "-40");
  EXPECT_EQ(s->crop_y2, -40);
  type(w->height, "100");
  // Return in the window is "Do it": the project is cropped, one undo step.
  int steps = undo_steps();
  key(XK_Return);
  ASSERT_TRUE(close_with_w());
  EXPECT_EQ(s->output_w, 200);
  EXPECT_EQ(s->output_h, 100);
  EXPECT_EQ(undo_steps(), steps + 1);
  EXPECT_STREQ(last_undo(), "crop");
}

TEST_F(ToolWindows, EyedropperShowsTheColourAndItsSwatch) {
  LocalSession *local = project.edl.local_session;
  local->red = 1.5;
  local->green = 0.5;
  local->blue = -0.2;
  operation(CWINDOW_EYEDROP);
  CWindowEyedropGUI *w = (CWindowEyedropGUI *)window();
  EXPECT_STREQ(w->red->get_text(), "1.5000");
  EXPECT_STREQ(w->green->get_text(), "0.5000");
  EXPECT_STREQ(w->blue->get_text(), "-0.2000");
  EXPECT_EQ(CWindowEyedropGUI::swatch_color(1.5, 0.5, -0.2), 0xff7f00);
  EXPECT_EQ(CWindowEyedropGUI::swatch_color(0, 1, 0.999), 0x00fffe);
  // The compositor's refresh reaches the window.
  local->red = 0.25;
  cgui->lock_window("test");
  cgui->update_tool();
  cgui->unlock_window();
  EXPECT_STREQ(w->red->get_text(), "0.2500");
}

// Mask 0 of the default keyframe and of keyframes at frames 10 and 50, each
// with four points whose x tells keyframe and index apart.
class MaskWindow : public ToolWindows {
 protected:
  void SetUp() override {
    ToolWindows::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project.edl.session->cwindow_mask = 0;
    masks()->insert_auto(10);
    masks()->insert_auto(50);
    fill(4);
    project.edl.local_session->set_selectionstart(0);
    project.edl.local_session->set_selectionend(0);
    operation(CWINDOW_MASK);
    gui_ = (CWindowMaskGUI *)window();
  }
  MaskAutos *masks() { return (MaskAutos *)video()->automation->autos[AUTOMATION_MASK]; }
  std::vector<Auto *> all() {
    std::vector<Auto *> result{masks()->default_keyframe};
    for (Auto *a = masks()->first; a; a = a->next) result.push_back(a);
    return result;
  }
  void fill(int n) {
    int k = 0;
    for (Auto *a : all()) {
      SubMask *s = ((MaskAuto *)a)->get_submask(0);
      s->points.remove_all_objects();
      for (int i = 0; i < n; i++) {
        MaskPoint *p = new MaskPoint;
        p->x = k * 100 + i;
        p->y = i;
        p->in_x = i + 0.5;
        s->points.append(p);
      }
      k++;
    }
  }
  // The point indexes left in each keyframe, read back from x.
  std::vector<std::vector<int>> left() {
    std::vector<std::vector<int>> result;
    for (Auto *a : all()) {
      SubMask *s = ((MaskAuto *)a)->get_submask(0);
      std::vector<int> indexes;
      for (int i = 0; i < s->points.total; i++) {
        MaskPoint *p = s->points.values[i];
        int index = (int)p->x % 100;
        // Every field of a point moves with it.
        EXPECT_FLOAT_EQ(p->y, index);
        EXPECT_FLOAT_EQ(p->in_x, index + 0.5);
        indexes.push_back(index);
      }
      result.push_back(indexes);
    }
    return result;
  }
  template <typename F>
  void in_window(F f) {
    gui_->lock_window("test");
    f();
    gui_->unlock_window();
  }
  MaskAuto *default_mask() { return (MaskAuto *)masks()->default_keyframe; }
  CWindowMaskGUI *gui_ = nullptr;
};

TEST_F(MaskWindow, DeleteTakesThePointOutOfEveryKeyframe) {
  typedef std::vector<std::vector<int>> Left;
  struct Case {
    int points, selected;
    std::vector<int> expected;
  } cases[] = {
      {4, 1, {0, 2, 3}},
      {4, 0, {1, 2, 3}},
      {4, 3, {0, 1, 2}},
      // At or past the last point only the last one goes.
      {3, 5, {0, 1}},
      // Nothing selected counts as the first point.
      {3, -1, {1, 2}},
      {1, 0, {}},
  };
  for (const Case &c : cases) {
    fill(c.points);
    cgui->affected_point = c.selected;
    in_window([&] { gui_->delete_button->handle_event(); });
    EXPECT_EQ(left(), Left(3, c.expected)) << c.points << " points, " << c.selected;
    EXPECT_EQ(cgui->affected_point, c.selected);
  }
  // An empty mask stays empty.
  in_window([&] { gui_->delete_button->handle_event(); });
  EXPECT_EQ(left(), Left(3, std::vector<int>{}));
  // BackSpace and Delete in the window do the same.
  for (KeySym code : {XK_BackSpace, XK_Delete}) {
    fill(3);
    cgui->affected_point = 0;
    key(code);
    ASSERT_TRUE(close_with_w());
    EXPECT_EQ(left(), Left(3, (std::vector<int>{1, 2}))) << code;
  }
}

TEST_F(MaskWindow, ModeIsTheTracksAndKeyframeFieldsFollowAutomaticKeyframes) {
  // The mode lives in the default keyframe only.
  in_window([&] {
    gui_->mode->set_text("Subtract alpha");
    gui_->mode->handle_event();
  });
  EXPECT_EQ(default_mask()->mode, MASK_MODE_SUBTRACT);
  in_window([&] {
    gui_->mode->set_text("MULTIPLY ALPHA");
    gui_->mode->handle_event();
  });
  EXPECT_EQ(default_mask()->mode, MASK_MODE_MULTIPLY);
  EXPECT_EQ(((MaskAuto *)masks()->first)->mode, MASK_MODE_SUBTRACT);
  // The menu shows the track's mode wherever the insertion point is.
  project.edl.local_session->set_selectionstart(100);
  in_window([&] { gui_->update(); });
  EXPECT_STREQ(gui_->mode->get_text(), "Multiply alpha");
  project.edl.local_session->set_selectionstart(0);

  // Typing X and Y never inserts a keyframe: the point of the one in force
  // (before the first keyframe, the first one) moves.
  project.edl.session->auto_keyframes = 1;
  cgui->affected_point = 2;
  gui_->x->update("7.5");
  gui_->y->update("-3");
  in_window([&] {
    gui_->event_caller = gui_->x->textbox;
    gui_->handle_event();
  });
  EXPECT_EQ(all().size(), 3u);
  MaskPoint *p = ((MaskAuto *)masks()->first)->get_submask(0)->points.values[2];
  EXPECT_FLOAT_EQ(p->x, 7.5);
  EXPECT_FLOAT_EQ(p->y, -3);
  // The value slider takes a keyframe for editing: one is inserted here.
  in_window([&] {
    gui_->value->update((int64_t)40);
    gui_->value->handle_event();
  });
  ASSERT_EQ(all().size(), 4u);
  MaskAuto *inserted = (MaskAuto *)masks()->first;
  EXPECT_EQ(inserted->position, 0);
  EXPECT_EQ(inserted->value, 40);
  // Feather keeps its fraction; the box shows whole pixels.
  type(gui_->feather, "2.5");
  EXPECT_FLOAT_EQ(inserted->feather, 2.5);
  in_window([&] { gui_->update(); });
  EXPECT_STREQ(gui_->feather->get_text(), "2");
  // A selected point past the end: the boxes keep their text and typing
  // changes nothing.
  cgui->affected_point = 9;
  gui_->x->update("123");
  in_window([&] {
    gui_->update();
    gui_->event_caller = gui_->x->textbox;
    gui_->handle_event();
  });
  EXPECT_STREQ(gui_->x->get_text(), "123");
}

TEST_F(MaskWindow, MaskNumberIsStoredAsTypedAndLookedUpClamped) {
  type(gui_->number, "12");
  EXPECT_EQ(project.edl.session->cwindow_mask, 12);
  // Mask 12 is mask 7: a point added there is what the boxes edit.
  MaskAuto *in_force = (MaskAuto *)masks()->first;
  SubMask *seven = in_force->get_submask(7);
  MaskPoint *p = new MaskPoint;
  p->x = 1;
  seven->points.append(p);
  cgui->affected_point = 0;
  gui_->x->update("64");
  in_window([&] {
    gui_->event_caller = gui_->x->textbox;
    gui_->handle_event();
  });
  EXPECT_FLOAT_EQ(p->x, 64);
  EXPECT_FLOAT_EQ(in_force->get_submask(0)->points.values[0]->x, 100);
}

TEST_F(MaskWindow, WithoutAnArmedTrackOnlyTheMaskNumberChanges) {
  video()->record = 0;
  int value = default_mask()->value;
  in_window([&] {
    gui_->value->update((int64_t)3);
    gui_->value->handle_event();
    gui_->before_plugins->update(1);
    gui_->before_plugins->handle_event();
    gui_->delete_button->handle_event();
  });
  type(gui_->feather, "9");
  type(gui_->number, "3");
  video()->record = 1;
  EXPECT_EQ(default_mask()->value, value);
  EXPECT_EQ(default_mask()->apply_before_plugins, 0);
  EXPECT_FLOAT_EQ(default_mask()->feather, 0);
  EXPECT_EQ(left(), std::vector<std::vector<int>>(3, (std::vector<int>{0, 1, 2, 3})));
  EXPECT_EQ(project.edl.session->cwindow_mask, 3);
}

}  // namespace
