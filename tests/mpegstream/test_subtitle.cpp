// DVD subtitles: a subpicture made by spumux from a picture is blended over
// the decoded frames where that picture is opaque, for its display time;
// hand-made units show the decoder's edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "mpegstream/libpgst.h"
#include "tests/support/testsupport.h"

namespace {

TEST(SpumuxSubtitle, OverlaysWhereItsPictureIsOpaque) {
  VZ_REQUIRE_PROGRAM("ffmpeg");
  VZ_REQUIRE_PROGRAM("spumux");
  VZ_REQUIRE_PROGRAM("convert");
  vztest::TempDir dir;
  std::string d = vztest::shell_quote(dir.path());
  std::ofstream xml(dir.file("sub.xml"));
  xml << "<subpictures><stream><spu start=\"00:00:00.20\" end=\"00:00:01.50\" "
         "image=\"sub.png\" "
         "xoffset=\"100\" yoffset=\"60\"/></stream></subpictures>\n";
  xml.close();
  // a flat grey picture, so that any blending shows; the subtitle is a
  // 40 x 16 rectangle at (12, 8) of a 64 x 32 picture whose background, the
  // colour of its first pixel, is not shown
  ASSERT_EQ(vztest::run_command(
                "cd " + d +
                " && ffmpeg -v error -y -f lavfi -i "
                "color=gray:size=352x288:rate=25 -f lavfi -i "
                "sine=sample_rate=48000 -t 3 -target pal-dvd -s 352x288 -b:v "
                "1500k grey.mpg && "
                "convert -size 64x32 xc:'#303030' -fill white -draw 'rectangle "
                "12,8 51,23' sub.png && "
                "spumux -s 0 sub.xml < grey.mpg > subbed.mpg 2>/dev/null"),
            0);
  int error = -1;
  pgst_t *file = pgst_open(dir.file("subbed.mpg").c_str(), &error);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(pgst_total_vstreams(file), 1);
  pgst_show_subtitle(file, 0);
  pgstvideo_t *v = file->vtrack[0]->video;
  int w = pgst_video_width(file, 0), h = pgst_video_height(file, 0);
  int shown = 0, first_shown = -1, matching = 0;
  for (int frame = 0; frame < 100; frame++) {
    char *y, *u, *p;
    if (pgst_read_yuvframe_ptr(file, &y, &u, &p, 0) || !y) break;
    // pixels that differ from the grey around them
    int changed = 0, inside = 0;
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        int value = (unsigned char)y[(size_t)r * v->coded_width + c];
        if (abs(value - (unsigned char)y[0]) <= 12) continue;
        changed++;
        if (c >= 112 && c < 152 && r >= 68 && r < 84) inside++;
      }
    if (!changed) continue;
    shown++;
    if (first_shown < 0) first_shown = frame;
    // the blended pixels are the rectangle's and cover most of it (the
    // bottom field's lines stand two rows below the top field's)
    if (inside >= changed * 9 / 10 && inside >= 40 * 16 * 9 / 10) matching++;
  }
  EXPECT_EQ(pgst_subtitle_tracks(file), 1);
  // from the frame its unit arrives in (its start time plays no part)
  EXPECT_GE(first_shown, 0);
  EXPECT_EQ(matching, shown);
  // shown for its stop time, 1.14 s, from its first frame
  EXPECT_GE(shown, 28);
  EXPECT_LE(shown, 30);
  pgst_close(file);

  // a table of contents records where the unit begins
  std::string toc = dir.file("subbed.toc");
  int64_t total = 0, position = 0;
  pgst_t *scan =
      pgst_start_toc(dir.file("subbed.mpg").c_str(), toc.c_str(), &total);
  ASSERT_NE(scan, nullptr);
  while (position < total) pgst_do_toc(scan, &position);
  pgst_stop_toc(scan);
  file = pgst_open(toc.c_str(), &error);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(pgst_subtitle_tracks(file), 1);
  pgst_strack_t *track = pgst_get_strack(file, 0);
  EXPECT_EQ(track->id, 0x20);
  ASSERT_EQ(track->total_offsets, 1);
  EXPECT_GT(track->offsets[0], 0);
  EXPECT_EQ(track->offsets[0] % 2048, 0);  // the start of its pack
  pgst_close(file);
}

// Units built by hand: header, pixel data, one control sequence.
struct Unit {
  std::vector<uint8_t> bytes;
  // PIXELS for a WIDTH x HEIGHT area at (10, 20), then the COMMANDS.
  Unit(const std::vector<uint8_t> &pixels, std::vector<uint8_t> commands,
       int width, int height, int next_back = 0) {
    bytes = {0, 0, 0, 0};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    int control = (int)bytes.size();
    int x2 = 10 + width - 1, y2 = 20 + height - 1;
    std::vector<uint8_t> area = {
        0x05,        (uint8_t)(10 >> 4), (uint8_t)((10 & 15) << 4 | x2 >> 8),
        (uint8_t)x2, (uint8_t)(20 >> 4), (uint8_t)((20 & 15) << 4 | y2 >> 8),
        (uint8_t)y2};
    int next = next_back ? control - next_back : control;
    bytes.insert(bytes.end(), {0, 100, (uint8_t)(next >> 8), (uint8_t)next});
    bytes.insert(bytes.end(), area.begin(), area.end());
    bytes.insert(bytes.end(), commands.begin(), commands.end());
    bytes.push_back(0xFF);
    bytes[0] = (uint8_t)(bytes.size() >> 8), bytes[1] = (uint8_t)bytes.size();
    bytes[2] = (uint8_t)(control >> 8), bytes[3] = (uint8_t)control;
  }
  pgst_subtitle_t *make() const {
    pgst_subtitle_t *s = (pgst_subtitle_t *)calloc(1, sizeof(pgst_subtitle_t));
    s->data = (unsigned char *)malloc(bytes.size());
    memcpy(s->data, bytes.data(), bytes.size());
    s->size = (int32_t)bytes.size();
    s->received = s->size;
    s->complete = 1;
    return s;
  }
};

TEST(SubtitleUnits, DecodingEdgeCases) {
  pgst_t file;
  memset(&file, 0, sizeof(file));
  // 4 pixels wide: a top line of colour 3 then 1 (runs of 2, one nibble
  // each), a top line of colour 2 (a run of 4, two nibbles), then at byte 6
  // the bottom field's line of colour 1
  std::vector<uint8_t> pixels = {0xB9, 0x12, 0x11};
  std::vector<uint8_t> bottom = {0x06, 0x00, 0x04, 0x00, 0x06};
  struct Case {
    const char *what;
    Unit unit;
    int result;
  };
  const Case cases[] = {
      {"plain", Unit(pixels, bottom, 4, 6), 0},
      {"a control sequence pointing back ends the chain",
       Unit(pixels, bottom, 4, 6, 4), 0},
      {"arguments cut short", Unit(pixels, {0x05, 0x01}, 4, 6), 1},
  };
  for (const Case &c : cases) {
    pgst_subtitle_t *s = c.unit.make();
    EXPECT_EQ(decompress_subtitle(&file, s), c.result) << c.what;
    if (!c.result) {
      EXPECT_EQ(s->width, 4) << c.what;
      EXPECT_EQ(s->height, 8) << c.what;
      EXPECT_EQ(s->stop, 175) << c.what;  // no stop command
      // the first run's colour is the background
      EXPECT_EQ(s->image_a[0], 0) << c.what;
      EXPECT_EQ(s->image_a[2], 255) << c.what;
      EXPECT_EQ(s->image_a[2 * 4], 255) << c.what;
      EXPECT_EQ(s->image_a[1 * 4], 0) << c.what;
      // the bottom field's first line is plane line 3
      EXPECT_EQ(s->image_a[3 * 4], 255) << c.what;
    }
    pgst_delete_subtitle(s);
  }
  // a unit shorter than its header
  pgst_subtitle_t *s = Unit(pixels, {}, 4, 6).make();
  s->size = 3;
  EXPECT_EQ(decompress_subtitle(&file, s), 1);
  pgst_delete_subtitle(s);
}

}  // namespace
