// The track canvas driven by xdotool in a running main window: edit
// handles trim in every handle mode, region drags select and scroll past
// the edge, the wheel zooms and scrolls, edits and media dropped on the
// canvas snap to boundaries and free space with the highlight shown, and
// fade keyframes are added, moved and removed with ganged tracks
// following. Every change is one undo step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "base/condition.h"
#include "editor/engine/transportque.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/mainwindow/mbuttons.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/atrack.h"
#include "editor/model/assets.h"
#include "editor/model/autoconf.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/floatautos.h"
#include "editor/model/intautos.h"
#include "editor/model/localsession.h"
#include "editor/model/mainundo.h"
#include "editor/model/plugin.h"
#include "editor/model/pluginset.h"
#include "editor/model/transition.h"
#include "editor/plugins/pluginserver.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/timeline/dragoperations.h"
#include "editor/timeline/editpopup.h"
#include "editor/timeline/keyframepopup.h"
#include "editor/timeline/patchbay.h"
#include "editor/timeline/pluginpopup.h"
#include "editor/timeline/trackcanvas.h"
#include "editor/timeline/transitionpopup.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxpopup.h"
#include "tests/editor/engine/queue_engine.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/timeline/timeline_fixture.h"

namespace {

const int64_t RATE = 48000;

// Two armed, ganged audio tracks, each holding the first 10 s of tone A
// at 0..10 s and of tone B at 10..20 s; ten pixels a second, frames of a tenth
// of a second.
class CanvasMouse : public tltest::TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    if (IsSkipped()) return;
    VZ_REQUIRE_PROGRAM("xdotool");
    // Thirty seconds of each, so that trims have source to take.
    a = add_asset(tone("a.wav", 440, 30));
    b = add_asset(tone("b.wav", 880, 30));
    for (int i = 0; i < 2; i++) {
      Track *track = edl->tracks->add_audio_track(0, nullptr);
      track->insert_asset(a, 10.0, 0.0, 0);
      track->insert_asset(b, 10.0, 10.0, 0);
    }
    edl->optimize();
    edl->tracks->update_y_pixels(mwindow.theme);
    edl->session->cursor_on_frames = 1;
    edl->session->editing_mode = 0;
    edl->local_session->zoom_sample = RATE / 10;
    edl->session->auto_conf->set_all(0);
    mwindow.undo = new MainUndo(edl);
    open_window();
    run_window();
    canvas = mwindow.gui->canvas;
  }
  void TearDown() override {
    TimelineTest::TearDown();
    delete mwindow.undo;
    mwindow.undo = nullptr;
  }
  std::string tone(const std::string &name, int frequency, int seconds) {
    std::string path = dir.file(name);
    EXPECT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i sine=f=" + std::to_string(frequency) + ":r=48000 -t " +
            std::to_string(seconds) + " -c:a pcm_s16le",
        path));
    return path;
  }
  Track *track(int number) {
    Track *t = edl->tracks->first;
    while (number-- && t) t = t->next;
    return t;
  }
  // Edits of a track as "asset:start-end" in seconds, silence as "-".
  std::string edits(int number) {
    std::string out;
    Track *t = track(number);
    for (Edit *edit = t->edits->first; edit; edit = edit->next) {
      char text[128];
      snprintf(text, sizeof(text), "%s%s:%g-%g", out.empty() ? "" : " ",
               !edit->asset       ? "-"
               : edit->asset == a ? "a"
               : edit->asset == b ? "b"
                                  : "c",
               (double)edit->startproject / RATE, (double)edit->end() / RATE);
      out += text;
    }
    return out;
  }
  std::string project_edits() {
    std::string out;
    locked([&] {
      out = edits(0) + " | " + edits(1);
      return true;
    });
    return out;
  }
  // A row inside track NUMBER's media area.
  int row(int number) {
    return track(number)->y_pixel + canvas->title_height() +
           (int)edl->local_session->zoom_track / 2;
  }
  bool mouse(const std::string &command) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    bool ok = xdotool(canvas, command);
    // The window thread has handled everything the server sent.
    wait_for([&] { return true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return ok;
  }
  std::string drag(int x1, int y1, int x2, int y2, int button = 1) {
    std::string b = std::to_string(button);
    return "mousemove --window WID " + std::to_string(x1) + " " +
           std::to_string(y1) + " mousedown " + b +
           " sleep 0.15 mousemove --window WID " +
           std::to_string((x1 + x2) / 2) + " " + std::to_string(y2) +
           " sleep 0.15 mousemove --window WID " + std::to_string(x2) + " " +
           std::to_string(y2) + " sleep 0.15 mouseup " + b;
  }
  // Undo as the Edit menu does it, redrawing the timeline.
  bool undo() {
    mwindow.undo_entry(nullptr);
    return true;
  }
  int operation() { return session->current_operation; }

  Asset *a = nullptr, *b = nullptr;
  TrackCanvas *canvas = nullptr;
};

// The out handle of the first edit, grabbed 2 pixels inside its end and
// dragged 3 seconds right, by each button with each handle mode.
TEST_F(CanvasMouse, EditHandlesTrimInEveryHandleMode) {
  ASSERT_EQ(project_edits().substr(0, 14), "a:0-10 b:10-20");
  std::string original = project_edits();
  struct Case {
    const char *what;
    int button, mode;
    int to_x;
    const char *first_track;
    // Whether the release records a step.
    bool step;
  } cases[] = {
      {"all following edits", 1, 0, 130, "a:0-13 b:13-23", true},
      {"only one edit", 1, 1, 130, "a:0-13 b:13-20", true},
      {"no effect", 1, 3, 130, "a:0-10 b:10-20", true},
      {"button 2, only one edit", 2, 1, 130, "a:0-13 b:13-20", true},
      {"button 3, source only", 3, 2, 130, "a:0-10 b:10-20", true},
      {"moved less than the threshold", 1, 0, 104, "a:0-10 b:10-20", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    locked([&] {
      edl->session->edit_handle_mode[c.button - 1] = c.mode;
      return true;
    });
    int y = row(0);
    ASSERT_TRUE(mouse(drag(98, y, c.to_x, y, c.button)));
    ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
    std::string now = project_edits();
    EXPECT_EQ(now.substr(0, strlen(c.first_track)), c.first_track) << now;
    // Every armed track is trimmed alike.
    EXPECT_EQ(now.substr(now.find("| ") + 2, strlen(c.first_track)),
              c.first_track)
        << now;
    if (c.step) {
      // One step takes it back.
      ASSERT_TRUE(undo());
      EXPECT_EQ(project_edits(), original);
    }
  }
}

// Source only keeps the edit where it is and slides its source.
TEST_F(CanvasMouse, SourceOnlyHandleSlidesTheSource) {
  locked([&] {
    edl->session->edit_handle_mode[0] = 2;
    return true;
  });
  int64_t before = track(0)->edits->first->next->startsource;
  int y = row(0);
  // The in handle of the second edit, 3 seconds right.
  ASSERT_TRUE(mouse(drag(102, y, 132, y)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  std::string now = project_edits();
  EXPECT_EQ(now.substr(0, 14), "a:0-10 b:10-20") << now;
  EXPECT_NE(track(0)->edits->first->next->startsource, before);
}

TEST_F(CanvasMouse, RegionDragSelectsAndScrollsAtTheEdge) {
  locked([&] {
    edl->session->editing_mode = 1;
    return true;
  });
  int y = row(1);
  ASSERT_TRUE(mouse(drag(50, y, 150, y)));
  EXPECT_TRUE(wait_for([&] {
    return operation() == DRAG_IDLE &&
           std::fabs(edl->local_session->selectionstart - 5.0) < 1e-6 &&
           std::fabs(edl->local_session->selectionend - 15.0) < 1e-6;
  })) << edl->local_session->selectionstart
      << " " << edl->local_session->selectionend;
  // Leftward from the anchor the selection runs back to it.
  ASSERT_TRUE(mouse(drag(150, y, 80, y)));
  EXPECT_TRUE(wait_for([&] {
    return std::fabs(edl->local_session->selectionstart - 8.0) < 1e-6 &&
           std::fabs(edl->local_session->selectionend - 15.0) < 1e-6;
  }));

  // Past the right edge the view scrolls every repeat and the end follows.
  int w = canvas->get_w();
  ASSERT_TRUE(mouse("mousemove --window WID 50 " + std::to_string(y) +
                    " mousedown 1 sleep 0.15 mousemove --window WID " +
                    std::to_string(w - 20) + " " + std::to_string(y) +
                    " sleep 0.15 mousemove --window WID " +
                    std::to_string(w + 10) + " " + std::to_string(y)));
  EXPECT_TRUE(wait_for([&] { return edl->local_session->view_start >= 30; }));
  EXPECT_TRUE(wait_for([&] {
    return canvas->drag_scroll &&
           edl->local_session->selectionend > (double)(w + 10) / 10.0 - 0.2;
  }));
  // Back inside, the scrolling stops.
  ASSERT_TRUE(mouse("mousemove --window WID " + std::to_string(w - 50) + " " +
                    std::to_string(y)));
  EXPECT_TRUE(wait_for([&] { return !canvas->drag_scroll; }));
  int64_t stopped = edl->local_session->view_start;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(edl->local_session->view_start, stopped);
  ASSERT_TRUE(mouse("mouseup 1"));
  EXPECT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  EXPECT_NEAR(edl->local_session->selectionstart, 5.0, 1e-6);
  double end = edl->local_session->selectionend;
  EXPECT_NEAR(end, (w - 50 + stopped) / 10.0, 0.11);
}

TEST_F(CanvasMouse, WheelZoomsAndScrolls) {
  locked([&] {
    edl->local_session->zoom_track = 512;
    edl->tracks->update_y_pixels(mwindow.theme);
    return true;
  });
  int w = canvas->get_w(), h = canvas->get_h();
  struct Case {
    const char *what;
    const char *keys;
    int button;
    int64_t zoom_sample, view_start, track_start;
  } cases[] = {
      {"Shift+wheel up zooms out", "shift", 4, RATE / 5, 0, 0},
      {"Shift+wheel down zooms in", "shift", 5, RATE / 10, 0, 0},
      {"Ctrl+wheel down scrolls right", "ctrl", 5, RATE / 10, w / 10, 0},
      {"Ctrl+wheel up scrolls left", "ctrl", 4, RATE / 10, 0, 0},
      {"wheel down scrolls down", nullptr, 5, RATE / 10, 0, h / 10},
      {"wheel up scrolls up", nullptr, 4, RATE / 10, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string command = "mousemove --window WID 300 100 ";
    if (c.keys) command += std::string("keydown ") + c.keys + " ";
    command += "click " + std::to_string(c.button);
    if (c.keys) command += std::string(" keyup ") + c.keys;
    ASSERT_TRUE(mouse(command));
    EXPECT_TRUE(wait_for([&] {
      return edl->local_session->zoom_sample == c.zoom_sample &&
             edl->local_session->view_start == c.view_start &&
             edl->local_session->track_start == c.track_start;
    })) << edl->local_session->zoom_sample
        << " " << edl->local_session->view_start << " "
        << edl->local_session->track_start;
  }
}

// Moving the first edits of both tracks: dropped 3 pixels past the end of
// the second edit, they go in at that boundary; Ctrl moves only the
// grabbed one. Each move undoes.
TEST_F(CanvasMouse, EditMovesSnapToBoundaries) {
  std::string original = project_edits();
  int y = row(0);
  ASSERT_TRUE(mouse(drag(50, y, 203, y)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  std::string moved = project_edits();
  EXPECT_EQ(moved.substr(0, moved.find(" |")).substr(0, 14), "b:0-10 a:10-20")
      << moved;
  EXPECT_EQ(moved.substr(moved.find("| ") + 2, 14), "b:0-10 a:10-20") << moved;
  ASSERT_TRUE(undo());
  EXPECT_EQ(project_edits(), original);

  ASSERT_TRUE(mouse("keydown ctrl " + drag(50, y, 203, y) + " keyup ctrl"));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  moved = project_edits();
  EXPECT_EQ(moved.substr(0, 14), "b:0-10 a:10-20") << moved;
  EXPECT_EQ(moved.substr(moved.find("| ") + 2),
            original.substr(original.find("| ") + 2))
      << moved;
  ASSERT_TRUE(undo());
  EXPECT_EQ(project_edits(), original);
}

// Media from the asset window: the asset window's thread sets the drag,
// moves the pointer and calls the main window with its lock held. The
// highlight is the inverted outline where the drop lands.
TEST_F(CanvasMouse, MediaDropsSnapAndHighlight) {
  Asset *c = add_asset(tone("c.wav", 660, 5));
  std::string original = project_edits();
  int y = row(1);
  int top = track(1)->y_pixel;
  struct Case {
    const char *what;
    int x;
    int insertion;
    int outline_x;
    const char *second_track;
  } cases[] = {
      // Within 7 pixels of the boundary at 10 s: inserted there.
      {"at a boundary", 104, 1, 100 - 25, "a:0-10 c:10-15 b:15-25"},
      // Free space after the material, centred on the pointer.
      {"over free space", 400, 0, 375, "a:0-10 b:10-20 -:20-37.5 c:37.5-42.5"},
      // At the project's start: inserted at 0.
      {"at the start", 0, 1, -25, "c:0-5 a:5-15 b:15-25"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    tltest::Picture before;
    locked([&] {
      before = read_window(canvas);
      session->current_operation = DRAG_ASSET;
      session->drag_assets->append(c);
      return true;
    });
    ASSERT_TRUE(mouse("mousemove --window WID " + std::to_string(k.x) + " " +
                      std::to_string(y)));
    tltest::Picture during;
    int64_t position = -2;
    int insertion = -1;
    locked([&] {
      mwindow.gui->drag_motion();
      during = read_window(canvas);
      position = canvas->get_drop_position(&insertion, nullptr, 5 * RATE);
      return true;
    });
    EXPECT_EQ(insertion, k.insertion);
    EXPECT_EQ(session->track_highlighted, track(1));
    int mid = top + track(1)->vertical_span(mwindow.theme) / 2;
    int ox = std::max(k.outline_x, 0);
    if (k.outline_x >= 0) {
      EXPECT_EQ(during.at(ox, mid), before.at(ox, mid) ^ 0xffffff)
          << "outline at " << ox;
    }
    // Between the outlines nothing is inverted.
    EXPECT_EQ(during.at(ox + 10, mid), before.at(ox + 10, mid));
    int result = 0;
    locked([&] {
      result = mwindow.gui->drag_stop();
      session->drag_assets->total = 0;
      session->current_operation = DRAG_IDLE;
      return true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(session->track_highlighted, nullptr);
    std::string now = project_edits();
    std::string second = now.substr(now.find("| ") + 2);
    EXPECT_EQ(second.substr(0, strlen(k.second_track)), k.second_track)
        << now << " at " << position;
    ASSERT_TRUE(undo());
    EXPECT_EQ(project_edits(), original);
  }
}

// Off the canvas, over the patch bay, media goes to the track of the patch
// under the pointer, inserted at the start; below the last patch the drop
// is left to the other windows.
TEST_F(CanvasMouse, MediaDroppedOnAPatchGoesToItsTrack) {
  Asset *c = add_asset(tone("c.wav", 660, 5));
  std::string original = project_edits();
  PatchBay *patchbay = mwindow.gui->patchbay;
  ASSERT_TRUE(patchbay);
  struct Case {
    const char *what;
    int y;
    int track;  // -1: none
  } cases[] = {
      {"first patch", track(0)->y_pixel + 5, 0},
      {"second patch",
       track(1)->y_pixel + track(1)->vertical_span(mwindow.theme) - 2, 1},
      {"below the patches", patchbay->get_h() - 3, -1},
  };
  ASSERT_GT(cases[2].y,
            track(1)->y_pixel + track(1)->vertical_span(mwindow.theme));
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(xdotool(
        patchbay, "mousemove --sync --window WID 20 " + std::to_string(k.y)));
    int result = -1;
    locked([&] {
      session->current_operation = DRAG_ASSET;
      session->drag_assets->append(c);
      mwindow.gui->drag_motion();
      EXPECT_EQ(session->track_highlighted,
                k.track < 0 ? nullptr : track(k.track));
      EXPECT_EQ(session->edit_highlighted, nullptr);
      result = mwindow.gui->drag_stop();
      session->drag_assets->total = 0;
      session->current_operation = DRAG_IDLE;
      return true;
    });
    std::string now = project_edits();
    if (k.track < 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(now, original);
      continue;
    }
    EXPECT_EQ(result, 1);
    std::string edits_of = k.track ? now.substr(now.find("| ") + 2) : now;
    const std::string inserted = "c:0-5 a:5-15 b:15-25";
    EXPECT_EQ(edits_of.substr(0, inserted.size()), inserted) << now;
    ASSERT_TRUE(undo());
    EXPECT_EQ(project_edits(), original);
  }
}

// Media without a part for the track is refused: nothing is pasted and
// the drop counts as taken.
TEST_F(CanvasMouse, VideoOnlyMediaIsRefusedOnAnAudioTrack) {
  Asset *video = edl->assets->update(dir.file("pictures.mov").c_str());
  video->audio_data = 0;
  video->video_data = 1;
  video->frame_rate = 10;
  video->video_length = 20;
  std::string original = project_edits();
  ASSERT_TRUE(mouse("mousemove --window WID 104 " + std::to_string(row(0))));
  int result = 0;
  locked([&] {
    session->current_operation = DRAG_ASSET;
    session->drag_assets->append(video);
    mwindow.gui->drag_motion();
    result = mwindow.gui->drag_stop();
    session->drag_assets->total = 0;
    return true;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(operation(), DRAG_IDLE);
  EXPECT_EQ(project_edits(), original);
}

// Hovering sets the pointer: arrows at edit handles, the mode's shape
// elsewhere, the upright arrow over an automation line.
TEST_F(CanvasMouse, HoverSetsThePointerShape) {
  struct Case {
    const char *what;
    int mode, x, fade;
    int cursor;
  } cases[] = {
      {"in handle", 0, 103, 0, LEFT_CURSOR},
      {"out handle", 0, 95, 0, RIGHT_CURSOR},
      {"middle, arrow mode", 0, 50, 0, ARROW_CURSOR},
      {"middle, i-beam mode", 1, 50, 0, IBEAM_CURSOR},
      {"fade line", 0, 300, 1, UPRIGHT_ARROW_CURSOR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int y = row(0);
    locked([&] {
      edl->session->editing_mode = c.mode;
      edl->session->auto_conf->autos[AUTOMATION_FADE] = c.fade;
      if (c.fade) {
        // The default fade of 0 dB lies this far above the band's centre.
        y = canvas->title_height() + track(0)->y_pixel +
            (int)edl->local_session->zoom_track / 2 +
            (int)((80.0f / 86 - 0.5f) * -edl->local_session->zoom_track);
      }
      return true;
    });
    ASSERT_TRUE(mouse("mousemove --window WID " + std::to_string(c.x + 1) +
                      " " + std::to_string(y) + " mousemove --window WID " +
                      std::to_string(c.x) + " " + std::to_string(y)));
    EXPECT_TRUE(wait_for([&] { return canvas->get_cursor() == c.cursor; }))
        << canvas->get_cursor();
  }
}

// Effects from the asset window cover the effect, plug-in set, selection
// or edit under the pointer; an effect for the other data type is refused.
TEST_F(CanvasMouse, EffectDropsCoverTheirTarget) {
  PluginServer gain("Gain", 1, 0, 0), blur("Blur", 0, 1, 0);
  std::string original = project_edits();
  int y = row(1);
  struct Case {
    const char *what;
    PluginServer *server;
    int operation;
    double selection_start, selection_end;
    int taken;
    double start, length;  // -1: no effect made
  } cases[] = {
      {"over an edit", &gain, DRAG_AUDIO_EFFECT, 0, 0, 1, 10, 10},
      {"over the selection", &gain, DRAG_AUDIO_EFFECT, 2, 6, 1, 2, 4},
      {"video effect on audio", &blur, DRAG_VIDEO_EFFECT, 0, 0, 1, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    locked([&] {
      edl->local_session->set_selectionstart(c.selection_start);
      edl->local_session->set_selectionend(c.selection_end);
      session->current_operation = c.operation;
      session->drag_pluginservers->append(c.server);
      return true;
    });
    ASSERT_TRUE(mouse("mousemove --window WID 150 " + std::to_string(y)));
    int result = 0;
    locked([&] {
      mwindow.gui->drag_motion();
      result = mwindow.gui->drag_stop();
      session->drag_pluginservers->total = 0;
      session->current_operation = DRAG_IDLE;
      return true;
    });
    EXPECT_EQ(result, c.taken);
    Track *t = track(1);
    if (c.start < 0) {
      EXPECT_EQ(t->plugin_set.total, 0);
      continue;
    }
    ASSERT_EQ(t->plugin_set.total, 1);
    Plugin *effect = nullptr;
    for (Plugin *p = (Plugin *)t->plugin_set.values[0]->first; p;
         p = (Plugin *)p->next)
      if (p->plugin_type != PLUGIN_TYPE_NONE) effect = p;
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->title, "Gain");
    EXPECT_NEAR(t->from_units(effect->startproject), c.start, 1e-6);
    EXPECT_NEAR(t->from_units(effect->length), c.length, 1e-6);
    ASSERT_TRUE(undo());
    EXPECT_EQ(track(1)->plugin_set.total, 0);
  }
  EXPECT_EQ(project_edits(), original);
}

// A transition lands on the edit under the pointer; away from every
// track the drop is left to the other windows.
TEST_F(CanvasMouse, TransitionDropsOnTheEditUnderThePointer) {
  PluginServer crossfade("Crossfade", 1, 0, 0);
  struct Case {
    const char *what;
    int y;
    int taken;
  } cases[] = {
      {"over the second edit", row(0), 1},
      {"below the tracks", canvas->get_h() - 5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(mouse("mousemove --window WID 150 " + std::to_string(c.y)));
    int result = 0;
    locked([&] {
      session->current_operation = DRAG_AUDIO_TRANSITION;
      session->drag_pluginservers->append(&crossfade);
      mwindow.gui->drag_motion();
      result = mwindow.gui->drag_stop();
      session->drag_pluginservers->total = 0;
      session->current_operation = DRAG_IDLE;
      return true;
    });
    EXPECT_EQ(result, c.taken);
    Edit *second = track(0)->edits->first->next;
    if (!c.taken) {
      EXPECT_FALSE(second->transition);
      continue;
    }
    ASSERT_TRUE(second->transition);
    EXPECT_STREQ(second->transition->title, "Crossfade");
    ASSERT_TRUE(undo());
    EXPECT_FALSE(track(0)->edits->first->next->transition);
  }
}

// An effect on the first track, shown: its out handle trims it, and
// dragged by its middle it moves to the edit under the pointer on the
// other track. Each undoes.
TEST_F(CanvasMouse, EffectsTrimAndMoveOnTheCanvas) {
  locked([&] {
    track(0)->expand_view = 1;
    mwindow.insert_effect("Gain", nullptr, track(0), nullptr, 0, 10,
                          PLUGIN_TYPE_EFFECT);
    edl->tracks->update_y_pixels(mwindow.theme);
    mwindow.undo->capture_state();
    mwindow.gui->update(1, 1, 0, 0, 0, 0, 0);
    return true;
  });
  auto effect_of = [&](Track *t) -> Plugin * {
    for (int i = 0; i < t->plugin_set.total; i++)
      for (Plugin *p = (Plugin *)t->plugin_set.values[i]->first; p;
           p = (Plugin *)p->next)
        if (p->plugin_type != PLUGIN_TYPE_NONE) return p;
    return nullptr;
  };
  int64_t x, y, w, h;
  locked([&] {
    canvas->plugin_dimensions(effect_of(track(0)), x, y, w, h);
    return true;
  });
  ASSERT_EQ(x, 0);
  ASSERT_EQ(w, 100);
  int effect_y = (int)(y + h / 2);
  ASSERT_TRUE(mouse(drag(98, effect_y, 50, effect_y)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  Plugin *effect = effect_of(track(0));
  ASSERT_TRUE(effect);
  EXPECT_NEAR(track(0)->from_units(effect->end()), 5.0, 1e-6);
  ASSERT_TRUE(undo());
  EXPECT_NEAR(track(0)->from_units(effect_of(track(0))->end()), 10.0, 1e-6);

  ASSERT_TRUE(mouse(drag(40, effect_y, 150, row(1))));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  EXPECT_FALSE(effect_of(track(0)));
  Plugin *moved = effect_of(track(1));
  ASSERT_TRUE(moved);
  EXPECT_NEAR(track(1)->from_units(moved->startproject), 10.0, 1e-6);
  ASSERT_TRUE(undo());
  EXPECT_TRUE(effect_of(track(0)));
  EXPECT_FALSE(effect_of(track(1)));
}

// A left press stops playback through the main transport before it acts,
// without showing the frame again: it waits, with the window unlocked for
// the tracking thread, until the tracking has stopped.
TEST_F(CanvasMouse, LeftPressStopsPlaybackFirst) {
  vztest::QueueEngine engine;
  locked([&] {
    edl->session->editing_mode = 1;  // a press on an edit starts a selection
    mwindow.gui->mbuttons->transport->set_engine(&engine);
    return true;
  });
  engine.in_hand(TRANSPORT_PLAY);
  // The playback's tracking runs until the test lets it stop.
  struct HeldTracking {
    Condition *done;
    void stop() {
      if (done) done->unlock();
      done = nullptr;
    }
    ~HeldTracking() { stop(); }
  } tracking{engine.tracking_done};
  tracking.done->lock("test");
  ASSERT_TRUE(xdotool(canvas, "mousemove --window WID 150 " +
                                  std::to_string(row(0)) + " click 1"));
  for (int i = 0; i < 500 && engine.queued() != TRANSPORT_STOP; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(engine.queued(), TRANSPORT_STOP);
  double waiting_at = -1;
  auto reader = std::async(std::launch::async, [&] {
    return locked([&] {
      waiting_at = edl->local_session->get_selectionstart(1);
      return true;
    });
  });
  EXPECT_EQ(reader.wait_for(std::chrono::seconds(2)), std::future_status::ready)
      << "the press holds the window's lock while it waits";
  tracking.stop();
  reader.get();
  EXPECT_EQ(waiting_at, 0.0) << "the press went on before the tracking stopped";
  EXPECT_TRUE(wait_for(
      [&] { return edl->local_session->get_selectionstart(1) == 15.0; }));
  // The stop is the last command: no frame is drawn again after it.
  EXPECT_EQ(engine.queued(), TRANSPORT_STOP);
  locked([&] {
    mwindow.gui->mbuttons->transport->set_engine(nullptr);
    return true;
  });
}

// A right press opens, at the pointer, the menu of what lies under it:
// an effect, a transition, an automation or effect keyframe, or else the
// track. The menu holds that object, and an item chosen from it acts on
// it.
TEST_F(CanvasMouse, RightClickOpensTheMenuOfWhatIsUnderIt) {
  MWindowGUI *gui = mwindow.gui;
  Plugin *effect = nullptr;
  Transition *transition = nullptr;
  Auto *effect_key = nullptr, *fade_key = nullptr;
  FloatAutos *fade = (FloatAutos *)track(0)->automation->autos[AUTOMATION_FADE];
  locked([&] {
    AutoConf *conf = edl->session->auto_conf;
    conf->transitions = 1;
    conf->plugins = 1;
    conf->autos[AUTOMATION_FADE] = 1;
    track(0)->expand_view = 1;
    // Long enough that its show and on switches, at its right end, leave
    // the points clicked below free.
    effect = mwindow.insert_effect("Gain", nullptr, track(0), nullptr, 0, 20,
                                   PLUGIN_TYPE_EFFECT);
    effect_key = effect->keyframes->insert_auto(8 * RATE);
    transition = track(1)->edits->first->next->insert_transition("Crossfade");
    transition->length = RATE;
    fade_key = fade->add_auto(30 * RATE, -20);
    fade->add_auto(40 * RATE, -20);
    edl->tracks->update_y_pixels(mwindow.theme);
    mwindow.undo->capture_state();
    mwindow.gui->update(1, 1, 0, 0, 0, 0, 0);
    return true;
  });
  ASSERT_TRUE(effect && effect->on);
  // Canvas points: the middle of the effect bar and of the transition
  // box, the effect keyframe's icon, the fade keyframe and a bare edit.
  int effect_y = 0, transition_x = 0, transition_y = 0, icon_y = 0, icon_w = 0;
  locked([&] {
    int64_t x, y, w, h;
    canvas->plugin_dimensions(effect, x, y, w, h);
    effect_y = (int)(y + h / 2);
    icon_w = canvas->keyframe_pixmap->get_w();
    icon_y = effect_y;
    canvas->edit_dimensions(track(1)->edits->first->next, x, y, w, h);
    canvas->get_transition_coords(x, y, w, h);
    transition_x = (int)(x + w / 2);
    transition_y = (int)(y + h / 2);
    return true;
  });
  ASSERT_LT(icon_w, 40);
  int fade_y = canvas->title_height() + track(0)->y_pixel +
               (int)edl->local_session->zoom_track / 2 +
               (int)((60.0 / 86 - 0.5) * -edl->local_session->zoom_track);
  Track *second = track(1);

  auto open_menu = [&] {
    for (GX_PopupMenu *menu :
         {(GX_PopupMenu *)gui->edit_menu, (GX_PopupMenu *)gui->plugin_menu,
          (GX_PopupMenu *)gui->transition_menu,
          (GX_PopupMenu *)gui->keyframe_menu})
      if (menu->popup_down) return menu;
    return (GX_PopupMenu *)nullptr;
  };
  struct Case {
    const char *what;
    int x, y;
    GX_PopupMenu *menu;
    std::function<bool()> holds;
    int item;
    std::function<bool()> acted;
  } cases[] = {
      {"effect", 50, effect_y, gui->plugin_menu,
       [&] { return gui->plugin_menu->plugin == effect; }, 3,  // On
       [&] { return effect->on == 0; }},
      {"transition", transition_x, transition_y, gui->transition_menu,
       [&] { return gui->transition_menu->transition == transition; },
       3,  // Detach
       [&] { return !second->edits->first->next->transition; }},
      {"effect keyframe", 80 + icon_w / 2, icon_y, gui->keyframe_menu,
       [&] {
         return gui->keyframe_menu->keyframe_plugin == effect &&
                gui->keyframe_menu->keyframe_auto == effect_key &&
                !gui->keyframe_menu->keyframe_autos;
       },
       0,  // Delete keyframe
       [&] {
         for (Auto *k = effect->keyframes->first; k; k = k->next)
           if (k->position == 8 * RATE) return false;
         return true;
       }},
      {"fade keyframe", 300, fade_y, gui->keyframe_menu,
       [&] {
         return gui->keyframe_menu->keyframe_auto == fade_key &&
                gui->keyframe_menu->keyframe_autos == fade &&
                !gui->keyframe_menu->keyframe_plugin &&
                edl->local_session->get_selectionstart(1) == 30.0;
       },
       0,  // Delete keyframe
       [&] {
         return fade->first == fade->last && fade->first->position == 40 * RATE;
       }},
      {"edit", 50, row(1), gui->edit_menu,
       [&] { return gui->edit_menu->track == second; }, 1,  // Move up
       [&] { return edl->tracks->first == second; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(mouse("mousemove --window WID " + std::to_string(c.x) + " " +
                      std::to_string(c.y) + " click 3"));
    ASSERT_TRUE(wait_for([&] { return open_menu() != nullptr; }, 2000));
    GX_MenuPopup *popup = c.menu->menu_popup;
    int pointer_x = 0, pointer_y = 0;
    locked([&] {
      EXPECT_EQ(open_menu(), c.menu);
      EXPECT_TRUE(c.holds());
      pointer_x = canvas->get_abs_cursor_x(0);
      pointer_y = canvas->get_abs_cursor_y(0);
      return true;
    });
    // Opened at the pointer: its corner 10 pixels left of it.
    EXPECT_EQ(popup->x, pointer_x - 10);
    EXPECT_EQ(popup->y, pointer_y);
    EXPECT_EQ(session->current_operation, DRAG_IDLE);
    GX_MenuItem *item = c.menu->get_item(c.item);
    ASSERT_TRUE(mouse("mousemove --window " +
                      std::to_string((unsigned long)popup->get_popup()->win) +
                      " 20 " + std::to_string(item->y + item->h / 2) +
                      " click 1"));
    EXPECT_TRUE(wait_for([&] { return !open_menu() && c.acted(); }, 2000));
  }
}

class CanvasKeyframes : public CanvasMouse {
 protected:
  void SetUp() override {
    CanvasMouse::SetUp();
    if (IsSkipped()) return;
    locked([&] {
      edl->session->auto_conf->autos[AUTOMATION_FADE] = 1;
      edl->local_session->automation_mins[AUTOGROUPTYPE_AUDIO_FADE] = -80;
      edl->local_session->automation_maxs[AUTOGROUPTYPE_AUDIO_FADE] = 6;
      canvas->draw(0, 1);
      canvas->flash();
      return true;
    });
  }
  FloatAutos *fade(int number) {
    return (FloatAutos *)track(number)->automation->autos[AUTOMATION_FADE];
  }
  int count(int number) {
    int n = 0;
    for (Auto *k = fade(number)->first; k; k = k->next) n++;
    return n;
  }
  // The row of VALUE on track NUMBER's fade curve.
  int value_row(int number, float value) {
    int center = canvas->title_height() + track(number)->y_pixel +
                 (int)edl->local_session->zoom_track / 2;
    float fraction = (value + 80) / 86;
    return center + (int)((fraction - 0.5) * -edl->local_session->zoom_track);
  }
};

// The fade curve is drawn in its slot's white with a black shadow one row
// below, flat before the first keyframe and after the last and following
// the interpolated value between them.
TEST_F(CanvasKeyframes, FadeCurveIsDrawnWithItsShadow) {
  tltest::Picture picture;
  std::vector<std::pair<int, float>> columns;
  locked([&] {
    FloatAuto *first = (FloatAuto *)fade(0)->insert_auto(100 * RATE / 10);
    first->value = 0;
    FloatAuto *last = (FloatAuto *)fade(0)->insert_auto(500 * RATE / 10);
    last->value = -40;
    for (int x : {20, 60, 200, 300, 420, 560, 700}) {
      FloatAuto *previous = nullptr, *next = nullptr;
      columns.push_back(
          {x, fade(0)->get_value(x * RATE / 10, PLAY_FORWARD, previous, next)});
    }
    canvas->draw(0, 1);
    canvas->flash();
    picture = read_window(canvas);
    return true;
  });
  ASSERT_GT(picture.w, 700);
  for (auto [x, value] : columns) {
    SCOPED_TRACE(x);
    int y = value_row(0, value);
    EXPECT_EQ(picture.at(x, y), 0xffffffu) << value;
    EXPECT_EQ(picture.at(x, y + 1), 0x000000u) << value;
  }
  // The flat ends lie on their keyframes' rows.
  EXPECT_LT(value_row(0, 0), value_row(0, -40));
}

// Hover tests on the default fade line: the line is hit from 4 pixels
// above to 3 below; a track that is not armed is never hit.
TEST_F(CanvasKeyframes, LineHitTest) {
  int y = value_row(0, 0);
  struct Case {
    int dy;
    int armed;
    int hit;
  } cases[] = {{0, 1, 1},  {-4, 1, 1}, {3, 1, 1},
               {-5, 1, 0}, {4, 1, 0},  {0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dy);
    int hit = 0;
    locked([&] {
      track(0)->record = c.armed;
      int new_cursor = 0, update = 0, rerender = 0;
      hit = canvas->do_keyframes(300, y + c.dy, 0, 0, new_cursor, update,
                                 rerender);
      return true;
    });
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(count(0), 0);
  }
}

// A click on the line inserts a keyframe, a drag moves it down; the
// ganged second track follows; one undo takes both back.
TEST_F(CanvasKeyframes, InsertAndMoveWithGangedTrack) {
  int y = value_row(0, 0);
  int zoom = (int)edl->local_session->zoom_track;
  ASSERT_TRUE(mouse(drag(300, y, 320, y + zoom / 2)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  ASSERT_EQ(count(0), 1);
  ASSERT_EQ(count(1), 1);
  FloatAuto *key = (FloatAuto *)fade(0)->first;
  FloatAuto *gang = (FloatAuto *)fade(1)->first;
  EXPECT_EQ(key->position, 320 * RATE / 10);
  EXPECT_NEAR(key->value, -43, 1.0);
  EXPECT_EQ(gang->position, key->position);
  EXPECT_NEAR(gang->value, key->value, 1e-3);
  ASSERT_TRUE(undo());
  EXPECT_EQ(count(0), 0);
  EXPECT_EQ(count(1), 0);

  // Not ganged: the other track stays.
  locked([&] {
    track(1)->gang = 0;
    return true;
  });
  ASSERT_TRUE(mouse(drag(300, y, 300, y + zoom / 4)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  EXPECT_EQ(count(0), 1);
  EXPECT_EQ(count(1), 0);
}

// A keyframe dragged onto its neighbour's position is removed at the
// release.
TEST_F(CanvasKeyframes, DraggedOntoANeighbourItIsDeleted) {
  locked([&] {
    track(1)->gang = 0;
    fade(0)->add_auto(300 * RATE / 10, -20);
    fade(0)->add_auto(400 * RATE / 10, -20);
    // The history starts from the project with these keyframes.
    mwindow.undo->capture_state();
    canvas->draw_overlays();
    canvas->flash();
    return true;
  });
  int y = value_row(0, -20);
  ASSERT_TRUE(mouse(drag(400, y, 300, y)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  EXPECT_EQ(count(0), 1);
  EXPECT_EQ(fade(0)->first->position, 300 * RATE / 10);
  ASSERT_TRUE(undo());
  EXPECT_EQ(count(0), 2);
}

// Shift snaps a dragged keyframe to a neighbour's value, or to the
// list's default when it has none.
TEST_F(CanvasKeyframes, ShiftDragSnapsTheValue) {
  locked([&] {
    track(1)->gang = 0;
    fade(0)->add_auto(300 * RATE / 10, -20);
    canvas->draw_overlays();
    canvas->flash();
    return true;
  });
  int y = value_row(0, -20);
  ASSERT_TRUE(
      mouse("keydown shift " + drag(300, y, 300, y + 10) + " keyup shift"));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  ASSERT_EQ(count(0), 1);
  EXPECT_FLOAT_EQ(((FloatAuto *)fade(0)->first)->value, fade(0)->default_value);
}

// A click on the mute line adds a keyframe with the line's value; a drag
// upward turns it on. Only after the release is there an undo step.
TEST_F(CanvasKeyframes, MuteStepLineTakesKeyframes) {
  locked([&] {
    edl->session->auto_conf->autos[AUTOMATION_MUTE] = 1;
    edl->session->auto_conf->autos[AUTOMATION_FADE] = 0;
    canvas->draw_overlays();
    canvas->flash();
    return true;
  });
  Autos *mute = track(0)->automation->autos[AUTOMATION_MUTE];
  int zoom = (int)edl->local_session->zoom_track;
  int center = canvas->title_height() + track(0)->y_pixel + zoom / 2;
  int off = center + (int)(0.4 * zoom);
  ASSERT_TRUE(mouse(drag(300, off, 300, off - zoom)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  ASSERT_TRUE(mute->first);
  EXPECT_EQ(mute->first->position, 300 * RATE / 10);
  EXPECT_EQ(((IntAuto *)mute->first)->value, 1);
  ASSERT_TRUE(undo());
  EXPECT_FALSE(track(0)->automation->autos[AUTOMATION_MUTE]->first);
}

// An icon keyframe moves only once the pointer has travelled more than 8
// pixels; pressing it moves the insertion point to it.
TEST_F(CanvasKeyframes, PanKeyframesWaitForTheThreshold) {
  locked([&] {
    edl->session->auto_conf->autos[AUTOMATION_PAN] = 1;
    edl->session->auto_conf->autos[AUTOMATION_FADE] = 0;
    track(0)->automation->autos[AUTOMATION_PAN]->insert_auto(300 * RATE / 10);
    mwindow.undo->capture_state();
    canvas->draw_overlays();
    canvas->flash();
    return true;
  });
  Autos *pan = track(0)->automation->autos[AUTOMATION_PAN];
  int center = canvas->title_height() + track(0)->y_pixel +
               (int)edl->local_session->zoom_track / 2;
  struct Case {
    const char *what;
    int to_x;
    int64_t position;
  } cases[] = {
      {"within the threshold", 306, 300 * RATE / 10},
      {"beyond it", 350, 350 * RATE / 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(mouse(drag(300, center, c.to_x, center)));
    ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
    ASSERT_TRUE(pan->first);
    EXPECT_EQ(pan->first->position, c.position);
    EXPECT_NEAR(edl->local_session->selectionstart, (double)c.position / RATE,
                1e-6);
  }
}

// With Ctrl only the control points are grabbed: the in point is
// dragged right and stops at the keyframe, never after it.
TEST_F(CanvasKeyframes, CtrlDragsTheInControlPoint) {
  locked([&] {
    track(1)->gang = 0;
    FloatAuto *key = fade(0)->add_auto(300 * RATE / 10, -20);
    key->control_in_position = -10 * RATE / 10;
    mwindow.undo->capture_state();
    canvas->draw_overlays();
    canvas->flash();
    return true;
  });
  int y = value_row(0, -20);
  ASSERT_TRUE(mouse("keydown ctrl " + drag(290, y, 320, y) + " keyup ctrl"));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  ASSERT_EQ(count(0), 1);
  FloatAuto *key = (FloatAuto *)fade(0)->first;
  EXPECT_EQ(key->position, 300 * RATE / 10);
  EXPECT_EQ(key->control_in_position, 0);
  EXPECT_NEAR(key->value, -20, 1e-3);
  ASSERT_TRUE(undo());
  EXPECT_EQ(((FloatAuto *)fade(0)->first)->control_in_position,
            -10 * RATE / 10);
}

// Effect keyframes on an expanded track move in time once dragged past
// the threshold; the move is one undo step.
TEST_F(CanvasKeyframes, EffectKeyframesMoveInTime) {
  Plugin *effect = nullptr;
  locked([&] {
    edl->session->auto_conf->autos[AUTOMATION_FADE] = 0;
    edl->session->auto_conf->plugins = 1;
    track(0)->expand_view = 1;
    effect = mwindow.insert_effect("Gain", nullptr, track(0), nullptr, 0, 20,
                                   PLUGIN_TYPE_EFFECT);
    effect->keyframes->insert_auto(50 * RATE / 10);
    edl->tracks->update_y_pixels(mwindow.theme);
    mwindow.undo->capture_state();
    mwindow.gui->update(1, 1, 0, 0, 0, 0, 0);
    return true;
  });
  ASSERT_TRUE(effect);
  int row_center = canvas->title_height() + track(0)->y_pixel +
                   (int)edl->local_session->zoom_track +
                   canvas->plugin_row_height() / 2;
  ASSERT_TRUE(mouse(drag(52, row_center, 82, row_center)));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  Auto *key = nullptr;
  for (Auto *k = effect->keyframes->first; k; k = k->next)
    if (k->position > 0) key = k;
  ASSERT_TRUE(key);
  EXPECT_EQ(key->position, 80 * RATE / 10);
  EXPECT_NEAR(edl->local_session->selectionstart, 8.0, 1e-6);
  ASSERT_TRUE(undo());
  Plugin *restored = (Plugin *)track(0)->plugin_set.values[0]->first;
  while (restored && restored->plugin_type == PLUGIN_TYPE_NONE)
    restored = (Plugin *)restored->next;
  ASSERT_TRUE(restored);
  bool back = false;
  for (Auto *k = restored->keyframes->first; k; k = k->next)
    back = back || k->position == 50 * RATE / 10;
  EXPECT_TRUE(back);
}

// Thirteen hours in, past 2^31 samples, a keyframe drags from where it is.
TEST_F(CanvasKeyframes, KeyframesFarIntoTheProjectDragFromTheirPlace) {
  int64_t far = 13LL * 3600 * RATE;
  ASSERT_GT(far, (int64_t)INT32_MAX);
  locked([&] {
    track(1)->gang = 0;
    edl->local_session->view_start = far / (RATE / 10) - 100;
    fade(0)->add_auto(far, -20);
    canvas->draw(0, 1);
    canvas->flash();
    return true;
  });
  int y = value_row(0, -20);
  ASSERT_TRUE(mouse("mousemove --window WID 100 " + std::to_string(y) +
                    " mousedown 1 sleep 0.15 mousemove --window WID 105 " +
                    std::to_string(y) +
                    " sleep 0.15 mousemove --window WID 110 " +
                    std::to_string(y) + " sleep 0.15"));
  EXPECT_TRUE(wait_for([&] { return operation() == DRAG_FADE_KEY; }));
  EXPECT_EQ(session->drag_start_position, far);
  ASSERT_TRUE(mouse("mouseup 1"));
  ASSERT_TRUE(wait_for([&] { return operation() == DRAG_IDLE; }));
  ASSERT_EQ(count(0), 1);
  EXPECT_EQ(fade(0)->first->position, far + 10 * RATE / 10);
  EXPECT_NEAR(((FloatAuto *)fade(0)->first)->value, -20, 0.5);
}

}  // namespace
