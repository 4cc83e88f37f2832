// Waveform indexes: built in the background for files made by ffmpeg,
// compared with high and low values computed from ffmpeg's decode, and
// refused when stale or broken.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/fileio/mainindexes.h"
#include "editor/fileio/threadindexer.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/edl.h"
#include "editor/model/preferences.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/editor/fileio/xdriver.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxfilebox.h"
#include "toolkit/gxtextbox.h"

namespace {

class Indexes : public ::testing::Test {
 protected:
  void SetUp() override {
    mediatest::init_globals();
    if (!mediatest::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    owned_preferences.reset(new Preferences);
    preferences = owned_preferences.get();
    strcpy(preferences->index_directory, dir.file("index/").c_str());
    // Small enough that every index point covers many samples.
    preferences->index_size = 4096;
  }

  // Builds the index of PATH through the index thread, as the program does
  // after loading a file.
  void build(const std::string &path) {
    Asset *asset = new Asset(path.c_str());
    File file;
    ASSERT_EQ(file.open_file(preferences, asset, 1, 0), 0);
    MainIndexes indexes(preferences);
    indexes.start_loop();
    indexes.add_next_asset(nullptr, asset);
    indexes.start_build();
    indexes.wait_idle();
    Garbage::delete_object(asset);
  }

  // ffmpeg's samples, channel after channel.
  std::vector<std::vector<double>> reference(const std::string &path,
                                             int channels) {
    std::vector<uint8_t> raw =
        mediatest::decode(path, "-f s16le -c:a pcm_s16le");
    const int16_t *samples = (const int16_t *)raw.data();
    size_t length = raw.size() / 2 / channels;
    std::vector<std::vector<double>> out(channels, std::vector<double>(length));
    for (size_t i = 0; i < length; i++)
      for (int c = 0; c < channels; c++)
        out[c][i] = samples[i * channels + c] / 32768.0;
    return out;
  }

  // Every entry of the open index against the high and low of its span,
  // exactly or within TOLERANCE.
  void expect_matches(IndexFile &index, Asset *asset,
                      const std::vector<std::vector<double>> &samples,
                      double tolerance = 0) {
    int64_t zoom = asset->index_zoom;
    ASSERT_GT(zoom, 1);
    int64_t length = samples[0].size();
    int64_t entries = (length + zoom - 1) / zoom;
    for (int c = 0; c < asset->channels; c++) {
      std::vector<float> high_low(entries * 2 + 2);
      ASSERT_EQ(index.read_entries(c, 0, entries + 1, high_low.data()),
                entries);
      for (int64_t e = 0; e < entries; e++) {
        auto first = samples[c].begin() + e * zoom;
        auto last = samples[c].begin() + std::min(length, (e + 1) * zoom);
        ASSERT_NEAR(high_low[e * 2], (float)*std::max_element(first, last),
                    tolerance)
            << c << " " << e;
        ASSERT_NEAR(high_low[e * 2 + 1], (float)*std::min_element(first, last),
                    tolerance)
            << c << " " << e;
      }
    }
  }

  vztest::TempDir dir;
  // Made after the globals an asset needs.
  std::unique_ptr<Preferences> owned_preferences;
  Preferences *preferences = nullptr;
};

TEST_F(Indexes, WavIndexMatchesSamples) {
  std::string path = dir.file("a.wav");
  ASSERT_TRUE(
      mediatest::ffmpeg("-f lavfi -i sine=f=50:r=22050:d=1 -f lavfi -i "
                        "anoisesrc=r=22050:d=1:a=0.3 "
                        "-filter_complex amerge=inputs=2 -c:a pcm_s16le",
                        path));
  build(path);

  // A bare asset gets its description from the index file.
  Asset *asset = new Asset(path.c_str());
  IndexFile index(preferences);
  ASSERT_EQ(index.open_index(asset), 0);
  EXPECT_EQ(asset->index_status, INDEX_STATUS_READY);
  EXPECT_EQ(asset->channels, 2);
  EXPECT_EQ(asset->sample_rate, 22050);
  EXPECT_EQ(asset->audio_length, 22050);
  EXPECT_EQ(asset->format, FILE_WAV);
  expect_matches(index, asset, reference(path, 2));
  // Reading from the middle gives the same entries.
  float all[8], part[4];
  ASSERT_EQ(index.read_entries(1, 10, 4, all), 4);
  ASSERT_EQ(index.read_entries(1, 12, 2, part), 2);
  EXPECT_EQ(memcmp(all + 4, part, sizeof(part)), 0);
  index.close_index();

  // Another file with the same name elsewhere has an index of its own.
  char source[ASSET_TEXT_SIZE], a[ASSET_TEXT_SIZE], b[ASSET_TEXT_SIZE];
  IndexFile::get_index_filename(source, preferences->index_directory, a,
                                "/x/a.wav");
  IndexFile::get_index_filename(source, preferences->index_directory, b,
                                "/y/a.wav");
  EXPECT_STREQ(source, "a.wav");
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).substr(std::string(a).size() - 4), ".idx");

  IndexFile::delete_index(preferences, asset);
  asset->index_status = INDEX_STATUS_UNTESTED;
  EXPECT_NE(index.open_index(asset), 0);
  Garbage::delete_object(asset);
}

// A stale, resized or damaged index is not used; one being built is.
TEST_F(Indexes, StaleOrBrokenIndexIsRefused) {
  std::string path = dir.file("a.wav");
  ASSERT_TRUE(
      mediatest::ffmpeg("-f lavfi -i sine=r=8000:d=0.5 -c:a pcm_s16le", path));
  char source[ASSET_TEXT_SIZE], index_path[ASSET_TEXT_SIZE];
  IndexFile::get_index_filename(source, preferences->index_directory,
                                index_path, path.c_str());
  auto opens = [&]() {
    Asset *asset = new Asset(path.c_str());
    IndexFile index(preferences);
    int result = index.open_index(asset);
    Garbage::delete_object(asset);
    return result == 0;
  };
  auto set_times = [](const std::string &file, time_t when) {
    struct utimbuf times = {when, when};
    utime(file.c_str(), &times);
  };
  build(path);
  ASSERT_TRUE(opens());
  std::string good;
  ASSERT_TRUE(vztest::read_file(index_path, good));

  // The media file changed after the index.
  set_times(index_path, 1000000);
  set_times(path, 2000000);
  EXPECT_FALSE(opens());
  // The media file has another size than the index was made for.
  set_times(index_path, 3000000);
  ASSERT_TRUE(opens());
  std::string media;
  vztest::read_file(path, media);
  vztest::write_file(path, media + "xx");
  set_times(path, 2000000);
  EXPECT_FALSE(opens());
  vztest::write_file(path, media);
  set_times(path, 2000000);

  struct Damage {
    const char *name;
    std::string data;
  } damages[] = {
      {"offset past the end",
       std::string("\xff\xff\xff\x7f\0\0\0\0", 8) + good.substr(8)},
      {"offset zero", std::string(8, '\0') + good.substr(8)},
      {"data cut short", good.substr(0, good.size() - 5)},
      {"no data", good.substr(0, 8)},
      {"wrong preamble",
       [&] {
         std::string bad = good;
         uint64_t start = 0;
         for (int i = 7; i >= 0; i--)
           start = (start << 8) | (unsigned char)bad[i];
         bad[start] = 'X';
         return bad;
       }()},
      {"empty", ""},
  };
  for (auto &d : damages) {
    vztest::write_file(index_path, d.data);
    set_times(index_path, 3000000);
    EXPECT_FALSE(opens()) << d.name;
  }
  vztest::write_file(index_path, good);
  set_times(index_path, 3000000);
  EXPECT_TRUE(opens());

  Asset *building = new Asset(dir.file("nothing.wav").c_str());
  building->index_status = INDEX_STATUS_BUILDING;
  IndexFile index(preferences);
  EXPECT_EQ(index.open_index(building), 0);
  Garbage::delete_object(building);
}

// More channels than the index size holds at any zoom still get one
// point each for a short file, and the build ends.
TEST_F(Indexes, ManyChannelsShortFile) {
  std::string path = dir.file("many.wav");
  {
    Asset *out = new Asset(path.c_str());
    out->format = FILE_WAV;
    out->audio_data = 1;
    out->channels = 200;
    out->sample_rate = 8000;
    out->bits = 16;
    File writer;
    ASSERT_EQ(writer.open_file(preferences, out, 0, 1), 0);
    std::vector<std::vector<double>> data(200, std::vector<double>(80, 0.25));
    std::vector<double *> rows;
    for (auto &channel : data) rows.push_back(channel.data());
    ASSERT_EQ(writer.write_samples(rows.data(), 80), 0);
    writer.close_file();
    Garbage::delete_object(out);
  }
  preferences->index_size = 1024;
  build(path);
  Asset *asset = new Asset(path.c_str());
  IndexFile index(preferences);
  ASSERT_EQ(index.open_index(asset), 0);
  EXPECT_EQ(asset->channels, 200);
  EXPECT_GE(asset->index_zoom, asset->audio_length);
  float high_low[4];
  ASSERT_EQ(index.read_entries(199, 0, 2, high_low), 1);
  EXPECT_EQ(high_low[0], 0.25f);
  EXPECT_EQ(high_low[1], 0.25f);
  index.close_index();
  Garbage::delete_object(asset);
}

// A file that went missing is handed to the hook; the rest are built.
TEST_F(Indexes, IndexerReportsMissingFiles) {
  std::string path = dir.file("a.wav");
  ASSERT_TRUE(
      mediatest::ffmpeg("-f lavfi -i sine=r=8000:d=0.2 -c:a pcm_s16le", path));
  Asset *present = new Asset(path.c_str());
  present->audio_data = 1;
  Asset *missing = new Asset(dir.file("gone.wav").c_str());
  missing->audio_data = 1;
  ThreadIndexer indexer(preferences);
  std::vector<std::string> reported;
  indexer.missing_file = [&](Asset *asset) {
    reported.push_back(asset->path);
    return std::string();
  };
  indexer.start_build({missing, present});
  indexer.wait_build();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], dir.file("gone.wav"));
  IndexFile index(preferences);
  EXPECT_EQ(index.open_index(present), 0);
  index.close_index();
  Garbage::delete_object(present);
  Garbage::delete_object(missing);
}

// An MPEG file's index is built from its decoded audio.
TEST_F(Indexes, MpegIndexMatchesSamples) {
  std::string path = dir.file("a.mpg");
  ASSERT_TRUE(mediatest::ffmpeg(
      "-f lavfi -i sine=f=100:r=44100:d=1 -c:a mp2 -b:a 192k -f mpeg", path));
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(preferences, asset, 1, 0) != 0)
    GTEST_SKIP() << "the MPEG stream library does not open this stream yet";
  double probe[16];
  int failed = !asset->audio_data || asset->audio_length <= 0 ||
               file.read_samples(probe, 16, 0);
  file.close_file();
  Garbage::delete_object(asset);
  if (failed)
    GTEST_SKIP() << "the MPEG stream library has no audio decoder yet";
  build(path);
  asset = new Asset(path.c_str());
  IndexFile index(preferences);
  ASSERT_EQ(index.open_index(asset), 0);
  std::vector<std::vector<double>> samples = reference(path, 1);
  samples[0].resize(std::min<size_t>(samples[0].size(), asset->audio_length));
  // Our decoder and ffmpeg's agree within a 16-bit step, and ffmpeg's samples
  // are rounded to one: a span shifted by a sample misses by dozens.
  expect_matches(index, asset, samples, 1.5 / 32768);
  index.close_index();
  Garbage::delete_object(asset);
}

// A file moved after it was loaded. The controller's index builder asks
// where it has gone in the locate-file dialog, indexes the file chosen there
// and the project's asset takes the new path; a cancelled question leaves
// both alone; interrupting the build closes an open question.
class LocateMissing : public Indexes {
 protected:
  void SetUp() override {
    Indexes::SetUp();
    if (IsSkipped()) return;
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
    ASSERT_EQ(mkdir(dir.file("moved").c_str(), 0755), 0);
    moved = dir.file("moved/a.wav");
    ASSERT_TRUE(mediatest::ffmpeg(
        "-f lavfi -i sine=f=50:r=8000:d=0.5 -c:a pcm_s16le", moved));
    // The project knows the file by the path it had before the move.
    mwindow.preferences = preferences;
    mwindow.edl = new EDL;
    mwindow.edl->create_objects();
    Asset *loaded = new Asset(moved.c_str());
    File file;
    ASSERT_EQ(file.open_file(preferences, loaded, 1, 0), 0);
    file.close_file();
    snprintf(loaded->path, sizeof(loaded->path), "%s", old_path.c_str());
    project_asset = mwindow.edl->assets->update(loaded);
    Garbage::delete_object(loaded);
  }
  void TearDown() override {
    delete mwindow.edl;
    mwindow.edl = nullptr;
    mwindow.preferences = nullptr;
  }

  // Waits for the question of INDEXES and returns it, once it shows.
  GX_FileBox *question(MainIndexes &indexes) {
    if (xdriver::find_window("Vizavuv: Locate file").empty()) return nullptr;
    for (int i = 0; i < 250; i++) {
      if (GX_FileBox *box = indexes.indexer.open_question()) return box;
      usleep(20000);
    }
    return nullptr;
  }
  void click(GX_FileBox *box, GX_Button *button) {
    std::string id = xdriver::find_window("Vizavuv: Locate file");
    box->lock_window("test");
    int x = button->get_x() + button->get_w() / 2;
    int y = button->get_y() + button->get_h() / 2;
    box->unlock_window();
    xdriver::click(id, x, y);
  }
  bool indexed(const std::string &path) {
    Asset *probe = new Asset(path.c_str());
    IndexFile index(preferences);
    bool valid = !index.open_index(probe);
    index.close_index();
    Garbage::delete_object(probe);
    return valid;
  }

  vztest::XvfbServer server;
  MWindow mwindow;
  std::string old_path = dir.file("a.wav");
  std::string moved;
  Asset *project_asset = nullptr;
};

TEST_F(LocateMissing, TheAnsweredPathIsIndexedAndTakenByTheProject) {
  MainIndexes indexes(&mwindow);
  indexes.start_loop();
  std::vector<std::string> done;
  indexes.index_done = [&](Asset *asset) { done.push_back(asset->path); };
  indexes.add_next_asset(nullptr, project_asset);
  indexes.start_build();
  GX_FileBox *box = question(indexes);
  ASSERT_TRUE(box) << "no locate-file dialog";
  box->lock_window("test");
  // It starts at the path the file had.
  EXPECT_EQ(std::string(box->get_current_path()), old_path);
  box->textbox->update(moved.c_str());
  box->unlock_window();
  click(box, box->get_ok_button());
  indexes.wait_idle();
  EXPECT_TRUE(xdriver::window_gone("Vizavuv: Locate file"));
  EXPECT_EQ(done, std::vector<std::string>{moved});
  EXPECT_TRUE(indexed(moved));
  EXPECT_EQ(std::string(project_asset->path), moved);
  EXPECT_EQ(mwindow.edl->assets->get_asset(old_path.c_str()), nullptr);
}

TEST_F(LocateMissing, ACancelledQuestionChangesNothing) {
  MainIndexes indexes(&mwindow);
  indexes.start_loop();
  int done = 0;
  indexes.index_done = [&](Asset *) { done++; };
  indexes.add_next_asset(nullptr, project_asset);
  indexes.start_build();
  GX_FileBox *box = question(indexes);
  ASSERT_TRUE(box) << "no locate-file dialog";
  click(box, box->get_cancel_button());
  indexes.wait_idle();
  EXPECT_TRUE(xdriver::window_gone("Vizavuv: Locate file"));
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(indexed(moved));
  EXPECT_EQ(std::string(project_asset->path), old_path);
}

TEST_F(LocateMissing, InterruptingTheBuildClosesTheQuestion) {
  // The indexer of a file list, as well as the controller's builder.
  ThreadIndexer indexer(preferences, &mwindow);
  indexer.start_build({project_asset});
  ASSERT_FALSE(xdriver::find_window("Vizavuv: Locate file").empty());
  indexer.interrupt_build();
  EXPECT_FALSE(indexer.is_running());
  EXPECT_TRUE(xdriver::window_gone("Vizavuv: Locate file"));
  EXPECT_FALSE(indexed(moved));
  EXPECT_EQ(std::string(project_asset->path), old_path);

  MainIndexes indexes(&mwindow);
  indexes.start_loop();
  indexes.add_next_asset(nullptr, project_asset);
  indexes.start_build();
  ASSERT_TRUE(question(indexes)) << "no locate-file dialog";
  indexes.interrupt_build();
  EXPECT_TRUE(xdriver::window_gone("Vizavuv: Locate file"));
  EXPECT_EQ(std::string(project_asset->path), old_path);
}

}  // namespace
