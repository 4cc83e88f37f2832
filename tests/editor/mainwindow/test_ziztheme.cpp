// The Z.I.Z. theme's pictures: every name and picture field filled with
// pictures of the right state count that tell their states and their
// buttons apart; a damaged archive; and the program's windows drawn with
// them, kept as screenshots.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edl.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "tests/editor/mainwindow/loadsave_fixture.h"
#include "tests/editor/mainwindow/program_driver.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxtheme.h"

namespace {

// Every name a window asks the theme for, with the states of its set (1
// for a single picture). Sets of a kind share their size and state count.
const std::pair<const char *, int> named_pictures[] = {
    {"mwindow_icon", 1},
    {"cwindow_icon", 1},
    {"vwindow_icon", 1},
    {"awindow_icon", 1},
    {"record_icon", 1},
    {"cwindow_active", 1},
    {"cwindow_inactive", 1},
    {"clip_icon", 1},
    {"title_bg_data", 1},
    {"plugin_bg_data", 1},
    {"timebar_brender", 1},
    {"resource32", 1},
    {"resource64", 1},
    {"resource128", 1},
    {"resource256", 1},
    {"resource512", 1},
    {"resource1024", 1},
    {"mode_normal", 1},
    {"mode_add", 1},
    {"mode_subtract", 1},
    {"mode_multiply", 1},
    {"mode_divide", 1},
    {"mode_replace", 1},
    {"mode_max", 1},
    {"mode_popup", 3},
    {"playpatch_data", 5},
    {"recordpatch_data", 5},
    {"gangpatch_data", 5},
    {"drawpatch_data", 5},
    {"mutepatch_data", 5},
    {"expandpatch_data", 5},
    {"rewind", 3},
    {"fastrev", 3},
    {"reverse", 3},
    {"framerev", 3},
    {"pause", 3},
    {"stop", 3},
    {"framefwd", 3},
    {"play", 3},
    {"fastfwd", 3},
    {"end", 3},
    {"record", 3},
    {"recframe", 3},
    {"stoprec", 3},
    {"arrow", 5},
    {"ibeam", 5},
    {"autokeyframe", 5},
    {"locklabels", 5},
    {"inbutton", 3},
    {"outbutton", 3},
    {"goto", 3},
    {"toclip", 3},
    {"cut", 3},
    {"copy", 3},
    {"paste", 3},
    {"undo", 3},
    {"redo", 3},
    {"labelbutton", 3},
    {"prevlabel", 3},
    {"nextlabel", 3},
    {"fit", 3},
    {"fitautos", 3},
    {"meters", 5},
    {"protect", 5},
    {"magnify", 5},
    {"mask", 5},
    {"camera", 5},
    {"projector", 5},
    {"crop", 5},
    {"eyedrop", 5},
    {"tool", 5},
    {"titlesafe", 5},
    {"left_justify", 3},
    {"center_justify", 3},
    {"right_justify", 3},
    {"top_justify", 3},
    {"middle_justify", 3},
    {"bottom_justify", 3},
    {"zoombar_menu", 3},
    {"zoombar_tumbler", 4},
    {"plugin_show", 5},
    {"plugin_on", 5},
    {"swap_extents", 3},
    {"wrench", 3},
    {"magnify_button", 3},
    {"channel", 3},
    {"new_ok_images", 3},
    {"new_cancel_images", 3},
    {"category_button", 3},
    {"category_button_checked", 3},
    {"close_tip", 3},
    {"prev_tip", 3},
    {"next_tip", 3},
};

struct Picture {
  std::string what;
  std::vector<VFrame *> states;
};

std::vector<unsigned char> pixels(VFrame *frame) {
  int row = frame->get_w() * cmodel_calculate_pixelsize(frame->get_color_model());
  std::vector<unsigned char> out;
  for (int y = 0; y < frame->get_h(); y++)
    out.insert(out.end(), frame->get_rows()[y], frame->get_rows()[y] + row);
  return out;
}

// The kind of a picture: its state count, size and colour model.
std::string kind(const Picture &p) {
  VFrame *f = p.states[0];
  return std::to_string(p.states.size()) + ":" + std::to_string(f->get_w()) + "x" +
         std::to_string(f->get_h()) + ":" + std::to_string(f->get_color_model());
}

// Every picture of the theme, named and held in fields.
std::vector<Picture> all_pictures(Theme *theme) {
  std::vector<Picture> all;
  for (auto &named : named_pictures) {
    GX_ThemeSet *set = theme->get_image_set_object(named.first);
    EXPECT_TRUE(set) << named.first;
    if (!set) continue;
    EXPECT_EQ(set->total, named.second) << named.first;
    all.push_back({named.first, std::vector<VFrame *>(set->data, set->data + set->total)});
  }
  struct Field {
    const char *what;
    VFrame **data;
    int states;
  } fields[] = {
      {"statusbar_cancel_data", theme->statusbar_cancel_data, 3},
      {"append_data", theme->append_data, 3},
      {"insert_data", theme->insert_data, 3},
      {"overwrite_data", theme->overwrite_data, 3},
      {"splice_data", theme->splice_data, 3},
      {"lift_data", theme->lift_data, 3},
      {"extract_data", theme->extract_data, 3},
      {"transition_data", theme->transition_data, 3},
      {"presentation_data", theme->presentation_data, 3},
      {"in_point_data", theme->in_point_data, 5},
      {"out_point_data", theme->out_point_data, 5},
      {"label_toggle_data", theme->label_toggle_data, 5},
      {"edithandle_data", theme->edithandle_data, 3},
      {"edithandle2_data", theme->edithandle2_data, 3},
      {"awindow_append_data", theme->awindow_append_data, 3},
      {"awindow_paste_data", theme->awindow_paste_data, 3},
      {"awindow_view_data", theme->awindow_view_data, 3},
      {"awindow_info_data", theme->awindow_info_data, 3},
      {"awindow_newfolder_data", theme->awindow_newfolder_data, 3},
      {"awindow_renamefolder_data", theme->awindow_renamefolder_data, 3},
      {"awindow_deletefolder_data", theme->awindow_deletefolder_data, 3},
      {"awindow_deletedisk_data", theme->awindow_deletedisk_data, 3},
      {"awindow_deleteproject_data", theme->awindow_deleteproject_data, 3},
      {"awindow_redrawindex_data", theme->awindow_redrawindex_data, 3},
      {"reset_data", theme->reset_data, 3},
      {"reset_translation_data", theme->reset_translation_data, 3},
      {"dc_offset_data", theme->dc_offset_data, 3},
  };
  for (const Field &f : fields) {
    EXPECT_TRUE(f.data) << f.what;
    if (f.data) all.push_back({f.what, std::vector<VFrame *>(f.data, f.data + f.states)});
  }
  all.push_back({"timebar_range_picture", {theme->timebar_range_picture}});
  all.push_back({"channel_position_picture", {theme->channel_position_picture}});
  for (int i = 0; i < 6; i++)
    all.push_back({"keyframe_pictures[" + std::to_string(i) + "]", {theme->keyframe_pictures[i]}});
  return all;
}

class ZIZTheme : public testing::Test {
 protected:
  void SetUp() override {
    preferences.load_defaults(&defaults);
    mwindow.preferences = &preferences;
    mwindow.init_plugins();
    mwindow.init_theme();
    ASSERT_TRUE(mwindow.theme);
  }
  void TearDown() override { delete mwindow.theme; }
  GX_Hash defaults;
  Preferences preferences;
  MWindow mwindow;
};

// Each picture has its states, each state differs from the others, and no
// two pictures of a kind look the same: play is not stop, mute is not arm.
TEST_F(ZIZTheme, EveryPictureTellsItsStatesAndItsButtonApart) {
  std::vector<Picture> all = all_pictures(mwindow.theme);
  ASSERT_EQ(all.size(), std::size(named_pictures) + 27 + 8);
  std::map<std::string, std::map<std::vector<unsigned char>, std::string>> seen;
  for (const Picture &p : all) {
    SCOPED_TRACE(p.what);
    bool whole = true;
    for (VFrame *state : p.states) {
      whole = whole && state && state->get_w() > 0 && state->get_h() > 0;
      if (whole) {
        EXPECT_EQ(state->get_w(), p.states[0]->get_w());
        EXPECT_EQ(state->get_h(), p.states[0]->get_h());
      }
    }
    ASSERT_TRUE(whole) << "an empty state";
    for (size_t i = 0; i < p.states.size(); i++)
      for (size_t j = i + 1; j < p.states.size(); j++)
        EXPECT_NE(pixels(p.states[i]), pixels(p.states[j])) << "states " << i << " and " << j;
    auto &same_kind = seen[kind(p)];
    auto [where, fresh] = same_kind.emplace(pixels(p.states[0]), p.what);
    EXPECT_TRUE(fresh) << "looks like " << where->second;
  }
}

// The sizes the layouts are made for, and the waveform backgrounds as high
// as the tracks they lie under.
TEST_F(ZIZTheme, PicturesHaveTheSizesTheLayoutsGive) {
  Theme *theme = mwindow.theme;
  struct Size {
    const char *name;
    int w, h;
  } sizes[] = {{"play", 28, 24},
               {"rewind", 28, 24},
               {"end", 28, 24},
               {"cut", 24, 24},
               {"arrow", 24, 24},
               {"meters", 24, 24},
               {"playpatch_data", 16, 16},
               {"mutepatch_data", 16, 16},
               {"plugin_on", 16, 16},
               {"mode_max", 14, 14},
               {"close_tip", 24, 24},
               {"resource32", 64, 32},
               {"resource1024", 64, 1024}};
  for (const Size &s : sizes) {
    VFrame *picture = theme->get_image(s.name, 0);
    ASSERT_TRUE(picture) << s.name;
    EXPECT_EQ(picture->get_w(), s.w) << s.name;
    EXPECT_EQ(picture->get_h(), s.h) << s.name;
  }
  // A dark glyph on a light face: the middle of the play button's up state
  // is dark, its corner inside the border light.
  VFrame *play = theme->get_image("play", 0);
  unsigned char *glyph = play->get_rows()[12] + 13 * 4;
  unsigned char *face = play->get_rows()[3] + 5 * 4;
  EXPECT_LT(glyph[0] + glyph[1] + glyph[2], 3 * 0x50);
  EXPECT_GT(face[0] + face[1] + face[2], 3 * 0xc0);
  EXPECT_EQ(theme->about_bg->get_w(), 369);
  EXPECT_EQ(theme->about_bg->get_h(), 421);
}

}  // namespace

namespace {

// The plug-in's loader and archive, reached as the program reaches the
// plug-in: through the dynamic loader.
struct PluginArchive {
  PluginArchive() {
    handle = dlopen(VZ_PLUGIN_DIR "/theme_ziz.plugin", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    load = (void (*)(Theme *, unsigned char *, long))dlsym(handle, "ziz_load_pictures");
    auto *data = (unsigned char *)dlsym(handle, "ziz_archive");
    auto *size = (const long *)dlsym(handle, "ziz_archive_size");
    if (data && size) archive.assign(data, data + *size);
  }
  ~PluginArchive() {
    if (handle) dlclose(handle);
  }
  // The offset of FILE's picture (its big-endian length) in the archive.
  long offset_of(const std::string &file) {
    auto le32 = [&](long at) {
      return (long)archive[at] | (long)archive[at + 1] << 8 | (long)archive[at + 2] << 16 |
             (long)archive[at + 3] << 24;
    };
    long table = le32(0);
    for (long at = 4; at < table;) {
      std::string name((char *)&archive[at]);
      at += name.size() + 1;
      if (name == file) return table + le32(at);
      at += 4;
    }
    return -1;
  }
  void *handle = nullptr;
  void (*load)(Theme *, unsigned char *, long) = nullptr;
  std::vector<unsigned char> archive;
};

// The plug-in derives its theme from the program's toolkit and carries no
// copy of its own, in a build of shared libraries as in one of static ones:
// the toolkit's theme class it finds is the program's (or none of its own).
TEST(ZIZThemeArchive, ThePlugInUsesTheProgramsToolkit) {
  PluginArchive plugin;
  ASSERT_TRUE(plugin.handle) << dlerror();
  const char *symbol = "_ZTV8GX_Theme";  // GX_Theme's table of virtual functions
  void *program = dlsym(RTLD_DEFAULT, symbol);
  ASSERT_TRUE(program);
  void *seen_by_plugin = dlsym(plugin.handle, symbol);
  EXPECT_TRUE(!seen_by_plugin || seen_by_plugin == program);
}

// A damaged picture leaves its names with the toolkit's fallback and one
// message naming it; a cut archive loses pictures, not the program.
TEST(ZIZThemeArchive, APictureThatDoesNotDecodeFallsBackWithOneMessage) {
  PluginArchive plugin;
  ASSERT_TRUE(plugin.handle) << dlerror();
  ASSERT_TRUE(plugin.load);
  ASSERT_GT(plugin.archive.size(), 1000u);
  struct Case {
    const char *what;
    const char *file;
    // Damage at this offset from the picture's length field.
    long at;
    std::vector<unsigned char> bytes;
    std::vector<const char *> fallen;
    std::vector<const char *> kept;
  } cases[] = {
      {"a glyph's header",
       "g_play.png",
       4 + 16,
       {0xff, 0xff, 0xff, 0xff},
       {"play"},
       {"stop", "pause"}},
      {"a glyph's length past the end",
       "g_cut.png",
       0,
       {0x7f, 0xff, 0xff, 0xff},
       {"cut"},
       {"copy"}},
      {"a background every patch is drawn on",
       "patch_up.png",
       4,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"playpatch_data", "mutepatch_data", "plugin_on"},
       {"cut", "rewind"}},
      {"a background buttons and toggles share",
       "plate_up.png",
       4,
       {0, 0, 0, 0},
       {"cut", "arrow", "close_tip"},
       {"rewind", "new_ok_images"}},
      {"a single picture",
       "resource64.png",
       4 + 12,
       {'J', 'U', 'N', 'K'},
       {"resource64"},
       {"resource32"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> archive = plugin.archive;
    long offset = plugin.offset_of(c.file);
    ASSERT_GT(offset, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), archive.begin() + offset + c.at);
    Theme theme;
    theme.Theme::initialize();
    testing::internal::CaptureStdout();
    plugin.load(&theme, archive.data(), (long)archive.size());
    std::string out = testing::internal::GetCapturedStdout();
    size_t first = out.find(c.file);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(c.file, first + 1), std::string::npos) << out;
    // What a look-up of an unknown name gives.
    testing::internal::CaptureStdout();
    VFrame **fallback_set = theme.get_image_set("no such picture");
    VFrame *fallback_picture = theme.get_image("no such picture");
    testing::internal::GetCapturedStdout();
    for (const char *name : c.fallen) {
      GX_ThemeSet *set = theme.get_image_set_object(name);
      ASSERT_TRUE(set) << name;
      if (set->total == 1) {
        EXPECT_EQ(set->data[0], fallback_picture) << name;
        continue;
      }
      for (int i = 0; i < set->total; i++) EXPECT_EQ(set->data[i], fallback_set[i]) << name;
    }
    for (const char *name : c.kept) {
      GX_ThemeSet *set = theme.get_image_set_object(name);
      ASSERT_TRUE(set) << name;
      EXPECT_NE(set->data[0], fallback_set[0]) << name;
      EXPECT_GT(set->data[0]->get_w(), 0) << name;
    }
  }

  // An archive cut short: every name and field is still there to draw.
  std::vector<unsigned char> cut(plugin.archive.begin(),
                                 plugin.archive.begin() + plugin.archive.size() / 3);
  Theme theme;
  theme.Theme::initialize();
  testing::internal::CaptureStdout();
  plugin.load(&theme, cut.data(), (long)cut.size());
  testing::internal::GetCapturedStdout();
  for (const Picture &p : all_pictures(&theme))
    for (VFrame *state : p.states) EXPECT_TRUE(state) << p.what;
}

}  // namespace

namespace {

// The window's pixels as 0xrrggbb, read back from the server.
std::vector<uint32_t> window_pixels(Display *display, Window window, int &w, int &h) {
  std::vector<uint32_t> out;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return out;
  w = attributes.width;
  h = attributes.height;
  XImage *image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) out.push_back(XGetPixel(image, x, y) & 0xffffff);
  XDestroyImage(image);
  return out;
}

// Waits until the window is drawn and stays the same for a moment, then
// writes it to PATH as PNG. Returns its pixels.
std::vector<uint32_t> capture(Display *display, Window window, const std::string &display_name,
                              const std::string &path, int &w, int &h) {
  std::vector<uint32_t> last;
  int steady = 0;
  for (int i = 0; i < 600 && steady < 4; i++) {
    std::vector<uint32_t> now = window_pixels(display, window, w, h);
    steady = !now.empty() && now == last ? steady + 1 : 0;
    last = now;
    usleep(50000);
  }
  char id[32];
  snprintf(id, sizeof(id), "0x%lx", window);
  vztest::run_command("DISPLAY=" + display_name + " import -window " + id + " " +
                      vztest::shell_quote(path));
  return last;
}

// The ink of the glyphs, the light faces of the buttons: the pixels of
// RECT show the theme's pictures, not flat tiles.
int distinct_colors(const std::vector<uint32_t> &pixels, int w, int x1, int y1, int x2, int y2) {
  std::map<uint32_t, int> colors;
  for (int y = y1; y < y2; y++)
    for (int x = x1; x < x2; x++) colors[pixels[y * w + x]]++;
  return (int)colors.size();
}

// The program with a project loaded, its tip of the day and its levels
// window, drawn with the theme: kept as PNG files in the build folder.
TEST(ZIZThemeScreens, MainTipAndLevelsWindowsAreKeptAsScreenshots) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("import");
  vztest::XvfbServer server;
  if (!server.start(1280, 1024)) GTEST_SKIP() << "no Xvfb";
  Display *display = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(display);
  vztest::TempDir home;

  // A project of a clip with pictures and sound, two labels and in and out
  // points, zoomed so that the clip fills most of the canvas.
  std::string clip = home.file("testcard.mov");
  ASSERT_EQ(
      vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=160x120:rate=25 "
                          "-f lavfi -i sine=f=220:r=48000 -af volume=8 -ac 2 -t 4 -c:v rawvideo "
                          "-pix_fmt rgb24 -c:a pcm_s16be -f mov " +
                          vztest::shell_quote(clip)),
      0);
  std::string project = home.file("demo.xml");
  {
    vztest::TestMWindow mw;
    testing::internal::CaptureStdout();
    mw.load_filenames({clip}, LOADMODE_REPLACE);
    mw.edl->labels->toggle_label(1.0, 1.0);
    mw.edl->labels->toggle_label(2.5, 2.5);
    mw.edl->local_session->set_inpoint(0.5);
    mw.edl->local_session->set_outpoint(3.0);
    mw.edl->local_session->zoom_sample = 256;
    mw.edl->local_session->zoom_track = 64;
    mw.edl->local_session->zoomy = 64;
    std::string error;
    int written = mw.save_project(project.c_str(), project.c_str(), error);
    testing::internal::GetCapturedStdout();
    ASSERT_GT(written, 0) << error;
  }
  std::string rc = home.file("rc");
  ASSERT_TRUE(
      vztest::write_file(rc,
                         "MWINDOW_X 0\nMWINDOW_Y 0\nMWINDOW_W 1000\nMWINDOW_H 560\nSHOW_LWINDOW 1\n"
                         "LWINDOW_X 1180\nLWINDOW_Y 0\nLWINDOW_H 560\nUSE_TIPWINDOW 1\n"));
  // The tip opens at the pointer: below the main window.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 200, 640);
  XSync(display, False);

  pid_t pid = progdriver::start_program({"-c", rc, project}, home.path(), server.display());
  Window main = progdriver::find_window(display, "Vizavuv: demo.xml", 60);
  ASSERT_TRUE(main) << "no main window";
  Window tip = progdriver::find_window(display, "Vizavuv: Tip of the day", 20);
  Window levels = progdriver::find_window(display, "Vizavuv: Levels", 20);
  ASSERT_TRUE(tip);
  ASSERT_TRUE(levels);

  std::string dir = VZ_SCREENSHOT_DIR;
  mkdir(dir.c_str(), 0755);
  struct Shot {
    Window window;
    const char *file;
    // A part that holds pictures of the theme: buttons or meters.
    int x1, y1, x2, y2;
  } shots[] = {
      {tip, "tipwindow.png", 500, 60, 640, 100},
      {main, "mainwindow.png", 0, 25, 700, 53},
      {levels, "levelswindow.png", 0, 0, 100, 200},
  };
  for (const Shot &s : shots) {
    SCOPED_TRACE(s.file);
    int w = 0, h = 0;
    std::string path = dir + "/" + s.file;
    unlink(path.c_str());
    // A window is found before it has drawn: it is taken again until its
    // pictures show.
    std::vector<uint32_t> pixels;
    vztest::wait_until(
        [&] {
          pixels = capture(display, s.window, server.display(), path, w, h);
          return !pixels.empty() && w >= s.x2 && h >= s.y2 &&
                 distinct_colors(pixels, w, s.x1, s.y1, s.x2, s.y2) > 12;
        },
        20000);
    ASSERT_FALSE(pixels.empty()) << "not shown";
    ASSERT_GE(w, s.x2);
    ASSERT_GE(h, s.y2);
    EXPECT_GT(distinct_colors(pixels, w, s.x1, s.y1, s.x2, s.y2), 12);
    std::string size;
    ASSERT_EQ(vztest::run_command("identify -format %wx%h " + vztest::shell_quote(path), &size), 0);
    EXPECT_EQ(size, std::to_string(w) + "x" + std::to_string(h));
  }
  // The pictures are all this test is about: the program (which asks
  // whether to save the project it loaded) is ended without asking.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(display);
}

}  // namespace
