// The viewer of the running program under its own X server: a project
// whose viewer holds a source shows that source as ffmpeg decodes it;
// splice and overwrite from the viewer's keys place the source's in-to-out
// range into the project and can be undone and redone; the to-clip
// dialog gives back a cancelled clip's number and refuses a title that
// another clip has.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// The program on a 1600 x 1200 screen with a 700 x 560 viewer at the top
// left: the theme gives it a 640 x 480 canvas at (0, 0), which fits a
// 320 x 240 output at 4:3 exactly twice. The compositor and the main
// window lie beside and below it.
class ViewerProgram : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1600, 1200)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    ASSERT_TRUE(vztest::write_file(home.file(".razoz/Vizavuv_rc"),
                                   "USE_TIPWINDOW 0\nVWINDOW_X 0\nVWINDOW_Y 0\nVWINDOW_W 700\n"
                                   "VWINDOW_H 560\nSHOW_VWINDOW 1\nCWINDOW_X 720\nCWINDOW_Y 0\n"
                                   "CWINDOW_W 600\nCWINDOW_H 500\nMWINDOW_X 0\nMWINDOW_Y 600\n"
                                   "MWINDOW_W 1000\nMWINDOW_H 500\n"));
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
  }
  // An uncompressed 320 x 240 test picture, two seconds at 25 frames.
  std::string make_source() {
    std::string path = home.file("testsrc.mov");
    EXPECT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -f lavfi -i "
                                     "testsrc=size=320x240:rate=25 -t 2 -c:v rawvideo "
                                     "-pix_fmt rgb24 -f mov " +
                                     vztest::shell_quote(path)));
    return path;
  }
  // A project with one empty video track whose viewer shows SOURCE with
  // its in point at IN and out point at OUT seconds (negative: none), the
  // viewer's cursor at CURSOR.
  std::string make_project(const std::string &source, double in, double out, double cursor) {
    std::string project = home.file("p.xml");
    EDL edl;
    edl.create_objects();
    edl.session->video_tracks = 1;
    edl.session->audio_tracks = 0;
    edl.session->output_w = 320;
    edl.session->output_h = 240;
    edl.session->aspect_w = 4;
    edl.session->aspect_h = 3;
    edl.session->frame_rate = 25;
    edl.create_default_tracks();
    Asset *asset = new Asset(source.c_str());
    File file;
    EXPECT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    file.close_file();
    EDL *viewer = new EDL(&edl);
    viewer->create_objects();
    viewer->create_default_tracks();
    viewer->insert_asset(asset, 0, nullptr, nullptr);
    Garbage::delete_object(asset);
    snprintf(viewer->local_session->clip_title, sizeof(viewer->local_session->clip_title), "%s",
             "testsrc.mov");
    if (in >= 0) viewer->local_session->set_inpoint(in);
    if (out >= 0) viewer->local_session->set_outpoint(out);
    viewer->local_session->set_selectionstart(cursor);
    viewer->local_session->set_selectionend(cursor);
    edl.vwindow_edl = viewer;
    FileXML xml;
    edl.save_xml(nullptr, &xml, project.c_str(), 0, 0);
    xml.terminate_string();
    EXPECT_EQ(xml.write_to_file(project.c_str()), 0);
    return project;
  }
  void start(const std::vector<std::string> &args) {
    pid = progdriver::start_program(args, home.path(), server.display(), home.file("output.txt"));
    ASSERT_GT(pid, 0);
    viewer = progdriver::find_window(display, "Vizavuv: testsrc.mov", 60);
    ASSERT_TRUE(viewer) << "no viewer showing the source";
    main_window = progdriver::find_window(display, "Vizavuv: p.xml", 30);
    ASSERT_TRUE(main_window);
    ASSERT_TRUE(vztest::wait_until([&] { return mapped(viewer); }, 30000));
  }
  std::vector<uint8_t> grab(Window window, int x, int y, int w, int h) {
    return progdriver::grab_rgb(display, window, x, y, w, h);
  }
  bool mapped(Window window) { return progdriver::mapped(display, window); }
  int xdotool(const std::string &args) { return progdriver::xdotool(server.display(), args); }
  // KEYS typed with the pointer over WINDOW's (X, Y).
  int keys_at(Window window, int x, int y, const std::string &keys) {
    return progdriver::keys_at(server.display(), window, x, y, keys);
  }
  // The viewer's keys go over its slider, below the canvas.
  int viewer_keys(const std::string &keys) { return keys_at(viewer, 300, 490, keys); }
  std::string backup() {
    std::string text;
    vztest::read_file(home.file(".razoz/backup.xml"), text);
    return text;
  }
  // The project's video track, the part of the text between the first
  // top-level TRACK tag and its end.
  static std::string project_track(const std::string &xml) {
    size_t viewer_end = xml.find("</VWINDOW_EDL>");
    size_t from = viewer_end == std::string::npos ? 0 : viewer_end;
    size_t track = xml.find("<TRACK", from);
    if (track == std::string::npos) return "";
    return xml.substr(track, xml.find("</TRACK>", track) - track);
  }
  void quit_saving() {
    progdriver::send_close(display, main_window);
    Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question) << "quitting did not ask";
    ASSERT_EQ(0, keys_at(question, 30, 30, "y"));
    // A sanitizer's report at exit is in what the program printed.
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(home.file("output.txt"));
    pid = -1;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  pid_t pid = -1;
  Window viewer = 0, main_window = 0;
};

TEST_F(ViewerProgram, ShowsTheSourceFrameAsFfmpegDecodesIt) {
  std::string source = make_source();
  // The frame at 1 s, ffmpeg's decode doubled as the canvas scales it.
  std::string expected_path = home.file("expected.rgb");
  ASSERT_EQ(0, vztest::run_command(
                   "ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) + " -vf " +
                   vztest::shell_quote("select=eq(n\\,25),scale=640:480:flags=neighbor") +
                   " "
                   "-frames:v 1 -pix_fmt rgb24 -f rawvideo " +
                   vztest::shell_quote(expected_path)));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(vztest::read_file(expected_path, expected));
  ASSERT_EQ(expected.size(), 640u * 480 * 3);
  start({make_project(source, -1, -1, 1.0)});
  int worst = 0;
  size_t off = progdriver::wait_for_picture(display, viewer, 0, 0, 640, 480, expected, 2, worst);
  EXPECT_EQ(off, 0u) << "largest difference " << worst;
}

// Each edit takes the source's frames 10 to 29 (in 0.4 s, out 1.2 s) into
// the project's empty track at its start, is undone and redone, and is in
// the saved project.
TEST_F(ViewerProgram, SpliceAndOverwritePlaceTheInOutRangeWithAnUndoStep) {
  struct Case {
    const char *key;
    const char *name;
  } cases[] = {{"v", "splice"}, {"b", "overwrite"}};
  std::string source = make_source();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(start({make_project(source, 0.4, 1.2, 0)}));
    auto placed = [&](const std::string &xml) {
      std::string track = project_track(xml);
      return track.find("testsrc.mov") != std::string::npos &&
             track.find("STARTSOURCE=\"10\"") != std::string::npos &&
             track.find("LENGTH=\"20\"") != std::string::npos;
    };
    ASSERT_EQ(0, viewer_keys(c.key));
    ASSERT_TRUE(vztest::wait_until([&] { return placed(backup()); }, 20000)) << backup();
    // The step is in the history: undo takes the range out, redo puts it
    // back.
    ASSERT_EQ(0, viewer_keys("z"));
    ASSERT_TRUE(vztest::wait_until([&] { return !placed(backup()); }, 20000)) << backup();
    ASSERT_EQ(0, viewer_keys("Z"));
    ASSERT_TRUE(vztest::wait_until([&] { return placed(backup()); }, 20000)) << backup();
    ASSERT_NO_FATAL_FAILURE(quit_saving());
    std::string saved;
    ASSERT_TRUE(vztest::read_file(home.file("p.xml"), saved));
    EXPECT_TRUE(placed(saved)) << project_track(saved);
  }
}

TEST_F(ViewerProgram, ToClipGivesBackACancelledNumberAndRefusesATakenTitle) {
  ASSERT_NO_FATAL_FAILURE(start({make_project(make_source(), -1, -1, 0)}));
  auto dialog = [&]() { return progdriver::find_window(display, "Vizavuv: Clip Info", 30); };
  // Cancelled: the number goes back.
  ASSERT_EQ(0, viewer_keys("i"));
  Window info = dialog();
  ASSERT_TRUE(info);
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(info); }, 10000));
  ASSERT_EQ(0, keys_at(info, 200, 20, "Escape"));
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_window(display, "Vizavuv: Clip Info", 0.05); }, 10000));
  // Confirmed as offered: "Clip 1" again.
  ASSERT_EQ(0, viewer_keys("i"));
  info = dialog();
  ASSERT_TRUE(info);
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(info); }, 10000));
  ASSERT_EQ(0, keys_at(info, 200, 20, "Return"));
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_window(display, "Vizavuv: Clip Info", 0.05); }, 10000));
  // The next one, renamed over its selected title to one that differs
  // from Clip 1 only in case, is refused and stays open.
  ASSERT_EQ(0, viewer_keys("i"));
  info = dialog();
  ASSERT_TRUE(info);
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(info); }, 10000));
  ASSERT_EQ(0, keys_at(info, 200, 20, "C L I P space 1 Return"));
  Window error = progdriver::find_window(display, "Vizavuv: Error", 30);
  ASSERT_TRUE(error) << "no error for a taken title";
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(error); }, 10000));
  ASSERT_EQ(0, keys_at(error, 100, 60, "Return"));
  ASSERT_TRUE(vztest::wait_until([&] { return !mapped(error); }, 10000));
  EXPECT_TRUE(mapped(info));
  ASSERT_EQ(0, keys_at(info, 200, 20, "End b Return"));
  ASSERT_TRUE(vztest::wait_until(
      [&] { return !progdriver::find_window(display, "Vizavuv: Clip Info", 0.05); }, 10000));
  ASSERT_NO_FATAL_FAILURE(quit_saving());
  std::string saved;
  ASSERT_TRUE(vztest::read_file(home.file("p.xml"), saved));
  EXPECT_NE(saved.find("Clip 1\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("CLIP 1b\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Clip 2\""), std::string::npos) << saved;
}

}  // namespace
