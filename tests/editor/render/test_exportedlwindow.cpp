// The edit-list export dialog driven with xdotool under a private X
// server: a typed path and a clicked track write the same file the writer
// makes on its own, an existing file brings the overwrite question, and
// declining it brings the dialog back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/model/atrack.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edits.h"
#include "editor/model/edlsession.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/exportedl.h"
#include "editor/render/exportedlwindow.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxrecentlist.h"

namespace {

const char kDialog[] = "Vizavuv: Export EDL";
const char kQuestion[] = "Vizavuv: File Exists";

// A project of an audio track and a video track of two cuts at 25 fps.
struct ExportSetup {
  ExportSetup() : defaults(dir.file("defaults.rc").c_str()) {
    top.edl.session->frame_rate = 25;
    Track *audio = top.edl.tracks->add_audio_track(0, nullptr);
    snprintf(audio->title, sizeof(audio->title), "Dialogue");
    Track *video = top.edl.tracks->add_video_track(0, nullptr);
    snprintf(video->title, sizeof(video->title), "Pictures");
    while (video->edits->first) delete video->edits->first;
    Asset *asset = top.edl.assets->update("/media/tape1.mov");
    asset->video_data = 1;
    asset->frame_rate = 25;
    snprintf(asset->reel_name, sizeof(asset->reel_name), "tape1");
    const int64_t spans[][3] = {{0, 0, 50}, {10, 50, 25}};
    for (auto &s : spans) {
      Edit *e = video->edits->append_new_edit();
      e->asset = asset;
      e->startsource = s[0];
      e->startproject = s[1];
      e->length = s[2];
    }
    mwindow.defaults = &defaults;
    mwindow.edl = &top.edl;
  }
  ~ExportSetup() {
    mwindow.defaults = nullptr;
    mwindow.edl = nullptr;
  }

  // What the writer makes of track NUMBER on its own.
  std::string golden(int number) {
    ExportEDLAsset writer(nullptr, &top.edl);
    snprintf(writer.path, sizeof(writer.path), "%s", dir.file("golden.edl").c_str());
    writer.track_number = number;
    EXPECT_EQ(writer.export_it(), 0);
    std::string text;
    vztest::read_file(writer.path, text);
    return text;
  }

  vztest::TempDir dir;
  vztest::TopEDL top;
  GX_Hash defaults;
  MWindow mwindow;
};

// Waits for the export thread to end.
bool finished(ExportEDL &exportedl) {
  for (int i = 0; i < 500 && exportedl.running(); i++) usleep(10000);
  return !exportedl.running();
}

// Widget positions inside the open dialog, read under its lock.
struct DialogPoints {
  int path_x, path_y, row_x, row_y[2], ok_x, ok_y, cancel_x, cancel_y;
};

bool points(ExportEDL &exportedl, DialogPoints &p) {
  exportedl.window_lock->lock("test");
  ExportEDLWindow *w = exportedl.get_window();
  if (w) {
    w->lock_window("test");
    p.path_x = w->path_textbox->get_x() + 20;
    p.path_y = w->path_textbox->get_y() + 10;
    ExportEDLWindowTrackList *list = w->track_list;
    p.row_x = list->get_x() + 60;
    for (int i = 0; i < 2 && i < w->items_tracks[0].total; i++)
      p.row_y[i] = list->get_y() + list->get_item_y(w->items_tracks[0].values[i]) +
                   list->get_item_h(w->items_tracks[0].values[i]) / 2;
    p.ok_x = w->ok_button->get_x() + w->ok_button->get_w() / 2;
    p.ok_y = w->ok_button->get_y() + w->ok_button->get_h() / 2;
    p.cancel_x = w->cancel_button->get_x() + w->cancel_button->get_w() / 2;
    p.cancel_y = w->cancel_button->get_y() + w->cancel_button->get_h() / 2;
    w->unlock_window();
  }
  exportedl.window_lock->unlock();
  return w != nullptr;
}

class ExportEDLDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_REQUIRE_PROGRAM("xwininfo");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  vztest::XvfbServer server;
};

TEST_F(ExportEDLDialog, TypedPathAndChosenTrackWriteTheTrack) {
  ExportSetup setup;
  std::string out = setup.dir.file("cut.edl");
  ExportEDL exportedl(&setup.mwindow);
  exportedl.start_interactive();
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  // Centred, at its fixed size.
  xdriver::Geometry g = xdriver::geometry(id);
  EXPECT_EQ(g.w, 410);
  EXPECT_EQ(g.h, 400);
  EXPECT_EQ(g.x, 1024 / 2 - 205);
  EXPECT_EQ(g.y, 768 / 2 - 200);
  // A second start while open makes no second dialog.
  exportedl.start_interactive();

  DialogPoints p;
  ASSERT_TRUE(points(exportedl, p));
  // The first row is chosen when no track was chosen before.
  exportedl.window_lock->lock("test");
  EXPECT_EQ(exportedl.get_window()->track_list->get_selection_number(0, 0), 0);
  EXPECT_STREQ(exportedl.get_window()->items_tracks[1].values[1]->get_text(), "Pictures");
  exportedl.window_lock->unlock();

  xdriver::click(id, p.path_x, p.path_y);
  xdriver::type(out);
  xdriver::click(id, p.row_x, p.row_y[1]);
  xdriver::click(id, p.ok_x, p.ok_y);
  ASSERT_TRUE(finished(exportedl));
  EXPECT_EQ(exportedl.result, 0);

  std::string written;
  ASSERT_TRUE(vztest::read_file(out, written));
  EXPECT_EQ(written, setup.golden(1));
  EXPECT_EQ(written,
            "TITLE: Zarorud   FORMAT: CMX 3600 4-Ch\n"
            "001 tape1    V    C        00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00\n"
            "002 tape1    V    C        00:00:00:10 00:00:01:10 00:00:02:00 00:00:03:00\n");
  // The settings and the recent path are kept for the next time.
  EXPECT_EQ(setup.defaults.get("EDLEXPORT_TRACKNUMBER", -5), 1);
  char text[2048] = "";
  setup.defaults.get("EDLEXPORT_PATH", text);
  EXPECT_EQ(std::string(text), out);
  GX_RecentList recent("EDLPATH", &setup.defaults);
  ASSERT_GE(recent.load_items(nullptr), 1);
  EXPECT_EQ(std::string(recent.items.values[0]->get_text()), out);
}

TEST_F(ExportEDLDialog, ExistingFileAsksAndDecliningReturnsToTheDialog) {
  ExportSetup setup;
  std::string out = setup.dir.file("kept.edl");
  ASSERT_TRUE(vztest::write_file(out, std::string("keep me\n")));
  setup.defaults.update("EDLEXPORT_PATH", out.c_str());
  setup.defaults.update("EDLEXPORT_TRACKNUMBER", 1);

  ExportEDL exportedl(&setup.mwindow);
  exportedl.start_interactive();
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  DialogPoints p;
  ASSERT_TRUE(points(exportedl, p));
  xdriver::click(id, p.ok_x, p.ok_y);

  // Declined: the file stays and the dialog comes back as it was.
  std::string question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty());
  ASSERT_TRUE(xdriver::window_gone(kDialog));
  xdriver::key("Escape");
  ASSERT_TRUE(xdriver::window_gone(kQuestion));
  id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  std::string kept;
  vztest::read_file(out, kept);
  EXPECT_EQ(kept, "keep me\n");
  exportedl.window_lock->lock("test");
  EXPECT_STREQ(exportedl.get_window()->path_textbox->get_text(), out.c_str());
  EXPECT_EQ(exportedl.get_window()->track_list->get_selection_number(0, 0), 1);
  exportedl.window_lock->unlock();

  // Agreed: the file is replaced by the track's list.
  ASSERT_TRUE(points(exportedl, p));
  xdriver::click(id, p.ok_x, p.ok_y);
  question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty());
  xdriver::key("Return");
  ASSERT_TRUE(finished(exportedl));
  std::string written;
  vztest::read_file(out, written);
  EXPECT_EQ(written, setup.golden(1));
}

TEST_F(ExportEDLDialog, CancelWritesNothingAndMissingTrackIsReported) {
  ExportSetup setup;
  std::string out = setup.dir.file("none.edl");
  setup.defaults.update("EDLEXPORT_PATH", out.c_str());
  ExportEDL exportedl(&setup.mwindow);

  // Cancel keeps the chosen track but writes nothing.
  exportedl.start_interactive();
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  DialogPoints p;
  ASSERT_TRUE(points(exportedl, p));
  xdriver::click(id, p.row_x, p.row_y[1]);
  xdriver::click(id, p.cancel_x, p.cancel_y);
  ASSERT_TRUE(finished(exportedl));
  EXPECT_NE(access(out.c_str(), F_OK), 0);
  EXPECT_EQ(setup.defaults.get("EDLEXPORT_TRACKNUMBER", -5), 1);

  // A project without tracks: OK reports instead of crashing, and the
  // thread ends; no file is left behind.
  while (setup.top.edl.tracks->first) delete setup.top.edl.tracks->first;
  exportedl.start_interactive();
  id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(points(exportedl, p));
  xdriver::click(id, p.ok_x, p.ok_y);
  ASSERT_TRUE(finished(exportedl));
  EXPECT_EQ(exportedl.result, 1);
  EXPECT_NE(access(out.c_str(), F_OK), 0);
}

}  // namespace

namespace {

TEST_F(ExportEDLDialog, MenuItemOpensOneDialogOnItsOwnThread) {
  ExportSetup setup;
  ExportEDLItem item(&setup.mwindow);
  EXPECT_STREQ(item.get_text(), "Export EDL...");
  item.handle_event();
  ASSERT_TRUE(setup.mwindow.exportedl);
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  // Chosen again while open: still one dialog, and this thread is free.
  item.handle_event();
  std::string out;
  vztest::run_command("xdotool search --onlyvisible --name '^Vizavuv: Export EDL$'", &out);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  DialogPoints p;
  ASSERT_TRUE(points(*setup.mwindow.exportedl, p));
  xdriver::click(id, p.cancel_x, p.cancel_y);
  ASSERT_TRUE(finished(*setup.mwindow.exportedl));
  delete setup.mwindow.exportedl;
  setup.mwindow.exportedl = nullptr;
}

}  // namespace
