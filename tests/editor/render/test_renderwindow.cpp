// The render dialog under a private X server, driven as a user would: it
// opens on the settings of the last render, a chosen profile changes the
// range and the format block at once, "Save profile" keeps the typed name,
// Cancel renders nothing but keeps the settings, and OK over an existing
// file asks first; declining keeps the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/fileio/file.h"
#include "editor/fileio/formattools.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/render/render.h"
#include "editor/render/renderwindow.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxtitle.h"

namespace {

const char kDialog[] = "Vizavuv: Render";
const char kQuestion[] = "Vizavuv: File Exists";

// A controller without a main window around a one-second tone project.
struct DialogSetup {
  DialogSetup() : defaults(dir.file("defaults.rc").c_str()), project(nullptr) {
    mediatest::init_globals();
    tone = dir.file("tone.wav");
    ok = mediatest::ffmpeg("-f lavfi -i sine=sample_rate=48000:duration=1 -c:a pcm_s16le", tone) &&
         project.add_track(0, tone);
    output = dir.file("out.wav");
    defaults.update("RENDER_PATH", output.c_str());
    defaults.update("RENDER_FORMAT", FILE_WAV);
    defaults.update("RENDER_AUDIO", 1);
    defaults.update("RENDER_VIDEO", 0);
    defaults.update("RENDER_BITS", 16);
    defaults.update("RENDER_STRATEGY", STRATEGY_LABEL_FILES);
    defaults.update("RENDER_RANGE_TYPE", RANGE_WHOLE_PROJECT);
    defaults.update("RENDER_LOADMODE", LOADMODE_NOTHING);
    // A profile of QuickTime over the in/out points.
    defaults.update("RENDER_4_PROFILE_NAME", "points");
    defaults.update("RENDER_4_RANGE_TYPE", RANGE_IN_OUT_POINTS);
    defaults.update("RENDER_4_STRATEGY", STRATEGY_ONE_FILE);
    defaults.update("RENDER_4_FORMAT", FILE_MOV);
    defaults.update("RENDER_4_PATH", dir.file("points.mov").c_str());
    mwindow.defaults = &defaults;
    mwindow.edl = &project.edl;
    mwindow.preferences = &project.preferences;
  }
  ~DialogSetup() {
    mwindow.defaults = nullptr;
    mwindow.edl = nullptr;
    mwindow.preferences = nullptr;
  }

  vztest::TempDir dir;
  GX_Hash defaults;
  renderjob::Project project;
  MWindow mwindow;
  std::string tone, output;
  bool ok = false;
};

bool finished(Render &render) {
  for (int i = 0; i < 1000 && render.running(); i++) usleep(10000);
  return !render.running();
}

// Runs F on the open dialog under its lock; false when none is open.
template <class F>
bool with_dialog(Render &render, F f) {
  render.window_lock->lock("test");
  RenderWindow *w = render.render_window;
  if (w) {
    w->lock_window("test");
    f(w);
    w->unlock_window();
  }
  render.window_lock->unlock();
  return w != nullptr;
}

class RenderDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    VZ_REQUIRE_PROGRAM("xwininfo");
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "no ffmpeg";
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  vztest::XvfbServer server;
};

TEST_F(RenderDialog, ProfilesChangeTheDialogAndCancelRendersNothing) {
  DialogSetup setup;
  ASSERT_TRUE(setup.ok);
  Render render(&setup.mwindow);
  render.start_interactive();
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  // Centred, at its fixed size.
  xdriver::Geometry g = xdriver::geometry(id);
  EXPECT_EQ(g.w, 410);
  EXPECT_EQ(g.h, 455);
  EXPECT_EQ(g.x, 1024 / 2 - 205);
  EXPECT_EQ(g.y, 768 / 2 - 227);

  int name_x = 0, name_y = 0, save_x = 0, save_y = 0;
  ASSERT_TRUE(with_dialog(render, [&](RenderWindow *w) {
    // Label files: the first of them is asked for.
    EXPECT_STREQ(w->file_title->get_text(), "Select the first file to render to:");
    EXPECT_EQ(w->rangeproject->get_value(), 1);
    EXPECT_EQ(w->rangeinout->get_value(), 0);
    EXPECT_STREQ(w->format_tools->format_text->get_text(), File::formattostr(FILE_WAV));
    ASSERT_EQ(w->renderprofile->profiles.total, 1);
    EXPECT_STREQ(w->renderprofile->profiles.values[0]->get_text(), "points");
    // The profile chosen from its list.
    w->renderprofile->profiles.values[0]->set_selected(1);
    w->renderprofile->listbox->handle_event();
    name_x = w->renderprofile->textbox->get_x() + 20;
    name_y = w->renderprofile->textbox->get_y() + 10;
    save_x = w->renderprofile->save_button->get_x() + 10;
    save_y = w->renderprofile->save_button->get_y() + 10;
  }));
  ASSERT_TRUE(with_dialog(render, [&](RenderWindow *w) {
    EXPECT_STREQ(w->renderprofile->textbox->get_text(), "points");
    EXPECT_EQ(w->rangeproject->get_value(), 0);
    EXPECT_EQ(w->rangeinout->get_value(), 1);
    EXPECT_STREQ(w->format_tools->format_text->get_text(), File::formattostr(FILE_MOV));
    EXPECT_EQ(render.range_type, RANGE_IN_OUT_POINTS);
  }));

  // A new name typed and saved takes the first free slot.
  // (The chosen profile's name emptied first, as the user would.)
  with_dialog(render, [&](RenderWindow *w) { w->renderprofile->textbox->update(""); });
  xdriver::click(id, name_x, name_y);
  xdriver::type("second");
  xdriver::click(id, save_x, save_y);
  char name[GX_HASH_VALUE_SIZE] = "";
  for (int i = 0; i < 250 && strcmp(name, "second"); i++) {
    usleep(20000);
    with_dialog(render, [&](RenderWindow *) { setup.defaults.get("RENDER_1_PROFILE_NAME", name); });
  }
  EXPECT_STREQ(name, "second");

  // Cancel: nothing is rendered, the settings chosen are kept.
  xdriver::key(id, "Escape");
  ASSERT_TRUE(finished(render));
  EXPECT_NE(access(setup.output.c_str(), F_OK), 0);
  EXPECT_NE(access(setup.dir.file("points.mov").c_str(), F_OK), 0);
  EXPECT_EQ(setup.defaults.get("RENDER_RANGE_TYPE", -1), RANGE_IN_OUT_POINTS);
  EXPECT_EQ(setup.defaults.get("RENDER_FORMAT", -1), FILE_MOV);
}

TEST_F(RenderDialog, AnExistingFileIsAskedAboutAndKeptWhenDeclined) {
  DialogSetup setup;
  ASSERT_TRUE(setup.ok);
  setup.defaults.update("RENDER_STRATEGY", STRATEGY_ONE_FILE);
  ASSERT_TRUE(vztest::write_file(setup.output, std::string("keep me")));
  Render render(&setup.mwindow);
  render.start_interactive();
  std::string id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  xdriver::key(id, "Return");
  std::string question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty()) << "no overwrite question";
  xdriver::key(question, "Escape");
  ASSERT_TRUE(finished(render));
  std::string kept;
  ASSERT_TRUE(vztest::read_file(setup.output, kept));
  EXPECT_EQ(kept, "keep me");

  // Asked again and agreed to, the file is rendered.
  render.start_interactive();
  id = xdriver::find_window(kDialog);
  ASSERT_FALSE(id.empty());
  xdriver::key(id, "Return");
  question = xdriver::find_window(kQuestion);
  ASSERT_FALSE(question.empty());
  xdriver::key(question, "Return");
  ASSERT_TRUE(finished(render));
  EXPECT_NEAR(atof(mediatest::ffprobe_field(setup.output, -1, "duration").c_str()), 1.0, 1e-6);
}

}  // namespace
