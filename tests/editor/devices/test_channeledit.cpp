// The channel editor under a private X server, driven by pointer clicks
// through xdotool: sorting, moving rows round the ends, a cancelled add,
// live tuning while one channel is edited, and a scan against a capture
// stand-in that sees a station on two carriers. The editor works on a
// copy: the picker's list changes only when the editor closes with OK.
#include <gtest/gtest.h>
// After the test framework: X11's macros clash with its names.
#include <X11/Xlib.h>

#include <string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/devices/channel.h"
#include "editor/devices/channeldb.h"
#include "editor/devices/channeledit.h"
#include "editor/devices/channelpicker.h"
#include "editor/devices/pictureconfig.h"
#include "tests/editor/devices/channel_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxwindow.h"

namespace {

using chantest::StandInDevice;

// A picker that tunes the stand-in through the video device front.
class DevicePicker : public ChannelPicker {
 public:
  // The device must be open before this runs, because its channel usage is copied into master here
  // and not read again. The editor later learns from master which controls the tuner offers.
  DevicePicker(ChannelDB *db, GX_WindowBase *parent, StandInDevice *device)
      : ChannelPicker(db, 10, 10, parent), device(device) {
    master.copy_usage(device->channel);
  }
  // Keeps the result of each closing in order, so a test can tell them apart: 1 after Cancel, 0
  // after OK.
  int handle_channel_edit(int result) override {
    results.push_back(result);
    return 0;
  }
  // A scan starts with the broadcast table already chosen, which is why the stations it finds are
  // expected to carry NTSC_BCAST.
  void load_scan_defaults(Channel *scan) override {
    scan->freqtable = NTSC_BCAST;
  }
  // Follows the same switch as get_channel_usage, so the editor never sees one of them null and
  // the other set.
  Channel *get_master_channel() override {
    return with_usage ? &master : nullptr;
  }
  Channel *get_channel_usage() override {
    return with_usage ? &master : nullptr;
  }
  int use_select() override { return 1; }
  int get_current_channel_number() override { return current; }
  // Hands out the entry of the picker's own list, not a copy, so it changes when an editor closed
  // with OK replaces the list.
  Channel *get_current_channel_struct() override {
    return channeldb->get(current);
  }
  int set_channel_number(int number) override {
    current = number;
    return 0;
  }
  int set_channel(Channel *channel) override {
    device->set_channel(channel);
    return 0;
  }
  int has_signal() override { return device->has_signal(); }
  PictureConfig *get_picture_usage() override { return &picture; }
  int get_brightness() override { return 5; }
  // Only records the value. The editor's threads store it while the test thread polls it, hence
  // the atomic.
  int set_brightness(int value) override {
    brightness_set.store(value);
    return 0;
  }
  int set_hue(int value) override {
    hue_set.store(value);
    return 0;
  }

  StandInDevice *device;
  Channel master;
  // Off: a picker that reports no channel usage, as the preferences' one.
  std::atomic<bool> with_usage{true};
  PictureConfig picture{nullptr};
  // -1000 lies outside the -100 to 100 a knob may give, so it can only mean that nothing has been
  // set yet.
  std::atomic<int> brightness_set{-1000}, hue_set{-1000};
  int current = 0;
  std::vector<int> results;
};

// Clicks are handled on other threads, so the tests poll for their effect. Returns false when the
// condition has not come true within MS milliseconds, ten seconds unless told otherwise.
bool wait_for(const std::function<bool()> &done, int ms = 10000) {
  return vztest::wait_until(done, ms);
}

using Titles = std::vector<std::string>;

class ChannelEditor : public ::testing::Test {
 protected:
  // The order matters: windows need the server, the picker copies the usage of an opened device
  // and is a child of the host, and the event loop starts once the host has its contents.
  void SetUp() override {
    VZ_START_SERVER(server, 1024, 768);
    // A static, so it outlives the test and TearDown has to put 2000 back. If each of the 82
    // scanned channels took those 2000 ms, a scan would last 164 seconds, well past the 30 the
    // scan test allows.
    ScanThread::settle_ms = 1;
    device.open();
    host = std::make_unique<GX_Window>("Channel host", 400, 20, 300, 80);
    // Chosen so that the editor's sort differs from a plain string sort: that would put "10"
    // before "9", while by value 9 comes first. "b" before "A" shows whether case is ignored.
    for (const char *t : {"10", "9", "b", "A"}) {
      Channel *c = new Channel;
      snprintf(c->title, sizeof(c->title), "%s", t);
      c->freqtable = NTSC_BCAST;
      db.append(c);
    }
    picker = std::make_unique<DevicePicker>(&db, host.get(), &device);
    picker->create_objects();
    host->show_window();
    loop = std::make_unique<vztest::LoopRunner>(host.get());
  }
  // Also runs when SetUp stopped early for want of a server, so the picker may be null. The
  // editor's threads are closed before the host's lock is taken, the picker is deleted under that
  // lock because the loop is still running, and the loop ends before its window goes.
  void TearDown() override {
    if (picker) {
      picker->close_threads();
      host->lock_window("ChannelEditor::TearDown");
      picker.reset();
      host->unlock_window();
    }
    loop.reset();
    host.reset();
    ScanThread::settle_ms = 2000;
  }

  // A click in the middle of WIDGET, a child of the top-level TOP.
  void click(GX_WindowBase *top, GX_WindowBase *widget, int dy = -1) {
    // A failed assertion returns from this helper only. The calling test goes on, so it must check
    // for the effect of the click itself.
    ASSERT_TRUE(top && widget);
    // Read under the window's lock: its own thread deletes it after the
    // click, and takes the lock to handle the click first.
    top->lock_window("ChannelEditor::click");
    // Positions are relative to TOP, which is why WIDGET must be its direct child. A negative DY
    // means the middle: a widget at y 40 and 20 high is clicked at 50, and with DY 2 at 42.
    int x = widget->get_x() + widget->get_w() / 2;
    int y = widget->get_y() + (dy < 0 ? widget->get_h() / 2 : dy);
    Window win = top->win;
    // Released before the click is sent: the window's thread needs this lock to handle it.
    top->unlock_window();
    ASSERT_EQ(server.run("xdotool mousemove --window " + std::to_string(win) +
                         " " + std::to_string(x) + " " + std::to_string(y) +
                         " sleep 0.1 click 1 sleep 0.1"),
              0);
  }
  template <class T>
  T *child(GX_WindowBase *top, std::function<bool(T *)> match = nullptr) {
    // Gives the first direct child of type T that MATCH accepts, or any T without a MATCH. Null
    // when TOP is null or nothing fits, so a test can also use it to show that a control is
    // absent. The pointer is good only as long as the window keeps the child.
    if (!top) return nullptr;
    T *result = nullptr;
    top->lock_window("ChannelEditor::child");
    for (int i = 0; i < top->subwindows->total && !result; i++) {
      T *found = dynamic_cast<T *>(top->subwindows->values[i]);
      if (found && (!match || match(found))) result = found;
    }
    top->unlock_window();
    return result;
  }
  // The editor's and the one-channel window, read under the locks their
  // threads set them under.
  ChannelEditWindow *editor_window() {
    // The lock covers the reading of the pointer, not the window's life: null means no editor is
    // up, and a pointer got earlier is stale once the editor has closed.
    editor()->window_lock->lock("ChannelEditor::editor_window");
    ChannelEditWindow *window = editor()->window;
    editor()->window_lock->unlock();
    return window;
  }
  GX_Window *edit_window(ChannelEditEditThread *edit) {
    edit->window_lock->lock("ChannelEditor::edit_window");
    GX_Window *window = edit->edit_window;
    edit->window_lock->unlock();
    return window;
  }
  // Reads the working list under the editor window's lock.
  template <class R>
  R working(std::function<R(ChannelDB *)> read) {
    // Call it only while the editor is open, as the window is not checked for null. READ runs
    // under the lock and its result is returned by value; a pointer it returns is used without the
    // lock.
    ChannelEditWindow *window = editor_window();
    window->lock_window("ChannelEditor::working");
    R result = read(editor()->new_channels);
    window->unlock_window();
    return result;
  }
  Titles working_titles() {
    return working<Titles>([this](ChannelDB *db) { return titles(db); });
  }
  int working_size() {
    return working<int>([](ChannelDB *db) { return db->size(); });
  }
  ChannelEditThread *editor() { return picker->channel_button->thread; }
  ChannelEditWindow *open_editor() {
    click(host.get(), picker->channel_button);
    // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. The caller
    // checks the window for null.
    EXPECT_TRUE(wait_for([&] { return editor_window() != nullptr; }));
    ChannelEditWindow *window = editor_window();
    if (window)
      EXPECT_TRUE(wait_for([&] {
        // The pointer is set before the window can be found on the screen, and a click sent too
        // early would be lost. xdotool search exits with 0 once a window has exactly this title.
        return server.run("xdotool search --name '^Vizavuv: Channels$'") == 0;
      }));
    return window;
  }
  void press(ChannelEditWindow *window, int action) {
    // Buttons are told apart by their action code, not by their label or place.
    ChannelEditButton *button = child<ChannelEditButton>(
        window, [action](ChannelEditButton *b) { return b->action == action; });
    ASSERT_TRUE(button) << "no button " << action;
    click(window, button);
  }
  void select_row(ChannelEditWindow *window, int row) {
    // Sets the selection directly, without a click on the list. Row -1 equals no index, so it
    // clears the selection.
    window->lock_window("ChannelEditor::select_row");
    for (int i = 0; i < window->channel_list.total; i++)
      window->channel_list.values[i]->set_selected(i == row);
    window->list_box->update(&window->channel_list, nullptr, nullptr, 1, 0, 0,
                             row, 1);
    window->unlock_window();
  }
  std::vector<std::string> titles(ChannelDB *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->size(); i++) out.push_back(list->get(i)->title);
    return out;
  }
  // The texts the list box shows, as against working_titles, which reads the data behind them.
  // Comparing both shows that the display followed the change.
  std::vector<std::string> rows(ChannelEditWindow *window) {
    window->lock_window("ChannelEditor::rows");
    std::vector<std::string> out;
    for (int i = 0; i < window->channel_list.total; i++)
      out.push_back(window->channel_list.values[i]->get_text());
    window->unlock_window();
    return out;
  }
  // Returns once the editor's thread is no longer in progress. Only then are the picker's list and
  // its recorded results settled enough to compare.
  void close_editor(ChannelEditWindow *window, bool ok) {
    GX_WindowBase *button =
        ok ? (GX_WindowBase *)child<GX_OKButton>(window)
           : (GX_WindowBase *)child<GX_CancelButton>(window);
    ASSERT_TRUE(button);
    click(window, button);
    ASSERT_TRUE(wait_for([&] { return !editor()->in_progress; }));
  }

  vztest::ToolkitServer server;
  StandInDevice device;
  ChannelDB db;
  std::unique_ptr<GX_Window> host;
  std::unique_ptr<DevicePicker> picker;
  std::unique_ptr<vztest::LoopRunner> loop;
};

TEST_F(ChannelEditor, SortAndMovesChangeOnlyTheWorkingCopy) {
  ChannelEditWindow *window = open_editor();
  ASSERT_TRUE(window);
  press(window, CHANNELEDIT_SORT);
  ASSERT_TRUE(wait_for([&] {
    return working_titles() == Titles{"9", "10", "A", "b"};
  })) << "numbers by value, then text ignoring case";
  EXPECT_EQ(rows(window), (Titles{"9", "10", "A", "b"}));

  // Down from the last row goes round to the first, up from the first to
  // the last.
  select_row(window, 3);
  // The two end rows change places and the middle stays: 9, 10, A, b becomes b, 10, A, 9. A
  // rotation would have given b, 9, 10, A.
  press(window, CHANNELEDIT_DOWN);
  ASSERT_TRUE(wait_for([&] {
    return working_titles() == Titles{"b", "10", "A", "9"};
  }));
  // The next press depends on this: Up acts on the selected row, now 0, and swaps the ends back.
  EXPECT_EQ(window->selected(), 0) << "the moved row stays highlighted";
  press(window, CHANNELEDIT_UP);
  ASSERT_TRUE(wait_for([&] {
    return working_titles() == Titles{"9", "10", "A", "b"};
  }));
  EXPECT_EQ(titles(&db), (Titles{"10", "9", "b", "A"}));

  // Delete and buttons without a selection.
  select_row(window, 1);
  press(window, CHANNELEDIT_DELETE);
  ASSERT_TRUE(wait_for([&] {
    return working_titles() == Titles{"9", "A", "b"};
  }));
  select_row(window, -1);
  press(window, CHANNELEDIT_DELETE);
  press(window, CHANNELEDIT_UP);
  EXPECT_EQ(working_titles(), (Titles{"9", "A", "b"}));

  close_editor(window, false);
  EXPECT_EQ(titles(&db), (Titles{"10", "9", "b", "A"}))
      << "Cancel keeps the list";
  EXPECT_EQ(picker->results, (std::vector<int>{1}));

  // A new opening starts from a new copy, so the "10" deleted in the cancelled session is back and
  // the sort has to be done again.
  window = open_editor();
  ASSERT_TRUE(window);
  press(window, CHANNELEDIT_SORT);
  ASSERT_TRUE(wait_for([&] {
    return working_titles() == Titles{"9", "10", "A", "b"};
  }));
  close_editor(window, true);
  EXPECT_EQ(titles(&db), (Titles{"9", "10", "A", "b"}));
  EXPECT_EQ(picker->results, (std::vector<int>{1, 0}));
}

TEST_F(ChannelEditor, CancelledAddRemovesTheChannelAndEditTunesLive) {
  ChannelEditWindow *window = open_editor();
  ASSERT_TRUE(window);
  press(window, CHANNELEDIT_ADD);
  ChannelEditEditThread *edit = window->edit_thread;
  ASSERT_TRUE(wait_for([&] { return edit_window(edit) != nullptr; }));
  // The four channels of SetUp and the new one: an added channel joins the working list before its
  // window is answered, so Cancel has to take it out again.
  EXPECT_EQ(working_size(), 5) << "added while it is edited";
  GX_CancelButton *cancel = child<GX_CancelButton>(edit_window(edit));
  ASSERT_TRUE(cancel);
  click(edit_window(edit), cancel);
  ASSERT_TRUE(wait_for([&] { return !edit->in_progress; }));
  ASSERT_TRUE(wait_for([&] { return working_size() == 4; }));
  EXPECT_EQ(rows(window).size(), 4u);

  // Editing row "9": the arrows step the entry and the device follows at
  // once; Cancel leaves the channel as it was.
  Channel *nine = working<Channel *>([](ChannelDB *db) { return db->get(1); });
  // This points into the working list, so it may be read only until the editor closes.
  ASSERT_STREQ(nine->title, "9");
  int before = device.tuner()->tunings.load();
  select_row(window, 1);
  press(window, CHANNELEDIT_EDIT);
  ASSERT_TRUE(wait_for([&] { return edit_window(edit) != nullptr; }));
  GX_Tumbler *arrows = child<GX_Tumbler>(edit_window(edit));
  ASSERT_TRUE(arrows) << "a tuner with tables shows the channel arrows";
  // Two pixels below the top edge hits the upper arrow; the middle would fall between the two.
  click(edit_window(edit), arrows, 2);
  ASSERT_TRUE(
      wait_for([&] { return device.tuner()->tunings.load() > before; }));
  // The channel starts at entry 0, broadcast channel 2 at 55250 kHz. One step up is entry 1,
  // channel 3 at 61250.
  EXPECT_EQ(device.tuner()->tuned.load(), 61250) << "channel 3 of NTSC_BCAST";
  click(edit_window(edit), child<GX_CancelButton>(edit_window(edit)));
  ASSERT_TRUE(wait_for([&] { return !edit->in_progress; }));
  // Cancel drops the edited copy but does not tune back: the entry is still 0 while the tuner
  // stays on channel 3.
  EXPECT_EQ(nine->entry, 0);
  EXPECT_EQ(device.tuner()->tuned.load(), 61250);

  // "Select" tunes to a row without choosing it.
  select_row(window, 0);
  press(window, CHANNELEDIT_SELECT);
  // Row 0 has entry 0, channel 2. The tuner was left on 61250, so this value can only come from
  // the Select.
  ASSERT_TRUE(wait_for([&] { return device.tuner()->tuned.load() == 55250; }));
  close_editor(window, true);
  EXPECT_EQ(titles(&db), (Titles{"10", "9", "b", "A"}));
}

TEST_F(ChannelEditor, ScanFindsTheTwoStationsIntoTheWorkingCopy) {
  // Cancel comes first because it leaves the picker's list alone, so the second round starts from
  // the same four channels.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round ? "then OK" : "then Cancel");
    ChannelEditWindow *window = open_editor();
    ASSERT_TRUE(window);
    press(window, CHANNELEDIT_SCAN);
    // Null until both steps are done: the editor has made its confirm thread, and that thread has
    // made its window. Each pointer is read under the lock of the object that holds it.
    auto confirm_gui = [&]() -> GX_WindowBase * {
      window->lock_window("ChannelEditor::confirm_gui");
      ConfirmScanThread *confirm = window->scan_confirm_thread;
      window->unlock_window();
      if (!confirm) return nullptr;
      confirm->lock_window("ChannelEditor::confirm_gui");
      GX_WindowBase *gui = confirm->get_gui();
      confirm->unlock_window();
      return gui;
    };
    ASSERT_TRUE(wait_for([&] { return confirm_gui() != nullptr; }));
    ASSERT_TRUE(wait_for([&] {
      return server.run("xdotool search --name '^Vizavuv: Scan confirm$'") == 0;
    }));
    GX_WindowBase *confirm = confirm_gui();
    click(confirm, child<GX_OKButton>(confirm));
    // The scan empties the list and walks all 82 broadcast channels.
    ASSERT_TRUE(wait_for(
        [&] {
          ScanThread *scan = working<ScanThread *>(
              [this](ChannelDB *) { return editor()->scan_thread; });
          // The size alone would be too early. The second station is at entry 5, so the list
          // reaches two with 76 of the 82 channels still to walk.
          return scan && !scan->running() && working_size() == 2;
        },
        30000));
    EXPECT_EQ(working_titles(), (Titles{"2", "7"}));
    // The table begins with channel 2 at entry 0, so channel 7 is entry 5.
    EXPECT_EQ(working<int>([](ChannelDB *db) { return db->get(1)->entry; }), 5);
    EXPECT_EQ(working<int>([](ChannelDB *db) { return db->get(1)->freqtable; }),
              NTSC_BCAST);
    EXPECT_EQ(rows(window), (Titles{"2", "7"}));
    // Checked before the editor closes: even a finished scan has not touched the picker's list.
    EXPECT_EQ(titles(&db), (Titles{"10", "9", "b", "A"}));
    close_editor(window, round == 1);
  }
  EXPECT_EQ(titles(&db), (Titles{"2", "7"}));
}

TEST_F(ChannelEditor, WithoutChannelUsageOnlyTitleAndInputAreEdited) {
  // Set before the editor opens, because the windows decide what to build from the usage they find
  // then.
  picker->with_usage = false;
  ChannelEditWindow *window = open_editor();
  ASSERT_TRUE(window);
  EXPECT_FALSE(child<ChannelEditButton>(window, [](ChannelEditButton *b) {
    return b->action == CHANNELEDIT_SCAN;
  })) << "no Scan";
  press(window, CHANNELEDIT_ADD);
  ChannelEditEditThread *edit = window->edit_thread;
  ASSERT_TRUE(wait_for([&] { return edit_window(edit) != nullptr; }));
  EXPECT_FALSE(child<GX_Tumbler>(edit_window(edit))) << "no channel arrows";
  EXPECT_FALSE(child<GX_ISlider>(edit_window(edit))) << "no fine tuning";
  edit_window(edit)->lock_window("ChannelEditor::source_text");
  EXPECT_EQ(edit->source_text, nullptr);
  edit_window(edit)->unlock_window();
  EXPECT_TRUE(child<ChannelEditMenu>(edit_window(edit)))
      << "the input menu stays";
  click(edit_window(edit), child<GX_OKButton>(edit_window(edit)));
  ASSERT_TRUE(wait_for([&] { return !edit->in_progress; }));
  EXPECT_EQ(working_size(), 5) << "OK keeps the added channel";
  close_editor(window, true);
  EXPECT_EQ(db.size(), 5);
}

TEST_F(ChannelEditor, PictureKnobsFollowTheUsageAndSetOnRelease) {
  // Only these two controls are marked as used, and before the window is built, so exactly two
  // knobs are expected.
  picker->picture.use_brightness = picker->picture.use_hue = 1;
  ChannelEditWindow *window = open_editor();
  ASSERT_TRUE(window);
  press(window, CHANNELEDIT_PICTURE);
  ChannelEditPictureThread *thread = window->picture_thread;
  auto picture_window = [&]() -> GX_Window * {
    thread->window_lock->lock("ChannelEditor::picture_window");
    GX_Window *w = thread->edit_window;
    thread->window_lock->unlock();
    return w;
  };
  ASSERT_TRUE(wait_for([&] { return picture_window() != nullptr; }));
  GX_Window *picture = picture_window();
  // Brightness first, then hue, and nothing for the controls not used.
  std::vector<ChannelEditPot *> pots;
  // Subwindows are listed in the order they were added, so the vector also shows the order in
  // which the knobs were made.
  picture->lock_window("ChannelEditor::pots");
  for (int i = 0; i < picture->subwindows->total; i++)
    if (auto *pot =
            dynamic_cast<ChannelEditPot *>(picture->subwindows->values[i]))
      pots.push_back(pot);
  picture->unlock_window();
  ASSERT_EQ(pots.size(), 2u);
  EXPECT_EQ(pots[0]->control, 0);
  EXPECT_EQ(pots[0]->get_value(), 5) << "starts at the picker's value";
  EXPECT_EQ(pots[1]->control, 3);
  EXPECT_EQ(picker->brightness_set.load(), -1000) << "nothing before a release";
  // A click is a press and a release, and the release is what sends the value. The press may
  // itself move the knob, so the checks below accept any value in its range instead of the 5 it
  // started from.
  click(picture, pots[0]);
  ASSERT_TRUE(wait_for([&] { return picker->brightness_set.load() != -1000; }));
  EXPECT_GE(picker->brightness_set.load(), -100);
  EXPECT_LE(picker->brightness_set.load(), 100);
  // Releasing one knob sets its own control only; hue still holds its starting mark.
  EXPECT_EQ(picker->hue_set.load(), -1000);
  close_editor(window, false);
  // The editor closes its picture window (and deletes its thread).
  EXPECT_NE(server.run("xdotool search --name '^Vizavuv: Picture$'"), 0);
}

}  // namespace
