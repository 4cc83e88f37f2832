// The asset info editor: its time code start boxes, and applying the
// working copy: only a copy that differs is applied, only while the asset
// is still in the project, and an asset with audio is indexed anew; the
// editor's own reference keeps a removed asset alive while it is edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "editor/engine/transportque.h"
#include "editor/model/garbage.h"
#include "editor/windows/assetedit.h"
#include "tests/editor/mainwindow/editcommand_fixture.h"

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

}  // namespace
