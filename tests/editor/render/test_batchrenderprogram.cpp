// The program itself under a private X server: File > Batch Render...
// (Shift+B) shows the list of "batchrender.rc"; clicks in the list enable
// jobs, New, Delete and a drag change it, Save List writes it to a file
// of the user's choice and Close back to "batchrender.rc", both in the
// list's XML; Load List reads another list, and Start renders it into a
// file that ffprobe reads as the project, the rendered job then disabled
// with its time.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <math.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/filexml.h"
#include "editor/render/batchrender.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/editor/render/renderjob_fixture.h"
#include "tests/support/testsupport.h"

namespace {

using renderjob::q;
using vztest::run_command;

// Places in the dialog, from its top left corner, as the base theme lays
// it out.
const int ROW_Y[] = {240, 254, 268};
const int ENABLED_X = 20, OUTPUT_X = 80, EDL_X = 200;
const int BUTTONS_Y = 82, NEW_X = 381, DELETE_X = 455, SAVE_X = 548, LOAD_X = 638;

struct Driver {
  Display *display;
  std::string xdotool;

  void at(Window window, int x, int y, const std::string &then) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " + std::to_string(window) + " " +
                             std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 " + then));
  }
  void click(Window window, int x, int y) { at(window, x, y, "click 1 sleep 0.3"); }
  // Picks PATH in the file box titled TITLE.
  void choose_file(const std::string &title, const std::string &path) {
    Window box = progdriver::find_mapped_window(display, title, 20);
    ASSERT_TRUE(box) << title << " did not open";
    // The name the box was opened with is cleared first.
    at(box, 200, 395,
       "click 1 sleep 0.2 key End key --repeat 100 --delay 5 BackSpace key Home key --repeat "
       "100 --delay 5 Delete type --delay 10 " +
           q(path));
    at(box, 200, 395, "key Return");
    for (int i = 0; i < 100 && progdriver::find_window(display, title, 0.05); i++) usleep(50000);
  }
};

std::vector<std::string> job_lines(const std::string &path) {
  std::string text;
  vztest::read_file(path, text);
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = text.find("<JOB ", at)) != std::string::npos) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    size_t src = text.find("<ASSET SRC=\"", end);
    size_t src_end = text.find('\n', src);
    if (src != std::string::npos) lines.push_back(text.substr(src, src_end - src));
    at = end;
  }
  return lines;
}

std::string job_line(const std::string &edl, int enabled, const std::string &elapsed) {
  return "<JOB EDL_PATH=\"" + edl + "\" STRATEGY=\"0\" ENABLED=\"" + std::to_string(enabled) +
         "\" ELAPSED=\"" + elapsed + "\">";
}

std::string asset_line(const std::string &path) { return "<ASSET SRC=\"" + path + "\">"; }

// 1 when the RGB pixels are all of one colour: a list cell without text.
bool uniform(const std::vector<uint8_t> &rgb) {
  for (size_t k = 3; k < rgb.size(); k++)
    if (rgb[k] != rgb[k % 3]) return false;
  return !rgb.empty();
}

TEST(ProgramBatchRender, DialogEditsSavesLoadsAndRendersTheList) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("ffprobe");
  VZ_REQUIRE_PROGRAM("xdotool");
  mediatest::init_globals();
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  Driver driver{display, "DISPLAY=" + server.display() + " xdotool "};

  vztest::TempDir home;
  ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
  {
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    ASSERT_EQ(0, settings.save());
  }
  // A one-second project of one tone.
  std::string tone = home.file("tone.wav"), project = home.file("project.xml");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:a pcm_s16le", tone));
  {
    renderjob::Project edl;
    ASSERT_TRUE(edl.add_track(0, tone));
    FileXML file;
    edl.edl.save_xml(nullptr, &file, project.c_str(), 0, 0);
    file.terminate_string();
    ASSERT_EQ(0, file.write_to_file(project.c_str()));
  }
  Preferences preferences;
  GX_Hash empty;
  preferences.load_defaults(&empty);
  auto write_list = [&](const std::string &path,
                        const std::vector<std::pair<std::string, double>> &outputs,
                        const std::vector<int> &enabled) {
    BatchRenderThread list;
    for (size_t i = 0; i < outputs.size(); i++) {
      BatchRenderJob *job = new BatchRenderJob(&preferences);
      snprintf(job->edl_path, sizeof(job->edl_path), "%s", project.c_str());
      snprintf(job->asset->path, sizeof(job->asset->path), "%s", outputs[i].first.c_str());
      job->asset->format = FILE_WAV;
      job->asset->audio_data = 1;
      job->asset->bits = 16;
      job->asset->is_signed = 1;
      job->enabled = enabled[i];
      job->elapsed = outputs[i].second;
      list.jobs.append(job);
    }
    char text[BATCH_EDL_PATH_SIZE];
    snprintf(text, sizeof(text), "%s", path.c_str());
    ASSERT_EQ(0, list.save_jobs(text));
  };
  std::string out0 = home.file("out0.wav"), out1 = home.file("out1.wav"),
              out2 = home.file("out2.wav"), rendered = home.file("rendered.wav");
  std::string default_list = home.file(".razoz/batchrender.rc");
  write_list(default_list, {{out0, 0}, {out1, 0}, {out2, 65}}, {1, 0, 1});

  std::string log = home.file("log");
  pid_t pid = progdriver::start_program({}, home.path(), server.display(), log);
  ASSERT_GE(pid, 0);
  Window main_window = progdriver::find_window(display, "Vizavuv: Program", 60);
  ASSERT_TRUE(main_window) << "no main window";
  // Clicks go to the dialog once it is mapped (its list and buttons are
  // made before): the dialog handles them in order from then on.
  auto open_dialog = [&]() {
    Window dialog = 0;
    for (int attempt = 0; attempt < 5 && !dialog; attempt++) {
      driver.at(main_window, 400, 200, "key shift+b");
      dialog = progdriver::find_mapped_window(display, "Vizavuv: Batch Render", 5);
    }
    return dialog;
  };
  auto close_dialog = [&](Window dialog) {
    driver.at(dialog, 300, 300, "key Escape");
    for (int i = 0; i < 100 && progdriver::find_window(display, "Vizavuv: Batch Render", 0.05); i++)
      usleep(50000);
  };

  Window dialog = open_dialog();
  ASSERT_TRUE(dialog) << "File > Batch Render... opened no dialog";
  {
    // The dialog is held while these two are made: each is judged by where
    // it was made, not by where the pointer is when the dialog gets to it.
    progdriver::Held held(pid);
    // The second job switched on by a click in its "Enabled" column.
    driver.click(dialog, ENABLED_X, ROW_Y[1]);
    // The first selected by a click elsewhere in its row (its switch stays),
    // then deleted: the second becomes current.
    driver.click(dialog, EDL_X, ROW_Y[0]);
  }
  driver.click(dialog, DELETE_X, BUTTONS_Y);
  // New copies the current job, enabled and without a time.
  driver.click(dialog, NEW_X, BUTTONS_Y);
  {
    // The copy dragged to the top, and the pointer back over its old row
    // before the held dialog sees the drop.
    progdriver::Held held(pid);
    driver.at(dialog, EDL_X, ROW_Y[2],
              "mousedown 1 sleep 0.2 mousemove --window " + std::to_string(dialog) + " " +
                  std::to_string(EDL_X) + " " + std::to_string(ROW_Y[2] - 6) +
                  " sleep 0.1 mousemove --window " + std::to_string(dialog) + " " +
                  std::to_string(EDL_X) + " " + std::to_string(ROW_Y[1]) +
                  " sleep 0.1 mousemove --window " + std::to_string(dialog) + " " +
                  std::to_string(EDL_X) + " " + std::to_string(ROW_Y[0]) +
                  " sleep 0.3 mouseup 1 sleep 0.3");
    driver.at(dialog, EDL_X, ROW_Y[2], "sleep 0.1");
  }
  run_command("DISPLAY=" + server.display() + " import -window root " + q(home.file("edited.png")));
  std::string saved = home.file("saved.rc");
  driver.click(dialog, SAVE_X, BUTTONS_Y);
  driver.choose_file("Save Batch Render List", saved);
  // Read once written whole: the file may be seen while it is written.
  progdriver::wait_for_text(saved, 5, [](const std::string &text) {
    return text.size() >= 7 && text.substr(text.size() - 7) == "</JOB>\n";
  });
  close_dialog(dialog);

  const std::vector<std::string> expected = {job_line(project, 1, "0"),  asset_line(out1),
                                             job_line(project, 1, "0"),  asset_line(out1),
                                             job_line(project, 1, "65"), asset_line(out2)};
  EXPECT_EQ(job_lines(saved), expected);
  // The dialog writes its list back as it closes, which may come after its
  // window is gone.
  for (int i = 0; i < 200 && job_lines(default_list) != expected; i++) usleep(50000);
  EXPECT_EQ(job_lines(default_list), expected);
  std::string text;
  ASSERT_TRUE(vztest::read_file(saved, text));
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<JOB ", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 7), "</JOB>\n");

  // Another list loaded and rendered from the dialog.
  std::string other = home.file("other.rc");
  write_list(other, {{rendered, 0}}, {1});
  dialog = open_dialog();
  ASSERT_TRUE(dialog) << "the dialog did not open again";
  driver.click(dialog, LOAD_X, BUTTONS_Y);
  run_command("DISPLAY=" + server.display() + " import -window root " +
              q(home.file("loadbox.png")));
  driver.choose_file("Load Batch Render List", other);
  // The box's thread loads the list after the box has gone: Start is
  // pressed once the dialog shows the one job in place of the three, the
  // third row blank from its output on.
  EXPECT_TRUE(vztest::wait_until(
      [&] {
        return uniform(progdriver::grab_rgb(display, dialog, OUTPUT_X, ROW_Y[2] - 5, 500, 10));
      },
      20000))
      << "the loaded list was not shown";
  run_command("DISPLAY=" + server.display() + " import -window root " + q(home.file("loaded.png")));
  driver.click(dialog, 30, 323);
  // A file still being written reads as shorter: its whole second is
  // waited for.
  std::string duration;
  vztest::wait_until(
      [&] {
        duration.clear();
        run_command("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " +
                        q(rendered) + " 2>/dev/null",
                    &duration);
        return fabs(atof(duration.c_str()) - 1.0) <= 1e-6;
      },
      60000);
  EXPECT_NEAR(atof(duration.c_str()), 1.0, 1e-6) << "Start rendered nothing";
  // The finished job is switched off with its time, which Close keeps: its
  // "Enabled" cell is blank once the run has got there. The job being
  // rendered is drawn in red: none is once the run has ended.
  EXPECT_TRUE(vztest::wait_until(
      [&] { return uniform(progdriver::grab_rgb(display, dialog, 14, ROW_Y[0] - 4, 36, 8)); },
      30000))
      << "the rendered job was not switched off";
  auto red_in_dialog = [&]() {
    std::string shot = home.file("dialog.png"), mean;
    run_command("DISPLAY=" + server.display() + " import -window " + std::to_string(dialog) + " " +
                q(shot));
    run_command("convert " + q(shot) +
                    " -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)'"
                    " -format '%[fx:mean]' info:",
                &mean);
    return atof(mean.c_str()) > 0;
  };
  bool red = true;
  for (int i = 0; i < 300 && red; i++) {
    red = red_in_dialog();
    if (red) usleep(100000);
  }
  EXPECT_FALSE(red) << "the run did not end";
  run_command("DISPLAY=" + server.display() + " import -window root " +
              q(home.file("rendered.png")));
  close_dialog(dialog);
  // Start wrote the list as it was, enabled and without a time, to the
  // same file: the one Close writes is waited for.
  std::vector<std::string> done;
  vztest::wait_until(
      [&] {
        done = job_lines(default_list);
        return done.size() == 2 && done[1] == asset_line(rendered) &&
               done[0].find(" ENABLED=\"0\" ") != std::string::npos;
      },
      10000);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].rfind("<JOB EDL_PATH=\"" + project + "\" STRATEGY=\"0\" ENABLED=\"0\" ", 0), 0u)
      << done[0];
  EXPECT_EQ(done[0].find("ELAPSED=\"0\""), std::string::npos) << done[0];
  EXPECT_EQ(done[1], asset_line(rendered));

  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::string printed;
  vztest::read_file(log, printed);
  EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Error rendering data"), std::string::npos) << printed;
  XCloseDisplay(display);
}

}  // namespace
