// The process-wide resources: overlong file-box history, icons by file-name
// extension, window ids from many threads, the compiled-in image
// sets and the shared-memory test made once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/gxhash.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindow.h"

using namespace vztest;

namespace {

// Keeps the file-box state of the one resources object across a test.
class FileboxState {
 public:
  // Restoring in the destructor covers each way out of a test, including the early return of a
  // failed ASSERT.
  FileboxState() : saved_(*GX_WindowBase::get_resources()) {}
  ~FileboxState() {
    GX_Resources *r = GX_WindowBase::get_resources();
    // The history is a two-dimensional char array, so one memcpy moves all slots, with whatever
    // follows their terminators.
    memcpy(r->filebox_history, saved_.history, sizeof(saved_.history));
    strcpy(r->filebox_filter, saved_.filter);
    r->filebox_mode = saved_.mode;
    r->filebox_w = saved_.w;
    r->filebox_h = saved_.h;
  }

 private:
  // Holds just the five file-box fields, so changes a test makes to other resources, such as
  // use_shm, are not undone by this class.
  struct Saved {
    explicit Saved(GX_Resources &r) {
      memcpy(history, r.filebox_history, sizeof(history));
      strcpy(filter, r.filebox_filter);
      mode = r.filebox_mode;
      w = r.filebox_w;
      h = r.filebox_h;
    }
    char history[GX_FILEBOX_HISTORY][GX_FILEBOX_TEXT];
    char filter[GX_FILEBOX_TEXT];
    int mode, w, h;
  } saved_;
};

}  // namespace

TEST(ResourcesTest, OverlongHistoryFromADefaultsFileIsCut) {
  FileboxState keep;
  GX_Resources *r = GX_WindowBase::get_resources();
  GX_Hash hostile;
  // A history slot is a fixed array of GX_FILEBOX_TEXT chars. A length strictly below that leaves
  // room for the terminator, and the leading 'a' shows that the text was shortened, not dropped.
  hostile.update("FILEBOX_HISTORY0", std::string(5000, 'a').c_str());
  GX_WindowBase::load_defaults(&hostile);
  EXPECT_LT(strlen(r->filebox_history[0]), (size_t)GX_FILEBOX_TEXT);
  EXPECT_EQ(r->filebox_history[0][0], 'a');
}

// The text after the last dot decides, so "a.b.mkv" is a film. No dot, nothing after the dot, or a
// dot that belongs to a directory, as in "dir.v/file", gives the unknown icon.
TEST(ResourcesTest, IconsByExtensionIgnoreCase) {
  struct Case {
    const char *name;
    int icon;
  } cases[] = {
      {"clip.MP4", GX_ICON_FILM},     {"take.Wav", GX_ICON_SOUND},
      {"a.b.mkv", GX_ICON_FILM},      {"song.mp3", GX_ICON_SOUND},
      {"README", GX_ICON_UNKNOWN},    {"ends.", GX_ICON_UNKNOWN},
      {"notes.txt", GX_ICON_UNKNOWN}, {"dir.v/file", GX_ICON_UNKNOWN},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GX_Resources::suffix_icon(c.name), c.icon) << c.name;
}

TEST(ResourcesTest, ConcurrentIdsAreDistinct) {
  GX_Resources *r = GX_WindowBase::get_resources();
  const int per_thread = 2000;
  std::vector<int> a, b;
  // Each thread fills its own vector, so the calls to get_id are the only thing the two threads
  // contend for.
  std::thread ta([&] {
    for (int i = 0; i < per_thread; i++) a.push_back(r->get_id());
  });
  std::thread tb([&] {
    for (int i = 0; i < per_thread; i++) b.push_back(r->get_id());
  });
  ta.join();
  tb.join();
  // A set drops duplicates, so one id given out twice would leave fewer than the 4000 entries
  // expected.
  std::set<int> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  EXPECT_EQ(all.size(), (size_t)(2 * per_thread));
}

TEST(ResourcesTest, CompiledInImageSetsHaveTheirSizes) {
  GX_Resources *r = GX_WindowBase::get_resources();
  // Each row is an array of image pointers and the number of them to check. A single image is
  // passed as the address of its pointer, and an icon as an offset into the type_to_icon table,
  // both with a count of 1.
  struct Case {
    const char *name;
    VFrame **set;
    int count, w, h;
  } cases[] = {
      {"ok", r->ok_images, 3, 36, 14},
      {"cancel", r->cancel_images, 3, 62, 14},
      {"filebox text", r->filebox_text_images, 3, 25, 25},
      {"filebox icons", r->filebox_icons_images, 3, 25, 25},
      {"filebox updir", r->filebox_updir_images, 3, 25, 25},
      {"filebox newfolder", r->filebox_newfolder_images, 3, 25, 25},
      {"filebox ok", r->filebox_ok_images, 3, 36, 14},
      {"filebox delete", r->filebox_delete_images, 3, 25, 25},
      {"filebox reload", r->filebox_reload_images, 3, 25, 25},
      {"usethis", r->usethis_button_images, 3, 114, 30},
      {"listbox button", r->listbox_button, 4, 16, 16},
      {"listbox expand", r->listbox_expand, 5, 16, 16},
      {"listbox column", r->listbox_column, 3, 187, 22},
      {"pot", r->pot_images, 3, 38, 38},
      {"progress", r->progress_images, 2, 50, 18},
      {"bar", &r->bar_data, 1, 128, 1},
      {"listbox bg", &r->listbox_bg, 1, 620, 330},
      {"listbox up", &r->listbox_up, 1, 15, 8},
      {"listbox dn", &r->listbox_dn, 1, 15, 8},
      {"icons", GX_Resources::type_to_icon, 1, 40, 33},
      {"film icon", GX_Resources::type_to_icon + GX_ICON_FILM, 1, 33, 40},
      {"column icon", GX_Resources::type_to_icon + GX_ICON_COLUMN, 1, 34, 34},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // These two are ASSERTs because the lines after them dereference the set and the image; a null
    // would crash the run instead of failing one row.
    ASSERT_TRUE(c.set);
    for (int i = 0; i < c.count; i++) {
      ASSERT_TRUE(c.set[i]);
      EXPECT_EQ(c.set[i]->get_w(), c.w);
      EXPECT_EQ(c.set[i]->get_h(), c.h);
      EXPECT_EQ(c.set[i]->get_color_model(), GX_RGBA8888);
    }
  }
  // The clock font: 20 glyphs 16 high, 11 wide but the five, which is 10.
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(r->medium_7segment[i]->get_h(), 16);
    EXPECT_EQ(r->medium_7segment[i]->get_w(), i == 5 ? 10 : 11) << i;
  }
  EXPECT_EQ(r->pot_offset, 2);
  EXPECT_EQ(r->pot_x1, 17);
  EXPECT_EQ(r->pot_y1, 17);
  EXPECT_EQ(r->pot_r, 17);
  // Theme images stay empty until a theme fills them.
  EXPECT_EQ(r->generic_button_images, nullptr);
  EXPECT_EQ(r->hscroll_data, nullptr);
}

// A dialog shown without a theme must still tell its buttons apart: every
// state of the built-in button sets carries a caption or a picture, and the
// OK and Cancel captions differ.
TEST(ResourcesTest, BuiltInButtonsCarryTheirMarks) {
  GX_Resources *r = GX_WindowBase::get_resources();
  // Counts the dark, fully opaque pixels of an RGBA image: alpha 0xff and red, green and blue all
  // below 0x90. The outermost pixel on each side is left out, so that a dark frame alone does not
  // pass as a caption.
  auto ink = [](VFrame *f) {
    int n = 0;
    for (int j = 0; j < f->get_h(); j++)
      for (int i = 0; i < f->get_w(); i++) {
        const unsigned char *p = f->get_rows()[j] + i * 4;
        n += p[3] == 0xff && p[0] < 0x90 && p[1] < 0x90 && p[2] < 0x90 &&
             i > 0 && j > 0 && i < f->get_w() - 1 && j < f->get_h() - 1;
      }
    return n;
  };
  struct Case {
    const char *name;
    VFrame **set;
    // min_ink is a lower bound on the dark pixels in each state of the set, not an exact count, so
    // small changes to the artwork still pass.
    int count, min_ink;
  } cases[] = {
      {"ok", r->ok_images, 3, 20},
      {"cancel", r->cancel_images, 3, 60},
      {"usethis", r->usethis_button_images, 3, 60},
      {"filebox text", r->filebox_text_images, 3, 40},
      {"filebox icons", r->filebox_icons_images, 3, 40},
      {"filebox updir", r->filebox_updir_images, 3, 30},
      {"filebox newfolder", r->filebox_newfolder_images, 3, 10},
      {"filebox delete", r->filebox_delete_images, 3, 30},
      {"filebox reload", r->filebox_reload_images, 3, 30},
      {"listbox button", r->listbox_button, 4, 15},
  };
  for (const Case &c : cases)
    for (int i = 0; i < c.count; i++)
      EXPECT_GE(ink(c.set[i]), c.min_ink) << c.name << " state " << i;
  // Different counts prove that the two pictures differ. Equal counts would fail here even for
  // different captions, so new artwork has to keep the counts apart.
  EXPECT_NE(ink(r->ok_images[0]), ink(r->cancel_images[0]));
  // The pressed state is drawn one pixel down and right of the up state.
  VFrame *up = r->ok_images[0], *down = r->ok_images[2];
  // Counts the pixels with a red byte of 0 in the up image whose neighbour one down and one right
  // is also 0 in the pressed image. The loops stop one short of the last row and column, so j + 1
  // and i + 1 stay inside: at 14 rows, j ends at 12 and reads row 13.
  int moved = 0;
  for (int j = 1; j < up->get_h() - 1; j++)
    for (int i = 1; i < up->get_w() - 1; i++)
      moved += up->get_rows()[j][i * 4] == 0 &&
               down->get_rows()[j + 1][(i + 1) * 4] == 0;
  EXPECT_GE(moved, 20);
}

TEST(ResourcesTest, SharedMemoryIsTestedByTheFirstWindowOnly) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_Resources *r = GX_WindowBase::get_resources();
  // -1 stands for "not tested yet". The value is process-wide, so it is reset here in case an
  // earlier window in the same run has already settled it.
  r->use_shm = -1;
  {
    GX_Window first("First", 0, 0, 20, 20, -1, -1, 0, 0, 0, -1,
                    server.display().c_str(), 0);
    EXPECT_EQ(r->use_shm, 1);
  }
  // A later window trusts the first answer.
  r->use_shm = 0;
  {
    GX_Window second("Second", 0, 0, 20, 20, -1, -1, 0, 0, 0, -1,
                     server.display().c_str(), 0);
    EXPECT_EQ(r->use_shm, 0);
  }
  // Back to untested, so that the planted 0 does not decide for windows of later tests.
  r->use_shm = -1;
}
