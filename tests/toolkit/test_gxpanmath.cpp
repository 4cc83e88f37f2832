// The pan control's mapping between stick and channel gains.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "toolkit/gxpanmath.h"

namespace {

TEST(GX_PanMath, SpeakerPositions) {
  // Single precision and truncation keep speakers off the square's edge
  // except at 0 degrees.
  struct Case {
    int angle, x, y;
  } cases[] = {{0, 100, 50}, {90, 50, 1},   {180, 1, 50}, {270, 50, 99},
               {45, 85, 15}, {-90, 50, 99}, {360, 99, 50}};
  for (auto &c : cases) {
    int x, y;
    GX_PanMath::rdtoxy(x, y, c.angle, 50);
    EXPECT_EQ(x, c.x) << c.angle;
    EXPECT_EQ(y, c.y) << c.angle;
  }
  EXPECT_FLOAT_EQ(GX_PanMath::distance(0, 3, 0, 4), 5);
  EXPECT_FLOAT_EQ(GX_PanMath::distance(3, 0, 0, 4), 5)
      << "both x first, then both y";
}

TEST(GX_PanMath, StickFromValues) {
  int angles[] = {180, 0, 90};
  struct Case {
    const char *what;
    int count;
    float values[3];
    int x, y;
  } cases[] = {
      {"two sounding channels: the midpoint", 2, {1, 1, 0}, 50, 50},
      {"the first two above the threshold", 3, {0, 1, 1}, 75, 25},
      {"one loud channel", 2, {0.5f, 0, 0}, 1, 50},
      {"ties keep the first", 3, {0.0008f, 0.0008f, 0}, 1, 50},
      {"a louder later channel wins", 3, {0.0005f, 0.0008f, 0}, 100, 50},
      {"all silent", 3, {0, 0, 0}, 100, 50},
      {"no channels", 0, {0, 0, 0}, 100, 50},
  };
  for (auto &c : cases) {
    int x = -1, y = -1;
    GX_PanMath::calculate_stick_position(c.count, angles, c.values, 1, 50, x,
                                         y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}

TEST(GX_PanMath, ValuesFromStick) {
  int angles[] = {180, 0, 90, 270};
  float values[4];

  // On a speaker: only that channel sounds.
  GX_PanMath::stick_to_values(values, 4, angles, 100, 50, 50, 2.0f);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(values[3], 0);

  // Between two speakers at equal distance both get the maximum; speakers
  // twice as far or farther get nothing.
  GX_PanMath::stick_to_values(values, 2, angles, 50, 50, 50, 1.0f);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 1);

  // Near the right speaker: d_min 10, the left one 89 away gets 0.
  GX_PanMath::stick_to_values(values, 2, angles, 90, 50, 50, 1.0f);
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(values[0], 0);

  // A value falling linearly in between, rounded to tenths:
  // d_min = 40 (top speaker at (50, 1)), right speaker at distance 50.
  GX_PanMath::stick_to_values(values, 3, angles, 50, 41, 50, 1.0f);
  float right = (2 * 40.0f - std::hypot(50.0f, 9.0f)) / 40;
  EXPECT_EQ(values[2], 1);
  EXPECT_FLOAT_EQ(values[1], std::floor(right * 10 + 0.5f) / 10);

  // No channels: nothing written.
  values[0] = 7;
  GX_PanMath::stick_to_values(values, 0, angles, 0, 0, 50, 1.0f);
  EXPECT_EQ(values[0], 7);
}

TEST(GX_PanMath, ValuesAreTenths) {
  int angles[] = {180, 0, 60, 300, 120, 150};
  std::mt19937 random(3);
  for (int round = 0; round < 500; round++) {
    float values[6];
    GX_PanMath::stick_to_values(values, 6, angles, random() % 101,
                                random() % 101, 50, 1.0f);
    for (float v : values) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 1);
      EXPECT_NEAR(v * 10, std::round(v * 10), 1e-4) << v;
    }
  }
}

}  // namespace
