// The output-format block and the output check: the block writes its
// choices into the asset (formats, switches, the label-file strategy in
// step with the render farm), fits itself to capture drivers, and the
// check refuses assets the file layer cannot write.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/filegui/formatcheck.h"
#include "editor/filegui/formattools.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/model/preferences.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/filegui/testwindow.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtextbox.h"

namespace {

struct AssetRef {
  AssetRef() : asset(new Asset("/tmp/out.mov")) {
    asset->format = FILE_MOV;
    asset->audio_data = 1;
    asset->video_data = 1;
    asset->channels = 2;
  }
  ~AssetRef() { Garbage::delete_object(asset); }
  Asset *asset;
};

TEST(FormatCheck, RefusesWhatTheFileLayerCannotWrite) {
  mediatest::init_globals();
  struct Case {
    const char *name;
    int format, audio, video, channels;
    const char *path;
    const char *problem;  // a part of the text; null: accepted
  } cases[] = {
      {"movie with both", FILE_MOV, 1, 1, 2, "/tmp/a.mov", nullptr},
      {"wave audio only", FILE_WAV, 1, 0, 2, "/tmp/a.wav", nullptr},
      {"png sequence video only", FILE_PNG_LIST, 0, 1, 2, "/tmp/a.png", nullptr},
      {"video into a wave", FILE_WAV, 1, 1, 2, "/tmp/a.wav", "can't hold video"},
      {"audio into a sequence", FILE_TGA_LIST, 1, 1, 2, "/tmp/a.tga", "can't hold audio"},
      {"nothing to write", FILE_MOV, 0, 0, 2, "/tmp/a.mov", "Neither audio nor video"},
      {"no path", FILE_MOV, 1, 1, 2, "", "No output file"},
      {"read-only format", FILE_MPEG, 1, 1, 2, "/tmp/a.mpg",
       "Can't write files in the format MPEG"},
      {"unknown format", 99, 1, 1, 2, "/tmp/a", "Can't write files in the format Unknown"},
      // Audio switched on in the dialog has no channels counted yet: those
      // come from the project when it renders.
      {"no channels yet", FILE_MOV, 1, 1, 0, "/tmp/a.mov", nullptr},
  };
  for (const Case &c : cases) {
    AssetRef ref;
    Asset *a = ref.asset;
    a->format = c.format;
    a->audio_data = c.audio;
    a->video_data = c.video;
    a->channels = c.channels;
    snprintf(a->path, sizeof(a->path), "%s", c.path);
    std::string problem = FormatCheck(a).problem();
    if (!c.problem) {
      EXPECT_EQ(problem, "") << c.name;
      EXPECT_EQ(FormatCheck(a).check_format(), 0) << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

// Movies are written with the codecs the asset names, sound files with its
// sample format: codes the library has no encoder for, audio an AVI file
// cannot name and sample codings the container does not hold are refused
// with the codec named; what is not written is not looked at.
TEST(FormatCheck, RefusesCodecsTheFormatCannotWrite) {
  mediatest::init_globals();
  struct Case {
    int format, audio, video;
    const char *acodec, *vcodec;
    int bits;
    const char *problem;  // the whole text; null: accepted
  } cases[] = {
      {FILE_MOV, 1, 1, "twos", "mjpa", 16, nullptr},
      {FILE_MOV, 1, 1, "OggS", "png ", 16, nullptr},
      {FILE_MOV, 1, 1, "ima4", "", 16, nullptr},
      {FILE_AVI, 1, 1, ".mp3", "MJPG", 16, nullptr},
      {FILE_AVI, 1, 1, "ulaw", "yuv2", 16, nullptr},
      // Decode-only codecs, unknown codes and codes of the wrong length.
      {FILE_MOV, 1, 1, "QDM2", "mjpa", 16,
       "The audio codec \"QDM2\" can't be written in the format Movcore: choose another codec."},
      {FILE_AVI, 1, 1, "WMA ", "mjpa", 16, "audio codec \"WMA \""},
      {FILE_MOV, 1, 1, "twos", "rle ", 16,
       "The video codec \"rle \" can't be written in the format Movcore: choose another codec."},
      {FILE_MOV, 0, 1, "twos", "zzzz", 16, "video codec \"zzzz\""},
      {FILE_MOV, 0, 1, "twos", "raw", 16, "video codec \"raw\""},
      {FILE_MOV, 0, 1, "twos", "mjpa2", 16, "video codec \"mjpa2\""},
      // An audio code a movie holds but an AVI file has no tag for.
      {FILE_AVI, 1, 1, "OggS", "mjpa", 16,
       "The audio codec \"OggS\" can't be written in the format Microsoft AVI: choose another "
       "codec."},
      {FILE_AVI, 1, 0, "mp4a", "mjpa", 16, "audio codec \"mp4a\""},
      // Audio is checked before video; a part switched off is not checked.
      {FILE_MOV, 1, 1, "QDM2", "zzzz", 16, "audio codec"},
      {FILE_MOV, 0, 1, "QDM2", "mjpa", 16, nullptr},
      {FILE_MOV, 1, 0, "twos", "zzzz", 16, nullptr},
      // Sample formats of sound files.
      {FILE_WAV, 1, 0, "", "", BITSIMA4, nullptr},
      {FILE_WAV, 1, 0, "", "", BITSADPCM, nullptr},
      {FILE_AU, 1, 0, "", "", BITSULAW, nullptr},
      {FILE_AIFF, 1, 0, "", "", BITSIMA4, nullptr},
      {FILE_AIFF, 1, 0, "", "", BITSADPCM,
       "The sample format ADPCM can't be written in the format Apple/SGI AIFF: choose another "
       "sample format."},
      {FILE_AU, 1, 0, "", "", BITSIMA4, "sample format IMA 4"},
      {FILE_PCM, 1, 0, "", "", BITSADPCM, "sample format ADPCM"},
  };
  for (const Case &c : cases) {
    AssetRef ref;
    Asset *a = ref.asset;
    a->format = c.format;
    a->audio_data = c.audio;
    a->video_data = c.video;
    a->bits = c.bits;
    snprintf(a->acodec, sizeof(a->acodec), "%s", c.acodec);
    snprintf(a->vcodec, sizeof(a->vcodec), "%s", c.vcodec);
    std::string name = std::string(File::formattostr(c.format)) + " " + c.acodec + "/" + c.vcodec +
                       " " + std::to_string(c.bits);
    std::string problem = FormatCheck(a).problem();
    if (!c.problem) {
      EXPECT_EQ(problem, "") << name;
      EXPECT_EQ(FormatCheck(a).check_format(), 0) << name;
    } else if (strchr(c.problem, ':')) {
      EXPECT_EQ(problem, c.problem) << name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << name << ": " << problem;
    }
  }
}

TEST(FormatTools, BackgroundRenderingOffersOnlyPictureSequences) {
  ArrayList<int> formats;
  FormatTools::output_formats(1, formats);
  std::vector<std::string> names;
  for (int i = 0; i < formats.total; i++) names.push_back(File::formattostr(formats.values[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"JPEG Sequence", "PNG Sequence", "TGA Sequence",
                                             "TIFF Sequence"}));
  // Every output format is one a handler opens for writing, and each is
  // listed once.
  ArrayList<int> all;
  FormatTools::output_formats(0, all);
  for (int i = 0; i < all.total; i++) {
    EXPECT_STRNE(File::formattostr(all.values[i]), "Unknown");
    for (int j = 0; j < i; j++) EXPECT_NE(all.values[i], all.values[j]);
  }
}

class FormatBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
    mediatest::init_globals();
    prefs.reset(new Preferences);
    asset_ref.reset(new AssetRef);
    mwindow.preferences = prefs.get();
  }
  void TearDown() override { mwindow.preferences = nullptr; }

  // A block in a window of its own, made as a dialog makes it.
  void make(int recording, int *strategy, int brender = 0) {
    window.reset(new TestWindow("Format test", 700, 300));
    window->lock_window("test");
    tools.reset(new FormatTools(&mwindow, window.get(), asset_ref->asset));
    int x = 10, y = 10;
    tools->create_objects(x, y, 1, 1, 0, 0, 0, 1, nullptr, recording, strategy, brender);
    bottom = y;
    window->start();
    id = xdriver::find_window("Format test");
  }
  ~FormatBlock() override {
    if (window) {
      window->stop();
      window->lock_window("test");
      tools.reset();
      window->unlock_window();
    }
  }
  std::string shown() {
    window->lock_window("test");
    std::string text = tools->format_text->get_text();
    window->unlock_window();
    return text;
  }

  vztest::XvfbServer server;
  MWindow mwindow;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<AssetRef> asset_ref;
  std::unique_ptr<TestWindow> window;
  std::unique_ptr<FormatTools> tools;
  std::string id;
  int bottom = 0;
};

TEST_F(FormatBlock, LabelFilesChoiceFollowsTheRenderFarm) {
  for (int farm : {0, 1}) {
    prefs->use_renderfarm = farm;
    int strategy = STRATEGY_ONE_FILE;
    make(0, &strategy);
    ASSERT_FALSE(id.empty());
    // Made with the farm on, the one-file strategy becomes its farm form.
    EXPECT_EQ(strategy, farm ? STRATEGY_FARM_ONE_FILE : STRATEGY_ONE_FILE);
    EXPECT_GT(bottom, 10);
    window->lock_window("test");
    FormatMultiple *box = tools->multiple_files;
    ASSERT_TRUE(box);
    int cx = box->get_x() + 8, cy = box->get_y() + box->get_h() / 2;
    EXPECT_STREQ(tools->audio_switch->caption, "Render audio tracks");
    window->unlock_window();
    xdriver::click(id, cx, cy);
    EXPECT_EQ(strategy, farm ? STRATEGY_FARM_LABEL_FILES : STRATEGY_LABEL_FILES) << farm;
    xdriver::click(id, cx, cy);
    EXPECT_EQ(strategy, farm ? STRATEGY_FARM_ONE_FILE : STRATEGY_ONE_FILE) << farm;
    window->stop();
    window->lock_window("test");
    tools.reset();
    window->unlock_window();
    window.reset();
  }
}

TEST_F(FormatBlock, SwitchesAndFormatsWriteIntoTheAsset) {
  make(0, nullptr);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(shown(), "Movcore");
  window->lock_window("test");
  EXPECT_FALSE(tools->multiple_files);
  int vx = tools->video_switch->get_x() + 8;
  int vy = tools->video_switch->get_y() + tools->video_switch->get_h() / 2;
  int px = tools->path_textbox->get_x() + 250, py = tools->path_textbox->get_y() + 10;
  window->unlock_window();

  xdriver::click(id, vx, vy);
  EXPECT_EQ(asset_ref->asset->video_data, 0);
  xdriver::click(id, vx, vy);
  EXPECT_EQ(asset_ref->asset->video_data, 1);
  // Typing at the end of the path edits the asset's path.
  xdriver::click(id, px, py);
  xdriver::key(id, "End");
  xdriver::type("x");
  EXPECT_TRUE(vztest::wait_until(
      [&] {
        window->lock_window("test");
        bool typed = !strcmp(asset_ref->asset->path, "/tmp/out.movx");
        window->unlock_window();
        return typed;
      },
      10000));
  EXPECT_STREQ(asset_ref->asset->path, "/tmp/out.movx");

  // A picture sequence cannot carry audio: its switch goes off.
  window->lock_window("test");
  tools->set_format(FILE_PNG_LIST);
  EXPECT_EQ(asset_ref->asset->format, FILE_PNG_LIST);
  EXPECT_EQ(asset_ref->asset->audio_data, 0);
  EXPECT_EQ(tools->audio_switch->get_value(), 0);
  EXPECT_EQ(asset_ref->asset->video_data, 1);
  window->unlock_window();
  EXPECT_EQ(shown(), "PNG Sequence");
}

TEST_F(FormatBlock, CaptureDriversFixFormatAndCodec) {
  struct Case {
    int driver, format_before;
    int format_after;
    const char *shown;
    const char *locked;
    const char *vcodec_after;
  } cases[] = {
      {2, FILE_WAV, FILE_MOV, "Movcore", "mjpa", "raw "},
      {6, FILE_AVI, FILE_AVI, "Microsoft AVI", "mjpa", "raw "},
      {5, FILE_MOV, FILE_MOV, "Movcore", "dvsd", "dvsd"},
      {7, FILE_OGG, FILE_MOV, "Movcore", "dvsd", "dvsd"},
      {8, FILE_MOV, FILE_MPEG, "MPEG transport stream", "", "raw "},
      {1, FILE_WAV, FILE_WAV, "Microsoft WAV", "", "raw "},
  };
  make(1, nullptr);
  ASSERT_FALSE(id.empty());
  window->lock_window("test");
  // Recording: no path box and the recording captions.
  EXPECT_FALSE(tools->path_textbox);
  EXPECT_STREQ(tools->audio_switch->caption, "Record audio tracks");
  EXPECT_STREQ(tools->video_switch->caption, "Record video tracks");
  window->unlock_window();
  for (const Case &c : cases) {
    window->lock_window("test");
    asset_ref->asset->format = c.format_before;
    snprintf(asset_ref->asset->vcodec, sizeof(asset_ref->asset->vcodec), "raw ");
    asset_ref->asset->audio_data = 0;
    asset_ref->asset->video_data = 1;
    tools->update(asset_ref->asset, nullptr);
    tools->update_driver(c.driver);
    EXPECT_EQ(asset_ref->asset->format, c.format_after) << c.driver;
    EXPECT_EQ(tools->locked_compressor, c.locked) << c.driver;
    EXPECT_STREQ(asset_ref->asset->vcodec, c.vcodec_after) << c.driver;
    // Driver 8 switches both parts on; the others show the asset's.
    int audio = c.driver == 8;
    EXPECT_EQ(tools->audio_switch->get_value(), audio) << c.driver;
    // A format without video before had its video switched off.
    int video = c.driver == 8 || File::supports_video(c.format_before);
    EXPECT_EQ(tools->video_switch->get_value(), video) << c.driver;
    EXPECT_EQ(tools->video_switch->get_enabled(), File::supports_video(c.format_after)) << c.driver;
    window->unlock_window();
    EXPECT_EQ(shown(), c.shown) << c.driver;
  }

  // A driver change closes an open settings window of the block.
  window->lock_window("test");
  tools->update_driver(2);
  GX_Button *settings = tools->aparams_button;
  int sx = settings->get_x() + settings->get_w() / 2,
      sy = settings->get_y() + settings->get_h() / 2;
  window->unlock_window();
  xdriver::click(id, sx, sy);
  ASSERT_FALSE(xdriver::find_window("Vizavuv: Audio Compression").empty());
  window->lock_window("test");
  tools->update_driver(5);
  window->unlock_window();
  EXPECT_TRUE(xdriver::window_gone("Vizavuv: Audio Compression"));
}

}  // namespace

namespace {

TEST_F(FormatBlock, RefusedAssetShowsAnErrorBoxUntilAcknowledged) {
  asset_ref->asset->format = FILE_WAV;
  int result = -1;
  std::thread check([&] { result = FormatCheck(asset_ref->asset).check_format(); });
  std::string box = xdriver::find_window("Vizavuv: Error");
  EXPECT_FALSE(box.empty());
  xdriver::click(box, 200, 60);
  xdriver::key(box, "Return");
  check.join();
  EXPECT_EQ(result, 1);
}

}  // namespace
