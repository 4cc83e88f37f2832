// The file-box state the toolkit keeps in the defaults file.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "base/gxhash.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindowbase.h"

namespace {

// Saves and restores the process-wide resources around a test.
class FileboxState : public testing::Test {
 protected:
  // The copy is shallow: pointers held in the resources come back as they were, while anything
  // they point at is neither saved nor restored.
  void SetUp() override { memcpy(saved_, (void *)resources(), sizeof(saved_)); }
  void TearDown() override {
    memcpy((void *)resources(), saved_, sizeof(saved_));
  }
  static GX_Resources *resources() { return GX_WindowBase::get_resources(); }

 private:
  // The fields as bytes: the object itself has no copy operations.
  alignas(GX_Resources) unsigned char saved_[sizeof(GX_Resources)];
};

}  // namespace

// The expected mode, size and filter are not set here; they are the values the process-wide object
// holds before any test changes them. Only the history is dirtied first, to show that a missing
// key clears its slot.
TEST_F(FileboxState, LoadWithoutKeysEmptiesTheHistoryAndKeepsTheRest) {
  GX_Resources *r = resources();
  strcpy(r->filebox_history[3], "/old/path");
  GX_Hash empty;
  GX_WindowBase::load_defaults(&empty);
  for (int i = 0; i < 16; i++) EXPECT_STREQ(r->filebox_history[i], "") << i;
  EXPECT_EQ(r->filebox_mode, 0);
  EXPECT_EQ(r->filebox_w, 640);
  EXPECT_EQ(r->filebox_h, 480);
  EXPECT_STREQ(r->filebox_filter, "*");
}

TEST_F(FileboxState, SavedStateLoadsBack) {
  GX_Resources *r = resources();
  strcpy(r->filebox_history[0], "/media/clips/");
  strcpy(r->filebox_history[15], "/last one/");
  r->filebox_mode = 1;
  r->filebox_w = 800;
  r->filebox_h = 600;
  strcpy(r->filebox_filter, "[*.mov][*.avi]");
  GX_Hash defaults;
  GX_WindowBase::save_defaults(&defaults);

  // Keys in the order history, mode, width, height, filter.
  char *text = nullptr;
  // save_string hands back a new[] buffer, so the text is copied out before the delete[].
  defaults.save_string(text);
  std::string saved(text);
  delete[] text;
  size_t last = 0;
  std::vector<std::string> keys;
  for (int i = 0; i < 16; i++)
    keys.push_back("FILEBOX_HISTORY" + std::to_string(i));
  keys.insert(keys.end(),
              {"FILEBOX_MODE", "FILEBOX_W", "FILEBOX_H", "FILEBOX_FILTER"});
  for (const std::string &key : keys) {
    // The trailing space keeps FILEBOX_HISTORY1 from matching inside FILEBOX_HISTORY10.
    size_t at = saved.find(key + " ");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GE(at, last) << key;
    last = at;
  }

  // Every field checked below is set to something other than its saved value, except slot 15, so a
  // load that does nothing fails. Slot 7 was saved empty and must lose its "stale" text.
  strcpy(r->filebox_history[0], "");
  strcpy(r->filebox_history[7], "stale");
  r->filebox_mode = 0;
  r->filebox_w = 1;
  r->filebox_h = 2;
  strcpy(r->filebox_filter, "*");
  GX_Hash reread;
  reread.load_string(saved.c_str());
  GX_WindowBase::load_defaults(&reread);
  EXPECT_STREQ(r->filebox_history[0], "/media/clips/");
  EXPECT_STREQ(r->filebox_history[7], "");
  EXPECT_STREQ(r->filebox_history[15], "/last one/");
  EXPECT_EQ(r->filebox_mode, 1);
  EXPECT_EQ(r->filebox_w, 800);
  EXPECT_EQ(r->filebox_h, 600);
  EXPECT_STREQ(r->filebox_filter, "[*.mov][*.avi]");
}
