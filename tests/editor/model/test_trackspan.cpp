// How tracks are laid out on the timeline: their heights from the theme,
// their positions down the canvas, the project's width and height in
// pixels, the view in track units; and the audio track's pan tags met
// while pasting, and the project dump.
#include <gtest/gtest.h>

#include <string>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/mainwindow/theme.h"
#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/localsession.h"
#include "editor/model/pluginset.h"
#include "editor/model/tracks.h"
#include "tests/editor/model/edl_fixture.h"

namespace {

using vztest::TopEDL;

// A theme whose effect-row image is 10 pixels high and whose title image
// is 7; its patch rows keep their default heights (expanded audio 116,
// expanded video 97).
struct SpanTheme : Theme {
  SpanTheme() {
    add("plugin_bg_data", 10);
    add("title_bg_data", 7);
  }
  // Registers a set of one image under the given title. The width of 4 is arbitrary, because the
  // expected spans depend only on the height.
  void add(const char *title, int h) {
    GX_ThemeSet *set = new GX_ThemeSet(title, 1, 0);
    set->data[0] = new VFrame(nullptr, 4, h, GX_RGBA8888, -1);
    image_sets.append(set);
  }
};

Track *add_track(TopEDL &project, int type) {
  if (type == TRACK_AUDIO) return project.edl.tracks->add_audio_track(0, nullptr);
  return project.edl.tracks->add_video_track(0, nullptr);
}

// The span is the track zoom, plus 7 when titles are shown, plus 10 for each effect row if the
// track is expanded. An expanded track is also never shorter than its patch, while a collapsed one
// ignores that limit, as the 50 pixel video track shows.
TEST(TrackSpan, VerticalSpanByKindAndState) {
  struct Case {
    int type, expand, sets, titles, zoom_track, expected;
  } cases[] = {
      {TRACK_AUDIO, 0, 0, 0, 64, 64},
      {TRACK_AUDIO, 0, 2, 1, 64, 71},    // collapsed: the effect rows are hidden
      {TRACK_AUDIO, 1, 2, 1, 64, 116},   // 91 is less than the audio patch
      {TRACK_AUDIO, 1, 3, 1, 200, 237},  // 200 + 3 x 10 + 7
      {TRACK_VIDEO, 1, 0, 0, 64, 97},    // the video patch is shorter
      {TRACK_VIDEO, 1, 1, 1, 90, 107},   // 90 + 10 + 7 beats the patch
      {TRACK_VIDEO, 0, 1, 0, 50, 50},
  };
  SpanTheme theme;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << c.type << " zoom " << c.zoom_track << " sets " << c.sets);
    TopEDL project;
    project.edl.local_session->zoom_track = c.zoom_track;
    project.edl.session->show_titles = c.titles;
    Track *track = add_track(project, c.type);
    track->expand_view = c.expand;
    // Each plugin set stands for one effect row, so the number of sets gives the number of 10
    // pixel rows.
    for (int i = 0; i < c.sets; i++) track->plugin_set.append(track->new_plugins());
    EXPECT_EQ(track->vertical_span(&theme), c.expected);
  }
}

TEST(TrackSpan, ThemeWithoutTheImagesAddsNoHeight) {
  Theme bare;
  TopEDL project;
  // 150 is above the 116 of the expanded audio patch. A smaller zoom would be raised to the patch
  // height and would hide whether the title or the effect row had added something.
  project.edl.local_session->zoom_track = 150;
  project.edl.session->show_titles = 1;
  Track *track = add_track(project, TRACK_AUDIO);
  track->expand_view = 1;
  track->plugin_set.append(track->new_plugins());
  // Standard output is captured and discarded, so messages printed while looking for the images do
  // not clutter the test's log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(track->vertical_span(&bare), 150);
  testing::internal::GetCapturedStdout();
}

TEST(TrackSpan, TracksStackDownFromTheScrolledTop) {
  SpanTheme theme;
  TopEDL project;
  project.edl.local_session->zoom_track = 64;
  // The canvas is scrolled down by 30 pixels, so the first track starts at -30, above the visible
  // top.
  project.edl.local_session->track_start = 30;
  project.edl.session->show_titles = 0;
  Tracks *tracks = project.edl.tracks;
  Track *video = add_track(project, TRACK_VIDEO);
  Track *audio = add_track(project, TRACK_AUDIO);
  Track *last = add_track(project, TRACK_AUDIO);
  audio->expand_view = 1;  // 116 high
  tracks->update_y_pixels(&theme);
  EXPECT_EQ(video->y_pixel, -30);
  EXPECT_EQ(audio->y_pixel, -30 + 64);
  EXPECT_EQ(last->y_pixel, -30 + 64 + 116);
  // The total of 244 does not include the scroll offset: it is the sum of the spans, wherever the
  // view stands.
  EXPECT_EQ(project.edl.get_tracks_height(&theme), 64 + 116 + 64);
}

TEST(TrackSpan, TracksWidthIsTheLongestTrack) {
  TopEDL project;
  // At 48000 samples a second, 4800 samples per pixel make 10 pixels a second, so 2 s spans 20
  // pixels.
  project.edl.local_session->zoom_sample = 4800;  // 10 pixels a second
  // Asked before the first track is added, so a project without tracks must give 0.
  EXPECT_EQ(project.edl.get_tracks_width(), 0);
  Asset *a = project.edl.assets->update("/media/a.mov");
  a->video_data = a->audio_data = 1;
  a->layers = a->channels = 1;
  Track *video = add_track(project, TRACK_VIDEO);
  Track *audio = add_track(project, TRACK_AUDIO);
  video->insert_asset(a, 2.0, 0, 0);
  audio->insert_asset(a, 3.26, 0, 0);
  video->optimize();
  audio->optimize();
  EXPECT_EQ(video->horizontal_span(), 20);
  EXPECT_EQ(project.edl.get_tracks_width(), 33);  // 32.6 rounds up
}

// The view start of 3 s becomes 144000 samples or 30 frames. Audio takes the zoom as it is, while
// video first divides it by the sample rate in whole numbers: 100000 / 48000 is 2 s, or 20 frames,
// and 24000 / 48000 is 0.
TEST(TrackSpan, ViewDimensionsInTrackUnits) {
  struct Case {
    int type;
    int64_t zoom_sample;
    double view_start, zoom_units;
  } cases[] = {
      {TRACK_AUDIO, 96000, 3 * 48000.0, 96000},
      {TRACK_VIDEO, 96000, 3 * 10.0, 20},
      {TRACK_VIDEO, 100000, 3 * 10.0, 20},  // whole seconds of samples only
      {TRACK_VIDEO, 24000, 3 * 10.0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " zoom " << c.zoom_sample);
    TopEDL project;
    project.edl.local_session->view_start = 3;
    project.edl.local_session->zoom_sample = c.zoom_sample;
    Track *track = add_track(project, c.type);
    // The values start at -1, a result no case expects, so a value left unwritten is noticed,
    // above all the 0 of the view units.
    double view_start = -1, view_units = -1, zoom_units = -1;
    track->get_dimensions(view_start, view_units, zoom_units);
    EXPECT_DOUBLE_EQ(view_start, c.view_start);
    EXPECT_DOUBLE_EQ(view_units, 0);
    EXPECT_DOUBLE_EQ(zoom_units, c.zoom_units);
  }
}

TEST(TrackSpan, OneUnitApartIsTheSamePlace) {
  TopEDL project;
  for (int type : {TRACK_AUDIO, TRACK_VIDEO}) {
    Track *track = add_track(project, type);
    // The tolerance is one unit in either direction and works across zero; two units apart already
    // count as different places.
    EXPECT_TRUE(track->identical(10, 11));
    EXPECT_TRUE(track->identical(11, 10));
    EXPECT_TRUE(track->identical(-1, 0));
    EXPECT_FALSE(track->identical(10, 12));
    EXPECT_FALSE(track->identical(12, 10));
  }
}

TEST(TrackSpan, PanTagsChooseThePastedChannel) {
  struct Case {
    const char *text;
    int type, taken, channel;
  } cases[] = {
      {"<PANAUTOS CHANNEL=3>", TRACK_AUDIO, 1, 3},
      {"<PANAUTOS>", TRACK_AUDIO, 1, 5},  // no channel: unchanged
      {"<FADEAUTOS CHANNEL=2>", TRACK_AUDIO, 0, 5},
      {"<PANAUTOS CHANNEL=3>", TRACK_VIDEO, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TopEDL project;
    Track *track = add_track(project, c.type);
    FileXML file;
    file.read_from_string(c.text);
    // The read returns 0 when it finds a tag. It has to come first, because the paste looks at the
    // tag that was read last.
    ASSERT_FALSE(file.read_tag());
    int channel = 5;
    // The result tells whether the track took the tag as its own. Only an audio track takes pan
    // tags, and the channel changes only if the tag names one, so the starting 5 survives in the
    // other cases.
    EXPECT_EQ(track->paste_derived(0, 100, 100, &file, channel), c.taken);
    EXPECT_EQ(channel, c.channel);
  }
}

TEST(TrackSpan, DumpShowsTheSessionOfTheTopProjectOnly) {
  TopEDL project;
  project.edl.session->output_w = 720;
  project.edl.session->output_h = 576;
  project.edl.add_clip(&project.edl);
  testing::internal::CaptureStdout();
  // The dump goes to standard output, so the capture has to start before it and end before the
  // text is searched.
  project.edl.dump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("EDL\n"), std::string::npos);
  EXPECT_NE(out.find("CLIP\n"), std::string::npos);
  EXPECT_NE(out.find("audio_channels: 2"), std::string::npos);
  EXPECT_NE(out.find("sample_rate: 48000"), std::string::npos);
  EXPECT_NE(out.find("frame_rate: 10.00 output_w: 720 output_h: 576"), std::string::npos);
  // The clip shares the session: it is printed once, for the top project.
  size_t first = out.find("sample_rate:");
  EXPECT_EQ(out.find("sample_rate:", first + 1), std::string::npos);
}

}  // namespace
