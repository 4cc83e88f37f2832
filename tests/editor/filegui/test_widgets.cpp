// The file layer's small widgets in a window of their own under a private
// X server: the browse button fills its text box from the file box, and
// the sample format chooser offers the formats its codec writes and
// stores what is typed or picked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/filegui/bitspopup.h"
#include "editor/filegui/browsebutton.h"
#include "editor/fileio/file.h"
#include "tests/editor/filegui/testwindow.h"
#include "tests/editor/fileio/xdriver.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxlistboxitem.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxwindow.h"

namespace {

// A text box that counts its handler's calls.
class CountingBox : public GX_TextBox {
 public:
  CountingBox(int x, int y, const char *text) : GX_TextBox(x, y, 300, 1, text) {}
  int handle_event() override {
    calls++;
    return 1;
  }
  int calls = 0;
};

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    VZ_REQUIRE_PROGRAM("xdotool");
    if (!server.start(1024, 768)) GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.display().c_str(), 1);
  }
  vztest::XvfbServer server;
};

// The browse button of a window, with the points the test clicks.
struct BrowseFixture {
  BrowseFixture(const std::string &start_text, const std::string &init_dir, int want_directory)
      : window("Browse test") {
    window.lock_window("test");
    window.add_subwindow(box = new CountingBox(10, 10, start_text.c_str()));
    window.add_subwindow(button = new BrowseButton(nullptr, &window, box, 320, 6, init_dir.c_str(),
                                                   "Pick one", "Choose:", want_directory));
    window.start();
    id = xdriver::find_window("Browse test");
  }
  ~BrowseFixture() {
    // The box's thread first: it writes into our text box.
    delete_button_thread();
    window.stop();
  }
  void delete_button_thread() { button->thread->stop_dialog(); }
  void click_button() {
    window.lock_window("test");
    int x = button->get_x() + button->get_w() / 2, y = button->get_y() + button->get_h() / 2;
    window.unlock_window();
    xdriver::click(id, x, y);
  }
  GX_FileBox *filebox() { return (GX_FileBox *)button->thread->get_gui(); }
  // Clicks a button of the open file box.
  void click_in_box(GX_Button *target) {
    std::string box_id = xdriver::find_window("Pick one");
    GX_FileBox *box = filebox();
    box->lock_window("test");
    int x = target->get_x() + target->get_w() / 2, y = target->get_y() + target->get_h() / 2;
    box->unlock_window();
    xdriver::click(box_id, x, y);
  }
  std::string text() {
    window.lock_window("test");
    std::string t = box->get_text();
    window.unlock_window();
    return t;
  }

  TestWindow window;
  CountingBox *box;
  BrowseButton *button;
  std::string id;
};

bool box_closed(BrowseFixture &f) {
  for (int i = 0; i < 250; i++) {
    f.button->thread->lock_window("test");
    bool open = f.button->thread->gui != nullptr;
    f.button->thread->unlock_window();
    if (!open) return true;
    usleep(20000);
  }
  return false;
}

TEST_F(Widgets, BrowseButtonFillsItsTextBoxFromTheFileBox) {
  vztest::TempDir dir;
  ASSERT_TRUE(vztest::write_file(dir.file("clip.mov"), std::string("x")));
  BrowseFixture f("", dir.path() + "/", 0);
  ASSERT_FALSE(f.id.empty());

  // OK with a typed name: the full path lands in the text box, whose
  // handler runs once.
  f.click_button();
  std::string box_id = xdriver::find_window("Pick one");
  ASSERT_FALSE(box_id.empty());
  // A second click raises the open box instead of making another.
  f.click_button();
  std::string out;
  vztest::run_command("xdotool search --onlyvisible --name '^Pick one$'", &out);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  GX_FileBox *box = f.filebox();
  ASSERT_TRUE(box);
  box->lock_window("test");
  EXPECT_EQ(std::string(box->directory), dir.path() + "/");
  int tx = box->textbox->get_x() + 20, ty = box->textbox->get_y() + 10;
  box->unlock_window();
  xdriver::click(box_id, tx, ty);
  xdriver::type("clip.mov");
  f.click_in_box(box->ok_button);
  ASSERT_TRUE(box_closed(f));
  EXPECT_EQ(f.text(), dir.file("clip.mov"));
  EXPECT_EQ(f.box->calls, 1);

  // The next box starts from the text box's path; Cancel changes nothing.
  f.click_button();
  ASSERT_FALSE(xdriver::find_window("Pick one").empty());
  box = f.filebox();
  box->lock_window("test");
  EXPECT_EQ(std::string(box->directory), dir.path() + "/");
  box->unlock_window();
  f.click_in_box(box->cancel_button);
  ASSERT_TRUE(box_closed(f));
  EXPECT_EQ(f.text(), dir.file("clip.mov"));
  EXPECT_EQ(f.box->calls, 1);
}

TEST_F(Widgets, DirectoryBrowseButtonGivesTheListedDirectory) {
  vztest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("indexes").c_str(), 0755), 0);
  BrowseFixture f(dir.file("indexes") + "/", "/", 1);
  ASSERT_FALSE(f.id.empty());
  f.click_button();
  ASSERT_FALSE(xdriver::find_window("Pick one").empty());
  GX_FileBox *box = f.filebox();
  ASSERT_TRUE(box);
  // A directory box takes the listed directory with "Use this".
  ASSERT_TRUE(box->usethis_button);
  f.click_in_box(box->usethis_button);
  ASSERT_TRUE(box_closed(f));
  std::string got = f.text();
  while (got.size() > 1 && got.back() == '/') got.pop_back();
  EXPECT_EQ(got, dir.file("indexes"));
  EXPECT_EQ(f.box->calls, 1);
}

TEST_F(Widgets, BitsPopupOffersTheCodecsFormatsAndStoresTheChoice) {
  struct Case {
    int ima4, ulaw, adpcm, flt, linear32;
    std::vector<std::string> offered;
  } cases[] = {
      {0, 0, 0, 0, 0, {"8 Bit Linear", "16 Bit Linear", "24 Bit Linear"}},
      {0, 0, 0, 1, 1, {"8 Bit Linear", "16 Bit Linear", "24 Bit Linear", "32 Bit Linear", "Float"}},
      {1,
       1,
       1,
       1,
       1,
       {"8 Bit Linear", "16 Bit Linear", "24 Bit Linear", "32 Bit Linear", "IMA 4", "u Law",
        "ADPCM", "Float"}},
  };
  for (const Case &c : cases) {
    int bits = 16;
    BitsPopup popup(nullptr, 0, 0, &bits, c.ima4, c.ulaw, c.adpcm, c.flt, c.linear32);
    std::vector<std::string> got;
    for (int i = 0; i < popup.items.total; i++) got.push_back(popup.items.values[i]->get_text());
    EXPECT_EQ(got, c.offered);
  }

  // Typed into its text box: a named format is stored, anything else
  // leaves the variable alone.
  TestWindow window("Bits test");
  int bits = 16;
  window.lock_window("test");
  std::unique_ptr<BitsPopup> owned(new BitsPopup(&window, 10, 10, &bits, 0, 1, 0, 1, 1));
  BitsPopup &popup = *owned;
  popup.create_objects();
  EXPECT_STREQ(popup.menu->get_text(), "16 Bit Linear");
  window.start();
  std::string id = xdriver::find_window("Bits test");
  ASSERT_FALSE(id.empty());
  const struct {
    const char *typed;
    int expect;
  } typed[] = {
      {"u Law", BITSULAW}, {"ADPCM", BITSULAW}, {"24 Bit Linear", 24}, {"Float", BITSFLOAT}};
  for (auto &t : typed) {
    window.lock_window("test");
    popup.menu->update("");
    int x = popup.menu->textbox->get_x() + 20, y = popup.menu->textbox->get_y() + 10;
    window.unlock_window();
    xdriver::click(id, x, y);
    xdriver::type(t.typed);
    vztest::wait_until(
        [&] {
          window.lock_window("test");
          bool taken = bits == t.expect;
          window.unlock_window();
          return taken;
        },
        10000);
    window.lock_window("test");
    EXPECT_EQ(bits, t.expect) << t.typed;
    window.unlock_window();
  }
  // The shown text follows the variable.
  window.lock_window("test");
  bits = 8;
  popup.update();
  EXPECT_STREQ(popup.menu->get_text(), "8 Bit Linear");
  window.unlock_window();
  window.stop();
  window.lock_window("test");
  owned.reset();
  window.unlock_window();
}

}  // namespace
