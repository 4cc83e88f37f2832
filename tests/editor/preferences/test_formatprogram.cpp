// File > New... in the running program: choosing a preset and OK make a
// project of that format, and the project it saves holds the preset's
// size, rates, channels and tracks. Settings > Format... draws one speaker
// apart from the others for every channel, each with its number.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <vector>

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
  Window dialog = open_by_key("n", "Vizavuv: New Project");
  ASSERT_TRUE(dialog) << "n opened no new-project dialog";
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
  std::string path = home.file("film.xml");
  std::string xml = save_project(path);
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

// A box around connected pixels of a picture.
struct Area {
  int x, y, w, h, pixels;
};

// The areas of the W x H RGB bytes whose pixels MATCH, their pixels joined
// to their 8 neighbours.
std::vector<Area> find_areas(const std::vector<uint8_t> &rgb, int w, int h,
                             const std::function<bool(const uint8_t *)> &match) {
  std::vector<char> seen(w * h, 0);
  std::vector<Area> areas;
  for (int start = 0; start < w * h; start++) {
    if (seen[start] || !match(&rgb[start * 3])) continue;
    int x0 = w, y0 = h, x1 = 0, y1 = 0, pixels = 0;
    std::vector<int> stack = {start};
    seen[start] = 1;
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      int x = i % w, y = i / w;
      pixels++;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          int j = ny * w + nx;
          if (!seen[j] && match(&rgb[j * 3])) {
            seen[j] = 1;
            stack.push_back(j);
          }
        }
    }
    areas.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1, pixels});
  }
  return areas;
}

// The speakers: areas of the speaker picture's face colour, less the specks
// where a turned picture's edge blends.
std::vector<Area> find_speakers(const std::vector<uint8_t> &rgb, int w, int h) {
  std::vector<Area> speakers;
  for (const Area &area : find_areas(rgb, w, h, [](const uint8_t *p) {
         return abs(p[0] - 0xec) <= 12 && abs(p[1] - 0xea) <= 12 && abs(p[2] - 0xd0) <= 12;
       }))
    if (area.pixels >= 100) speakers.push_back(area);
  return speakers;
}

// The numbers: nothing but the text is that dark, and the strokes of one
// number's digits stand at most a few pixels apart.
std::vector<Area> find_numbers(const std::vector<uint8_t> &rgb, int w, int h) {
  std::vector<Area> numbers =
      find_areas(rgb, w, h, [](const uint8_t *p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; });
  auto near = [](const Area &a, const Area &b) {
    const int gap = 3;
    return a.x <= b.x + b.w + gap && b.x <= a.x + a.w + gap && a.y <= b.y + b.h + gap &&
           b.y <= a.y + a.h + gap;
  };
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < numbers.size() && !joined; i++)
      for (size_t j = i + 1; j < numbers.size() && !joined; j++)
        if (near(numbers[i], numbers[j])) {
          Area &a = numbers[i];
          const Area &b = numbers[j];
          int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
          a.x = std::min(a.x, b.x);
          a.y = std::min(a.y, b.y);
          a.w = x1 - a.x;
          a.h = y1 - a.y;
          a.pixels += b.pixels;
          numbers.erase(numbers.begin() + j);
          joined = true;
        }
  }
  return numbers;
}

// The speaker canvas of the Set Format dialog in the theme built here, below
// the channel count.
constexpr int canvas_x = 25, canvas_y = 242, canvas_w = 250, canvas_h = 250;

TEST_F(ProgramRun, SetFormatDrawsEverySpeakerApartWithItsNumber) {
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  show_tip = false;
  ASSERT_NO_FATAL_FAILURE(start());
  Window dialog = open_by_key("shift+f", "Vizavuv: Set Format");
  ASSERT_TRUE(dialog) << "Shift+F opened no format dialog";
  for (int channels : {2, 6, 16}) {
    SCOPED_TRACE(channels);
    ASSERT_EQ(xdotool("mousemove --window " + std::to_string(dialog) +
                      " 150 129 sleep 0.3 click 1 sleep 0.3 key --delay 50 Home Delete Delete "
                      "Delete sleep 0.3 type --delay 100 " +
                      std::to_string(channels)),
              0);
    std::vector<uint8_t> shown;
    std::vector<Area> speakers, numbers;
    vztest::wait_until(
        [&] {
          shown = progdriver::grab_rgb(display, dialog, canvas_x, canvas_y, canvas_w, canvas_h);
          if (shown.size() != (size_t)canvas_w * canvas_h * 3) return false;
          speakers = find_speakers(shown, canvas_w, canvas_h);
          numbers = find_numbers(shown, canvas_w, canvas_h);
          return (int)speakers.size() == channels && (int)numbers.size() == channels;
        },
        10000);
    EXPECT_EQ((int)speakers.size(), channels) << "speakers stand on each other";
    EXPECT_EQ((int)numbers.size(), channels) << "speakers hide numbers";
    // Each number at the lower left of its speaker.
    for (const Area &speaker : speakers) {
      bool found = false;
      for (const Area &number : numbers)
        found = found || (number.x >= speaker.x - 2 && number.x < speaker.x + speaker.w / 2 &&
                          number.y + number.h >= speaker.y + speaker.h / 2 &&
                          number.y + number.h <= speaker.y + speaker.h + 2);
      EXPECT_TRUE(found) << "the speaker at " << speaker.x << ", " << speaker.y
                         << " shows no number";
    }
  }
  ASSERT_TRUE(progdriver::close_by_keys(display, server.display(), dialog, 400, 300, "Escape",
                                        "Vizavuv: Set Format"));
  EXPECT_EQ(quit(), 0);
}

// Keys that pass the start of the channel count's text leave its cursor
// there: what is typed next is the count, drawn at once and kept by OK.
TEST_F(ProgramRun, ChannelsTypedAfterBackSpacesPastTheStartTakeEffect) {
  ASSERT_EQ(mkdir(home.file(".razoz").c_str(), 0755), 0);
  ASSERT_TRUE(vztest::write_file(settings_file(), "USE_TIPWINDOW 0\n"));
  show_tip = false;
  ASSERT_NO_FATAL_FAILURE(start());
  Window dialog = open_by_key("shift+f", "Vizavuv: Set Format");
  ASSERT_TRUE(dialog) << "Shift+F opened no format dialog";
  // The box holds "2": End, one BackSpace more than its text, then 6.
  ASSERT_EQ(xdotool("mousemove --window " + std::to_string(dialog) +
                    " 150 129 sleep 0.3 click 1 sleep 0.3 key --delay 50 End BackSpace BackSpace "
                    "sleep 0.3 type --delay 100 6"),
            0);
  std::vector<Area> speakers;
  vztest::wait_until(
      [&] {
        std::vector<uint8_t> shown =
            progdriver::grab_rgb(display, dialog, canvas_x, canvas_y, canvas_w, canvas_h);
        if (shown.size() != (size_t)canvas_w * canvas_h * 3) return false;
        speakers = find_speakers(shown, canvas_w, canvas_h);
        return speakers.size() == 6;
      },
      10000);
  EXPECT_EQ((int)speakers.size(), 6) << "the typed count is not what the dialog shows";
  // Return leaves the box and is the dialog's OK.
  ASSERT_EQ(xdotool("key Return"), 0);
  ASSERT_TRUE(wait_gone("Vizavuv: Set Format"));
  std::string path = home.file("film.xml");
  std::string xml = save_project(path);
  ASSERT_FALSE(xml.empty()) << "no project saved at " << path;
  EXPECT_EQ(quit(), 0);
  EXPECT_EQ(attribute(xml, "AUDIO", "CHANNELS"), "6");
}

}  // namespace
