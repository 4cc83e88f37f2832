// The project's asset list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/filexml.h"
#include "editor/model/garbage.h"
#include "tests/support/testsupport.h"

namespace {

// Follows the next links instead of asking the list for a total, so a broken chain shows as a
// wrong count; an empty list gives 0.
int count(Assets &assets) {
  int n = 0;
  for (Asset *a = assets.first; a; a = a->next) n++;
  return n;
}

// Compares addresses and never reads through the pointer, so it can also be asked about an object
// that has already been deleted, as the removal test does.
bool registered(Asset *asset) {
  ArrayList<GarbageObject *> &objects = Garbage::garbage->objects;
  for (int i = 0; i < objects.total; i++)
    if (objects.values[i] == asset) return true;
  return false;
}

TEST(Assets, PathsAreUniqueIgnoringCase) {
  Assets assets(nullptr);
  Asset *a = assets.update("/media/Clip.mov");
  EXPECT_EQ(assets.update("/MEDIA/clip.MOV"), a);
  EXPECT_EQ(assets.get_asset("/media/clip.mov"), a);
  EXPECT_EQ(assets.get_asset("/media/other.mov"), nullptr);

  // update(asset) returns the listed one unchanged, or lists a copy.
  Asset *probe = new Asset("/media/CLIP.mov");
  // Differs from the listed asset's format on purpose: an update that wrote into the listed asset
  // would show as FILE_AVI in the check on a.
  probe->format = FILE_AVI;
  EXPECT_EQ(assets.update(probe), a);
  EXPECT_EQ(a->format, FILE_UNKNOWN);
  // Renaming the probe in place gives it a path not yet in the list, so the next update takes the
  // other branch and lists a copy. The probe stays outside the list, which is why the test
  // releases it itself.
  strcpy(probe->path, "/media/new.mov");
  probe->index_status = INDEX_STATUS_READY;
  Asset *copy = assets.update(probe);
  EXPECT_NE(copy, probe);
  EXPECT_EQ(copy->format, FILE_AVI);
  EXPECT_EQ(copy->index_status, INDEX_STATUS_READY);
  // The cast picks the Asset overload; a bare nullptr would fit the path overload just as well.
  EXPECT_EQ(assets.update((Asset *)nullptr), nullptr);
  Garbage::delete_object(probe);

  // Five updates leave two entries, Clip.mov as number 0 and new.mov as number 1, so number 2 is
  // already past the end.
  EXPECT_EQ(count(assets), 2);
  EXPECT_EQ(assets.number_of(copy), 1);
  EXPECT_EQ(assets.asset_number(0), a);
  EXPECT_EQ(assets.asset_number(2), nullptr);
}

TEST(Assets, NumberOfAnUnlistedAssetIsTheCount) {
  Assets assets(nullptr);
  assets.update("/a");
  assets.update("/b");
  assets.update("/c");
  Asset *stranger = new Asset("/d");
  // There is no error value: 3 is one past the last valid number here, so a caller has to compare
  // the result with the count before using it.
  EXPECT_EQ(assets.number_of(stranger), 3);
  Garbage::delete_object(stranger);
}

TEST(Assets, RemovingGivesAssetsUpToGarbage) {
  Asset *held;
  {
    Assets assets(nullptr);
    Asset *a = assets.update("/a");
    held = assets.update("/b");
    // This extra user keeps the object alive when the list is destroyed at the closing brace; the
    // reads of held after it depend on that.
    held->add_user();  // a cache still has it open
    assets.remove_asset(a);
    // Nothing else used this asset, so removing it deleted it; from here its pointer is good for
    // comparing addresses only.
    EXPECT_FALSE(registered(a));
    EXPECT_EQ(count(assets), 1);
  }
  // The list is gone; the asset lives until its last user lets go.
  EXPECT_TRUE(registered(held));
  EXPECT_EQ(held->owner, nullptr);
  held->remove_user();
  EXPECT_FALSE(registered(held));
}

TEST(Assets, RenamingMatchesTheExactPath) {
  Assets assets(nullptr);
  Asset *a = assets.update("/media/a.mov");
  Asset *b = assets.update("/media/B.mov");
  // Differs from the listed path in letter case alone, which update and get_asset would accept but
  // renaming does not.
  assets.update_old_filename("/media/b.mov", "/media/c.mov");
  EXPECT_STREQ(b->path, "/media/B.mov");
  assets.update_old_filename("/media/a.mov", "/media/c.mov");
  EXPECT_STREQ(a->path, "/media/c.mov");
}

TEST(Assets, CopiesAreDistinctObjects) {
  Assets source(nullptr);
  Asset *a = source.update("/media/a.mov");
  a->format = FILE_MOV;
  a->index_status = INDEX_STATUS_READY;
  strcpy(a->folder, "Mine");
  source.update("/media/b.mov");

  Assets copy(nullptr);
  // An entry of its own, which the assignment has to drop rather than keep beside the copied ones.
  copy.update("/media/old.mov");
  copy = source;
  ASSERT_EQ(count(copy), 2);
  Asset *c = copy.first;
  EXPECT_NE(c, a);
  EXPECT_STREQ(c->path, "/media/a.mov");
  EXPECT_STREQ(c->folder, "Mine");
  EXPECT_EQ(c->format, FILE_MOV);
  EXPECT_EQ(c->index_status, INDEX_STATUS_READY);
  EXPECT_STREQ(c->next->path, "/media/b.mov");
  EXPECT_EQ(copy.get_asset("/media/old.mov"), nullptr);

  // The index state follows by path.
  Asset *indexed = new Asset("/MEDIA/B.MOV");
  // The path matches the second entry in another letter case, so 99 goes there and the first entry
  // keeps 0.
  indexed->index_zoom = 99;
  copy.update_index(indexed);
  EXPECT_EQ(c->next->index_zoom, 99);
  EXPECT_EQ(c->index_zoom, 0);
  Garbage::delete_object(indexed);
}

TEST(Assets, LoadKeepsKnownDescriptions) {
  const char *text =
      "<ASSETS>\n"
      "<ASSET SRC=\"/media/a.mov\"><FORMAT TYPE=\"Movcore\"></FORMAT></ASSET>\n"
      "<ASSET SRC=\"/media/A.MOV\"><FORMAT TYPE=\"Microsoft AVI\"></FORMAT></ASSET>\n"
      "<ASSET><AUDIO CHANNELS=\"1\"></AUDIO></ASSET>\n"
      "<OTHER></OTHER>\n"
      "<ASSET SRC=\"b.mov\"></ASSET>\n"
      "</ASSETS>\n"
      "<ASSET SRC=\"/after.mov\"></ASSET>";
  // Taken before the list exists and compared after it is gone, so the test does not depend on
  // what else is registered.
  int before = Garbage::garbage->objects.total;
  {
    Assets assets(nullptr);
    Asset *known = assets.update("/media/b.mov");
    FileXML xml;
    xml.read_from_string(text);
    xml.read_tag();
    ASSERT_TRUE(xml.tag.title_is("ASSETS"));
    assets.load(nullptr, &xml, 0xffffffff);
    // The four are the known asset, a.mov, the source without a path and the bare b.mov. A.MOV
    // folds into a.mov, OTHER is passed over, and the closing tag ends the load before after.mov.
    ASSERT_EQ(count(assets), 4);
    EXPECT_EQ(assets.first, known);
    Asset *a = assets.asset_number(1);
    EXPECT_STREQ(a->path, "/media/a.mov");
    EXPECT_EQ(a->format, FILE_MOV);  // the second description was dropped
    EXPECT_STREQ(assets.asset_number(2)->path, "SILENCE");
    EXPECT_EQ(assets.asset_number(2)->channels, 1);
    EXPECT_STREQ(assets.asset_number(3)->path, "b.mov");  // from a string: bare
    EXPECT_EQ(assets.get_asset("/after.mov"), nullptr);
  }
  // The temporary assets and the list's own went back to Garbage.
  EXPECT_EQ(Garbage::garbage->objects.total, before);
}

// Saved into a project file and loaded back, the list is the same, with
// files beside the project found again from their bare names.
TEST(Assets, RoundTripsThroughAProjectFile) {
  vztest::TempDir dir;
  std::string project = dir.file("p.xml");
  Assets assets(nullptr);
  Asset *near = assets.update(dir.file("near.mov").c_str());
  near->format = FILE_MOV;
  near->video_data = 1;
  near->frame_rate = 24;
  Asset *far = assets.update("/far/away.wav");
  far->audio_data = 1;
  far->channels = 1;
  far->sample_rate = 8000;

  FileXML xml;
  assets.save(nullptr, &xml, project.c_str());
  // Cut by position, since the buffer has not been terminated yet.
  std::string text(xml.buffer, xml.position);
  EXPECT_EQ(text.substr(0, 32), "<ASSETS>\n<ASSET SRC=\"near.mov\">\n");
  EXPECT_EQ(text.substr(text.size() - 11), "</ASSETS>\n\n");
  xml.terminate_string();
  ASSERT_EQ(xml.write_to_file(project.c_str()), 0);
  if (vztest::have_program("xmllint")) {
    EXPECT_EQ(vztest::run_command("xmllint --noout " + vztest::shell_quote(project)), 0);
  }

  FileXML in;
  ASSERT_EQ(in.read_from_file(project.c_str()), 0);
  // load expects the opening ASSETS tag to have been read already; a nonzero read_tag ends the
  // search if there is none.
  while (!in.read_tag() && !in.tag.title_is("ASSETS")) {
  }
  Assets loaded(nullptr);
  loaded.load(nullptr, &in, 0xffffffff);
  ASSERT_EQ(count(loaded), 2);
  EXPECT_TRUE(*loaded.first == *near);
  EXPECT_TRUE(*loaded.last == *far);
  // Checked apart from the comparison above, so these flags are covered whether or not operator==
  // looks at them.
  EXPECT_EQ(loaded.first->video_data, 1);
  EXPECT_EQ(loaded.last->audio_data, 1);
}

}  // namespace
