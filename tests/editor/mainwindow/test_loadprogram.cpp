// The program loading the files named on its command line, under a private
// X server: media of each kind lands in tracks, the window title follows
// the project's name, and the backup holds what was loaded.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <ctype.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/mainwindow/load.h"
#include "editor/model/assets.h"
#include "editor/model/tracks.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

using progdriver::find_window;
using progdriver::send_close;
using progdriver::start_program;
using progdriver::wait_exit;

int count_of(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

// A sound (one audio track), a picture (one video track) and a movie with
// stereo sound (one video and two audio tracks) in MEDIA.
struct Media {
  explicit Media(const vztest::TempDir &media)
      : wav(media.file("a.wav")), png(media.file("b.png")), mov(media.file("c.mov")) {}
  bool make() const {
    const std::string sound = "ffmpeg -nostdin -y -v error -f lavfi -i sine=r=48000 -t 1 ";
    const std::string movie =
        "ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=32x24:rate=10 "
        "-f lavfi -i sine=r=48000 -ac 2 -t 0.5 -c:v rawvideo -pix_fmt rgb24 "
        "-c:a pcm_s16be -f mov ";
    const std::string picture = "convert -size 64x48 xc:green ";
    return run_command(sound + shell_quote(wav)) == 0 &&
           run_command(picture + shell_quote(png)) == 0 &&
           run_command(movie + shell_quote(mov)) == 0;
  }
  std::string wav, png, mov;
};

TEST(ProgramLoad, FilesOnTheCommandLineLoadIntoTracks) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("convert");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir media;
  Media files(media);
  ASSERT_TRUE(files.make());
  const std::string &wav = files.wav, &png = files.png, &mov = files.mov;
  struct Case {
    std::vector<std::string> files;
    int tracks;
    const char *title;
    // The answer to the quit question: what is loaded counts as a change.
    const char *answer;
  } cases[] = {
      // A file that cannot be opened is left out; the others load. Media
      // give the project no name.
      {{wav, png, media.file("missing.wav"), mov}, 5, "Vizavuv", "n"},
      // The backup of the first run, as a project file: it names the
      // project, and saving before quitting writes it there.
      {{media.file("p.xml")}, 5, "Vizavuv: p.xml", "y"},
  };
  for (const Case &c : cases) {
    vztest::TempDir home;
    pid_t pid = start_program(c.files, home.path(), server.display());
    ASSERT_GE(pid, 0);
    // The title follows the loaded project's name.
    Window window = find_window(display, c.title, 60);
    ASSERT_TRUE(window) << "no main window titled " << c.title;
    // The backup is written once the files are in.
    std::string backup;
    for (int i = 0; i < 600 && !vztest::read_file(home.file(".razoz/backup.xml"), backup); i++)
      usleep(50000);
    unlink(media.file("p.xml").c_str());
    send_close(display, window);
    Window question = find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question) << "quitting did not ask";
    int x, y;
    Window child;
    XTranslateCoordinates(display, question, DefaultRootWindow(display), 30, 30, &x, &y, &child);
    ASSERT_EQ(
        run_command("DISPLAY=" + server.display() + " xdotool mousemove " + std::to_string(x) +
                    " " + std::to_string(y) + " sleep 0.2 key " + c.answer),
        0);
    EXPECT_EQ(wait_exit(pid, 60), 0);
    std::string saved;
    // Saved only when the answer was yes.
    EXPECT_EQ(vztest::read_file(media.file("p.xml"), saved), c.answer[0] == 'y');
    if (!saved.empty()) {
      EXPECT_EQ(count_of(saved, "<TRACK "), c.tracks);
    }
    ASSERT_TRUE(vztest::read_file(home.file(".razoz/backup.xml"), backup)) << "no backup";
    EXPECT_EQ(count_of(backup, "<TRACK "), c.tracks);
    EXPECT_EQ(count_of(backup, "TYPE=\"AUDIO\""), 3);
    for (const std::string &file : {wav, png, mov})
      EXPECT_NE(backup.find("<FILE SRC=\"" + file + "\">"), std::string::npos) << file;
    EXPECT_EQ(backup.find("missing.wav"), std::string::npos);
    EXPECT_EQ(run_command("xmllint --noout " + shell_quote(home.file(".razoz/backup.xml"))), 0);
    if (saved.empty()) vztest::write_file(media.file("p.xml"), backup);
  }
  XCloseDisplay(display);
}

// Killed by SIGTERM with a changed project, the program goes through its
// fault report to the closing of the files being written, and the backup it
// left loads back as the project it had.
TEST(ProgramLoad, TerminationLeavesABackupThatLoads) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("convert");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir media, home;
  Media files(media);
  ASSERT_TRUE(files.make());
  std::string output = home.file("output");
  pid_t pid = start_program({files.wav, files.png, files.mov, "-c", home.file("rc")}, home.path(),
                            server.display(), output);
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(find_window(display, "Vizavuv", 60)) << "no main window";
  std::string backup_path = home.file(".razoz/backup.xml"), backup;
  for (int i = 0; i < 600 && !vztest::read_file(backup_path, backup); i++) usleep(50000);
  ASSERT_FALSE(backup.empty()) << "no backup after loading";

  kill(pid, SIGTERM);
  EXPECT_NE(wait_exit(pid, 30), 0);
  std::string printed;
  ASSERT_TRUE(vztest::read_file(output, printed));
  size_t got = printed.find("got SIGTERM");
  EXPECT_NE(got, std::string::npos) << printed;
  // Nothing is being written, so there is no file to close.
  EXPECT_NE(printed.find("SigHandler::signal_handler total files=0\n", got), std::string::npos)
      << printed;
  XCloseDisplay(display);

  // The backup loads as the program would load it, from the same home.
  const char *old_home = getenv("HOME");
  std::string kept_home = old_home ? old_home : "";
  setenv("HOME", home.path().c_str(), 1);
  {
    vztest::TestMWindow mw;
    LoadBackup load(&mw);
    load.handle_event();
    // Each track holds its file (the lengths follow the project's rates).
    std::string tracks = vztest::summary(mw.edl);
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(), ::isdigit), tracks.end());
    EXPECT_EQ(tracks, "A: a | V: b | V: c | A: c | A: c");
    for (const std::string &file : {files.wav, files.png, files.mov})
      EXPECT_TRUE(mw.edl->assets->get_asset(file.c_str())) << file;
  }
  if (old_home)
    setenv("HOME", kept_home.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
