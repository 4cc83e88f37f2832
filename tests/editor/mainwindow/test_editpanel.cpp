// The editing rows of the three windows: which buttons each has, in what
// order, with which tooltips, and the mode toggles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/mainwindow/editpanel.h"
#include "editor/mainwindow/meterpanel.h"
#include "editor/model/edlsession.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "tests/editor/mainwindow/transport_fixture.h"

namespace {

using vztest::ButtonBar;

// Button pointers of a panel in row order, null for buttons it lacks.
std::vector<std::pair<GX_WindowBase *, const char *>> row_of(EditPanel *p) {
  return {
      {p->arrow, "Drag and drop editing mode"},
      {p->ibeam, "Cut and paste editing mode"},
      {p->keyframe, "Generate keyframes while tweeking"},
      {p->locklabels, "Lock labels from moving"},
      {p->inpoint, "In point ( [ )"},
      {p->outpoint, "Out point ( ] )"},
      {p->splice, "Splice ( v )"},
      {p->overwrite, "Overwrite ( b )"},
      {p->clip, "To clip ( i )"},
      {p->cut, "Cut ( x )"},
      {p->copy, "Copy ( c )"},
      {p->paste, "Paste ( v )"},
      {p->meters_toggle, "Show meters"},
      {p->labelbutton, "Toggle label at current position ( l )"},
      {p->prevlabel, "Previous label ( ctrl <- )"},
      {p->nextlabel, "Next label ( ctrl -> )"},
      {p->fit, "Fit selection to display ( f )"},
      {p->fit_autos, "Fit all autos to display ( Alt + f )"},
      {p->undo, "Undo ( z )"},
      {p->redo, "Redo ( shift Z )"},
      {p->mangoto, "Manual goto ( g )"},
  };
}

TEST_F(ButtonBar, ThreeConfigurationsHaveTheirButtonsAndTooltips) {
  MeterPanel meters(&mwindow, gui, 0, 300, 100, 2, 1, 0);
  auto main_panel = gui->mbuttons->edit;
  // The compositor's and the viewer's rows, built into the main window; the
  // viewer's asks for lift and extract, which no panel has.
  std::unique_ptr<EditPanel> compositor(
      new EditPanel(&mwindow, gui, 0, 100, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1));
  std::unique_ptr<EditPanel> viewer(
      new EditPanel(&mwindow, gui, 0, 200, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0));
  locked([&] {
    meters.create_objects();
    compositor->set_meters(&meters);
    compositor->create_objects();
    viewer->set_meters(&meters);
    viewer->create_objects();
    return 0;
  });
  const struct {
    const char *window;
    EditPanel *panel;
    const char *present;  // one letter per button of the full row
  } configs[] = {
      // arrow ibeam key lock in out splice over clip cut copy paste meters
      // label prev next fit fitautos undo redo goto
      {"main window", main_panel, "111111001111011111111"},
      {"compositor", compositor.get(), "001011001111111100111"},
      {"viewer", viewer.get(), "000011111010111100001"},
  };
  for (const auto &c : configs) {
    auto row = row_of(c.panel);
    int x = -1;
    for (size_t i = 0; i < row.size(); i++) {
      bool wanted = c.present[i] == '1';
      EXPECT_EQ(row[i].first != nullptr, wanted) << c.window << ": " << row[i].second;
      if (!row[i].first) continue;
      EXPECT_STREQ(row[i].first->tooltip_text, row[i].second) << c.window;
      // Left to right in row order.
      EXPECT_GT(row[i].first->get_x(), x) << c.window << ": " << row[i].second;
      x = row[i].first->get_x();
    }
    EXPECT_EQ(c.panel->get_w(), x + row.back().first->get_w() - c.panel->x) << c.window;
  }
  // The panel's buttons go with the window.
  locked([&] {
    for (auto *p : {compositor.get(), viewer.get()})
      for (auto &b : row_of(p)) delete b.first;
    return 0;
  });
}

// The mode toggles are exclusive and follow the project's editing mode.
TEST_F(ButtonBar, ModeTogglesStayExclusiveAndFollowTheProject) {
  VZ_REQUIRE_PROGRAM("xdotool");
  show_and_run();
  EditPanel *panel = gui->mbuttons->edit;
  EDLSession *session = project.edl.session;
  auto state = [&] {
    return locked([&] {
      return std::to_string(panel->arrow->get_value()) + std::to_string(panel->ibeam->get_value()) +
             std::to_string(session->editing_mode);
    });
  };
  locked([&] {
    session->editing_mode = 0;
    panel->update();
    return 0;
  });
  EXPECT_EQ(state(), "100");
  click(panel->ibeam);
  EXPECT_TRUE(vztest::wait_until([&] { return state() == "011"; })) << state();
  // Pressing the lit toggle again leaves it lit.
  click(panel->ibeam);
  usleep(300000);
  EXPECT_EQ(state(), "011");
  click(panel->arrow);
  EXPECT_TRUE(vztest::wait_until([&] { return state() == "100"; })) << state();
  // A change made elsewhere shows after update.
  locked([&] {
    session->editing_mode = 1;
    session->auto_keyframes = 1;
    panel->update();
    return 0;
  });
  EXPECT_EQ(state(), "011");
  EXPECT_EQ(locked([&] { return panel->keyframe->get_value(); }), 1);
}

// The label jumps stop the compositor's playback before the cursor moves;
// the end button stops before the insertion point jumps.
TEST_F(ButtonBar, JumpsStopPlaybackFirst) {
  LocalSession *local = project.edl.local_session;
  project.edl.labels->toggle_label(2, 2);
  project.edl.labels->toggle_label(6, 6);
  EditPanel *panel = gui->mbuttons->edit;
  const struct {
    const char *what;
    bool next;
    double from, to;
  } jumps[] = {
      {"previous label", false, 5, 2},
      {"next label", true, 5, 6},
  };
  for (const auto &j : jumps) {
    local->set_selectionstart(j.from);
    local->set_selectionend(j.from);
    engine.in_hand(TRANSPORT_PLAY);
    locked([&] {
      if (j.next)
        panel->next_label();
      else
        panel->prev_label();
      return 0;
    });
    EXPECT_EQ(engine.queued(), TRANSPORT_STOP) << j.what;
    EXPECT_EQ(local->get_selectionstart(1), j.to) << j.what;
  }
  local->set_selectionstart(1);
  local->set_selectionend(1);
  engine.in_hand(TRANSPORT_PLAY);
  locked([&] {
    gui->mbuttons->transport->goto_end();
    return 0;
  });
  EXPECT_EQ(engine.queued(), TRANSPORT_STOP);
  EXPECT_EQ(local->get_selectionstart(1), project.edl.tracks->total_length());
}

// Undo and redo stop the compositor's playback through the main transport,
// with no frame drawn again after the stop.
TEST_F(ButtonBar, UndoAndRedoStopPlayback) {
  EditPanel *panel = gui->mbuttons->edit;
  const struct {
    const char *what;
    GX_Button *button;
  } buttons[] = {{"undo", panel->undo}, {"redo", panel->redo}};
  for (const auto &b : buttons) {
    engine.in_hand(TRANSPORT_PLAY);
    locked([&] { return b.button->handle_event(); });
    EXPECT_EQ(engine.queued(), TRANSPORT_STOP) << b.what;
  }
}

}  // namespace
