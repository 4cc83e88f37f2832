// The program itself under a private X server: a real LADSPA amplifier
// attached to a track from the track's popup menu is one undo step and is
// heard on the ALSA file device; Audio > Render effect... runs it over the
// selection into a WAV file that replaces the selection, renders the
// project as it was when the range was taken, and the paste closes the
// windows of the effects it takes away, as every edit that removes an
// effect does.
#include <gtest/gtest.h>
// After the test framework: X's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/devices/playbackconfig.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "tests/editor/mainwindow/alsa_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"

namespace {

using vztest::run_command;
using vztest::shell_quote;

// Interleaved 16-bit samples of a WAV file, read by sox as raw data.
std::vector<int16_t> raw_samples(const std::string &path,
                                 const std::string &effects = "") {
  std::string raw = path + ".raw";
  std::vector<uint8_t> bytes;
  if (run_command("sox -D " + shell_quote(path) +
                  " -t raw -e signed -b 16 -L " + shell_quote(raw) + " " +
                  effects + " 2>/dev/null") ||
      !vztest::read_file(raw, bytes))
    return {};
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
  unlink(raw.c_str());
  return samples;
}

// The largest difference over the first FRAMES frames of CHANNEL of two
// stereo sample lists; -1 when either is shorter.
int worst_difference(const std::vector<int16_t> &a,
                     const std::vector<int16_t> &b, int channel,
                     size_t frames) {
  if (a.size() < frames * 2 || b.size() < frames * 2) return -1;
  int worst = 0;
  for (size_t i = 0; i < frames; i++)
    worst =
        std::max(worst, abs((int)a[2 * i + channel] - (int)b[2 * i + channel]));
  return worst;
}

bool wait_for(const std::function<bool()> &done, double seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// A variable of the environment set for the program started, restored
// afterwards.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char *name) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  void set(const std::string &value) { setenv(name_, value.c_str(), 1); }

 private:
  const char *name_;
  bool had_;
  std::string old_;
};

const char kAttached[] = "TITLE=\"Mono Amplifier\"";

class EffectsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("sox");
    VZ_REQUIRE_PROGRAM("soxi");
    VZ_REQUIRE_PROGRAM("xdotool");
    if (access("/usr/lib/ladspa/amp.so", R_OK)) GTEST_SKIP() << "no amp.so";
    alsa = &vztest::alsa_file();
    unlink(alsa->played.c_str());
    if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
    display = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(display);
    xdotool = "DISPLAY=" + server.display() + " xdotool ";
    tone = home.file("tone.wav");
    output = home.file("amplified.wav");
    ASSERT_EQ(0,
              run_command("sox -D -n -r 48000 -c 2 -b 16 " + shell_quote(tone) +
                          " synth 2.5 sine 440 vol 0.25 2>/dev/null"));
    // The only LADSPA library the program finds.
    ASSERT_EQ(0, mkdir(home.file("ladspa").c_str(), 0755));
    ASSERT_EQ(0, symlink("/usr/lib/ladspa/amp.so",
                         home.file("ladspa/amp.so").c_str()));
    ASSERT_EQ(0, mkdir(home.file(".razoz").c_str(), 0755));
    GX_Hash settings(home.file(".razoz/Vizavuv_rc").c_str());
    settings.update("USE_TIPWINDOW", 0);
    settings.update("SAMPLERATE", 48000);
    // Whole frames of 2.5 s: selections and effects snap to frames.
    settings.update("FRAMERATE", 10.0);
    // 2.5 s span 469 pixels: the effect bar has room for its toggles.
    settings.update("ZOOM_SAMPLE", 256);
    settings.update("ACHANNELS", 2);
    settings.update("AUDIO_OUT_DRIVER_0", AUDIO_ALSA);
    settings.update("ALSA_OUT_DEVICE", "vz_transport");
    settings.update("AEFFECT_PATH", output.c_str());
    settings.update("AEFFECT_FORMAT", FILE_WAV);
    settings.update("AEFFECT_BITS", 16);
    settings.update("RENDER_EFFECT_LOADMODE", LOADMODE_PASTE);
    settings.update("RENDER_EFFECT_STRATEGY", 0);
    ASSERT_EQ(0, settings.save());
    // The amplifier's parameters as its window last left them: +6 dB.
    GX_Hash amp(home.file(".razoz/Mono_Amplifier.rc").c_str());
    amp.update("GAIN", 1.9952623149688795);
    ASSERT_EQ(0, amp.save());

    // The program's own plug-ins, not the test plug-ins of this folder.
    ladspa_path.set(home.file("ladspa"));
    plugin_dir.set(VZ_PLUGIN_DIR);
    pid = progdriver::start_program({tone}, home.path(), server.display(),
                                    home.file("log"));
    ASSERT_GE(pid, 0);
    window = progdriver::find_window(display, "Vizavuv", 60);
    ASSERT_TRUE(window) << "no main window";
    ASSERT_TRUE(wait_for([&] { return !backup().empty(); }, 30))
        << "the tone was not loaded";
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      progdriver::wait_exit(pid, 10);
    }
    if (display) XCloseDisplay(display);
  }

  std::string backup() {
    std::string text;
    vztest::read_file(home.file(".razoz/backup.xml"), text);
    return text;
  }
  void xdo(Window target, int x, int y, const std::string &action) {
    ASSERT_EQ(0, run_command(xdotool + "mousemove --window " +
                             std::to_string(target) + " " + std::to_string(x) +
                             " " + std::to_string(y) + " sleep 0.2 " + action));
  }
  // Repeats ACTION until a window titled TITLE shows.
  Window open_with(const std::function<void()> &action,
                   const std::string &title) {
    Window found = 0;
    for (int attempt = 0; attempt < 5 && !found; attempt++) {
      action();
      found = progdriver::find_window(display, title, 5);
    }
    return found;
  }
  // The track popup of the first track, then its "Attach effect...": the
  // plug-ins' list holds amp.so's two amplifiers, sorted, and a double
  // click on the first row attaches the mono one.
  void attach_amplifier() {
    Window dialog = open_with(
        [&] {
          xdo(window, 600, 120, "click 3");
          xdo(window, 620, 130, "click 1");
        },
        "Vizavuv: Attach Effect");
    ASSERT_TRUE(dialog) << "Attach effect... opened no dialog";
    xdo(dialog, 40, 38, "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(wait_for(
        [&] { return backup().find(kAttached) != std::string::npos; }, 20))
        << "no amplifier attached";
  }
  // The whole project selected, Audio > Render effect..., the mono
  // amplifier chosen from the list: its prompt, or 0.
  Window open_render_prompt() {
    xdo(window, 600, 300, "key a");
    Window dialog = open_with(
        [&] {
          xdo(window, 202, 12, "click 1");
          xdo(window, 230, 102, "click 1");
        },
        "Vizavuv: Render effect");
    EXPECT_TRUE(dialog) << "Render effect... opened no dialog";
    if (!dialog) return 0;
    xdo(dialog, 40, 38, "click --repeat 2 --delay 80 1");
    return progdriver::find_window(display, "Vizavuv: Effect Prompt", 20);
  }
  // OK in the prompt; true once the project holds the pasted result.
  bool render_and_paste(Window prompt) {
    xdo(prompt, 20, 10, "key Return");
    return wait_for(
        [&] { return backup().find("amplified.wav") != std::string::npos; },
        60);
  }
  // Whether a track of the backup project still holds an edit of NAME.
  bool on_tracks(const std::string &name) {
    std::string project = backup();
    size_t tracks = project.find("<TRACK");
    return tracks != std::string::npos &&
           project.find(name, tracks) != std::string::npos;
  }
  // The output holds the whole tone at +6 dB in both channels.
  void expect_amplified_tone() {
    std::string out;
    run_command("soxi -s " + shell_quote(output), &out);
    EXPECT_EQ(atoll(out.c_str()), 120000);
    std::vector<int16_t> written = raw_samples(output),
                         louder = raw_samples(tone, "vol 6dB");
    for (int channel : {0, 1}) {
      int worst = worst_difference(written, louder, channel, 120000);
      EXPECT_GE(worst, 0) << "channel " << channel;
      EXPECT_LE(worst, 1) << "channel " << channel;
    }
  }
  // Whether the program has ended (it is reaped then).
  bool exited() {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid < 0;
  }
  // What the program printed: from a sanitizer's report on when there is
  // one, else the end.
  std::string program_output() {
    std::string text;
    vztest::read_file(home.file("log"), text);
    size_t report = text.find("ERROR: ");
    if (report != std::string::npos) return text.substr(report, 4000);
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
  }
  void quit() {
    progdriver::send_close(display, window);
    Window question = progdriver::find_window(display, "Vizavuv: Question", 30);
    ASSERT_TRUE(question);
    xdo(question, 30, 30, "key n");
    EXPECT_EQ(progdriver::wait_exit(pid, 60), 0);
    pid = -1;
  }

  vztest::AlsaFile *alsa = nullptr;
  vztest::XvfbServer server;
  Display *display = nullptr;
  vztest::TempDir home;
  std::string xdotool, tone, output;
  ScopedEnv ladspa_path{"LADSPA_PATH"}, plugin_dir{"GLOBAL_PLUGIN_DIR"};
  pid_t pid = -1;
  Window window = 0;
};

TEST_F(EffectsProgram, AttachedAmplifierIsOneUndoStepAndIsHeard) {
  ASSERT_NO_FATAL_FAILURE(attach_amplifier());
  EXPECT_FALSE(progdriver::find_window(display, "Vizavuv: Attach Effect", 0.1));

  // One undo step takes the effect away and leaves the tone.
  xdo(window, 600, 300, "key z");
  ASSERT_TRUE(wait_for(
      [&] { return backup().find(kAttached) == std::string::npos; }, 20))
      << "undo kept the amplifier";
  EXPECT_NE(backup().find("tone.wav"), std::string::npos);
  xdo(window, 600, 300, "key shift+z");
  ASSERT_TRUE(wait_for(
      [&] { return backup().find(kAttached) != std::string::npos; }, 20))
      << "redo did not bring it back";

  // Played, the first track's channel is the tone at +6 dB and the second
  // the tone as it is.
  std::vector<int16_t> played;
  const size_t frames = 120000;
  for (int attempt = 0; attempt < 5 && played.size() < frames * 2; attempt++) {
    xdo(window, 600, 300, "key space");
    wait_for(
        [&] {
          played = raw_samples(alsa->played);
          return played.size() >= 120000 * 2;
        },
        20);
  }
  std::vector<int16_t> louder = raw_samples(tone, "vol 6dB"),
                       plain = raw_samples(tone);
  int left = worst_difference(played, louder, 0, frames);
  int right = worst_difference(played, plain, 1, frames);
  EXPECT_GE(left, 0) << "played " << played.size() << " samples";
  EXPECT_LE(left, 1);
  EXPECT_GE(right, 0);
  EXPECT_LE(right, 1);
  quit();
}

TEST_F(EffectsProgram, RenderEffectReplacesTheSelectionWithTheAmplifiedFile) {
  Window prompt = open_render_prompt();
  ASSERT_TRUE(prompt) << "no prompt for the realtime effect";
  EXPECT_TRUE(progdriver::find_window(display, "Mono Amplifier", 10))
      << "no effect window";
  // The file is complete once the project pastes it.
  ASSERT_TRUE(render_and_paste(prompt)) << "the result was not loaded";
  expect_amplified_tone();
  // The selection was replaced: no edit of the tone is left on the tracks.
  EXPECT_FALSE(on_tracks("tone.wav")) << backup();
  EXPECT_TRUE(on_tracks("amplified.wav"));
  quit();
}

TEST_F(EffectsProgram, PasteClosesTheWindowOfTheEffectItRemoves) {
  ASSERT_NO_FATAL_FAILURE(attach_amplifier());
  // The attached amplifier's window, from the show toggle on its bar.
  const std::string title = "Audio 1: Mono Amplifier";
  Window shown =
      open_with([&] { xdo(window, 664, 165, "click 1"); }, title.c_str());
  ASSERT_TRUE(shown) << "the effect bar's show toggle opened no window";

  Window prompt = open_render_prompt();
  ASSERT_TRUE(prompt) << "no prompt for the realtime effect";
  ASSERT_TRUE(render_and_paste(prompt)) << "the result was not loaded";
  // The paste took the amplifier away with the tone it covered.
  EXPECT_EQ(backup().find(kAttached), std::string::npos);
  EXPECT_FALSE(on_tracks("tone.wav"));
  bool gone = wait_for(
      [&] { return exited() || !progdriver::find_window(display, title, 0); },
      20);
  ASSERT_FALSE(exited()) << "the program ended:\n" << program_output();
  EXPECT_TRUE(gone) << "the window of the removed amplifier stayed open";
  if (!gone) {
    // What a user does with it then: turns its Gain knob.
    xdo(shown, 100, 27, "mousedown 1 mousemove_relative 0 -40 mouseup 1");
    ASSERT_FALSE(wait_for([&] { return exited(); }, 5))
        << "the program ended:\n"
        << program_output();
  }
  // The program lives on: one undo step brings the tone and its amplifier
  // back, and it quits as usual.
  xdo(window, 600, 300, "key z");
  EXPECT_TRUE(wait_for(
      [&] { return backup().find(kAttached) != std::string::npos; }, 20))
      << "undo did not bring the amplifier back";
  quit();
}

// The user edits that take the attached amplifier away with its track's
// range.
enum class Removal { CLEAR, CUT, PASTE_OVER, DELETE_TRACK };

std::string removal_name(const ::testing::TestParamInfo<Removal> &info) {
  static const char *const names[] = {"Clear", "Cut", "PasteOver",
                                      "DeleteTrack"};
  return names[(int)info.param];
}

class EffectRemovedWithItsWindowOpen
    : public EffectsProgram,
      public ::testing::WithParamInterface<Removal> {
 protected:
  void remove_effect(Removal removal) {
    switch (removal) {
      case Removal::CLEAR:
        xdo(window, 600, 300, "key a");
        xdo(window, 600, 300, "key Delete");
        break;
      case Removal::CUT:
        xdo(window, 600, 300, "key a");
        xdo(window, 600, 300, "key x");
        break;
      case Removal::PASTE_OVER:
        // The tone as copied before the amplifier was attached.
        xdo(window, 600, 300, "key a");
        xdo(window, 600, 300, "key v");
        break;
      case Removal::DELETE_TRACK: {
        // "Delete track", the fourth of the audio track popup's five items.
        Window popup = 0;
        for (int attempt = 0; attempt < 5 && !popup; attempt++) {
          xdo(window, 600, 120, "click 3");
          popup = progdriver::find_popup(display, 3);
        }
        ASSERT_TRUE(popup) << "no track popup";
        ASSERT_EQ(progdriver::choose_menu_item(display, server.display(), popup,
                                               3, 5),
                  0);
        break;
      }
    }
  }
};

TEST_P(EffectRemovedWithItsWindowOpen, WindowClosesAndUndoBringsTheEffectBack) {
  if (GetParam() == Removal::PASTE_OVER) {
    xdo(window, 600, 300, "key a");
    xdo(window, 600, 300, "key c");
  }
  ASSERT_NO_FATAL_FAILURE(attach_amplifier());
  const std::string title = "Audio 1: Mono Amplifier";
  Window shown =
      open_with([&] { xdo(window, 664, 165, "click 1"); }, title.c_str());
  ASSERT_TRUE(shown) << "the effect bar's show toggle opened no window";
  // Out of the way of the track, which it opened over.
  ASSERT_EQ(0, run_command(xdotool + "windowmove " + std::to_string(shown) +
                           " 700 100"));

  ASSERT_NO_FATAL_FAILURE(remove_effect(GetParam()));
  bool removed = wait_for(
      [&] { return exited() || backup().find(kAttached) == std::string::npos; },
      20);
  ASSERT_FALSE(exited()) << "the program ended:\n" << program_output();
  ASSERT_TRUE(removed) << "the edit left the amplifier in the project";
  bool gone = wait_for(
      [&] { return exited() || !progdriver::find_window(display, title, 0); },
      20);
  ASSERT_FALSE(exited()) << "the program ended:\n" << program_output();
  EXPECT_TRUE(gone) << "the window of the removed amplifier stayed open";

  // Moving the insertion point refreshes the open windows; the program
  // lives on, and one undo step brings the amplifier back.
  xdo(window, 600, 300, "key Home");
  xdo(window, 600, 300, "key z");
  EXPECT_TRUE(wait_for(
      [&] { return exited() || backup().find(kAttached) != std::string::npos; },
      20))
      << "undo did not bring the amplifier back";
  ASSERT_FALSE(exited()) << "the program ended:\n" << program_output();
  quit();
}

INSTANTIATE_TEST_SUITE_P(Edits, EffectRemovedWithItsWindowOpen,
                         ::testing::Values(Removal::CLEAR, Removal::CUT,
                                           Removal::PASTE_OVER,
                                           Removal::DELETE_TRACK),
                         removal_name);

TEST_F(EffectsProgram,
       RenderEffectRendersTheProjectAsItWasWhenTheRangeWasTaken) {
  Window prompt = open_render_prompt();
  ASSERT_TRUE(prompt) << "no prompt for the realtime effect";
  // While the prompt waits, the user clears the selected tone from the
  // project; the run was asked for the project before that edit.
  xdo(window, 600, 300, "key Delete");
  ASSERT_TRUE(wait_for([&] { return !on_tracks("tone.wav"); }, 20))
      << "the tone was not cleared";
  ASSERT_TRUE(render_and_paste(prompt)) << "the result was not loaded";
  expect_amplified_tone();
  quit();
}

}  // namespace
