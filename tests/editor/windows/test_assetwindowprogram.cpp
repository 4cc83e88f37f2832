// The asset window of the running program under its own X server: it lists
// the loaded media with a thumbnail equal to ffmpeg's scaled first frame,
// and dragging the media or an effect from it onto a track pastes or
// attaches them in the project the program saves; media dropped onto the
// viewer's picture is shown there, and a rendered file is listed as soon
// as the render has pasted it. Its item menu opens the asset info dialog
// and the viewer, and removes media from the project (undoably) or from
// the disk; its label menu edits a label's text, as a right click on the
// label in the main window's ruler does.
#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/render/render_settings.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// The program with its main window at the top left (900 x 600), the
// asset window beside it and the viewer below that; the other windows
// stay hidden.
class AssetWindowProgram : public testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1600, 1000)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("SHOW_CWINDOW", 0);
    settings.update("SHOW_LWINDOW", 0);
    settings.update("SHOW_GWINDOW", 0);
    settings.update("MWINDOW_X", 0);
    settings.update("MWINDOW_Y", 0);
    settings.update("MWINDOW_W", 900);
    settings.update("MWINDOW_H", 600);
    settings.update("AWINDOW_X", 920);
    settings.update("AWINDOW_Y", 0);
    settings.update("AWINDOW_W", 600);
    settings.update("AWINDOW_H", 500);
    settings.update("VWINDOW_X", 920);
    settings.update("VWINDOW_Y", 540);
    settings.update("VWINDOW_W", 600);
    settings.update("VWINDOW_H", 440);
    ASSERT_EQ(0, settings.save());
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
    unsetenv("LADSPA_PATH");
  }
  // A 1920 x 1080 uncompressed test picture with a tone beside it.
  std::string make_source() {
    std::string path = home.file("hd.mov");
    EXPECT_EQ(0, vztest::run_command(
                     "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=25 -f "
                     "lavfi -i sine=frequency=440:sample_rate=48000 -t 0.2 -c:v rawvideo "
                     "-pix_fmt rgb24 -c:a pcm_s16be -f mov " +
                     vztest::shell_quote(path)));
    return path;
  }
  // A project "p.xml" with SOURCE on a video and an audio track from 0 on
  // and a label at each of LABELS seconds.
  std::string make_project(const std::string &source, const std::vector<double> &labels = {}) {
    std::string project = home.file("p.xml");
    EDL edl;
    edl.create_objects();
    GX_Hash defaults;
    edl.session->load_defaults(&defaults);
    edl.session->video_tracks = 1;
    edl.session->audio_tracks = 1;
    edl.session->frame_rate = 25;
    snprintf(edl.session->current_folder, sizeof(edl.session->current_folder), "Media");
    edl.create_default_tracks();
    Asset *asset = new Asset(source.c_str());
    File file;
    EXPECT_EQ(file.open_file(nullptr, asset, 1, 0), 0);
    file.close_file();
    snprintf(asset->folder, sizeof(asset->folder), "Media");
    edl.insert_asset(asset, 0, nullptr, nullptr);
    Garbage::delete_object(asset);
    for (double at : labels) edl.labels->toggle_label(at, at);
    FileXML xml;
    edl.save_xml(nullptr, &xml, project.c_str(), 0, 0);
    xml.terminate_string();
    EXPECT_EQ(xml.write_to_file(project.c_str()), 0);
    return project;
  }
  // MAIN_TITLE is the main window's: "Vizavuv" with media, "Vizavuv: p.xml"
  // with the project.
  void start(const std::vector<std::string> &args, const std::string &main_title = "Vizavuv") {
    pid = progdriver::start_program(args, home.path(), server.display(), output());
    ASSERT_GT(pid, 0);
    resources = progdriver::find_window(display, "Vizavuv: Resources", 60);
    ASSERT_TRUE(resources);
    main = progdriver::find_window(display, main_title, 60);
    ASSERT_TRUE(main);
    ASSERT_TRUE(vztest::wait_until([&] { return mapped(resources); }, 30000));
  }
  bool mapped(Window window) { return progdriver::mapped(display, window); }
  // WINDOW's (X, Y) on the screen.
  void to_screen(Window window, int x, int y, int &sx, int &sy) {
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &sx, &sy, &child);
  }
  std::vector<uint8_t> grab(Window window, int x, int y, int w, int h) {
    return progdriver::grab_rgb(display, window, x, y, w, h);
  }
  // Where in the asset window's top W x H the picture EXPECTED of TW x TH
  // shows with every channel within 2; false when nowhere.
  bool find_picture(const std::vector<uint8_t> &expected, int tw, int th, int &fx, int &fy) {
    return count_pictures(expected, tw, th, &fx, &fy) > 0;
  }
  // How often the picture EXPECTED of TW x TH shows there, side by side or
  // one below the other; the first one's top left in (FX, FY), when asked.
  int count_pictures(const std::vector<uint8_t> &expected, int tw, int th, int *fx = nullptr,
                     int *fy = nullptr) {
    const int w = 500, h = 300;
    std::vector<uint8_t> shown = grab(resources, 0, 0, w, h);
    if (shown.size() != (size_t)w * h * 3) return 0;
    int found = 0;
    for (int y = 0; y + th <= h; y++)
      for (int x = 0; x + tw <= w; x++) {
        bool same = true;
        for (int j = 0; j < th && same; j++)
          for (int i = 0; i < tw * 3 && same; i++)
            same = abs((int)shown[((size_t)(y + j) * w + x) * 3 + i] -
                       (int)expected[(size_t)j * tw * 3 + i]) <= 2;
        if (!same) continue;
        if (!found++ && fx && fy) {
          *fx = x;
          *fy = y;
        }
        // Another match lies at least a picture's width further on.
        x += tw - 1;
      }
    return found;
  }
  int xdotool(const std::string &args) { return progdriver::xdotool(server.display(), args); }
  // A drag with the first button from screen (X1, Y1) to (X2, Y2) in a few
  // steps, as a hand does: the first small, so the drag starts inside the
  // list.
  void drag(int x1, int y1, int x2, int y2) {
    std::string moves =
        " mousemove " + std::to_string(x1 - 12) + " " + std::to_string(y1 + 12) + " sleep 0.2";
    for (int i = 1; i <= 3; i++)
      moves += " mousemove " + std::to_string(x1 + (x2 - x1) * i / 3) + " " +
               std::to_string(y1 + (y2 - y1) * i / 3) + " sleep 0.2";
    ASSERT_EQ(0, xdotool("mousemove " + std::to_string(x1) + " " + std::to_string(y1) +
                         " sleep 0.3 mousedown 1 sleep 0.2" + moves + " sleep 0.1 mouseup 1"));
  }
  std::string output() { return home.file("output.txt"); }
  // Item INDEX of the COUNT-item menu that a right click at the asset
  // window's (X, Y) opens.
  void menu_item(int x, int y, int index, int count) {
    int sx, sy;
    to_screen(resources, x, y, sx, sy);
    Window menu = 0;
    for (int attempt = 0; attempt < 5 && !menu; attempt++) {
      ASSERT_EQ(0, xdotool("mousemove " + std::to_string(sx) + " " + std::to_string(sy) +
                           " sleep 0.3 click 3"));
      menu = progdriver::find_popup(display, 3);
    }
    ASSERT_TRUE(menu) << "no menu opened";
    ASSERT_EQ(0, progdriver::choose_menu_item(display, server.display(), menu, index, count));
  }
  // The item menu's items, in order.
  enum { FORMAT, INFO, SORT, INDEX, VIEW, PASTE, MATCH_SIZE, MATCH_RATE, FROM_PROJECT, FROM_DISK };
  static const int ITEMS = 10;
  // The window titled TITLE, once it is mapped; 0 if it never is.
  Window mapped_window(const std::string &title) {
    Window window = progdriver::find_window(display, title, 30);
    if (window && !vztest::wait_until([&] { return mapped(window); }, 10000)) return 0;
    return window;
  }
  void gone(const std::string &title) {
    ASSERT_TRUE(
        vztest::wait_until([&] { return !progdriver::find_window(display, title, 0.05); }, 10000))
        << title << " stayed open";
  }
  void quit_saving() {
    progdriver::send_close(display, main);
    Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question) << "quitting did not ask";
    ASSERT_EQ(0, progdriver::keys_at(server.display(), question, 30, 30, "y"));
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(output());
    pid = -1;
  }
  // The thumbnail of the 1920 x 1080 source, as ffmpeg scales its first
  // frame, waited for in the asset window: its top left in (X, Y).
  void find_thumbnail(const std::string &source, int &x, int &y) {
    std::string expected_path = home.file("expected.rgb");
    ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) +
                                     " -frames:v 1 -vf scale=88:50:flags=area -pix_fmt rgb24 "
                                     "-f rawvideo " +
                                     vztest::shell_quote(expected_path)));
    ASSERT_TRUE(vztest::read_file(expected_path, thumbnail));
    ASSERT_EQ(thumbnail.size(), 88u * 50 * 3);
    bool shown = vztest::wait_until([&] { return find_picture(thumbnail, 88, 50, x, y); }, 30000);
    ASSERT_TRUE(shown) << "the thumbnail never showed";
  }
  bool thumbnail_shown() {
    int x, y;
    return find_picture(thumbnail, 88, 50, x, y);
  }
  std::string backup() {
    std::string text;
    vztest::read_file(home.file(".razoz/backup.xml"), text);
    return text;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  pid_t pid = -1;
  Window resources = 0, main = 0;
  std::vector<uint8_t> thumbnail;
};

TEST_F(AssetWindowProgram, ListsMediaWithThumbnailsAndTakesDragsOntoTracks) {
  const char *amp = "/usr/lib/ladspa/amp.so";
  bool have_amp = access(amp, R_OK) == 0;
  vztest::TempDir ladspa;
  if (have_amp) {
    ASSERT_EQ(symlink(amp, ladspa.file("amp.so").c_str()), 0);
    setenv("LADSPA_PATH", ladspa.path().c_str(), 1);
  }
  std::string source = make_source();
  // ffmpeg's own first frame at the thumbnail size, averaged by area.
  std::string expected_path = home.file("expected.rgb");
  ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) +
                                   " -frames:v 1 -vf scale=88:50:flags=area -pix_fmt rgb24 "
                                   "-f rawvideo " +
                                   vztest::shell_quote(expected_path)));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(vztest::read_file(expected_path, expected));
  ASSERT_EQ(expected.size(), 88u * 50 * 3);
  start({source});
  // The media folder shows the file with its thumbnail, made off the
  // window's thread and drawn once it is there.
  int tx = -1, ty = -1;
  EXPECT_TRUE(vztest::wait_until([&] { return find_picture(expected, 88, 50, tx, ty); }, 30000));
  ASSERT_GE(tx, 0) << "the thumbnail never showed as ffmpeg scales the first frame";
  // The loaded project holds the media once on its video track.
  ASSERT_TRUE(vztest::wait_until([&] { return count(backup(), "FILE SRC=") >= 1; }, 20000));
  int before = count(backup(), "FILE SRC=");
  // Dragging the thumbnail onto the video track pastes it there.
  int sx, sy, dx, dy;
  to_screen(resources, tx + 44, ty + 25, sx, sy);
  to_screen(main, 400, 100, dx, dy);
  drag(sx, sy, dx, dy);
  EXPECT_TRUE(vztest::wait_until([&] { return count(backup(), "FILE SRC=") > before; }, 20000))
      << backup();
  if (!have_amp) GTEST_SKIP() << "no " << amp << ": effect drags not tried";
  // The Audio Effects folder, first in the folder list, lists the amplifiers;
  // dragging its first entry onto an audio track attaches it.
  int fx, fy;
  to_screen(resources, 20, 15, fx, fy);
  ASSERT_EQ(0, xdotool("mousemove " + std::to_string(fx) + " " + std::to_string(fy) +
                       " sleep 0.2 click 1"));
  // The thumbnail goes once the folder's content shows.
  ASSERT_TRUE(vztest::wait_until([&] { return !find_picture(expected, 88, 50, tx, ty); }, 20000));
  // The first entry's icon, where the thumbnail was.
  to_screen(resources, tx + 23, ty + 26, sx, sy);
  // The audio tracks are below the video track: each try drops lower until
  // one lands on an audio track.
  for (int y = 200; y < 560 && count(backup(), "<PLUGIN") == 0; y += 40) {
    to_screen(main, 400, y, dx, dy);
    drag(sx, sy, dx, dy);
    vztest::wait_until([&] { return count(backup(), "<PLUGIN") > 0; }, 3000);
  }
  std::string project = backup();
  EXPECT_GT(count(project, "<PLUGIN"), 0) << project;
  EXPECT_NE(project.find("Amplifier"), std::string::npos);
}

// Info... opens the asset info dialog on the picked file and View shows it
// in the viewer, titled with the file's name.
TEST_F(AssetWindowProgram, InfoOpensTheAssetInfoAndViewShowsTheMediaInTheViewer) {
  std::string source = make_source();
  ASSERT_NO_FATAL_FAILURE(start({source}));
  int tx, ty;
  ASSERT_NO_FATAL_FAILURE(find_thumbnail(source, tx, ty));
  ASSERT_NO_FATAL_FAILURE(menu_item(tx + 44, ty + 25, INFO, ITEMS));
  Window info = mapped_window("Vizavuv: Asset Info");
  ASSERT_TRUE(info) << "Info... opened no dialog";
  ASSERT_EQ(0, progdriver::keys_at(server.display(), info, 200, 20, "Escape"));
  ASSERT_NO_FATAL_FAILURE(gone("Vizavuv: Asset Info"));
  ASSERT_NO_FATAL_FAILURE(menu_item(tx + 44, ty + 25, VIEW, ITEMS));
  EXPECT_TRUE(mapped_window("Vizavuv: hd.mov")) << "the viewer does not show the file";
}

// Remove from project takes the file and the edits that play it out of the
// project and leaves the file alone; undo brings them back and redo takes
// the edits again (an undo merges the asset list, so the file's entry may
// stay listed), and the saved project has no edit of it.
TEST_F(AssetWindowProgram, RemoveFromProjectTakesTheMediaAndItsEditsAsOneUndoStep) {
  std::string source = make_source();
  ASSERT_NO_FATAL_FAILURE(start({make_project(source)}, "Vizavuv: p.xml"));
  int tx, ty;
  ASSERT_NO_FATAL_FAILURE(find_thumbnail(source, tx, ty));
  auto in_edits = [&](const std::string &xml) {
    return xml.find("<FILE SRC=\"" + source + "\"") != std::string::npos;
  };
  auto in_assets = [&](const std::string &xml) {
    return xml.find("<ASSET SRC=\"" + source + "\"") != std::string::npos;
  };
  ASSERT_TRUE(vztest::wait_until([&] { return in_edits(backup()); }, 20000)) << backup();
  ASSERT_NO_FATAL_FAILURE(menu_item(tx + 44, ty + 25, FROM_PROJECT, ITEMS));
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        std::string xml = backup();
        return !in_edits(xml) && !in_assets(xml);
      },
      20000))
      << backup();
  EXPECT_TRUE(vztest::wait_until([&] { return !thumbnail_shown(); }, 20000));
  EXPECT_EQ(access(source.c_str(), F_OK), 0) << "the file went from the disk";
  // One step: undo and redo in the main window.
  ASSERT_EQ(0, progdriver::keys_at(server.display(), main, 400, 300, "z"));
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        std::string xml = backup();
        return in_edits(xml) && in_assets(xml);
      },
      20000))
      << backup();
  EXPECT_TRUE(vztest::wait_until([&] { return thumbnail_shown(); }, 20000));
  ASSERT_EQ(0, progdriver::keys_at(server.display(), main, 400, 300, "Z"));
  ASSERT_TRUE(vztest::wait_until([&] { return !in_edits(backup()); }, 20000)) << backup();
  ASSERT_NO_FATAL_FAILURE(quit_saving());
  std::string saved;
  ASSERT_TRUE(vztest::read_file(home.file("p.xml"), saved));
  EXPECT_FALSE(in_edits(saved)) << saved;
}

// Remove from disk asks first: Cancel keeps everything, OK deletes the file
// and takes it out of the project.
TEST_F(AssetWindowProgram, RemoveFromDiskDeletesTheFileOnlyWhenConfirmed) {
  std::string source = make_source();
  ASSERT_NO_FATAL_FAILURE(start({make_project(source)}, "Vizavuv: p.xml"));
  int tx, ty;
  ASSERT_NO_FATAL_FAILURE(find_thumbnail(source, tx, ty));
  struct Answer {
    const char *key;
    bool deletes;
  } answers[] = {{"Escape", false}, {"Return", true}};
  for (const Answer &answer : answers) {
    SCOPED_TRACE(answer.key);
    ASSERT_NO_FATAL_FAILURE(menu_item(tx + 44, ty + 25, FROM_DISK, ITEMS));
    Window question = mapped_window("Vizavuv: Remove assets");
    ASSERT_TRUE(question) << "Remove from disk asked nothing";
    ASSERT_EQ(0, progdriver::keys_at(server.display(), question, 100, 20, answer.key));
    ASSERT_NO_FATAL_FAILURE(gone("Vizavuv: Remove assets"));
    if (answer.deletes) {
      EXPECT_TRUE(vztest::wait_until([&] { return access(source.c_str(), F_OK) != 0; }, 20000));
      EXPECT_TRUE(
          vztest::wait_until([&] { return backup().find("hd.mov") == std::string::npos; }, 20000))
          << backup();
    } else {
      EXPECT_EQ(access(source.c_str(), F_OK), 0);
      EXPECT_TRUE(thumbnail_shown());
    }
  }
}

// The label menu's Edit... and a right click on the label in the main
// window's ruler open the label's text; what is typed stays when the
// dialog is cancelled, is in the saved project, and undo takes it back.
TEST_F(AssetWindowProgram, LabelTextsAreEditedFromTheLabelsFolderAndTheRuler) {
  std::string source = make_source();
  ASSERT_NO_FATAL_FAILURE(start({make_project(source, {0.0})}, "Vizavuv: p.xml"));
  // The Labels folder, fifth in the folder list, lists the label as a text
  // row below the column titles.
  int fx, fy;
  to_screen(resources, 20, 15 + 4 * 52, fx, fy);
  ASSERT_EQ(0, xdotool("mousemove " + std::to_string(fx) + " " + std::to_string(fy) +
                       " sleep 0.2 click 1"));
  auto dialog = [&]() { return mapped_window("Vizavuv: Label Info"); };
  Window info = 0;
  for (int y = 25; y < 60 && !info; y += 8) {
    ASSERT_NO_FATAL_FAILURE(menu_item(120, y, 0, 1));
    info = progdriver::find_window(display, "Vizavuv: Label Info", 3);
  }
  ASSERT_TRUE(info) << "Edit... opened no label dialog";
  info = dialog();
  ASSERT_TRUE(info);
  // The box has several rows, so Return is a new line; Cancel keeps what
  // was typed as OK does.
  ASSERT_EQ(0, progdriver::keys_at(server.display(), info, 200, 60, "h i Escape"));
  ASSERT_NO_FATAL_FAILURE(gone("Vizavuv: Label Info"));
  auto text_is = [](const std::string &xml, const std::string &text) {
    return xml.find("TEXTSTR=\"" + text + "\"") != std::string::npos;
  };
  ASSERT_TRUE(vztest::wait_until([&] { return text_is(backup(), "hi"); }, 20000)) << backup();
  // The step is undone in the main window.
  ASSERT_EQ(0, progdriver::keys_at(server.display(), main, 400, 300, "z"));
  ASSERT_TRUE(vztest::wait_until([&] { return text_is(backup(), ""); }, 20000)) << backup();
  // The label's toggle sits at the start of the main window's ruler.
  Window ruler_info = 0;
  for (int x = 236; x < 254 && !ruler_info; x += 3) {
    ASSERT_EQ(0, xdotool("mousemove --window " + std::to_string(main) + " " + std::to_string(x) +
                         " 67 sleep 0.2 click 3"));
    ruler_info = progdriver::find_window(display, "Vizavuv: Label Info", 2);
  }
  ASSERT_TRUE(ruler_info) << "a right click on the ruler's label opened nothing";
  ruler_info = dialog();
  ASSERT_TRUE(ruler_info);
  ASSERT_EQ(0, progdriver::keys_at(server.display(), ruler_info, 200, 60, "o k Escape"));
  ASSERT_NO_FATAL_FAILURE(gone("Vizavuv: Label Info"));
  ASSERT_NO_FATAL_FAILURE(quit_saving());
  std::string saved;
  ASSERT_TRUE(vztest::read_file(home.file("p.xml"), saved));
  EXPECT_TRUE(text_is(saved, "ok")) << saved;
}

// Media dragged from the Media folder onto the viewer's picture is shown
// in the viewer, titled with the file's name, and goes into no track.
TEST_F(AssetWindowProgram, DropOntoTheViewerShowsTheMediaThere) {
  std::string source = make_source();
  ASSERT_NO_FATAL_FAILURE(start({source}));
  Window viewer = mapped_window("Vizavuv: Viewer");
  ASSERT_TRUE(viewer) << "the viewer is not shown";
  int tx, ty;
  ASSERT_NO_FATAL_FAILURE(find_thumbnail(source, tx, ty));
  ASSERT_TRUE(vztest::wait_until([&] { return count(backup(), "FILE SRC=") >= 1; }, 20000));
  std::string before = backup();
  int sx, sy, dx, dy;
  to_screen(resources, tx + 44, ty + 25, sx, sy);
  to_screen(viewer, 250, 150, dx, dy);
  drag(sx, sy, dx, dy);
  EXPECT_TRUE(mapped_window("Vizavuv: hd.mov")) << "the viewer does not show the dropped file";
  EXPECT_EQ(count(backup(), "FILE SRC="), count(before, "FILE SRC=")) << backup();
}

// File > Render... pasting its output into new tracks: the Media folder
// lists the rendered file beside the source at once. Both are the same
// 88 x 50 pictures, so each shows its first frame as its thumbnail.
TEST_F(AssetWindowProgram, ARenderedFileIsListedOnceTheRenderPastedIt) {
  std::string source = home.file("small.mov"), output = home.file("rendered.mov");
  ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -f lavfi -i "
                                   "testsrc=size=88x50:rate=25 -t 0.2 -c:v rawvideo "
                                   "-pix_fmt rgb24 -f mov " +
                                   vztest::shell_quote(source)));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.load();
    rendertest::keep_render_settings(settings, output, 0);
    settings.update("OUTPUTW", 88);
    settings.update("OUTPUTH", 50);
    settings.update("RENDER_LOADMODE", LOADMODE_NEW_TRACKS);
    ASSERT_EQ(0, settings.save());
  }
  std::string expected_path = home.file("expected.rgb");
  ASSERT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(source) +
                                   " -frames:v 1 -pix_fmt rgb24 -f rawvideo " +
                                   vztest::shell_quote(expected_path)));
  std::vector<uint8_t> expected;
  ASSERT_TRUE(vztest::read_file(expected_path, expected));
  ASSERT_EQ(expected.size(), 88u * 50 * 3);
  ASSERT_NO_FATAL_FAILURE(start({source}));
  ASSERT_TRUE(vztest::wait_until([&] { return count_pictures(expected, 88, 50) == 1; }, 30000))
      << "the source's thumbnail never showed";
  Window dialog = progdriver::open_by_keys(display, server.display(), main, 400, 300, "shift+r",
                                           "Vizavuv: Render");
  ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
  ASSERT_TRUE(vztest::wait_until([&] { return mapped(dialog); }, 10000));
  ASSERT_TRUE(progdriver::close_by_keys(display, server.display(), dialog, 200, 20, "Return",
                                        "Vizavuv: Render"));
  // The render pastes its file into the project, then the list follows.
  ASSERT_TRUE(vztest::wait_until(
      [&] { return backup().find("<ASSET SRC=\"" + output + "\"") != std::string::npos; }, 60000))
      << "the render pasted nothing: " << backup();
  EXPECT_TRUE(vztest::wait_until([&] { return count_pictures(expected, 88, 50) == 2; }, 20000))
      << "the Media folder does not list the rendered file";
}

}  // namespace
