// The main time ruler: the spacing of its texts and ticks for each kind of
// time format, and the lines it draws at that spacing for several zooms,
// read back from its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/units.h"

#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/timeline/mtimebar.h"
#include "tests/editor/timeline/timeline_fixture.h"
#include "toolkit/gxresources.h"

namespace {

TEST(RulerSpacing, TextAndTickSpacingPerFormat) {
  struct Case {
    const char *what;
    double min;
    int format;
    double frame_rate;
    double frames_per_foot;
    double seconds_per_pixel;
    double text, tick;
  } cases[] = {
      {"1 sample per pixel", 0.00125, 0, 30, 16, 1 / 48000.0, 0.0025, 0.0025},
      {"a second at most", 1.0, 0, 30, 16, 0.01, 1, 1},
      {"halves then quarters", 0.3, 0, 30, 16, 0.01, 0.5, 0.5},
      {"above a second", 1.5, 0, 30, 16, 0.01, 2, 2},
      {"seconds table", 7, 0, 30, 16, 0.1, 10, 10},
      {"an hour", 3600, 0, 30, 16, 10, 3600, 3600},
      {"beyond an hour doubles from 1", 4000, 0, 30, 16, 10, 4096, 4096},
      {"samples count like seconds", 7, 2, 30, 16, 0.1, 10, 10},
      {"frames, narrow", 0.3, 4, 25, 16, 0.01, 0.4, 0.4},
      {"frames, wide: ticks on frames", 0.3, 4, 25, 16, 0.001, 0.4, 0.04},
      {"two frames", 0.15, 1, 10, 16, 0.05, 0.2, 0.2},
      {"frame factors", 5, 4, 25, 16, 0.01, 10, 10},
      {"no frame factor fits", 10000, 4, 25, 16, 100, 16384, 16384},
      {"feet: one frame", 0.03, 5, 24, 16, 0.001, 1 / 24.0, 1 / 24.0},
      {"feet: a quarter foot", 0.1, 5, 24, 16, 0.01, 16 / 24.0 / 4,
       16 / 24.0 / 4},
      {"feet: two feet", 1, 5, 24, 16, 0.01, 2 * 16 / 24.0, 2 * 16 / 24.0},
      {"feet: ten feet", 5, 5, 24, 16, 0.01, 10 * 16 / 24.0, 10 * 16 / 24.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double text = 0, tick = 0;
    MTimeBar::get_spacing(c.min, c.format, c.frame_rate, c.frames_per_foot,
                          c.seconds_per_pixel, text, tick);
    EXPECT_NEAR(text, c.text, 1e-9);
    EXPECT_NEAR(tick, c.tick, 1e-9);
  }
}

class Ruler : public tltest::TimelineTest {};

// Text lines run from row 3 down, ticks only from row 16: a column dark in
// rows 3 to 15 is a text line, one dark only from row 16 a tick.
TEST_F(Ruler, LinesFallOnTheSpacingAtSeveralZooms) {
  open_window();
  MTimeBar *bar = mwindow.gui->timebar;
  int color = bar->get_resources()->default_text_color & 0xffffff;
  struct Case {
    int64_t zoom_sample;
    int64_t view_start;
    int format;
  } cases[] = {
      {1, 0, 0},      {64, 100, 0}, {1024, 0, 0}, {16384, 37, 0},
      {262144, 0, 0}, {256, 0, 4},  {64, 50, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.zoom_sample << " " << c.view_start << " " << c.format);
    edl->local_session->zoom_sample = c.zoom_sample;
    edl->local_session->view_start = c.view_start;
    edl->session->time_format = c.format;
    tltest::Picture picture;
    locked([&] {
      bar->update(1, 1);
      picture = read_window(bar);
      return true;
    });
    ASSERT_EQ(picture.w, bar->get_w());
    std::set<int> texts, ticks;
    for (int x = 0; x < picture.w; x++) {
      bool upper = true, lower = true;
      for (int y = 3; y < 16; y++) upper &= picture.at(x, y) == (uint32_t)color;
      for (int y = 16; y < picture.h - 2; y++)
        lower &= picture.at(x, y) == (uint32_t)color;
      if (upper && lower)
        texts.insert(x);
      else if (lower)
        ticks.insert(x);
    }
    // The spacing the ruler's own rule gives for its widest text.
    double s = (double)c.zoom_sample / edl->session->sample_rate;
    double start = c.view_start * s, end = (c.view_start + picture.w) * s;
    ASSERT_FALSE(texts.empty());
    std::set<int> expected;
    double text = 0, tick = 0;
    char start_text[64], end_text[64];
    Units::totext(start_text, start, c.format, 48000, 10, 16);
    Units::totext(end_text, end, c.format, 48000, 10, 16);
    double min = (4.0 + std::max(bar->get_text_width(MEDIUMFONT, start_text),
                                 bar->get_text_width(MEDIUMFONT, end_text))) *
                 c.zoom_sample / edl->session->sample_rate;
    MTimeBar::get_spacing(min, c.format, 10, 16, s, text, tick);
    double p0 = text * (int64_t)(start / text);
    for (double p = p0, n = 0; p < end; p = p0 + ++n * text) {
      int x = (int)((int64_t)(p / s) - c.view_start);
      if (x >= 0 && x < picture.w) expected.insert(x);
    }
    EXPECT_EQ(texts, expected);
    // Neighbouring texts are at least one text width apart.
    for (auto a = texts.begin(), b = std::next(a); b != texts.end(); a++, b++)
      EXPECT_GE(*b - *a, bar->get_text_width(MEDIUMFONT, end_text));
    if (tick < text) {
      // Ticks every frame, none within a pixel of a text line.
      EXPECT_FALSE(ticks.empty());
      for (int x : ticks) {
        EXPECT_FALSE(texts.count(x - 1) || texts.count(x + 1)) << x;
        double frames = (x + c.view_start) * s / tick;
        EXPECT_NEAR(frames, std::round(frames), s / tick + 1e-6) << x;
      }
    } else {
      EXPECT_TRUE(ticks.empty());
    }
  }
}

// A change of time format redraws the ruler's texts in the new format.
TEST_F(Ruler, TimeFormatChangesRedrawItsTexts) {
  open_window();
  MTimeBar *bar = mwindow.gui->timebar;
  edl->local_session->zoom_sample = 1024;
  edl->local_session->view_start = 0;
  edl->session->time_format = TIME_HMS;
  tltest::Picture before, after, again;
  locked([&] {
    bar->update(1, 1);
    before = read_window(bar);
    return true;
  });
  mwindow.next_time_format();
  locked([&] {
    after = read_window(bar);
    bar->update(1, 1);
    again = read_window(bar);
    return true;
  });
  EXPECT_NE(edl->session->time_format, TIME_HMS);
  // The redraw came with the change: nothing differs from a fresh one.
  EXPECT_TRUE(before.pixels != after.pixels);
  EXPECT_TRUE(after.pixels == again.pixels);
}

}  // namespace
