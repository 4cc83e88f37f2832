// Deck control over AV/C on the in-process bus: finding the deck, and what
// each press of the transport panel and the space key send to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/devices/avc1394control.h"
#include "editor/devices/avc1394transport.h"
#include "editor/engine/transportque.h"
#include "tests/editor/devices/standin1394.h"

namespace {

using Node = StandIn1394::Node;
const Node kOther = {0, 0};
const Node kCamera = {AVC_NODE_TYPE, 0};
const Node kDeck = {AVC_NODE_TYPE, 1};
const Node kUnreadable = {-1, 0};

// The expected device is the node's index on the bus, so a deck behind two other units is 2, and
// -1 means none was found.
TEST(AVC1394Control, FindsTheFirstTapeDeckOnTheBus) {
  const struct {
    const char *what;
    std::vector<Node> nodes;
    int handles;
    int device;
  } cases[] = {
      {"a deck behind other units", {kOther, kCamera, kDeck}, 1, 2},
      {"the first of two decks", {kDeck, kDeck}, 1, 0},
      {"no deck", {kOther, kCamera}, 1, -1},
      {"an empty bus", {}, 1, -1},
      {"an unreadable unit ends the search", {kUnreadable, kDeck}, 1, -1},
      {"no bus access", {kDeck}, 0, -1},
  };
  for (const auto &c : cases) {
    StandIn1394 bus;
    bus.nodes = c.nodes;
    bus.handles_available = c.handles;
    testing::internal::CaptureStderr();
    // The search runs in the constructor, so the bus must be filled, and stderr captured, before
    // this line.
    AVC1394Control control;
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.device, control.device) << c.what;
    if (c.device < 0)
      EXPECT_NE(std::string::npos, said.find("AVC1394Control::initialize()"))
          << c.what;
  }
}

// Presses in a row and the commands the deck received for them.
TEST(AVC1394Control, PressesSendTheirCommands) {
  using B = AVC1394GUIButton;
  // last_command is what the control remembers afterwards, and the next press depends on it: play
  // or reverse pressed again while it is the current command sends a pause. Stop and the two seeks
  // leave it at 0.
  const struct {
    const char *what;
    std::vector<B::Action> presses;
    std::vector<std::string> commands;
    int last_command;
  } cases[] = {
      {"rewind to the start", {B::SEEK_START_PRESS}, {"seek 00:00:00:00"}, 0},
      {"fast reverse", {B::REWIND_PRESS}, {"rewind"}, TRANSPORT_FAST_REVERSE},
      {"reverse", {B::REVERSE_PRESS}, {"reverse"}, TRANSPORT_REVERSE},
      {"reverse twice pauses",
       {B::REVERSE_PRESS, B::REVERSE_PRESS},
       {"reverse", "pause"},
       TRANSPORT_PAUSE},
      {"stop", {B::STOP_PRESS}, {"stop"}, 0},
      {"pause", {B::PAUSE_PRESS}, {"pause"}, TRANSPORT_PAUSE},
      {"play", {B::PLAY_PRESS}, {"play"}, TRANSPORT_PLAY},
      {"play twice pauses",
       {B::PLAY_PRESS, B::PLAY_PRESS},
       {"play", "pause"},
       TRANSPORT_PAUSE},
      {"play after pause plays",
       {B::PAUSE_PRESS, B::PLAY_PRESS},
       {"pause", "play"},
       TRANSPORT_PLAY},
      {"play after reverse plays",
       {B::REVERSE_PRESS, B::PLAY_PRESS},
       {"reverse", "play"},
       TRANSPORT_PLAY},
      {"fast forward", {B::FFORWARD_PRESS}, {"forward"}, TRANSPORT_FAST_PLAY},
      {"jump to the end", {B::SEEK_END_PRESS}, {"seek ff:ff:ff:ff"}, 0},
  };
  for (const auto &c : cases) {
    StandIn1394 bus;
    bus.nodes = {kOther, kDeck};
    AVC1394Control control;
    ASSERT_EQ(1, control.device);
    // All presses of a case go to one control, because the toggling lives in its current_command;
    // each case starts with a fresh bus and control.
    for (B::Action press : c.presses) B::press(&control, press);
    EXPECT_EQ(c.commands, bus.deck_commands) << c.what;
    EXPECT_EQ(c.last_command, control.current_command) << c.what;
  }
}

// Play is pressed first, so the first space pauses and the second plays again. The 'x' sends
// nothing, which is why four inputs give three commands. The result 0 for each key means it was
// not consumed, leaving it to others.
TEST(AVC1394Control, SpaceTogglesPlayAndPauseAndLeavesTheKey) {
  StandIn1394 bus;
  bus.nodes = {kDeck};
  AVC1394Control control;
  AVC1394Transport panel(nullptr, &control, nullptr, 0, 0);
  AVC1394GUIButton::press(&control, AVC1394GUIButton::PLAY_PRESS);
  EXPECT_EQ(0, panel.keypress_event(' '));
  EXPECT_EQ(0, panel.keypress_event(' '));
  EXPECT_EQ(0, panel.keypress_event('x'));
  std::vector<std::string> expected = {"play", "pause", "play"};
  EXPECT_EQ(expected, bus.deck_commands);
  EXPECT_EQ(TRANSPORT_PLAY, control.current_command);

  // Set after the control was built, so the text can match only if the control picks up the deck's
  // timecode later than its construction.
  bus.deck_timecode = "00:01:02:03";
  EXPECT_STREQ("00:01:02:03", control.timecode());
}

}  // namespace
