// The asset window in the process: thumbnails against ffmpeg's own decode
// and scale, the guards for pictures without a height and for files that
// cannot be read, refreshes asked for from other threads, the folders and
// the menus' items.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <thread>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/mainwindow/mainsession.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/labels.h"
#include "base/vframe.h"
#include "toolkit/gxpixmap.h"
#include "editor/windows/assetthumbnailer.h"
#include "editor/windows/awindow.h"
#include "editor/windows/awindowgui.h"
#include "editor/windows/awindowmenus.h"
#include "tests/editor/mainwindow/frame_fixture.h"
#include "tests/support/testsupport.h"

namespace {

// An uncompressed W x H test picture of a few frames.
std::string make_video(vztest::TempDir &dir, const std::string &name, int w, int h) {
  std::string path = dir.file(name);
  EXPECT_EQ(0, vztest::run_command(
                   "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(w) + "x" +
                   std::to_string(h) + ":rate=25 -frames:v 2 -c:v rawvideo -pix_fmt rgb24 -f mov " +
                   vztest::shell_quote(path)));
  return path;
}

// ffmpeg's first frame of PATH scaled to W x H by area averaging.
std::vector<uint8_t> ffmpeg_scaled(vztest::TempDir &dir, const std::string &path, int w, int h) {
  std::string out = dir.file("expected.rgb");
  EXPECT_EQ(0, vztest::run_command("ffmpeg -loglevel error -y -i " + vztest::shell_quote(path) +
                                   " -frames:v 1 -vf scale=" + std::to_string(w) + ":" +
                                   std::to_string(h) + ":flags=area -pix_fmt rgb24 -f rawvideo " +
                                   vztest::shell_quote(out)));
  std::vector<uint8_t> data;
  vztest::read_file(out, data);
  return data;
}

double psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (a[i] - (double)b[i]) * (a[i] - (double)b[i]);
  if (sum == 0) return 99;
  return 10 * log10(255.0 * 255.0 / (sum / a.size()));
}

// An asset of PATH as loading makes it: the file's probe fills it.
Asset *probe(Preferences *preferences, const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  File file;
  EXPECT_EQ(FILE_OK, file.open_file(preferences, asset, 1, 0, 0, 0));
  file.close_file();
  return asset;
}

TEST(AssetThumbnailer, WidthsForSizes) {
  struct {
    int w, h, expected;
  } cases[] = {{1920, 1080, 88}, {720, 576, 62}, {320, 240, 66}, {100, 0, 0},
               {0, 100, 0},      {-5, 10, 0},    {1, 1000, 1},   {100000, 1, 800}};
  for (auto &c : cases)
    EXPECT_EQ(c.expected, AssetThumbnailer::thumbnail_w(c.w, c.h)) << c.w << "x" << c.h;
}

class Thumbnails : public testing::Test {
 protected:
  void SetUp() override { VZ_REQUIRE_PROGRAM("ffmpeg"); }
  vztest::TempDir dir;
  Preferences preferences;
};

TEST_F(Thumbnails, FirstFrameMatchesFfmpegsAreaScale) {
  struct {
    int w, h, thumb_w;
  } cases[] = {{1920, 1080, 88}, {720, 576, 62}};
  for (auto &c : cases) {
    std::string path = make_video(dir, "v" + std::to_string(c.w) + ".mov", c.w, c.h);
    Asset *asset = probe(&preferences, path);
    AssetThumbnail result;
    ASSERT_TRUE(AssetThumbnailer::make(&preferences, asset, 25, result));
    EXPECT_EQ(result.w, c.thumb_w);
    EXPECT_EQ(result.h, 50);
    std::vector<uint8_t> expected = ffmpeg_scaled(dir, path, c.thumb_w, 50);
    ASSERT_EQ(expected.size(), result.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < expected.size(); i++)
      worst = std::max(worst, abs((int)expected[i] - (int)result.rgb[i]));
    double db = psnr(expected, result.rgb);
    EXPECT_TRUE(worst <= 2 || db >= 35)
        << c.w << "x" << c.h << ": worst " << worst << ", " << db << " dB";
    Garbage::delete_object(asset);
  }
}

TEST_F(Thumbnails, UnreadableFilesAndPicturesWithoutHeightFail) {
  std::string good = make_video(dir, "good.mov", 320, 240);
  // A file that is not there, one whose content is not media, and a
  // probed asset whose height was lost: none gives a picture.
  std::string junk = dir.file("junk.mov");
  ASSERT_TRUE(vztest::write_file(junk, std::string(4096, 'x')));
  Asset missing(dir.file("missing.mov").c_str());
  missing.video_data = 1;
  missing.width = 320;
  missing.height = 240;
  Asset garbage(junk.c_str());
  garbage.video_data = 1;
  garbage.width = 320;
  garbage.height = 240;
  Asset *flat = probe(&preferences, good);
  flat->height = 0;
  for (Asset *asset : {&missing, &garbage}) {
    AssetThumbnail result;
    EXPECT_FALSE(AssetThumbnailer::make(&preferences, asset, 25, result)) << asset->path;
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.rgb.empty());
  }
  // The file is fine but the project said 0 lines: the probe corrects it,
  // or nothing is made; no division by zero either way.
  AssetThumbnail result;
  AssetThumbnailer::make(&preferences, flat, 25, result);
  if (!result.failed) EXPECT_EQ(result.w, 66);
  Garbage::delete_object(flat);
}

// A controller whose asset window runs on its own thread beside the main
// window, as at start-up.
class AssetWindow : public vztest::MainFrame {
 protected:
  void SetUp() override {
    MainFrame::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    preferences.use_thumbnails = 1;
    mwindow.init_awindow();
    ASSERT_TRUE(mwindow.awindow);
    agui = mwindow.awindow->gui;
    show_and_run();
    mwindow.awindow->start();
    mwindow.show_awindow();
  }
  void TearDown() override {
    delete mwindow.awindow;
    mwindow.awindow = nullptr;
    MainFrame::TearDown();
  }
  template <typename F>
  auto in_awindow(F f) {
    agui->lock_window("test");
    auto result = f();
    agui->unlock_window();
    return result;
  }
  // The texts of the content list's column 0 as shown.
  std::vector<std::string> shown() {
    return in_awindow([&] {
      std::vector<std::string> texts;
      for (int i = 0; i < agui->displayed_items[0].total; i++)
        texts.push_back(agui->displayed_items[0].values[i]->get_text());
      return texts;
    });
  }
  int refreshes() {
    return in_awindow([&] { return agui->refreshes; });
  }
  void choose_folder(const char *name) {
    in_awindow([&] {
      strcpy(project.edl.session->current_folder, name);
      agui->update_assets();
      return 0;
    });
  }
  AWindowGUI *agui = nullptr;
  vztest::TempDir dir;
};

TEST_F(AssetWindow, RefreshesAskedForFromOtherThreadsRunOnTheWindowsThread) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  // The first filling, queued at creation.
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() >= 1; }, 20000));
  EXPECT_EQ(agui->get_hidden(), 0);
  strcpy(project.edl.session->current_folder, "Media");
  std::string path = make_video(dir, "hd.mov", 1920, 1080);
  Asset *asset = probe(&preferences, path);
  int before = refreshes();
  // Two threads each add an asset under the main window's lock and ask for
  // a refresh: both refreshes happen, and the window lists both.
  std::string path2 = make_video(dir, "small.mov", 320, 240);
  Asset *asset2 = probe(&preferences, path2);
  std::thread one([&] {
    locked([&] { return project.edl.assets->append(asset); });
    mwindow.edit_update_assets();
  });
  std::thread two([&] {
    locked([&] { return project.edl.assets->append(asset2); });
    agui->async_update_assets();
  });
  one.join();
  two.join();
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() >= before + 2; }, 20000));
  std::vector<std::string> texts = shown();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "hd.mov"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "small.mov"), texts.end());
  // The thumbnail comes from the thumbnailer's thread: 88 x 50.
  ASSERT_TRUE(vztest::wait_until(
      [&] {
        return in_awindow([&] {
          for (int i = 0; i < agui->media_items.total; i++) {
            AssetPicon *p = agui->media_items.values[i];
            if (p->asset && !strcmp(p->get_text(), "hd.mov")) return p->has_thumbnail != 0;
          }
          return false;
        });
      },
      30000));
  in_awindow([&] {
    for (int i = 0; i < agui->media_items.total; i++) {
      AssetPicon *p = agui->media_items.values[i];
      if (!strcmp(p->get_text(), "hd.mov")) {
        EXPECT_EQ(p->icon->get_w(), 88);
        EXPECT_EQ(p->icon->get_h(), 50);
        EXPECT_EQ(p->icon_frame->get_w(), 88);
      }
    }
    return 0;
  });
}

TEST_F(AssetWindow, FailedReadsKeepTheFilmIcon) {
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() >= 1; }, 20000));
  strcpy(project.edl.session->current_folder, "Media");
  // An asset that claims video but whose file is gone, and one with no
  // height at all.
  Asset *gone = new Asset(dir.file("gone.mov").c_str());
  gone->video_data = 1;
  gone->width = 640;
  gone->height = 480;
  Asset *flat = new Asset(dir.file("flat.mov").c_str());
  flat->video_data = 1;
  flat->width = 640;
  flat->height = 0;
  locked([&] {
    project.edl.assets->append(gone);
    project.edl.assets->append(flat);
    return 0;
  });
  int before = refreshes();
  mwindow.edit_update_assets();
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() > before; }, 20000));
  ASSERT_TRUE(vztest::wait_until([&] { return agui->thumbnailer->pending() == 0; }, 20000));
  // Whatever the thumbnailer finished has been handed over.
  before = refreshes();
  agui->async_update_assets();
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() > before; }, 20000));
  in_awindow([&] {
    int seen = 0;
    for (int i = 0; i < agui->media_items.total; i++) {
      AssetPicon *p = agui->media_items.values[i];
      if (!p->asset) continue;
      seen++;
      EXPECT_EQ(p->icon, agui->video_icon) << p->get_text();
      EXPECT_EQ(p->has_thumbnail, 0);
    }
    EXPECT_EQ(seen, 2);
    return 0;
  });
}

TEST_F(AssetWindow, FoldersAndLabels) {
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() >= 1; }, 20000));
  std::vector<std::string> folders = in_awindow([&] {
    std::vector<std::string> texts;
    for (int i = 0; i < agui->folder_items.total; i++)
      texts.push_back(agui->folder_items.values[i]->get_text());
    return texts;
  });
  std::vector<std::string> expected = {"Audio Effects", "Video Effects", "Audio Transitions",
                                       "Video Transitions", "Labels"};
  for (int i = 0; i < project.edl.folders.total; i++)
    expected.push_back(project.edl.folders.values[i]);
  EXPECT_EQ(folders, expected);
  // Labels: titled columns, no icons, each label's time.
  locked([&] {
    project.edl.labels->toggle_label(1.0, 1.0);
    return 0;
  });
  choose_folder("Labels");
  in_awindow([&] {
    EXPECT_STREQ(agui->column_titles[0], "Time Stamps");
    EXPECT_STREQ(agui->column_titles[1], "Title");
    EXPECT_EQ(agui->allow_icons, 0);
    EXPECT_EQ(agui->displayed_items[0].total, 1);
    return 0;
  });
  // A folder that no longer exists shows nothing and selects no folder.
  choose_folder("Nowhere");
  EXPECT_TRUE(shown().empty());
  in_awindow([&] {
    for (int i = 0; i < agui->folder_items.total; i++)
      EXPECT_FALSE(agui->folder_items.values[i]->selected);
    return 0;
  });
}

TEST_F(AssetWindow, MenusHaveTheirItems) {
  auto texts = [&](GX_PopupMenu *menu) {
    std::vector<std::string> result;
    for (int i = 0; i < menu->total_items(); i++) result.push_back(menu->get_item(i)->get_text());
    return result;
  };
  in_awindow([&] {
    project.edl.session->assetlist_format = 1;
    agui->asset_popup->update();
    EXPECT_EQ(texts(agui->asset_popup),
              (std::vector<std::string>{"Display text", "Info...", "Sort items", "Rebuild index",
                                        "View", "Paste", "Match project size", "Match frame rate",
                                        "Remove from project", "Remove from disk"}));
    EXPECT_EQ(texts(agui->label_popup), (std::vector<std::string>{"Edit..."}));
    project.edl.session->assetlist_format = 0;
    agui->asset_list_menu->update_titles();
    EXPECT_EQ(texts(agui->asset_list_menu),
              (std::vector<std::string>{"Display icons", "Sort items"}));
    project.edl.session->folderlist_format = 1;
    agui->folder_list_menu->update_titles();
    EXPECT_EQ(texts(agui->folder_list_menu), (std::vector<std::string>{"Display text"}));
    // Choosing the format item toggles the setting; it reads anew at the
    // next opening.
    agui->folder_list_menu->get_item(0)->handle_event();
    EXPECT_EQ(project.edl.session->folderlist_format, 0);
    EXPECT_EQ(texts(agui->folder_list_menu), (std::vector<std::string>{"Display icons"}));
    // In Labels the content list stays text.
    strcpy(project.edl.session->current_folder, "Labels");
    agui->update_assets();
    agui->asset_list_menu->get_item(0)->handle_event();
    EXPECT_EQ(project.edl.session->assetlist_format, 0);
    return 0;
  });
}

TEST_F(AssetWindow, SortIsStableAndByteOrdered) {
  ASSERT_TRUE(vztest::wait_until([&] { return refreshes() >= 1; }, 20000));
  preferences.use_thumbnails = 0;
  const char *names[] = {"b.wav", "a.wav", "B.wav", "a.wav"};
  std::vector<Asset *> made;
  locked([&] {
    int n = 0;
    for (const char *name : names) {
      Asset *asset = new Asset(dir.file(std::to_string(n++) + "/" + name).c_str());
      asset->audio_data = 1;
      project.edl.assets->append(asset);
      made.push_back(asset);
    }
    return 0;
  });
  choose_folder("Media");
  in_awindow([&] {
    agui->sort_assets();
    return 0;
  });
  std::vector<std::string> texts = shown();
  EXPECT_EQ(texts, (std::vector<std::string>{"B.wav", "a.wav", "a.wav", "b.wav"}));
  // The two a.wav keep their order: the first is the asset made second.
  in_awindow([&] {
    EXPECT_EQ(((AssetPicon *)agui->displayed_items[0].values[1])->asset, made[1]);
    EXPECT_EQ(((AssetPicon *)agui->displayed_items[0].values[2])->asset, made[3]);
    return 0;
  });
}

}  // namespace
