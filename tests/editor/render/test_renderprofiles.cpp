// Render profiles: 15 named slots in the defaults file holding the
// strategy, range, insertion strategy and output asset; a 16th name is
// refused with "Maximum number of render profiles reached", a known name
// overwrites its slot, a deleted one frees it for the next.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/model/asset.h"
#include "editor/model/garbage.h"
#include "editor/render/render.h"
#include "editor/render/renderwindow.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace {

struct Profiles {
  Profiles() : render(nullptr) {
    mediatest::init_globals();
    path = dir.file("rc");
    defaults = new GX_Hash(path.c_str());
    render.defaults = defaults;
    asset = new Asset("/v/out.mov");
  }
  ~Profiles() {
    Garbage::delete_object(asset);
    delete defaults;
  }
  // The names of the slots as the file on disk holds them.
  std::string stored(int slot) {
    GX_Hash file(path.c_str());
    file.load();
    char key[64], name[GX_HASH_VALUE_SIZE] = "";
    snprintf(key, sizeof(key), "RENDER_%i_PROFILE_NAME", slot);
    file.get(key, name);
    return name;
  }

  vztest::TempDir dir;
  std::string path;
  GX_Hash *defaults;
  Render render;
  Asset *asset;
};

TEST(RenderProfiles, FifteenSlotsThenTheLimit) {
  Profiles p;
  RenderProfile profile(nullptr, nullptr, &p.render, p.asset, 0, 0);
  for (int i = 1; i <= RENDER_PROFILE_SLOTS; i++) {
    std::string name = "profile " + std::to_string(i);
    EXPECT_EQ(profile.save_profile(name.c_str()), 0);
    EXPECT_EQ(profile.get_profile_slot_by_name(name.c_str()), i);
    // Saving writes the file at once.
    EXPECT_EQ(p.stored(i), name);
  }
  EXPECT_EQ(profile.get_new_profile_slot(), -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(profile.save_profile("one too many"), 1);
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("Maximum number of render profiles reached"),
      std::string::npos);
  EXPECT_EQ(profile.get_profile_slot_by_name("one too many"), -1);
  EXPECT_EQ(profile.profiles.total, RENDER_PROFILE_SLOTS);

  // A known name is overwritten in its slot even when every slot is taken.
  p.render.strategy = STRATEGY_LABEL_FILES;
  EXPECT_EQ(profile.save_profile("profile 3"), 0);
  EXPECT_EQ(p.defaults->get("RENDER_3_STRATEGY", -1), STRATEGY_LABEL_FILES);

  // Deleting frees the slot; the lowest free slot is taken first.
  EXPECT_EQ(profile.delete_profile("profile 9"), 0);
  EXPECT_EQ(profile.delete_profile("profile 5"), 0);
  EXPECT_EQ(profile.delete_profile("profile 5"), 1);
  EXPECT_EQ(p.stored(5), "");
  EXPECT_EQ(profile.save_profile("newcomer"), 0);
  EXPECT_EQ(profile.get_profile_slot_by_name("newcomer"), 5);

  // The list read back from the file, in slot order.
  RenderProfile reread(nullptr, nullptr, &p.render, p.asset, 0, 0);
  ASSERT_EQ(reread.profiles.total, RENDER_PROFILE_SLOTS - 1);
  EXPECT_STREQ(reread.profiles.values[4]->get_text(), "newcomer");
  EXPECT_EQ(reread.get_profile_slot_by_name("profile 9"), -1);
}

TEST(RenderProfiles, ALoadedProfileGivesBackItsSettings) {
  Profiles p;
  RenderProfile profile(nullptr, nullptr, &p.render, p.asset, 0, 0);
  p.render.strategy = STRATEGY_LABEL_FILES;
  p.render.range_type = RANGE_IN_OUT_POINTS;
  p.render.load_mode = LOADMODE_PASTE;
  p.asset->format = FILE_WAV;
  p.asset->bits = 24;
  p.asset->update_path("/v/sound00.wav");
  ASSERT_EQ(profile.save_profile("sound"), 0);

  p.render.strategy = STRATEGY_ONE_FILE;
  p.render.range_type = RANGE_WHOLE_PROJECT;
  p.render.load_mode = LOADMODE_NEW_TRACKS;
  Asset *other = new Asset("/v/else.mov");
  other->format = FILE_MOV;
  p.render.load_profile(profile.get_profile_slot_by_name("sound"), other);
  EXPECT_EQ(p.render.strategy, STRATEGY_LABEL_FILES);
  EXPECT_EQ(p.render.range_type, RANGE_IN_OUT_POINTS);
  EXPECT_EQ(p.render.load_mode, LOADMODE_PASTE);
  EXPECT_STREQ(other->path, "/v/sound00.wav");
  EXPECT_EQ(other->format, FILE_WAV);
  EXPECT_EQ(other->bits, 24);
  Garbage::delete_object(other);
}

TEST(RenderProfiles, NamesAreKeptTo99Characters) {
  Profiles p;
  // A name written into the file by hand, longer than a profile keeps.
  p.defaults->update("RENDER_2_PROFILE_NAME", std::string(500, 'x').c_str());
  RenderProfile profile(nullptr, nullptr, &p.render, p.asset, 0, 0);
  ASSERT_EQ(profile.profiles.total, 1);
  EXPECT_EQ(std::string(profile.profiles.values[0]->get_text()), std::string(99, 'x'));
  EXPECT_EQ(profile.save_profile(std::string(150, 'y').c_str()), 0);
  EXPECT_EQ(profile.get_profile_slot_by_name(std::string(99, 'y').c_str()), 1);
  EXPECT_EQ(p.stored(1), std::string(99, 'y'));
}

}  // namespace
