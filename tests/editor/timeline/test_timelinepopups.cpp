// The track canvas's four popup menus and the effect-bar toggles: their
// items, what the items do to the project, and the transition length
// dialog driven with xdotool.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/automation.h"
#include "editor/model/autos.h"
#include "editor/model/edits.h"
#include "editor/model/floatautos.h"
#include "editor/model/plugin.h"
#include "editor/model/transition.h"
#include "editor/timeline/editpopup.h"
#include "editor/timeline/keyframepopup.h"
#include "editor/timeline/pluginpopup.h"
#include "editor/timeline/plugintoggles.h"
#include "editor/timeline/transitionpopup.h"
#include "tests/editor/timeline/patch_fixture.h"

namespace pbtest {
namespace {

// Builds a small project in each test, opens the main window, points one of its popup menus at a
// track, keyframe, effect or transition with update, and then fires the menu items by calling
// handle_event directly. What the items did is read back from the project and from what the
// fixture records: undo steps, syncs, dialogs and background render calls. Work on the menus and
// widgets happens inside locked. Only the transition length test also runs the window, because its
// dialog is driven by real key presses.
class TimelinePopupTest : public PatchTest {
 protected:
  // A video track holding 20 s of a movie, its edit carrying a transition
  // of LENGTH frames.
  Transition *add_transition(int64_t length) {
    Asset *asset = edl->assets->update("/media/take.mov");
    asset->video_data = 1;
    asset->layers = 1;
    asset->frame_rate = 25;
    asset->width = 320;
    asset->height = 240;
    // 500 frames at 25 frames a second make the 20 s that are inserted below, so the edit ends
    // exactly where the movie does.
    asset->video_length = 500;
    Track *track = add_track(TRACK_VIDEO);
    track->insert_asset(asset, 20.0, 0.0, 0);
    // The edit exists only once the asset is inserted, so the transition has to come after it.
    Transition *transition = track->edits->first->insert_transition("Dissolve");
    transition->length = length;
    return transition;
  }
};

// Keeps the order of the menu, so comparing the result checks the position of each item as well as
// its presence.
std::vector<std::string> texts(GX_PopupMenu *menu) {
  std::vector<std::string> out;
  for (int i = 0; i < menu->total_items(); i++)
    out.push_back(menu->get_item(i)->get_text());
  return out;
}

TEST_F(TimelinePopupTest, MenusHoldTheirItemsInOrder) {
  Track *audio = add_track(TRACK_AUDIO);
  Transition *transition = add_transition(25);
  Track *video = transition->track;
  open_window();
  MWindowGUI *gui = mwindow.gui;
  Plugin plugin(edl, audio, "Gain");
  const std::vector<std::string> track_items = {
      "Attach effect...", "Move up", "Move down", "Delete track", "Add track"};
  // A video track offers the five common items and then two of its own, so the common ones keep
  // the same index for both kinds of track.
  std::vector<std::string> video_items = track_items;
  video_items.push_back("Resize track...");
  video_items.push_back("Match output size");
  // The cases run in order on the same menus. Repeating a track checks that a second update adds
  // no duplicates, and going from video to audio checks that the two video items are taken out
  // again. The keyframe menu has fixed items and needs no update here.
  struct Case {
    const char *name;
    std::function<void()> update;
    GX_PopupMenu *menu;
    std::vector<std::string> items;
  } cases[] = {
      {"video track", [&] { gui->edit_menu->update(video, nullptr); },
       gui->edit_menu, video_items},
      {"video track again", [&] { gui->edit_menu->update(video, nullptr); },
       gui->edit_menu, video_items},
      {"audio track", [&] { gui->edit_menu->update(audio, nullptr); },
       gui->edit_menu, track_items},
      {"audio track again", [&] { gui->edit_menu->update(audio, nullptr); },
       gui->edit_menu, track_items},
      {"effect",
       [&] { gui->plugin_menu->update(&plugin); },
       gui->plugin_menu,
       {"Change...", "Detach", "Show", "On", "Move up", "Move down"}},
      {"keyframe",
       [] {},
       gui->keyframe_menu,
       {"Delete keyframe", "Copy keyframe"}},
      {"transition",
       [&] { gui->transition_menu->update(transition); },
       gui->transition_menu,
       {"Show", "On", "Length: 1.00 sec", "Detach"}},
  };
  for (const Case &c : cases) {
    locked([&] {
      c.update();
      // A non-fatal check is needed here: a fatal one returns without a value, which a lambda
      // returning a number does not allow.
      EXPECT_EQ(texts(c.menu), c.items) << c.name;
      return 0;
    });
  }
}

TEST_F(TimelinePopupTest, TrackItemsActOnTheHeldTrack) {
  Track *first = add_track(TRACK_AUDIO);
  Track *video = add_track(TRACK_VIDEO);
  open_window();
  EditPopup *menu = mwindow.gui->edit_menu;
  locked([&] {
    // "Add track" on the first track puts the new one at the top.
    menu->update(first, nullptr);
    // Items are fetched by index, so this relies on the order checked in the test above: 4 is "Add
    // track".
    menu->get_item(4)->handle_event();
    EXPECT_EQ(
        edl->tracks->total_audio_tracks() + edl->tracks->total_video_tracks(),
        3);
    EXPECT_NE(edl->tracks->first, first);
    EXPECT_EQ(edl->tracks->first->data_type, TRACK_AUDIO);
    EXPECT_EQ(edl->tracks->first->next, first);
    // Item 5, "Resize track...", is there only while the menu holds a video track, so the update
    // must come first.
    menu->update(video, nullptr);
    menu->get_item(0)->handle_event();
    menu->get_item(5)->handle_event();
    return 0;
  });
  EXPECT_EQ(mwindow.dialogs,
            (std::vector<std::string>{"Vizavuv: Attach Effect", "resize 2"}));
}

TEST_F(TimelinePopupTest, DeleteKeyframeRemovesTheOfferedOneWithOneStep) {
  Track *track = add_track(TRACK_AUDIO);
  // At 48000 samples a second the three keyframes lie at 0, 1 and 2 s, which is why the cursor is
  // expected at 1.0 for the middle one.
  Autos *fade = track->automation->autos[AUTOMATION_FADE];
  Auto *start = fade->insert_auto(0);
  Auto *middle = fade->insert_auto(48000);
  Auto *end = fade->insert_auto(96000);
  open_window();
  KeyframePopup *menu = mwindow.gui->keyframe_menu;
  // Counted after the set-up, so that only steps recorded by the menu are compared.
  int before = steps();
  locked([&] {
    menu->update(track->automation, fade, middle);
    // The cursor went onto the keyframe.
    EXPECT_DOUBLE_EQ(edl->local_session->get_selectionstart(1), 1.0);
    EXPECT_DOUBLE_EQ(edl->local_session->get_selectionend(1), 1.0);
    menu->get_item(0)->handle_event();
    return 0;
  });
  EXPECT_EQ(fade->first, start);
  EXPECT_EQ(start->next, end);
  EXPECT_EQ(fade->last, end);
  EXPECT_EQ(steps_after(before), std::vector<std::string>{"delete keyframe"});
  EXPECT_EQ(mwindow.syncs.back(), CHANGE_EDL);

  // The last keyframe of a list stays: the controls read the value from it.
  locked([&] {
    // The first deletion leaves only the start keyframe, and the second must then do nothing. The
    // menu is updated in between because the keyframe it held is gone.
    menu->update(track->automation, fade, end);
    menu->get_item(0)->handle_event();
    menu->update(track->automation, fade, start);
    menu->get_item(0)->handle_event();
    patchbay->update();
    return 0;
  });
  EXPECT_EQ(fade->first, start);
  EXPECT_EQ(fade->last, start);
}

TEST_F(TimelinePopupTest, EffectOnItemAndToggleSwitchTheEffect) {
  Track *track = add_track(TRACK_AUDIO);
  Plugin plugin(edl, track, "Gain");
  plugin.on = 0;
  open_window();
  PluginPopup *menu = mwindow.gui->plugin_menu;
  int before = steps();
  PluginOn *toggle = nullptr;
  locked([&] {
    menu->update(&plugin);
    EXPECT_FALSE(menu->on->get_checked());
    menu->on->handle_event();
    EXPECT_EQ(plugin.on, 1);
    mwindow.gui->add_subwindow(toggle = new PluginOn(&mwindow, 0, 0, &plugin));
    EXPECT_EQ(toggle->get_value(), 1);
    EXPECT_EQ(toggle->in_use, 1);
    // Cleared by hand to show that update marks the toggle as in use again by itself.
    toggle->in_use = 0;
    toggle->update(5, 5, &plugin);
    EXPECT_EQ(toggle->in_use, 1);
    // Changes only the toggle's own value; the effect is switched off by the handle_event that
    // follows.
    toggle->set_value(0, 0);
    toggle->handle_event();
    return 0;
  });
  EXPECT_EQ(plugin.on, 0);
  EXPECT_EQ(steps(), before);  // switching an effect records no step
  // One sync comes from the menu item and one from the toggle.
  EXPECT_EQ(mwindow.syncs, (std::vector<int>{CHANGE_EDL, CHANGE_EDL}));
  EXPECT_EQ(PluginOn::calculate_w(&mwindow), toggle->get_w());
  locked([&] {
    delete toggle;
    return 0;
  });
}

TEST_F(TimelinePopupTest, LengthDialogStoresSecondsAsRoundedFrames) {
  Transition *transition = add_transition(25);  // one second at 25 fps
  open_window();
  run_window();
  TransitionPopup *menu = mwindow.gui->transition_menu;
  locked([&] {
    menu->update(transition);
    menu->length->handle_event();
    return 0;
  });
  TransitionLengthThread *thread = menu->length_thread;
  auto dialog_shown = [&] {
    // The dialog is built on another thread, so its pointers are read under the lock, from the
    // outermost inwards, until the text box exists.
    thread->dialog_lock->lock("test");
    bool shown =
        thread->dialog && thread->dialog->text && thread->dialog->text->textbox;
    thread->dialog_lock->unlock();
    return shown;
  };
  for (int i = 0; i < 500 && !dialog_shown(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Fatal, because the lines below use the dialog's pointers.
  ASSERT_TRUE(dialog_shown());
  TransitionLengthDialog *dialog = thread->dialog;
  EXPECT_STREQ(dialog->title, "Vizavuv: Transition length");
  EXPECT_EQ(dialog->get_w(), 300);
  EXPECT_EQ(dialog->get_h(), 100);
  GX_WindowBase *field = dialog->text->textbox;
  // The field shows the present length once the dialog has filled it.
  auto field_text = [&] {
    dialog->lock_window("test");
    std::string text = dialog->text->get_text();
    dialog->unlock_window();
    return text;
  };
  EXPECT_TRUE(
      vztest::wait_until([&] { return field_text() == "1.0000"; }, 10000))
      << field_text();
  // Take the field back to "1.", still the present length, then type "5".
  ASSERT_TRUE(xdotool(
      field, "mousemove --window WID 0 0 mousemove --sync --window WID " +
                 std::to_string(field->get_w() - 4) + " " +
                 std::to_string(field->get_h() / 2) + " click 1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Home and two steps right put the text cursor behind "1.", and four deletes then remove "0000".
  // Every text on the way, from "1.000" to "1.", still means one second, so the length must stay
  // 25 and no sync may be sent.
  ASSERT_TRUE(xdotool(field, "key Home Right Right"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(xdotool(field, "key Delete"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(wait_for([&] {
    return std::string(dialog->text->get_text()) == "1.";
  })) << dialog->text->get_text();
  EXPECT_EQ(locked([&] { return transition->length; }), 25);
  EXPECT_TRUE(mwindow.syncs.empty());
  ASSERT_TRUE(xdotool(field, "key End type --delay 50 5"));
  // "1.5" at 25 frames a second is 37.5 frames, which rounds to 38.
  EXPECT_TRUE(wait_for([&] { return transition->length == 38; }))
      << transition->length;
  // The default keeps the seconds as typed; taken back from the 38 frames it would be 1.52.
  EXPECT_DOUBLE_EQ(edl->session->default_transition_length, 1.5);
  EXPECT_EQ(mwindow.syncs, std::vector<int>{CHANGE_PARAMS});
  EXPECT_EQ(mwindow.brenders, 1);
  // OK closes the dialog.
  dialog->lock_window("test");
  // The dialog may be gone once its lock is released, so from here on only the thread is asked
  // about it.
  dialog->set_done(0);
  dialog->unlock_window();
  for (int i = 0; i < 500 && dialog_shown(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(dialog_shown());
}

}  // namespace
}  // namespace pbtest
