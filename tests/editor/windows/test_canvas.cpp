// The canvas's geometry on real drawing windows: fitting, scrolling, the
// transfer rectangles a driver draws by and the zoom sizes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/windows/canvas.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpopupmenu.h"
#include "toolkit/gxwindow.h"

namespace {

// An owner keeping its zoom and scroll position itself.
class TestCanvas : public Canvas {
 public:
  using Canvas::Canvas;
  void update_zoom(int x, int y, float zoom) override {
    xscroll_value = x;
    yscroll_value = y;
    zoom_value = zoom;
  }
  int get_xscroll() override { return xscroll_value; }
  int get_yscroll() override { return yscroll_value; }
  float get_zoom() override { return zoom_value; }
  int xscroll_value = 0, yscroll_value = 0;
  float zoom_value = 1;
};

struct Transfer {
  float ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2;
};

class CanvasGeometry : public testing::Test {
 protected:
  void SetUp() override {
    VZ_START_SERVER(server, 1280, 1024);
    window.reset(new GX_Window("canvas", 0, 0, 1000, 800, -1, -1, 0, 0, 1));
  }
  void TearDown() override {
    canvas.reset();
    window.reset();
  }
  // A canvas of W x H at (0, 0) over an output of OW x OH at AW:AH.
  void make(int w, int h, int ow, int oh, float aw, float ah, int scroll, float zoom = 1,
            int xs = 0, int ys = 0) {
    EDLSession *session = project.edl.session;
    session->output_w = ow;
    session->output_h = oh;
    session->aspect_w = aw;
    session->aspect_h = ah;
    window->lock_window("test");
    canvas.reset();
    canvas.reset(new TestCanvas(nullptr, window.get(), 0, 0, w, h, 0, 0, scroll, 0, 0, 0));
    canvas->zoom_value = zoom;
    canvas->xscroll_value = xs;
    canvas->yscroll_value = ys;
    canvas->create_objects(&project.edl);
    window->unlock_window();
  }
  Transfer transfer(int cw = -1, int ch = -1) {
    Transfer t;
    canvas->get_transfers(&project.edl, t.ox1, t.oy1, t.ox2, t.oy2, t.cx1, t.cy1, t.cx2, t.cy2, cw,
                          ch);
    return t;
  }

  vztest::ToolkitServer server;
  std::unique_ptr<GX_Window> window;
  vztest::TopEDL project;
  std::unique_ptr<TestCanvas> canvas;
};

TEST_F(CanvasGeometry, EdgeCasesOfFittingAndScrolling) {
  struct Case {
    const char *name;
    int w, h, ow, oh;
    float aw, ah;
    int scroll;
    float zoom;
    int xs, ys, cw, ch;
    Transfer expected;
  };
  const Case cases[] = {
      // Non-square output pixels fill the window; no margins.
      {"fit 640x480, 720x480 at 4:3",
       640,
       480,
       720,
       480,
       4,
       3,
       0,
       1,
       0,
       0,
       -1,
       -1,
       {0, 0, 720, 480, 0, 0, 640, 480}},
      // A wider window: the picture is centred with 30 pixels each side.
      {"fit 700x480, 640x480 at 4:3",
       700,
       480,
       640,
       480,
       4,
       3,
       0,
       1,
       0,
       0,
       -1,
       -1,
       {0, 0, 640, 480, 30, 0, 670, 480}},
      // An odd margin: the transfer is placed at the half pixel.
      {"fit 700x481, 640x480 at 4:3",
       700,
       481,
       640,
       480,
       4,
       3,
       0,
       1,
       0,
       0,
       -1,
       -1,
       {0, 0, 640, 480, 29.5, 0, 670.5, 481}},
      {"scroll 2.0 at 100,50",
       400,
       300,
       720,
       480,
       3,
       2,
       1,
       2.0,
       100,
       50,
       300,
       200,
       {100, 50, 250, 150, 0, 0, 300, 200}},
      {"scroll 2.0 at -50,0",
       400,
       300,
       720,
       480,
       3,
       2,
       1,
       2.0,
       -50,
       0,
       300,
       200,
       {0, 0, 100, 100, 100, 0, 300, 200}},
      // Scrolled past the right edge: empty rectangles, nothing drawn.
      {"scroll out of view",
       400,
       300,
       720,
       480,
       3,
       2,
       1,
       2.0,
       1000,
       0,
       300,
       200,
       {1000, 0, 1000, 100, 0, 0, 0, 200}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make(c.w, c.h, c.ow, c.oh, c.aw, c.ah, c.scroll, c.zoom, c.xs, c.ys);
    Transfer t = transfer(c.cw, c.ch);
    const float *got = &t.ox1, *want = &c.expected.ox1;
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
  }
}

TEST_F(CanvasGeometry, ZoomsAndOffsetsOfTheFitCases) {
  float zx, zy, conformed_w, conformed_h;
  make(640, 480, 720, 480, 4, 3, 0);
  canvas->get_zooms(&project.edl, 0, zx, zy, conformed_w, conformed_h);
  EXPECT_FLOAT_EQ(conformed_w, 720);
  EXPECT_FLOAT_EQ(conformed_h, 540);
  EXPECT_FLOAT_EQ(zx, 640.0f / 720);
  EXPECT_FLOAT_EQ(zy, 1.0f);
  EXPECT_FLOAT_EQ(canvas->get_x_offset(&project.edl, 0, zx, conformed_w, conformed_h), 0);
  EXPECT_FLOAT_EQ(canvas->get_y_offset(&project.edl, 0, zy, conformed_w, conformed_h), 0);

  make(700, 480, 640, 480, 4, 3, 0);
  canvas->get_zooms(&project.edl, 0, zx, zy, conformed_w, conformed_h);
  EXPECT_FLOAT_EQ(canvas->get_x_offset(&project.edl, 0, zx, conformed_w, conformed_h), -30);

  // The halved margin is an integer: output x 0 lands on canvas x 29, not
  // on the transfer's 29.5.
  make(700, 481, 640, 480, 4, 3, 0);
  float x = 0, y = 0;
  canvas->output_to_canvas(&project.edl, 0, x, y);
  EXPECT_FLOAT_EQ(x, 29);
  // And back.
  canvas->canvas_to_output(&project.edl, 0, x, y);
  EXPECT_NEAR(x, 0, 1e-4);
  EXPECT_NEAR(y, 0, 1e-4);
}

TEST_F(CanvasGeometry, SmallSizesGrowToTenAndScrollModeHasBothBars) {
  window->lock_window("test");
  TestCanvas small(nullptr, window.get(), 5, 7, 3, 9, 0, 0, 0, 0, 0, 0);
  window->unlock_window();
  EXPECT_EQ(small.x, 5);
  EXPECT_EQ(small.y, 7);
  EXPECT_EQ(small.w, 10);
  EXPECT_EQ(small.h, 10);

  make(400, 300, 720, 480, 3, 2, 1, 2.0);
  ASSERT_TRUE(canvas->xscroll);
  ASSERT_TRUE(canvas->yscroll);
  // The bars take their spans from the view; the handles show what fits.
  EXPECT_LT(canvas->view_w, 400);
  EXPECT_LT(canvas->view_h, 300);
  EXPECT_EQ(canvas->w_needed, 720);
  EXPECT_EQ(canvas->w_visible, (int)(canvas->view_w / 2.0));
  make(400, 300, 720, 480, 3, 2, 0);
  EXPECT_FALSE(canvas->xscroll);
  EXPECT_EQ(canvas->view_w, 400);
}

TEST(CanvasSizes, ZoomPercentagesKeepTheLongerSideAndTheAspect) {
  struct Case {
    float aspect;
    int ow, oh;
    float percentage;
    int w, h;
  } cases[] = {
      {4.0f / 3, 720, 480, 0.5, 360, 270},
      {4.0f / 3, 720, 480, 1.0, 720, 540},
      {16.0f / 9, 1920, 1080, 0.25, 480, 270},
      {1.0f, 640, 480, 2.0, 1280, 1280},
  };
  for (const Case &c : cases) {
    int w, h;
    Canvas::calculate_sizes(c.aspect, c.ow, c.oh, c.percentage, w, h);
    EXPECT_EQ(w, c.w) << c.ow << "x" << c.oh << " at " << c.percentage;
    EXPECT_EQ(h, c.h) << c.ow << "x" << c.oh << " at " << c.percentage;
  }
}

}  // namespace

// The windowed menu's entries by owner, and that choosing one reaches the
// owner's own handler: "Reset translation" belongs to the recording
// monitor alone; the compositor and the viewer have no such entry.
class MenuOwner : public Canvas {
 public:
  using Canvas::Canvas;
  void reset_translation() override { chosen.push_back("reset_translation"); }
  void reset_camera() override { chosen.push_back("reset_camera"); }
  void close_source() override { chosen.push_back("close_source"); }
  std::vector<std::string> chosen;
};

TEST_F(CanvasGeometry, MenuEntriesFollowTheOwnerAndReachItsHandlers) {
  struct Case {
    int cwindow, rwindow, vwindow;
    std::vector<std::string> extra;
  } cases[] = {
      {1, 0, 0, {"Zoom Auto", "Reset camera", "Reset projector", "Show controls"}},
      {0, 1, 0, {"Reset translation"}},
      {0, 0, 1, {"Close source"}},
  };
  for (const Case &c : cases) {
    window->lock_window("test");
    // Made and deleted with the window locked.
    std::unique_ptr<MenuOwner> made(new MenuOwner(nullptr, window.get(), 0, 0, 320, 240, 0, 0, 0,
                                                  c.cwindow, c.rwindow, c.vwindow));
    MenuOwner &owner = *made;
    owner.create_objects(&project.edl);
    std::vector<std::string> texts;
    GX_PopupMenu *menu = owner.canvas_menu;
    for (int i = 0; i < menu->total_items(); i++) texts.push_back(menu->get_item(i)->get_text());
    // Nine zoom sizes first, "Fullscreen" last; the owner's in between.
    ASSERT_EQ(texts.size(), 10 + c.extra.size());
    EXPECT_EQ(texts.front(), "Zoom 25%");
    EXPECT_EQ(texts.back(), "Fullscreen");
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 9, texts.end() - 1), c.extra);
    for (int i = 0; i < menu->total_items(); i++) {
      std::string text = texts[i];
      if (text == "Reset translation" || text == "Reset camera" || text == "Close source")
        EXPECT_EQ(menu->get_item(i)->handle_event(), 1);
    }
    std::vector<std::string> expected;
    if (c.cwindow) expected = {"reset_camera"};
    if (c.rwindow) expected = {"reset_translation"};
    if (c.vwindow) expected = {"close_source"};
    EXPECT_EQ(owner.chosen, expected);
    made.reset();
    window->unlock_window();
  }
}
