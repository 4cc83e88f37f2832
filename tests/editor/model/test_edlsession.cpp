// Project session settings: defaults, clamps, the SESSION, VIDEO and AUDIO
// elements, copies and the comparisons the renderers use.
#include <gtest/gtest.h>

#include <string>

#include "base/gxhash.h"
#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videoinconfig.h"
#include "editor/model/asset.h"
#include "editor/model/autoconf.h"
#include "editor/model/edlsession.h"
#include "editor/model/filexml.h"
#include "tests/editor/model/project_fixture.h"
#include "editor/model/edlsessionfields.h"
#include "tests/editor/model/settings_fixture.h"

namespace {

// Gives each test a session filled from an empty defaults table, so tests start from the built-in
// values and change what they need. The two helpers pass a session through XML, one from a saved
// session and one from literal text.
class Session : public testing::Test {
 protected:
  Session() : session(nullptr) {
    GX_Hash empty;
    session.load_defaults(&empty);
  }
  // Writes ELEMENT of SOURCE and reads it into TARGET.
  void round_trip(EDLSession &source, EDLSession &target, const char *element) {
    FileXML xml;
    std::string which = element;
    if (which == "SESSION") source.save_xml(&xml);
    if (which == "VIDEO") source.save_video_config(&xml);
    if (which == "AUDIO") source.save_audio_config(&xml);
    // Saving leaves the position at the end of the text, so it has to go back before the opening
    // tag can be read. The loaders are called with that tag already read.
    xml.rewind();
    ASSERT_EQ(xml.read_tag(), 0);
    // A failed assertion here leaves this helper but not the calling test, whose own expectations
    // still run.
    ASSERT_TRUE(xml.tag.title_is(element));
    if (which == "SESSION") target.load_xml(&xml, 0, LOAD_ALL);
    if (which == "VIDEO") target.load_video_config(&xml, 0, LOAD_ALL);
    if (which == "AUDIO") target.load_audio_config(&xml, 0, LOAD_ALL);
  }
  void load_tag(EDLSession &target, const std::string &text) {
    FileXML xml;
    vztest::open_xml(xml, text);
    // The title is copied so that the comparisons keep referring to the tag opened here, whatever
    // a loader does to xml.tag. Text with another title leaves the target unchanged.
    std::string title = xml.tag.title;
    if (title == "SESSION") target.load_xml(&xml, 0, LOAD_ALL);
    if (title == "VIDEO") target.load_video_config(&xml, 0, LOAD_ALL);
    if (title == "AUDIO") target.load_audio_config(&xml, 0, LOAD_ALL);
  }

  EDLSession session;
};

TEST_F(Session, DefaultsFromAnEmptyFile) {
  struct Case {
    const char *what;
    // Holding each value as a double lets one table cover integer and floating point fields. The
    // comparison is exact, which works because the listed numbers have exact binary forms.
    double got, expected;
  } cases[] = {
      {"audio tracks", (double)session.audio_tracks, 2},
      {"audio channels", (double)session.audio_channels, 2},
      {"sample rate", (double)session.sample_rate, 48000},
      {"video tracks", (double)session.video_tracks, 1},
      {"video channels", (double)session.video_channels, 1},
      {"output w", (double)session.output_w, 720},
      {"output h", (double)session.output_h, 480},
      {"aspect w", session.aspect_w, 4},
      {"aspect h", session.aspect_h, 3},
      {"min meter", (double)session.min_meter_db, -80},
      {"max meter", (double)session.max_meter_db, 6},
      {"frames per foot", session.frames_per_foot, 16},
      {"video write length", (double)session.video_write_length, 30},
      {"record write length", (double)session.record_write_length, 131072},
      {"playback buffer", (double)session.playback_buffer, 4096},
      {"crop x2", (double)session.crop_x2, 320},
      {"crop y2", (double)session.crop_y2, 240},
      {"cursor on frames", (double)session.cursor_on_frames, 1},
      {"editing mode", (double)session.editing_mode, 1},
      {"nudge format", (double)session.nudge_format, 1},
      {"handle mode 2", (double)session.edit_handle_mode[2], 2},
      {"scrub speed", session.scrub_speed, 2},
      {"still duration", session.si_duration, 5},
      {"vwindow source", (double)session.vwindow_source, -1},
      {"transition length", session.default_transition_length, 1},
      {"actual frame rate", session.actual_frame_rate, -1},
  };
  for (auto &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // About 29.97, with no exact binary form, so the expected value is computed by the same division
  // instead of being written as a rounded decimal.
  EXPECT_EQ(session.frame_rate, 30000.0 / 1001);
  EXPECT_EQ(session.color_model, GX_RGBA8888);
  EXPECT_EQ(session.interlace_mode, GX_ILACE_NOTINTERLACED);
  EXPECT_STREQ(session.default_atransition, "Crossfade");
  EXPECT_STREQ(session.default_vtransition, "Dissolve");
  EXPECT_STREQ(session.current_folder, "Media");
  // The first four angles are individual values; from entry 4 on, entry i is i * 30, so entry 4 is
  // 120 and entry 15 is 450. Angles past 360 are not wrapped.
  int angles[EDLSESSION_CHANNELS] = {180, 0,   60,  300, 120, 150, 180, 210,
                                     240, 270, 300, 330, 360, 390, 420, 450};
  for (int i = 0; i < EDLSESSION_CHANNELS; i++) {
    EXPECT_EQ(session.achannel_positions[i], angles[i]) << i;
    // Video channels stand side by side at the default output width, so channel 2 starts at 1440.
    EXPECT_EQ(session.vchannel_x[i], i * 720) << i;
  }
  EXPECT_EQ(session.auto_conf->autos[AUTOMATION_FADE], 1);
  EXPECT_EQ(session.get_cwindow_display(), nullptr);
}

// Each row gives the seven inputs first and then the seven results in the same order. The fourth
// row exceeds several limits at once: 40 channels become 15, subtitle 40 becomes 31, a write
// length of 0 becomes 1, a rate of 0.5 becomes 1 and a start of -3 becomes 0.
TEST_F(Session, Clamps) {
  struct Case {
    const char *what;
    int output_w, crop_x2, channels, subtitle, write_length;
    double rate, brender;
    int expect_w, expect_crop, expect_channels, expect_subtitle, expect_write;
    double expect_rate, expect_brender;
  } cases[] = {
      {"odd width", 721, 10, 2, 0, 30, 25, 0, 720, 10, 2, 0, 30, 25, 0},
      {"tiny width", 8, 10, 2, 0, 30, 25, 0, 16, 10, 2, 0, 30, 25, 0},
      {"crop wider than output", 720, 900, 2, 0, 30, 25, 0, 720, 720, 2, 0, 30, 25, 0},
      {"too many channels", 720, 0, 40, 40, 0, 0.5, -3, 720, 0, 15, 31, 1, 1, 0},
      {"rate just below 30", 720, 0, 1, -2, 5000, 29.9701, 0, 720, 0, 1, 0, 1000, 30000.0 / 1001,
       0},
  };
  for (auto &c : cases) {
    // One session serves all rows, so every checked field is set again before clamping and no
    // result carries over from the row before.
    session.output_w = c.output_w;
    session.crop_x2 = c.crop_x2;
    session.audio_channels = c.channels;
    session.subtitle_number = c.subtitle;
    session.video_write_length = c.write_length;
    session.frame_rate = c.rate;
    session.brender_start = c.brender;
    session.boundaries();
    EXPECT_EQ(session.output_w, c.expect_w) << c.what;
    EXPECT_EQ(session.crop_x2, c.expect_crop) << c.what;
    EXPECT_EQ(session.audio_channels, c.expect_channels) << c.what;
    EXPECT_EQ(session.subtitle_number, c.expect_subtitle) << c.what;
    EXPECT_EQ(session.video_write_length, c.expect_write) << c.what;
    // A rate close to 30000 / 1001 is snapped to it: 29.9701 becomes about 29.97003, while 25
    // stays as it is.
    EXPECT_DOUBLE_EQ(session.frame_rate, c.expect_rate) << c.what;
    EXPECT_EQ(session.brender_start, c.expect_brender) << c.what;
  }
}

// The values set here differ from the built-in defaults, so a key that was not saved or not read
// back would show up as its default.
TEST_F(Session, DefaultsRoundTrip) {
  session.si_duration = 2.5f;
  session.audio_channels = 6;
  // With six channels, index 5 is the last angle within the count.
  session.achannel_positions[5] = 77;
  session.sample_rate = 44100;
  session.frame_rate = 25;
  session.output_w = 1920;
  session.output_h = 1080;
  session.color_model = GX_YUV888;
  session.interlace_mode = GX_ILACE_TOP_FIELD_FIRST;
  session.min_meter_db = -40;
  session.highlighted_track = 3;
  // Larger than 32 bits can hold, so a narrowing on the way to the table or back would change the
  // number.
  session.playback_preload = 5000000000LL;
  session.auto_conf->autos[AUTOMATION_PAN] = 1;
  snprintf(session.playback_config->video_config->x11_out_device, DEVICE_TEXT_SIZE, ":1");
  session.duplex_audio_config->driver = AUDIO_ALSA;
  snprintf(session.recording_format->path, ASSET_TEXT_SIZE, "/tmp/record.mov");
  GX_Hash defaults;
  session.save_defaults(&defaults);
  // Starts as a text other than the expected one, so the comparison cannot pass on the buffer's
  // initial content.
  char highlighted[GX_HASH_VALUE_SIZE] = "none";
  defaults.get("HIGHLIGHTED_TRACK", highlighted);
  EXPECT_STREQ(highlighted, "3");

  EDLSession back(nullptr);
  back.load_defaults(&defaults);
  EXPECT_EQ(back.si_duration, 2.5f);
  EXPECT_EQ(back.audio_channels, 6);
  EXPECT_EQ(back.achannel_positions[5], 77);
  EXPECT_EQ(back.sample_rate, 44100);
  EXPECT_EQ(back.frame_rate, 25);
  EXPECT_EQ(back.output_w, 1920);
  EXPECT_EQ(back.color_model, GX_YUV888);
  EXPECT_EQ(back.interlace_mode, GX_ILACE_TOP_FIELD_FIRST);
  EXPECT_EQ(back.min_meter_db, -40);
  EXPECT_EQ(back.highlighted_track, 0) << "written but not read back";
  EXPECT_EQ(back.playback_preload, 5000000000LL);
  EXPECT_EQ(back.auto_conf->autos[AUTOMATION_PAN], 1);
  EXPECT_STREQ(back.get_cwindow_display(), ":1");
  EXPECT_EQ(back.duplex_audio_config->driver, AUDIO_ALSA);
  // The playback driver was left alone. Finding its default here shows that the ALSA choice for
  // the duplex device did not spill into the playback settings.
  EXPECT_EQ(back.playback_config->audio_config->driver, AUDIO_OSS);
  EXPECT_STREQ(back.recording_format->path, "/tmp/record.mov");
  EXPECT_EQ(back.vwindow_source, -1);
}

TEST_F(Session, VideoElement) {
  FileXML xml;
  session.save_video_config(&xml);
  std::string text = vztest::xml_text(xml);
  // Seventeen significant digits are enough to restore any double exactly, which the equality
  // after the round trip relies on.
  EXPECT_NE(text.find("FRAMERATE=\"2.9970029970029969e+01\""), std::string::npos) << text;
  EXPECT_NE(text.find("COLORMODEL=\"RGBA-8 Bit\""), std::string::npos) << text;
  EXPECT_NE(text.find("INTERLACE_MODE=\"NOTINTERLACED\""), std::string::npos) << text;

  EDLSession back(nullptr);
  GX_Hash empty;
  back.load_defaults(&empty);
  // Moved away from the default, which equals the saved rate; otherwise the check below would pass
  // even if the element's rate were ignored.
  back.frame_rate = 25;
  round_trip(session, back, "VIDEO");
  EXPECT_EQ(back.frame_rate, 30000.0 / 1001) << "the double reads back exactly";
  // Clamping must leave the exact rate alone, since the snapping towards 30000 / 1001 maps that
  // value to itself.
  back.boundaries();
  EXPECT_EQ(back.frame_rate, 30000.0 / 1001);

  // Three channels without positions sit side by side at the old width.
  EDLSession three(nullptr);
  three.load_defaults(&empty);
  // The fallback positions are multiples of the width held before the element is read, giving 0,
  // 100 and 200, although the same element then sets the width to 640.
  three.output_w = 100;
  load_tag(three, "<VIDEO CHANNELS=\"3\" OUTPUTW=\"640\" COLORMODEL=\"nonsense\">");
  EXPECT_EQ(three.video_channels, 3);
  EXPECT_EQ(three.vchannel_x[0], 0);
  EXPECT_EQ(three.vchannel_x[1], 100);
  EXPECT_EQ(three.vchannel_x[2], 200);
  EXPECT_EQ(three.output_w, 640);
  // The fallback is a fixed model, not the RGBA model the session held from its defaults.
  EXPECT_EQ(three.color_model, GX_RGB888) << "an unknown model name";
  EXPECT_EQ(three.interlace_mode, GX_ILACE_NOTINTERLACED);
}

TEST_F(Session, AudioElement) {
  session.audio_channels = 3;
  session.achannel_positions[2] = 45;
  FileXML xml;
  session.save_audio_config(&xml);
  // The whole text is compared, so attribute order, the closing tag and the two line breaks are
  // part of the expectation. Three channels produce three angles: the defaults 180 and 0, then the
  // 45 set above.
  EXPECT_EQ(vztest::xml_text(xml),
            "<AUDIO SAMPLERATE=\"48000\" CHANNELS=\"3\" ACHANNEL_ANGLE_0=\"180\" "
            "ACHANNEL_ANGLE_1=\"0\" ACHANNEL_ANGLE_2=\"45\"></AUDIO>\n\n");
  EDLSession back(nullptr);
  GX_Hash empty;
  back.load_defaults(&empty);
  round_trip(session, back, "AUDIO");
  EXPECT_EQ(back.audio_channels, 3);
  EXPECT_EQ(back.achannel_positions[2], 45);
  EXPECT_EQ(back.achannel_positions[3], 300) << "angles past the count are not read";
}

// A project file may claim any channel count; the per-channel arrays hold
// 16 entries, so reading must neither write nor loop beyond them.
TEST_F(Session, HugeChannelCountsStayInsideTheArrays) {
  // The video count is the largest 32-bit signed integer, so even adding one to it would overflow.
  // Twenty positions are supplied for each kind, four more than the arrays hold.
  std::string audio = "<AUDIO CHANNELS=\"100000\"";
  std::string video = "<VIDEO CHANNELS=\"2147483647\"";
  for (int i = 0; i < 20; i++) {
    audio += " ACHANNEL_ANGLE_" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    video += " VCHANNEL_X_" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  }
  load_tag(session, audio + ">");
  load_tag(session, video + ">");
  // Two limits apply in turn: reading cuts the count to the array size of 16, and boundaries later
  // lowers it to 15.
  EXPECT_EQ(session.audio_channels, EDLSESSION_CHANNELS);
  EXPECT_EQ(session.video_channels, EDLSESSION_CHANNELS);
  // Index 15 is the last entry and takes its own number; the values numbered 16 to 19 are dropped.
  EXPECT_EQ(session.achannel_positions[15], 15);
  EXPECT_EQ(session.vchannel_x[15], 15);
  // Writing before boundaries ran stays inside the arrays too.
  FileXML xml;
  session.save_audio_config(&xml);
  session.save_video_config(&xml);
  EXPECT_EQ(vztest::xml_text(xml).find("ANGLE_16"), std::string::npos);
  session.boundaries();
  EXPECT_EQ(session.audio_channels, 15);

  // The lower end has two steps as well: reading turns -5 into 0, which is harmless as a loop
  // count, and boundaries raises that to 1.
  load_tag(session, "<AUDIO CHANNELS=\"-5\">");
  EXPECT_EQ(session.audio_channels, 0);
  session.boundaries();
  EXPECT_EQ(session.audio_channels, 1);
}

// Rates and lengths become unit counts before the loaded project is
// clamped, so numbers that are not finite keep the values held.
TEST_F(Session, NumbersThatAreNotFiniteAreIgnored) {
  session.frame_rate = 25;
  // 1e999 is beyond the range of a double and parses as infinity, so this one tag covers both
  // infinities and a NaN. The rate stays at the 25 set above, the other two at their defaults.
  load_tag(session, "<VIDEO FRAMERATE=\"1e999\" ASPECTW=\"nan\" FRAMES_PER_FOOT=\"-1e999\">");
  EXPECT_EQ(session.frame_rate, 25);
  EXPECT_EQ(session.aspect_w, 4);
  EXPECT_EQ(session.frames_per_foot, 16);
  load_tag(session, "<SESSION DEFAULT_TRANSITION_LENGTH=\"inf\" BRENDER_START=\"nan\">");
  EXPECT_EQ(session.default_transition_length, 1);
  EXPECT_EQ(session.brender_start, 0);
  // This number is huge but finite, so it is not ignored like the ones above but cut to the upper
  // limit.
  load_tag(session, "<VIDEO FRAMERATE=\"2.997e90\">");
  EXPECT_EQ(session.frame_rate, 65536) << "clamped as it is read";
  // Also finite, yet a negative length does not get through and the session still has 1.
  load_tag(session, "<SESSION DEFAULT_TRANSITION_LENGTH=\"-1e300\">");
  EXPECT_EQ(session.default_transition_length, 1);
}

TEST_F(Session, SessionElement) {
  session.nudge_format = 0;
  session.time_format = 4;
  session.timecode_offset[3] = 1;
  session.brender_start = 12.5;
  session.show_titles = 0;
  session.subtitle_number = 7;
  session.auto_conf->autos[AUTOMATION_MASK] = 1;
  // Angle brackets, the ampersand and quotes have a meaning in XML, so the name survives only if
  // writing escapes them and reading reverses that.
  snprintf(session.current_folder, EDLSESSION_TEXT_SIZE, "My <clips> & \"more\"");
  FileXML xml;
  session.save_xml(&xml);
  std::string text = vztest::xml_text(xml);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(
      text.rfind("<SESSION ASSETLIST_FORMAT=\"1\" ASSET_COLUMN0=\"100\" ASSET_COLUMN1=\"100\" "
                 "SHOW_MUTE=\"0\"",
                 0),
      0u)
      << text;
  EXPECT_NE(text.find("subtitle_number=\"7\"></SESSION>\n\n"), std::string::npos);
  EXPECT_NE(text.find("TEST_PLAYBACK_EDITS=\"1\""), std::string::npos);

  EDLSession back(nullptr);
  GX_Hash empty;
  back.load_defaults(&empty);
  // The saved text carries 1 for this setting. Holding 0 here makes it visible below that loading
  // leaves the field alone.
  back.test_playback_edits = 0;
  round_trip(session, back, "SESSION");
  EXPECT_EQ(back.nudge_format, 0);
  EXPECT_EQ(back.time_format, 4);
  EXPECT_EQ(back.timecode_offset[3], 1);
  EXPECT_EQ(back.brender_start, 12.5);
  EXPECT_EQ(back.show_titles, 0);
  EXPECT_EQ(back.subtitle_number, 7);
  EXPECT_EQ(back.auto_conf->autos[AUTOMATION_MASK], 1);
  EXPECT_STREQ(back.current_folder, session.current_folder);
  EXPECT_EQ(back.test_playback_edits, 0) << "written, not read";

  // Missing attributes: the current values, except these three.
  back.show_titles = 0;
  back.show_assets = 0;
  back.highlighted_track = 4;
  // The element does not mention the crop, so the change from 5000 to the output width of 720
  // comes from the clamping alone.
  back.crop_x2 = 5000;
  load_tag(back, "<SESSION TIME_FORMAT=\"2\">");
  EXPECT_EQ(back.show_titles, 1);
  EXPECT_EQ(back.show_assets, 1);
  EXPECT_EQ(back.highlighted_track, 0);
  EXPECT_EQ(back.nudge_format, 0);
  EXPECT_EQ(back.crop_x2, 720) << "load_xml ends with boundaries";
  EXPECT_EQ(back.auto_conf->autos[AUTOMATION_MASK], 0) << "the configuration takes defaults";

  // With the append flag nothing is read.
  FileXML again;
  vztest::open_xml(again, "<SESSION TIME_FORMAT=\"8\">");
  // The second argument is the append flag. The format stays at the 2 read from the previous tag
  // instead of becoming 8.
  back.load_xml(&again, 1, LOAD_ALL);
  EXPECT_EQ(back.time_format, 2);
}

TEST_F(Session, FrameOffsetCopyAndComparisons) {
  session.frame_rate = 25;
  session.timecode_offset[3] = 1;
  session.timecode_offset[1] = 2;
  session.timecode_offset[0] = 3;
  // Entry 3 counts hours, entry 1 seconds and entry 0 frames: 90000 + 50 + 3 = 90053 frames at a
  // rate of 25.
  EXPECT_EQ(session.get_frame_offset(), 3600 * 25 + 2 * 25 + 3);

  EDLSession other(nullptr);
  other.copy(&session);
  EXPECT_EQ(other.get_frame_offset(), session.get_frame_offset());
  EXPECT_EQ(other.need_rerender(&session), 0);
  // No real position is negative, so an untouched -1 means that no difference in output was found.
  double result = -1;
  other.equivalent_output(&session, &result);
  EXPECT_EQ(result, -1);
  // The copy has its own configuration object; with a shared pointer, a change in one session
  // would appear in the other.
  EXPECT_NE(other.playback_config, session.playback_config);
  EXPECT_STREQ(other.default_vtransition, "Dissolve");

  other.brender_start = 40;
  result = -1;
  other.equivalent_output(&session, &result);
  EXPECT_EQ(result, 40);
  // The result holds the earliest differing position found so far. A start of 40 does not replace
  // 10, but the changed width below affects all output and pulls it to 0.
  result = 10;
  other.equivalent_output(&session, &result);
  EXPECT_EQ(result, 10);
  other.output_w = 640;
  other.equivalent_output(&session, &result);
  EXPECT_EQ(result, 0);

  struct Flag {
    const char *what;
    // A pointer to member lets one loop alter a different field of the session in each pass.
    int EDLSession::*field;
  } flags[] = {{"every frame", &EDLSession::video_every_frame},
               {"interpolation", &EDLSession::interpolation_type},
               {"subtitles", &EDLSession::decode_subtitles},
               {"raw white balance", &EDLSession::white_balance_raw}};
  for (auto &f : flags) {
    // A fresh copy for each flag means that the changed field is the sole difference when the
    // sessions are compared.
    EDLSession changed(nullptr);
    changed.copy(&session);
    changed.*f.field += 1;
    EXPECT_EQ(changed.need_rerender(&session), 1) << f.what;
  }
  EDLSession view(nullptr);
  view.copy(&session);
  // Zoom concerns the view and not the rendered frames, so a change to it must not ask for a new
  // render.
  view.cwindow_zoom = 3;
  EXPECT_EQ(view.need_rerender(&session), 0);
}

// Every key of the session's field list, in the defaults file and in the
// three project elements, and every field in a copy.
struct SessionFields {
  using Object = EDLSession;
  // The caller owns the returned session and gives it back through destroy. Loading an empty table
  // first puts the fields into a known state.
  static EDLSession *fresh() {
    EDLSession *s = new EDLSession(nullptr);
    GX_Hash empty;
    s->load_defaults(&empty);
    return s;
  }
  static void destroy(EDLSession *s) { delete s; }
  template <class V>
  static void walk(EDLSession *s, V &v) {
    // The field tests reach the session through this list, so a new setting has to be added there
    // to be covered by them.
    edlsession_fields(s, v);
  }
  // Loading a SESSION element ends with the same clamps, so a value outside the limits would come
  // back changed unless it was brought into range beforehand.
  static void normalize(EDLSession *s) { s->boundaries(); }
  static std::string prefix() { return ""; }
  static void save_defaults(EDLSession *s, GX_Hash *d) { s->save_defaults(d); }
  static void load_defaults(EDLSession *s, GX_Hash *d) { s->load_defaults(d); }
  static std::vector<std::string> titles(EDLSession *, int element) {
    // The order must match the element constants used by the two functions below, because the
    // constant is the index into this array.
    const char *names[] = {"SESSION", "VIDEO", "AUDIO"};
    return {names[element]};
  }
  static void save_element(EDLSession *s, int element, FileXML &xml) {
    if (element == SESSION_ELEMENT) s->save_xml(&xml);
    if (element == SESSION_VIDEO_ELEMENT) s->save_video_config(&xml);
    if (element == SESSION_AUDIO_ELEMENT) s->save_audio_config(&xml);
  }
  static void load_element(EDLSession *s, int element, FileXML &xml) {
    // The loaders expect the opening tag to have been read, so the XML must be positioned before
    // it on entry.
    ASSERT_EQ(xml.read_tag(), 0);
    if (element == SESSION_ELEMENT) s->load_xml(&xml, 0, LOAD_ALL);
    if (element == SESSION_VIDEO_ELEMENT) s->load_video_config(&xml, 0, LOAD_ALL);
    if (element == SESSION_AUDIO_ELEMENT) s->load_audio_config(&xml, 0, LOAD_ALL);
  }
  static void copy(EDLSession *to, EDLSession *from) { to->copy(from); }
};

// SessionFields is passed as a template argument and is not a fixture, hence TEST here instead of
// TEST_F.
TEST(SessionFields, EveryKeyRoundTripsThroughTheDefaultsFile) {
  vztest::expect_defaults_round_trip_every_key<SessionFields>();
}

TEST(SessionFields, EveryAttributeRoundTripsThroughItsElement) {
  vztest::expect_xml_round_trip_every_attribute<SessionFields>();
}

TEST(SessionFields, CopiesTakeEveryField) {
  vztest::expect_copy_takes_every_field<SessionFields>();
}

}  // namespace
