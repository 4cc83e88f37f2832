// Tumblers: the repeat timing of a held arrow measured on the handler
// calls, the wheel, and the integer and float steps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/toolkit/widget_fixture.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxtextbox.h"
#include "toolkit/gxtumble.h"

using namespace vztest;

namespace {

// Records when the tumbler reported a change.
class TimedTextBox : public GX_TextBox {
 public:
  using GX_TextBox::GX_TextBox;
  int handle_event() override {
    times.push_back(std::chrono::steady_clock::now());
    return 1;
  }
  std::vector<std::chrono::steady_clock::time_point> times;
};

std::vector<long> gaps_ms(
    const std::vector<std::chrono::steady_clock::time_point> &times) {
  std::vector<long> gaps;
  for (size_t i = 1; i < times.size(); i++)
    gaps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                       times[i] - times[i - 1])
                       .count());
  return gaps;
}

}  // namespace

// A held arrow steps at once, skips the first repeat and then steps on
// every repeat: 0, 300, 450, 600 ms with the default period. The value
// stays at the maximum and each repeat still reports.
TEST(Tumbler, HeldArrowRepeats) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  TimedTextBox *box = new TimedTextBox(10, 10, 100, 1, (int64_t)5);
  window.add_subwindow(box);
  GX_ITumbler *tumbler = new GX_ITumbler(box, 0, 6, 120, 10);
  window.add_subwindow(tumbler);
  LoopRunner loop(&window);
  ASSERT_EQ(0, server.run(xdotool_move(window, tumbler, 3, 2)));
  ASSERT_TRUE(window.settle_server());
  ASSERT_EQ(0, server.run("xdotool mousedown 1 sleep 0.7 mouseup 1"));
  ASSERT_TRUE(window.settle_server());
  std::vector<long> gaps = window.locked([&] { return gaps_ms(box->times); });
  EXPECT_STREQ(
      "6", window.locked([&] { return std::string(box->get_text()); }).c_str());
  ASSERT_GE(gaps.size(), 2u) << "steps at 0, 300 and 450 ms at least";
  EXPECT_LE(gaps.size(), 5u);
  EXPECT_GE(gaps[0], 250) << "the first repeat is skipped";
  // Then one period apart (on average: a busy machine delays single ones).
  long later = 0;
  for (size_t i = 1; i < gaps.size(); i++) {
    EXPECT_GE(gaps[i], 100) << i;
    later += gaps[i];
  }
  EXPECT_LT(later / (long)(gaps.size() - 1), gaps[0]);
  // Released: no more steps.
  size_t steps = window.locked([&] { return box->times.size(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(steps, window.locked([&] { return box->times.size(); }));
  EXPECT_EQ(TUMBLE_UPHI, window.locked([&] { return tumbler->get_status(); }));
}

// Each wheel turn steps once and starts no repeats; the lower half steps
// down.
TEST(Tumbler, WheelAndLowerHalf) {
  VZ_REQUIRE_PROGRAM("xdotool");
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  TimedTextBox *box = new TimedTextBox(10, 10, 100, 1, (int64_t)50);
  window.add_subwindow(box);
  GX_ITumbler *tumbler = new GX_ITumbler(box, 0, 100, 120, 10);
  window.add_subwindow(tumbler);
  LoopRunner loop(&window);
  int lower = tumbler->get_h() - 2;
  ASSERT_EQ(0, server.run(xdotool_move(window, tumbler, 3, 2) +
                          " click 4 click 4 click 4 click 5"));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  ASSERT_TRUE(window.settle_server());
  EXPECT_STREQ(
      "52",
      window.locked([&] { return std::string(box->get_text()); }).c_str());
  EXPECT_EQ(4u, window.locked([&] { return box->times.size(); }));
  ASSERT_EQ(0,
            server.run(xdotool_move(window, tumbler, 3, lower) + " click 1"));
  ASSERT_TRUE(window.settle_server());
  EXPECT_STREQ(
      "51",
      window.locked([&] { return std::string(box->get_text()); }).c_str());
}

TEST(Tumbler, IntegerSteps) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *box = new GX_TextBox(10, 10, 100, 1, "");
  window.add_subwindow(box);
  GX_ITumbler *tumbler = new GX_ITumbler(box, 10, 20, 120, 10);
  window.add_subwindow(tumbler);

  struct Increment {
    float given;
    int64_t used;
  } increments[] = {{0.5f, 1}, {2.9f, 2}, {0, 1}, {-3, 1}, {7, 7}};
  for (const Increment &c : increments) {
    tumbler->set_increment(c.given);
    EXPECT_EQ(c.used, tumbler->increment) << c.given;
  }

  struct Step {
    const char *text;
    int64_t increment;
    int up;
    const char *result;
  } steps[] = {
      {"3", 1, 1, "4"},    // below the minimum, up: stays below it
      {"3", 1, 0, "10"},   // below the minimum, down: to the minimum
      {"19", 2, 1, "20"},  // past the maximum: the maximum
      {"25", 1, 0, "24"},  // above the maximum, down: only the minimum applies
      {"abc", 1, 1, "1"},  // no digits read 0
      {"-12x", 1, 1, "-11"},  // the leading number with its sign
      {"15", 5, 0, "10"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.text);
    tumbler->increment = s.increment;
    box->update(s.text);
    if (s.up)
      tumbler->handle_up_event();
    else
      tumbler->handle_down_event();
    EXPECT_STREQ(s.result, box->get_text());
  }
  // No overflow at the ends of the range.
  tumbler->set_boundaries(INT64_MIN, INT64_MAX);
  tumbler->increment = 10;
  box->update("9223372036854775800");
  tumbler->handle_up_event();
  EXPECT_STREQ("9223372036854775807", box->get_text());
  box->update("-9223372036854775800");
  tumbler->handle_down_event();
  EXPECT_STREQ("-9223372036854775808", box->get_text());
}

TEST(Tumbler, FloatSteps) {
  ToolkitServer server;
  VZ_START_SERVER(server);
  WidgetWindow window(server.display());
  GX_TextBox *box = new GX_TextBox(10, 10, 100, 1, 0.0f, 1, MEDIUMFONT, 2);
  window.add_subwindow(box);
  GX_FTumbler *tumbler = new GX_FTumbler(box, -100, 100, 120, 10);
  window.add_subwindow(tumbler);
  struct Step {
    int log;
    const char *text;
    int up;
    const char *result;
  } steps[] = {
      {1, "3.7", 1, "4.00"},
      {1, "9", 1, "10.00"},
      {1, "10", 1, "20.00"},
      {1, "0.25", 1, "0.30"},
      {1, "1", 1, "2.00"},
      {1, "4", 0, "3.00"},
      {1, "10", 0, "9.00"},
      {1, "20", 0, "10.00"},
      {1, "1", 0, "0.90"},
      {1, "2", 0, "1.00"},
      {1, "95", 1, "100.00"},
      {1, "150", 1, "100.00"},
      {0, "1.5", 1, "2.50"},
      {0, "1.5", 0, "0.50"},
      {0, "-99.5", 0, "-100.00"},
      // Not defined for the logarithmic step: a linear step instead.
      {1, "0", 1, "1.00"},
      {1, "-2", 0, "-3.00"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::string(s.text) + (s.up ? " up" : " down") +
                 (s.log ? " log" : ""));
    tumbler->set_log_floatincrement(s.log);
    box->update(s.text);
    if (s.up)
      tumbler->handle_up_event();
    else
      tumbler->handle_down_event();
    EXPECT_STREQ(s.result, box->get_text());
  }
}
