// Full-screen windows and the video-mode switch, Xv port grabbing, cursors
// and moving windows. The servers here have neither the video-mode
// extension nor Xv adaptors: the real path is tested against them, and the
// extension path against small stand-ins of the two call tables.
#include <gtest/gtest.h>

#include <regex>

#include "base/timer.h"
#include "colormodels/colormodels.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxfullscreen.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "toolkit/gxsubwindow.h"
#include "toolkit/gxvidmode.h"
#include "toolkit/gxxv.h"

using namespace vztest;

namespace {

// ------------------------------------------------ video-mode stand-in

struct FakeVidMode {
  std::vector<std::pair<int, int>> modes;  // mode 0 is the one in force
  // Index into modes: fake_vm_switch moves it and fake_vm_line reports the mode it points at.
  int current = 0;
  std::vector<int> switched_to;  // widths of the modes switched to
  int viewport_calls = 0;
};
FakeVidMode *fake_vm = nullptr;

Bool fake_vm_query(Display *, int *, int *) { return True; }
// Each mode is a separate calloc block in a calloc array, the layout that fake_vm_free takes apart
// again. The dot clock 1000 + i gives each entry its own value.
Bool fake_vm_all(Display *, int, int *count, XF86VidModeModeInfo ***modes) {
  *count = fake_vm->modes.size();
  *modes =
      (XF86VidModeModeInfo **)calloc(*count, sizeof(XF86VidModeModeInfo *));
  for (int i = 0; i < *count; i++) {
    (*modes)[i] = (XF86VidModeModeInfo *)calloc(1, sizeof(XF86VidModeModeInfo));
    (*modes)[i]->hdisplay = fake_vm->modes[i].first;
    (*modes)[i]->vdisplay = fake_vm->modes[i].second;
    (*modes)[i]->dotclock = 1000 + i;
  }
  return True;
}
void fake_vm_free(XF86VidModeModeInfo **modes, int count) {
  for (int i = 0; i < count; i++) free(modes[i]);
  free(modes);
}
// Describes the mode in force with the same numbers fake_vm_all gives for it, so a caller can find
// it in the list: with current at 2, the clock is 1002 and the size that of modes[2].
Bool fake_vm_line(Display *, int, int *dotclock, XF86VidModeModeLine *line) {
  memset(line, 0, sizeof(*line));
  *dotclock = 1000 + fake_vm->current;
  line->hdisplay = fake_vm->modes[fake_vm->current].first;
  line->vdisplay = fake_vm->modes[fake_vm->current].second;
  return True;
}
// Looks the mode up by size, because the caller passes a block from fake_vm_all and not an entry
// of modes. Sizes in modes therefore have to be distinct; with duplicates the last one would win.
// An unknown size is recorded but leaves current alone.
Bool fake_vm_switch(Display *, int, XF86VidModeModeInfo *mode) {
  fake_vm->switched_to.push_back(mode->hdisplay);
  for (size_t i = 0; i < fake_vm->modes.size(); i++)
    if (fake_vm->modes[i].first == mode->hdisplay &&
        fake_vm->modes[i].second == mode->vdisplay)
      fake_vm->current = i;
  return True;
}
// Only a move to the origin counts, so the test sees whether the new mode is shown from its top
// left corner.
Bool fake_vm_viewport(Display *, int, int x, int y) {
  if (x == 0 && y == 0) fake_vm->viewport_calls++;
  return True;
}
// The initialiser goes by position, so the order here has to follow the members of GX_VidModeOps.
const GX_VidModeOps fake_vm_ops = {fake_vm_query,  fake_vm_all,
                                   fake_vm_free,   fake_vm_line,
                                   fake_vm_switch, fake_vm_viewport};

// ------------------------------------------------------- Xv stand-in

struct FakeAdaptor {
  char type;
  // First port of the adaptor; the others follow it, so base 30 with 3 ports means 30, 31 and 32.
  XvPortID base;
  unsigned long ports;
  std::vector<int> formats;
};
struct FakeXv {
  std::vector<FakeAdaptor> adaptors;
  std::vector<XvPortID> busy;  // ports whose grab fails
  std::vector<XvPortID> grab_calls;
  // Counts adaptor scans, in fake_xv_adaptors and not in fake_xv_query, so that a test can prove a
  // call made none.
  int query_calls = 0;
};
FakeXv *fake_xv = nullptr;

int fake_xv_query(Display *, unsigned *, unsigned *, unsigned *, unsigned *,
                  unsigned *) {
  return Success;
}
// At least one element is allocated, so even an empty adaptor list gives the caller a block to
// hand to fake_xv_free.
int fake_xv_adaptors(Display *, Window, unsigned *count, XvAdaptorInfo **info) {
  fake_xv->query_calls++;
  *count = fake_xv->adaptors.size();
  *info = (XvAdaptorInfo *)calloc(*count ? *count : 1, sizeof(XvAdaptorInfo));
  for (unsigned i = 0; i < *count; i++) {
    (*info)[i].type = fake_xv->adaptors[i].type;
    (*info)[i].base_id = fake_xv->adaptors[i].base;
    (*info)[i].num_ports = fake_xv->adaptors[i].ports;
  }
  return Success;
}
void fake_xv_free(XvAdaptorInfo *info) { free(info); }
// Answers only for the base port of an adaptor. Another port, even one inside an adaptor's range,
// gets null and a count of 0.
XvImageFormatValues *fake_xv_formats(Display *, XvPortID port, int *count) {
  for (const FakeAdaptor &a : fake_xv->adaptors) {
    if (a.base != port) continue;
    *count = a.formats.size();
    auto *list = (XvImageFormatValues *)calloc(*count ? *count : 1,
                                               sizeof(XvImageFormatValues));
    for (int i = 0; i < *count; i++) list[i].id = a.formats[i];
    return list;
  }
  *count = 0;
  return nullptr;
}
// A port is refused only when it is listed in busy. Successful grabs are not remembered, so
// grabbing the same port twice succeeds both times.
int fake_xv_grab(Display *, XvPortID port, Time) {
  fake_xv->grab_calls.push_back(port);
  for (XvPortID busy : fake_xv->busy)
    if (busy == port) return XvAlreadyGrabbed;
  return Success;
}
const GX_XvOps fake_xv_ops = {fake_xv_query, fake_xv_adaptors, fake_xv_free,
                              fake_xv_formats, fake_xv_grab};

// FourCC codes with the first letter in the lowest byte: 0x59, 0x56, 0x31, 0x32 read as Y, V, 1,
// 2.
const int YV12 = 0x32315659;
const int YUY2 = 0x32595559;

std::string hex_id(Window w) {
  char text[32];
  snprintf(text, sizeof(text), "0x%lx", (unsigned long)w);
  return text;
}

}  // namespace

TEST(FullScreen, WithoutTheExtensionKeepsItsSize) {
  VZ_REQUIRE_PROGRAM("xwininfo");
  ToolkitServer server;
  VZ_START_SERVER(server, 640, 480, 24);
  GX_Window window("Main", 0, 0, 100, 100, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  // Asking for video-mode scaling changes the window type even here, but without the extension no
  // mode is switched and the requested 700x500 stays.
  for (int vm_scale : {0, 1}) {
    SCOPED_TRACE(vm_scale);
    GX_FullScreen full(&window, 700, 500, 0x000000, vm_scale);
    // xwininfo asks over a connection of its own, so the requests that create and map the window
    // must have reached the server first.
    window.sync_display();
    EXPECT_EQ(full.window_type,
              vm_scale ? VIDMODE_SCALED_WINDOW : POPUP_WINDOW);
    EXPECT_EQ(full.vm_switched, 0);
    EXPECT_EQ(full.get_w(), 700);
    EXPECT_EQ(full.get_h(), 500);
    std::string out;
    server.run("xwininfo -id " + hex_id(full.win), &out);
    EXPECT_NE(out.find("Width: 700"), std::string::npos) << out;
    EXPECT_NE(out.find("Override Redirect State: yes"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Map State: IsViewable"), std::string::npos) << out;
  }
}

TEST(FullScreen, SwitchesToTheNarrowestModeThatFits) {
  ToolkitServer server;
  VZ_START_SERVER(server, 640, 480, 24);
  GX_Window window("Main", 0, 0, 100, 100, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  struct Case {
    int w, h;
    int switched;
    int expect_w, expect_h;
  } cases[] = {
      {700, 500, 1, 800, 600},    // the first of the two 800 modes
      {1024, 700, 0, 1024, 700},  // the mode in force already fits exactly
      {641, 400, 1, 800, 600},
      {640, 400, 0, 640, 400},    // a mode of exactly this width: none
      {2000, 900, 0, 2000, 900},  // none is wide enough
  };
  FakeVidMode fake;
  fake_vm = &fake;
  gx_vidmode_ops = &fake_vm_ops;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    // The order matters: 800x600 stands before 800x480, so 641x400 ends at 800x600 although
    // 800x480 would also hold it. Among modes of equal width the first is kept.
    fake.modes = {
        {1024, 768}, {640, 480}, {800, 600}, {800, 480}, {1280, 1024}};
    // Every case starts from 1024x768, which is why the restore check below looks for width 1024.
    fake.current = 0;
    fake.switched_to.clear();
    fake.viewport_calls = 0;
    {
      // The inner block ends the life of the full-screen window before the restore checks, since
      // its destructor is what switches back.
      GX_FullScreen full(&window, c.w, c.h, 0x000000, 1, 1);
      EXPECT_EQ(full.vm_switched, c.switched);
      EXPECT_EQ(full.get_w(), c.expect_w);
      EXPECT_EQ(full.get_h(), c.expect_h);
      if (c.switched) {
        // Fatal, because the next line indexes the vector.
        ASSERT_EQ(fake.switched_to.size(), 1u);
        EXPECT_EQ(fake.switched_to[0], c.expect_w);
        EXPECT_EQ(fake.viewport_calls, 1);
      } else {
        EXPECT_TRUE(fake.switched_to.empty());
      }
    }
    // Deleting the window restores the mode it replaced.
    if (c.switched) {
      // Entry 0 was the switch made on opening, entry 1 is the one made by the destructor.
      ASSERT_EQ(fake.switched_to.size(), 2u);
      EXPECT_EQ(fake.switched_to[1], 1024);
      EXPECT_EQ(fake.current, 0);
    }
  }
  gx_vidmode_ops = &gx_vidmode_xf86;
  fake_vm = nullptr;
}

TEST(XvPort, ServerWithoutAdaptorsHasNoAcceleration) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Xv", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                   server.display().c_str(), 0);
  // A port of -1 means none was grabbed; accel_available reports the same outcome as 0.
  EXPECT_EQ(window.grab_port_id(&window, GX_YUV420P), -1);
  EXPECT_EQ(window.accel_available(GX_YUV420P, 1), 0);
  EXPECT_EQ(window.accel_available(GX_YUV422, 1), 0);
  EXPECT_EQ(window.xvideo_port_id, -1);
}

TEST(XvPort, GrabsTheFirstFreePortOfAnAdaptorWithTheFormat) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Resources *resources = GX_WindowBase::get_resources();
  FakeXv fake;
  fake_xv = &fake;
  gx_xv_ops = &fake_xv_ops;
  // The port is the expected result, with -1 for none. The rows after the first cover a plain
  // success, an adaptor with both ports taken, one without the wanted format, and use_xvideo at 0,
  // which refuses although port 20 is free and suitable.
  struct Case {
    std::vector<FakeAdaptor> adaptors;
    std::vector<XvPortID> busy;
    int color_model;
    int use_xvideo;
    int port;
  } cases[] = {
      // Adaptor 1 has no image support; adaptor 2 only YUY2; adaptor 3 has
      // YV12 with its first port taken.
      {{{XvInputMask, 10, 2, {YV12}},
        {XvInputMask | XvImageMask, 20, 2, {YUY2}},
        {XvInputMask | XvImageMask, 30, 3, {YUY2, YV12}}},
       {30},
       GX_YUV420P,
       1,
       31},
      {{{XvInputMask | XvImageMask, 20, 2, {YUY2}}}, {}, GX_YUV422, 1, 20},
      {{{XvInputMask | XvImageMask, 20, 2, {YUY2}}},
       {20, 21},
       GX_YUV422,
       1,
       -1},
      {{{XvInputMask | XvImageMask, 20, 2, {YUY2}}}, {}, GX_YUV420P, 1, -1},
      {{{XvInputMask | XvImageMask, 20, 2, {YUY2}}}, {}, GX_YUV422, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.port);
    fake.adaptors = c.adaptors;
    fake.busy = c.busy;
    fake.query_calls = 0;
    resources->use_xvideo = c.use_xvideo;
    // A window keeps its grabbed port in xvideo_port_id, so each case needs a new window for its
    // own adaptors to be scanned.
    GX_Window window("Xv", 0, 0, 50, 50, -1, -1, 0, 0, 1, -1,
                     server.display().c_str(), 0);
    EXPECT_EQ(window.accel_available(c.color_model, 1), c.port >= 0);
    EXPECT_EQ(window.xvideo_port_id, c.port);
    if (c.port >= 0) {
      // Once grabbed, the port comes back without another scan.
      int calls = fake.query_calls;
      // A second request must return the stored port and leave the scan count as it was.
      EXPECT_EQ(window.grab_port_id(&window, c.color_model), c.port);
      EXPECT_EQ(fake.query_calls, calls);
    }
    // Only the two Xv formats can be accelerated.
    EXPECT_EQ(window.accel_available(GX_RGB888, 1), 0);
  }
  // The resources are shared by the whole process and the last case left use_xvideo at 0, which
  // would turn Xv off for later tests.
  resources->use_xvideo = 1;
  gx_xv_ops = &gx_xv_xlib;
  fake_xv = nullptr;
}

TEST(Cursors, HourglassNestsAndRestoresTheKeptCursor) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Cursor", 0, 0, 100, 100, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  auto *child = new GX_SubWindow(0, 0, 20, 20);
  window.add_subwindow(child);
  window.sync_display();
  GX_Resources::error = 0;
  EXPECT_NE(window.get_cursor_struct(TRANSPARENT_CURSOR), 0u);
  // Both ends of the range are tried: TOTAL_CURSORS is one past the last cursor and -1 lies before
  // the first. Each gives 0, not a cursor.
  EXPECT_EQ(window.get_cursor_struct(TOTAL_CURSORS), 0u);
  EXPECT_EQ(window.get_cursor_struct(-1), 0u);

  child->set_cursor(IBEAM_CURSOR);
  EXPECT_EQ(child->get_cursor(), IBEAM_CURSOR);

  // An unmatched stop must not take the count to -1, or the next start would only bring it back to
  // 0.
  window.stop_hourglass();  // without a start: nothing
  EXPECT_EQ(window.hourglass_total, 0);
  EXPECT_EQ(window.is_hourglass, 0);

  // Starts on a subwindow and on the main window add to the one count in the main window, so two
  // stops are needed to end the hourglass.
  child->start_hourglass();
  window.start_hourglass();
  EXPECT_EQ(window.hourglass_total, 2);
  // During the hourglass a new cursor is only kept.
  child->set_cursor(MOVE_CURSOR);
  EXPECT_EQ(child->get_cursor(), MOVE_CURSOR);
  child->set_cursor(CROSS_CURSOR, 1);  // shown, not kept
  EXPECT_EQ(child->get_cursor(), MOVE_CURSOR);
  window.stop_hourglass();
  EXPECT_EQ(window.is_hourglass, 1);
  window.stop_hourglass();
  EXPECT_EQ(window.is_hourglass, 0);
  EXPECT_EQ(window.hourglass_total, 0);
  EXPECT_EQ(child->get_cursor(), MOVE_CURSOR);
  // X errors arrive asynchronously, so the requests above are flushed through before the error
  // flag is read.
  window.sync_display();
  EXPECT_EQ(GX_Resources::error, 0);
}

TEST(Cursors, PointerHidesDuringVideoAfterTwoQuietSeconds) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Video", 0, 0, 100, 100, -1, -1, 0, 0, 0, -1,
                   server.display().c_str(), 0);
  // Moves the start time of the timer into the past, so the test need not sleep. For 1500 ms it
  // takes off 1 s and 500000 us; a tv_usec of 200000 becomes -300000, which borrows a second and
  // ends at 700000.
  auto age_timer = [&](int ms) {
    window.cursor_timer->start_time.tv_sec -= ms / 1000;
    window.cursor_timer->start_time.tv_usec -= (ms % 1000) * 1000;
    if (window.cursor_timer->start_time.tv_usec < 0) {
      window.cursor_timer->start_time.tv_usec += 1000000;
      window.cursor_timer->start_time.tv_sec--;
    }
  };
  // Without video nothing hides.
  age_timer(3000);
  window.update_video_cursor();
  EXPECT_EQ(window.cursor_hidden, 0);

  window.start_video();
  // The 3000 ms from before start_video no longer count: 1500 ms is too short to hide the pointer.
  // The update does not restart the timer, so 600 ms more make 2100 and pass the two seconds.
  age_timer(1500);
  window.update_video_cursor();
  EXPECT_EQ(window.cursor_hidden, 0);
  age_timer(600);
  window.update_video_cursor();
  EXPECT_EQ(window.cursor_hidden, 1);

  // The next pointer motion shows it again.
  window.last_motion_x = 5;
  window.last_motion_y = 5;
  window.last_motion_win = window.win;
  // The motion is filled in by hand and dispatched directly, so no real pointer has to move on the
  // server.
  window.dispatch_motion_event();
  EXPECT_EQ(window.cursor_hidden, 0);

  age_timer(2500);
  window.update_video_cursor();
  EXPECT_EQ(window.cursor_hidden, 1);
  // Stopping the video shows the pointer at once, with no motion needed.
  window.stop_video();
  EXPECT_EQ(window.cursor_hidden, 0);
  EXPECT_EQ(window.video_on, 0);
}

TEST(Geometry, RepositionAndResizeKeepTheBackPixmapInStep) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  GX_Window window("Move", 0, 0, 100, 80, -1, -1, 1, 0, 0, -1,
                   server.display().c_str(), 0);
  auto *child = new GX_SubWindow(5, 5, 30, 20);
  window.add_subwindow(child);

  // The new size must reach the subwindow's back pixmap too, or drawing would go to one of the old
  // 30x20.
  child->reposition_window(10, 12, 40, 25);
  EXPECT_EQ(child->get_x(), 10);
  EXPECT_EQ(child->get_w(), 40);
  EXPECT_EQ(child->pixmap->get_w(), 40);
  EXPECT_EQ(child->pixmap->get_h(), 25);

  window.resize_window(120, 90);
  EXPECT_EQ(window.pixmap->get_w(), 120);
  EXPECT_EQ(window.resize_history->total, 1);
  window.sync_display();
  XWindowAttributes attributes;
  // Asks the server rather than the toolkit's own fields: the child must really be at x 10 with
  // width 40, also after its parent was resized.
  XGetWindowAttributes(window.display, child->win, &attributes);
  EXPECT_EQ(attributes.x, 10);
  EXPECT_EQ(attributes.width, 40);

  testing::internal::CaptureStdout();
  // The warning depends on the size that results, not on the arguments: 0 and -3 are replaced by
  // the stored 40 and 25, so nothing is printed.
  child->reposition_window(0, 0, 0, -3);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");  // non-positive sizes keep the stored ones
  // Clears the stored width itself. The next call passes no size, falls back on that 0 and prints
  // the message.
  child->set_w(0);
  testing::internal::CaptureStdout();
  child->reposition_window(0, 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "GX_WindowBase::reposition_window this->w == 0\n");
  // X does not accept a window of width 0. The sync lets an error from that request arrive before
  // the flag is cleared, so it cannot show up in a later test.
  window.sync_display();
  GX_Resources::error = 0;
}
