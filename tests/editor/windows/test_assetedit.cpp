// The asset info editor: its time code start boxes, its bit rate, its rows
// for a raw PCM file and for others, its interlace rows, and applying the
// working copy: only a copy that differs is applied, only while the asset
// is still in the project, and an asset with audio is indexed anew; the
// editor's own reference keeps a removed asset alive while it is edited.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <algorithm>

#include "base/units.h"
#include "colormodels/interlacemodes.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/windows/assetedit.h"
#include "toolkit/gxtitle.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

TEST(AssetEditTimeCode, BoxesShowAndAdjustTheStartFrames) {
  struct Case {
    int64_t tcstart;
    double rate;
    int fields[4];
  } cases[] = {
      {90000, 25, {1, 0, 0, 0}},
      {90000 + 3000 + 50 + 7, 25, {1, 2, 2, 7}},
      {0, 25, {0, 0, 0, 0}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tcstart);
    int fields[4];
    AssetEditWindow::tcstart_fields(c.tcstart, c.rate, fields);
    EXPECT_EQ(std::vector<int>(fields, fields + 4), std::vector<int>(c.fields, c.fields + 4));
  }
  // The minutes box from 0 to 2 at 25 frames adds 3000 frames; back to 0
  // takes them away again.
  EXPECT_EQ(AssetEditTCStartTextBox::adjust(90000, 25 * 60, 0, 2), 93000);
  EXPECT_EQ(AssetEditTCStartTextBox::adjust(93000, 25 * 60, 2, 0), 90000);
}

class IndexingMWindow : public vztest::RecordingMWindow {
 public:
  void queue_index(File *file, Asset *asset) override { queued.push_back(asset); }
  void start_index_build() override { calls.push_back("index build"); }
  std::vector<Asset *> queued;
};

struct AssetEditProject {
  AssetEditProject() {
    edl.create_objects();
    asset = edl.assets->update("/media/take.wav");
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 44100;
    asset->index_status = INDEX_STATUS_READY;
    mwindow.edl = &edl;
  }
  ~AssetEditProject() { mwindow.edl = nullptr; }
  // The editor as a dialog leaves it: the asset held, a working copy
  // with the sample rate RATE.
  void open(AssetEdit &editor, int rate) {
    asset->add_user();
    editor.asset = asset;
    editor.working_copy = new Asset(asset->path);
    editor.working_copy->copy_from(asset, 1);
    editor.working_copy->sample_rate = rate;
  }
  void close(AssetEdit &editor) {
    Garbage::delete_object(editor.working_copy);
    editor.working_copy = nullptr;
    editor.asset->remove_user();
    editor.asset = nullptr;
  }
  EDL edl;
  IndexingMWindow mwindow;
  Asset *asset;
};

TEST(AssetEditApply, ANewSampleRateIsAppliedAndIndexedAnew) {
  AssetEditProject project;
  AssetEdit editor(&project.mwindow);
  project.open(editor, 48000);
  EXPECT_EQ(editor.apply(), 1);
  EXPECT_EQ(project.asset->sample_rate, 48000);
  EXPECT_EQ(project.asset->index_status, INDEX_STATUS_UNTESTED);
  EXPECT_EQ(project.mwindow.queued, std::vector<Asset *>{project.asset});
  std::vector<std::string> &calls = project.mwindow.calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "index build"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "assets"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "sync " + std::to_string(CHANGE_ALL)),
            calls.end());
  project.close(editor);
}

TEST(AssetEditApply, AnUnchangedCopyChangesNothing) {
  AssetEditProject project;
  AssetEdit editor(&project.mwindow);
  project.open(editor, 44100);
  EXPECT_EQ(editor.apply(), 0);
  EXPECT_EQ(project.asset->index_status, INDEX_STATUS_READY);
  EXPECT_TRUE(project.mwindow.queued.empty());
  EXPECT_TRUE(project.mwindow.calls.empty());
  project.close(editor);
}

TEST(AssetEditApply, AnAssetRemovedWhileEditedIsKeptAliveAndNotApplied) {
  AssetEditProject project;
  AssetEdit editor(&project.mwindow);
  project.open(editor, 48000);
  Asset *asset = project.asset;
  ArrayList<Asset *> gone;
  gone.append(asset);
  project.edl.remove_from_project(&gone);
  EXPECT_FALSE(AssetEdit::in_project(&project.edl, asset));
  // The editor's reference keeps it: reading it is no use after free.
  EXPECT_EQ(editor.apply(), 0);
  EXPECT_EQ(asset->sample_rate, 44100);
  EXPECT_TRUE(project.mwindow.queued.empty());
  project.close(editor);
}

TEST(AssetEditBitRate, BitsPerSecondOfTheLongerTrackOrTheBytes) {
  struct Case {
    const char *name;
    int64_t bytes, audio_length;
    int sample_rate;
    int64_t video_length;
    double frame_rate;
    int64_t expected;
  } cases[] = {
      {"audio only", 1000000, 441000, 44100, 0, 0, 800000},
      {"video longer than audio", 1000000, 5 * 48000, 48000, 250, 25, 800000},
      {"audio longer than video", 1000000, 20 * 48000, 48000, 250, 25, 400000},
      {"no length", 1234, 0, 48000, 0, 25, 1234},
      {"no rates", 1234, 1000, 0, 10, 0, 1234},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AssetEditWindow::bit_rate(c.bytes, c.audio_length, c.sample_rate, c.video_length,
                                        c.frame_rate),
              c.expected);
  }
}

// The dialog built under a private X server on a working copy, as the
// editor's thread builds it.
class AssetEditRows : public testing::Test {
 protected:
  void SetUp() override {
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
    theme.build_menus();
    project.mwindow.theme = &theme;
  }
  void TearDown() override {
    window.reset();
    if (editor.working_copy) project.close(editor);
    project.mwindow.theme = nullptr;
  }
  void build(int format, int video) {
    project.asset->format = format;
    project.asset->bits = 16;
    project.asset->byte_order = 1;
    if (video) {
      project.asset->video_data = 1;
      project.asset->width = 320;
      project.asset->height = 240;
      project.asset->frame_rate = 25;
      project.asset->interlace_mode = GX_ILACE_BOTTOM_FIELD_FIRST;
      project.asset->interlace_fixmethod = GX_ILACEFIX_DO_NOTHING;
      project.asset->interlace_autofix = GX_ILACEAUTOFIX_MANUAL;
    }
    project.open(editor, project.asset->sample_rate);
    window.reset(new AssetEditWindow(&project.mwindow, &editor, 0, 0));
    window->create_objects();
  }
  vztest::XvfbServer server;
  Theme theme;
  AssetEditProject project;
  AssetEdit editor{&project.mwindow};
  std::unique_ptr<AssetEditWindow> window;
};

TEST_F(AssetEditRows, ARawPcmFileHasEditableByteOrderAndAWavFileNot) {
  build(FILE_PCM, 0);
  EXPECT_EQ(window->audio_editable, 1);
  ASSERT_TRUE(window->lohi && window->hilo && window->bitspopup && window->channels);
  EXPECT_EQ(window->lohi->get_value(), 1);
  EXPECT_EQ(window->hilo->get_value(), 0);
  // Choosing Hi-Lo writes byte order 0 and clears Lo-Hi; the asset itself
  // keeps its order until the dialog's OK.
  window->lock_window("test");
  window->hilo->update(1);
  window->hilo->handle_event();
  window->unlock_window();
  EXPECT_EQ(editor.working_copy->byte_order, 0);
  EXPECT_EQ(window->lohi->get_value(), 0);
  EXPECT_EQ(project.asset->byte_order, 1);
  window.reset();
  project.close(editor);
  build(FILE_WAV, 0);
  EXPECT_EQ(window->audio_editable, 0);
  EXPECT_FALSE(window->lohi || window->hilo || window->bitspopup || window->channels);
}

TEST_F(AssetEditRows, AutomaticInterlaceFixShowsTheProjectsMethodAndKeepsTheCopys) {
  project.edl.session->interlace_mode = GX_ILACE_TOP_FIELD_FIRST;
  build(FILE_MOV, 1);
  ASSERT_TRUE(window->autofix && window->fixmethod_text && window->ilacemode_text);
  EXPECT_STREQ(window->ilacemode_text->get_text(), "Bottom Fields First");
  EXPECT_STREQ(window->fixmethod_text->get_text(), "Do Nothing");
  window->lock_window("test");
  window->autofix->update(1);
  window->autofix->handle_event();
  window->unlock_window();
  EXPECT_EQ(editor.working_copy->interlace_autofix, 1);
  EXPECT_STREQ(window->fixmethod_text->get_text(), "Shift Up 1 pixel");
  EXPECT_FALSE(window->fixmethod_text->enabled);
  EXPECT_TRUE(window->ilacemode_text->enabled);
  EXPECT_EQ(editor.working_copy->interlace_fixmethod, GX_ILACEFIX_DO_NOTHING);
  // Cleared again, the box shows the copy's own method.
  window->lock_window("test");
  window->autofix->update(0);
  window->autofix->handle_event();
  window->unlock_window();
  EXPECT_STREQ(window->fixmethod_text->get_text(), "Do Nothing");
  EXPECT_TRUE(window->fixmethod_text->enabled);
  EXPECT_FALSE(window->ilacemode_text->enabled);
  // A typed name that is no mode gives Unknown, one that is no method
  // Shift Up.
  window->lock_window("test");
  window->ilacemode_text->update("sideways");
  window->ilacemode_text->handle_event();
  window->fixmethod_text->update("sideways");
  window->fixmethod_text->handle_event();
  window->unlock_window();
  EXPECT_EQ(editor.working_copy->interlace_mode, GX_ILACE_UNKNOWN);
  EXPECT_EQ(editor.working_copy->interlace_fixmethod, GX_ILACEFIX_SHIFT_UPONE);
}

}  // namespace

namespace {

// The texts of the dialog's titles, in the order they were added.
std::vector<std::string> title_texts(GX_WindowBase *window) {
  std::vector<std::string> texts;
  for (int i = 0; i < window->subwindows->total; i++)
    if (GX_Title *title = dynamic_cast<GX_Title *>(window->subwindows->values[i]))
      texts.push_back(title->get_text());
  return texts;
}

std::string after(const std::vector<std::string> &texts, const char *title) {
  auto it = std::find(texts.begin(), texts.end(), title);
  return it == texts.end() || it + 1 == texts.end() ? "(missing)" : *(it + 1);
}

}  // namespace

// An MPEG stream with video shows its subtitle track count and the bytes its
// stream reports; other formats have no subtitle row.
TEST_F(AssetEditRows, AnMpegStreamShowsItsSubtitleTracks) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  vztest::TempDir dir;
  std::string mpeg = dir.file("take.mpg");
  ASSERT_EQ(vztest::run_command("ffmpeg -nostdin -y -v error -f lavfi -i "
                                "testsrc=size=160x120:rate=25:duration=1 -c:v mpeg2video -f vob " +
                                vztest::shell_quote(mpeg)),
            0);
  struct stat st;
  ASSERT_EQ(stat(mpeg.c_str(), &st), 0);
  char size[64];
  snprintf(size, sizeof(size), "%lld", (long long)st.st_size);
  Units::punctuate(size);
  const struct {
    int format;
    const char *subtitles;
  } cases[] = {{FILE_MPEG, "0"}, {FILE_MOV, "(missing)"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    snprintf(project.asset->path, sizeof(project.asset->path), "%s", mpeg.c_str());
    build(c.format, 1);
    std::vector<std::string> texts = title_texts(window.get());
    EXPECT_EQ(after(texts, "Subtitle tracks:"), c.subtitles);
    EXPECT_EQ(after(texts, "Bytes:"), size);
    window.reset();
    project.close(editor);
  }
}
