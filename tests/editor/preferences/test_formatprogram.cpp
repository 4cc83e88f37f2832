// File > New... in the running program: choosing a preset and OK make a
// project of that format, and the project it saves holds the preset's
// size, rates, channels and tracks.
#include <sys/stat.h>

#include <regex>

#include "tests/editor/preferences/program_fixture.h"

namespace {

using vztest::ProgramRun;

int count_of(const std::string &text, const std::string &what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

// The value of ATTRIBUTE in the first ELEMENT of XML, or "".
std::string attribute(const std::string &xml, const std::string &element,
                      const std::string &attribute) {
  std::smatch found;
  std::regex pattern("<" + element + " [^>]*\\b" + attribute + "=\"([^\"]*)\"");
  return std::regex_search(xml, found, pattern) ? found[1].str() : "";
}

TEST_F(ProgramRun, NewWithAPresetMakesAProjectOfItsFormat) {
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  show_tip = false;
  ASSERT_NO_FATAL_FAILURE(start());
  Window dialog = 0;
  for (int i = 0; i < 30 && !dialog; i++) {
    ASSERT_EQ(key("n"), 0);
    dialog = progdriver::find_window(display, "Vizavuv: New Project", 2);
  }
  ASSERT_TRUE(dialog) << "n opened no new-project dialog";
  ASSERT_TRUE(wait_mapped(dialog));
  // The preset list right of the preset text, then its fifth row, "PAL",
  // in the list that opens below it.
  ASSERT_EQ(click(dialog, 222, 62), 0);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, dialog, DefaultRootWindow(display), 60, 139, &x, &y, &child);
  // The list is a window of its own: the row is clicked where it shows.
  ASSERT_EQ(
      xdotool("sleep 0.5 mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"),
      0);
  // OK, at the lower left.
  ASSERT_EQ(xdotool("sleep 0.5"), 0);
  ASSERT_EQ(click(dialog, 39, 374), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: New Project"));

  // File > Save names the new project.
  ASSERT_EQ(key("s"), 0);
  Window save = progdriver::find_window(display, "Vizavuv: Save", 30);
  ASSERT_TRUE(save) << "Save asked for no file name";
  ASSERT_TRUE(wait_mapped(save));
  // The name box, under the file list, takes the keys once clicked; what
  // it holds is replaced by the whole path.
  std::string path = home.file("film.xml"), xml;
  ASSERT_EQ(xdotool("mousemove --window " + std::to_string(save) +
                    " 300 394 click 1 sleep 0.2 key --repeat 100 --delay 2 BackSpace"),
            0);
  ASSERT_EQ(xdotool("type --delay 20 " + vztest::shell_quote(path)), 0);
  ASSERT_EQ(xdotool("key Return"), 0);

  for (int i = 0; i < 400 && !vztest::read_file(path, xml); i++) usleep(50000);
  ASSERT_FALSE(xml.empty()) << "no project saved at " << path;
  EXPECT_EQ(quit(), 0);

  EXPECT_EQ(attribute(xml, "VIDEO", "OUTPUTW"), "720");
  EXPECT_EQ(attribute(xml, "VIDEO", "OUTPUTH"), "576");
  EXPECT_EQ(attribute(xml, "VIDEO", "FRAMERATE"), "25");
  EXPECT_EQ(attribute(xml, "VIDEO", "INTERLACE_MODE"), "BOTTOM_FIELD_FIRST");
  EXPECT_EQ(attribute(xml, "VIDEO", "ASPECTW"), "4");
  EXPECT_EQ(attribute(xml, "VIDEO", "ASPECTH"), "3");
  EXPECT_EQ(attribute(xml, "AUDIO", "SAMPLERATE"), "48000");
  EXPECT_EQ(attribute(xml, "AUDIO", "CHANNELS"), "2");
  EXPECT_EQ(count_of(xml, "<TRACK "), 3);
  EXPECT_EQ(count_of(xml, "TYPE=\"VIDEO\""), 1);
  EXPECT_EQ(count_of(xml, "TYPE=\"AUDIO\""), 2);
  EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(path) + " 2>/dev/null"),
            0);
}

}  // namespace
