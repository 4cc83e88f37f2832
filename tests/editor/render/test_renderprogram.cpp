// The program itself under a private X server: File > Render... (its key,
// Shift+R) opens the render dialog on the settings kept from the last
// render, OK renders the loaded movie to a file that ffprobe reads as the
// project, and the editor quits cleanly afterwards; sound switched on in
// the dialog for the first time renders with the project's channels; an
// MPEG-4 movie says its range, so ffmpeg shows the picture the project has.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/render/render_settings.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

std::string probe(const std::string &path, const std::string &entries) {
  std::string out;
  run_command("ffprobe -v error -count_frames " + entries + " -of default=nw=1:nk=1 " +
                  shell_quote(path) + " 2>/dev/null",
              &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The program on a movie of SECONDS of 64x48 pictures and 48 kHz stereo
// sound, with the render settings of keep_render_settings.
class ProgramRender : public ::testing::Test {
 protected:
  // SOURCE: the movie's pictures, an ffmpeg filter; CODEC as for launch.
  void start(int seconds, int audio, const std::string &source = "testsrc=size=64x48:rate=25",
             const char *codec = "raw ") {
    VZ_REQUIRE_PROGRAM("ffmpeg");
    VZ_REQUIRE_PROGRAM("ffprobe");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    screen = server.display();
    movie = home.file("source.mov");
    ASSERT_EQ(0, run_command("ffmpeg -nostdin -y -v error -f lavfi -i " + shell_quote(source) +
                             " -f lavfi -i sine=r=48000 -t " + std::to_string(seconds) +
                             " -c:v rawvideo -pix_fmt rgb24 -c:a pcm_s16be -f mov " +
                             shell_quote(movie)));
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    launch(audio, "rendered.mov", codec);
  }

  // Starts the program on the movie, its render settings those of
  // keep_render_settings for NAME in the home folder with the video
  // compression CODEC.
  void launch(int audio, const std::string &name, const char *codec) {
    output = home.file(name);
    {
      GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
      rendertest::keep_render_settings(settings, output, audio);
      settings.update("RENDER_VIDEO_CODEC", codec);
      ASSERT_EQ(0, settings.save());
    }
    // The backup shows the loading of this start.
    unlink(home.file(".razoz/backup.xml").c_str());
    log = home.file("log");
    pid = progdriver::start_program({movie}, home.path(), server.display(), log);
    ASSERT_GE(pid, 0);
    window = progdriver::find_window(display, "Vizavuv", 60);
    ASSERT_TRUE(window) << "no main window";
    ASSERT_FALSE(progdriver::wait_for_text(home.file(".razoz/backup.xml"), 30).empty())
        << "the movie was not loaded";
  }

  // Renders through File > Render... and its OK, and quits once the movie
  // holds FRAMES pictures.
  void render_and_quit(const std::string &frames) {
    Window dialog = open_dialog();
    ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
    ASSERT_TRUE(
        progdriver::close_by_keys(display, screen, dialog, 200, 20, "Return", "Vizavuv: Render"));
    EXPECT_EQ(wait_for_frames(frames), frames);
    quit();
  }

  Window open_dialog() {
    return progdriver::open_by_keys(display, screen, window, 400, 300, "shift+r",
                                    "Vizavuv: Render");
  }

  // Once ffprobe counts FRAMES pictures in the output, the movie is
  // complete; the count it reached.
  std::string wait_for_frames(const std::string &frames) {
    std::string counted;
    for (int i = 0; i < 600 && counted != frames; i++) {
      usleep(100000);
      counted = probe(output, "-select_streams v -show_entries stream=nb_read_frames");
    }
    return counted;
  }

  // Closes the program, not saving the project, and waits for its end.
  void quit() {
    progdriver::send_close(display, window);
    Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question);
    ASSERT_EQ(0, progdriver::keys_at(screen, question, 30, 30, "n"));
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0) << progdriver::printed(log);
  }

  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  std::string screen, movie, output, log;
  pid_t pid = -1;
  Window window = 0;
};

TEST_F(ProgramRender, FileRenderWritesTheProjectToAMovie) {
  start(2, 1);
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string xdotool = "DISPLAY=" + screen + " xdotool ";
  Window dialog = open_dialog();
  ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
  // Cancelled, the dialog writes nothing; asked again, it opens again.
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, dialog, 200, 20, "Escape", "Vizavuv: Render"))
      << "Escape left it open";
  EXPECT_NE(access(output.c_str(), F_OK), 0) << "a cancelled dialog rendered";
  dialog = open_dialog();
  ASSERT_TRUE(dialog) << "the dialog did not open a second time";
  // Asked while it is open, the one dialog is raised: no second one and no
  // "Already rendering".
  ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) +
                           " 400 300 sleep 0.2 key shift+r"));
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Error", 1));
  {
    std::string listed;
    run_command(xdotool + "search --name '^Vizavuv: Render$'", &listed);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  }
  // OK: Return in the dialog.
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, dialog, 200, 20, "Return", "Vizavuv: Render"));
  EXPECT_EQ(wait_for_frames("50"), "50");
  EXPECT_EQ(probe(output, "-show_entries stream=codec_type"), "video\naudio");
  EXPECT_EQ(probe(output, "-select_streams v -show_entries stream=width,height"), "64\n48");
  EXPECT_EQ(probe(output, "-select_streams a -show_entries stream=sample_rate,channels"),
            "48000\n2");
  EXPECT_NEAR(atof(probe(output, "-show_entries format=duration").c_str()), 2.0, 1e-6);
  quit();
  std::string printed;
  vztest::read_file(log, printed);
  EXPECT_EQ(printed.find("Error rendering data"), std::string::npos) << printed;
}

// A first render: the kept settings have sound off, so the dialog opens on
// an output with no channels counted; the user ticks "Render audio tracks"
// and presses Return. The render fits the channels to the project (it
// once refused the output as having its channels out of range, so no
// sound could be rendered before a render had counted them).
TEST_F(ProgramRender, SoundSwitchedOnInTheDialogRendersTheProjectsChannels) {
  start(1, 0);
  if (HasFatalFailure() || IsSkipped()) return;
  Window dialog = open_dialog();
  ASSERT_TRUE(dialog) << "File > Render... opened no dialog";
  // The "Render audio tracks" box, right of the audio settings button.
  ASSERT_EQ(0, progdriver::xdotool(screen, "mousemove --window " + std::to_string(dialog) +
                                               " 235 102 sleep 0.2 click 1 sleep 0.3"));
  ASSERT_TRUE(
      progdriver::close_by_keys(display, screen, dialog, 200, 20, "Return", "Vizavuv: Render"));
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Error", 2)) << "the output was refused";
  EXPECT_EQ(wait_for_frames("25"), "25");
  EXPECT_EQ(probe(output, "-show_entries stream=codec_type"), "video\naudio");
  EXPECT_EQ(probe(output, "-select_streams a -show_entries stream=sample_rate,channels"),
            "48000\n2");
  quit();
}

// The luma of a movie's pictures as ffmpeg decodes them, in the full range
// of 8-bit grey.
std::vector<uint8_t> grey_pictures(const std::string &path) {
  std::string out;
  run_command(
      "ffmpeg -nostdin -v error -i " + shell_quote(path) + " -map 0:v -f rawvideo -pix_fmt gray -",
      &out);
  return std::vector<uint8_t>(out.begin(), out.end());
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return sum ? 10 * log10(255.0 * 255.0 * a.size() / sum) : 99;
}

// A grey ramp from black to white rendered to an MPEG-4 (DIVX) movie: the
// stream says its samples are full range, so ffmpeg shows the ramp as the
// project has it, ends included, instead of stretching it (which is some
// 28 dB away). The ramp's chroma is neutral: its luma carries the picture.
TEST_F(ProgramRender, MPEG4MoviesSayTheirRangeSoOtherPlayersShowThePicture) {
  // The project's picture: the ramp rendered uncompressed.
  start(1, 0, "nullsrc=size=64x48:rate=25,format=gray,geq=lum=X*255/63", "raw ");
  if (HasFatalFailure() || IsSkipped()) return;
  render_and_quit("25");
  if (HasFatalFailure()) return;
  std::vector<uint8_t> project = grey_pictures(output);
  ASSERT_EQ(project.size(), (size_t)25 * 64 * 48);
  // The ramp runs from black to white.
  EXPECT_LE(project[20 * 64], 1);
  EXPECT_GE(project[20 * 64 + 63], 254);

  launch(0, "divx.mov", "DIVX");
  if (HasFatalFailure()) return;
  render_and_quit("25");
  if (HasFatalFailure()) return;
  EXPECT_EQ(probe(output, "-select_streams v -show_entries stream=codec_name,color_range"),
            "mpeg4\npc");
  std::vector<uint8_t> rendered = grey_pictures(output);
  ASSERT_EQ(rendered.size(), project.size());
  EXPECT_GE(psnr(project, rendered), 40);
}

}  // namespace
