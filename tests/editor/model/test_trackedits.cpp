// Editing across tracks and the project-wide operations: the automation
// clipboard, moving edits and tracks, concatenation, in and out points,
// pasting recordings, trimming and the track list's counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/automation.h"
#include "editor/model/edits.h"
#include "editor/model/floatautos.h"
#include "editor/model/pluginset.h"
#include "editor/model/labels.h"
#include "editor/model/localsession.h"
#include "editor/model/panautos.h"
#include "editor/model/tracks.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/editor/model/edl_check.h"

namespace {

using vztest::TopEDL;

// A project with video asset A (10 fps, 100 frames) and audio asset S
// (48 kHz stereo, 10 s); edits are described as "A0+30@0" (asset, source
// start, length, project start) with "S" for silence.
class TrackEdits : public testing::Test {
 protected:
  // The asset's rates and lengths are set before a test inserts it. At 10 fps, its 100 frames last
  // 10 seconds, so a position in seconds times 10 gives the frame numbers expected below.
  TrackEdits() {
    a = project.edl.assets->update("/media/a.mov");
    a->video_data = 1;
    a->layers = 1;
    a->frame_rate = 10;
    a->video_length = 100;
  }
  Edits *edits_of(Track *track) { return track->edits; }
  // The loop stops at the edit that has no successor, so the silence closing a track is left out
  // of the text. A track holding only that edit gives an empty string.
  std::string state(Track *track) {
    std::string text;
    for (Edit *e = track->edits->first; e && e->next; e = e->next) {
      if (!text.empty()) text += " ";
      text += e->asset ? "A" + std::to_string(e->startsource) : "S";
      text += "+" + std::to_string(e->length) + "@" + std::to_string(e->startproject);
    }
    return text;
  }
  std::vector<int64_t> fade_keyframes(Track *track) {
    std::vector<int64_t> result;
    for (Auto *k = track->automation->autos[AUTOMATION_FADE]->first; k; k = k->next)
      result.push_back(k->position);
    return result;
  }
  TopEDL project;
  Asset *a;
};

TEST_F(TrackEdits, RangeCopyOfNothingWritesNothing) {
  project.edl.tracks->add_video_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  FileXML file;
  // With a third argument of 0, an empty range returns 1 and leaves the file untouched. With 1,
  // the same range returns 0 and still writes its tags, so the flag decides whether an empty copy
  // counts as nothing.
  EXPECT_EQ(project.edl.tracks->copy(2.0, 2.0, 0, &file, ""), 1);
  EXPECT_EQ(file.position, 0);
  EXPECT_EQ(project.edl.tracks->copy(2.0, 2.0, 1, &file, ""), 0);
  EXPECT_GT(file.position, 0);
}

TEST_F(TrackEdits, AutomationClipboardFillsArmedTracksInOrder) {
  Tracks *tracks = project.edl.tracks;
  std::vector<Track *> sources;
  for (int i = 0; i < 3; i++) {
    Track *t = tracks->add_audio_track(0, nullptr);
    // The positions are 4800, 9600 and 14400 samples, and the values 1, 2 and 3. Each source can
    // therefore be recognised after pasting by both its place and its value.
    Auto *k = t->automation->autos[AUTOMATION_FADE]->insert_auto(48000 * (i + 1) / 10);
    ((FloatAuto *)k)->value = (float)(i + 1);
    sources.push_back(t);
    EXPECT_EDL_CONSISTENT(&project.edl);
  }
  FileXML clipboard;
  // The range of 1.5 s covers 72000 samples, so the keyframes of all three tracks fall inside it.
  tracks->copy_automation(0, 1.5, &clipboard, 0, 0);
  EXPECT_NE(std::string(clipboard.buffer).find("<AUTO_CLIPBOARD LENGTH=\"1.5"), std::string::npos);

  // Two armed audio tracks below an unarmed one.
  for (Track *t : sources) t->record = 0;
  // These two tracks are added after the loop above has cleared the record flag of the others, so
  // they are the only armed ones when the paste runs.
  Track *first = tracks->add_audio_track(0, nullptr);
  Track *second = tracks->add_audio_track(0, nullptr);
  FileXML paste;
  // The paste reads from a separate FileXML loaded with the clipboard's text, so it starts at the
  // first tag and not where the writing ended.
  paste.read_from_string(clipboard.buffer);
  tracks->paste_automation(10.0, &paste, 0);
  EXPECT_EDL_CONSISTENT(&project.edl);
  auto values = [](Track *t) {
    std::vector<std::pair<int64_t, float>> result;
    for (Auto *k = t->automation->autos[AUTOMATION_FADE]->first; k; k = k->next)
      result.push_back({k->position, ((FloatAuto *)k)->value});
    return result;
  };
  // Pasting at 10 s adds 480000 samples: 480000 + 4800 = 484800 for the first copied track and
  // 480000 + 9600 = 489600 for the second. The third copied track finds no armed track left and is
  // dropped.
  EXPECT_EQ(values(first), (std::vector<std::pair<int64_t, float>>{{484800, 1.f}}));
  EXPECT_EQ(values(second), (std::vector<std::pair<int64_t, float>>{{489600, 2.f}}));
  EXPECT_EQ(values(sources[2]).size(), 1u);  // untouched
}

// Sixty frames are cut in three and the middle piece is dropped at 5 s, frame 50. With behaviour 0
// the ten frames it leaves are closed up, which shifts the drop point to 40, and a keyframe 5
// frames into the piece goes from 35 to 45. With behaviour 1 nothing shifts: the piece lands on 50
// to 60 and replaces the source frames that were there.
TEST_F(TrackEdits, MovingAnEditLaterOnItsOwnTrack) {
  struct Case {
    int behaviour;
    const char *after;
    std::vector<int64_t> keyframes;
  } cases[] = {
      // The edit ends at the drop position with its keyframe, the gap closes.
      {0, "A0+30@0 A40+10@30 A30+10@40 A50+10@50", {45}},
      // Silence where it was; the destination range is overwritten.
      {1, "A0+30@0 S+10@30 A40+10@40 A30+10@50", {35}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Every case starts from an empty track list, so the edits and keyframes of the case before
    // cannot leak into this one. The asset stays in the project and is used again.
    project.edl.tracks->delete_all_tracks();
    Track *track = project.edl.tracks->add_video_track(0, nullptr);
    track->insert_asset(a, 6.0, 0, 0);
    EXPECT_EDL_CONSISTENT(&project.edl);
    track->optimize();
    // Split into
    EXPECT_EDL_CONSISTENT(&project.edl);
    // Split into 0-30, 30-40 (the moved one, source 30) and 40-60.
    track->edits->split_edit(30);
    EXPECT_EDL_CONSISTENT(&project.edl);
    track->edits->split_edit(40);
    EXPECT_EDL_CONSISTENT(&project.edl);
    track->automation->autos[AUTOMATION_FADE]->insert_auto(35);
    EXPECT_EDL_CONSISTENT(&project.edl);
    Edit *moving = track->edits->first->next;
    // Stops the test if the splits did not produce the expected middle piece, since moving another
    // edit would make the later comparison meaningless.
    ASSERT_EQ(moving->startsource, 30);
    ArrayList<Edit *> list;
    list.append(moving);
    project.edl.tracks->move_edits(&list, track, 5.0, 0, 0, c.behaviour);
    EXPECT_EDL_CONSISTENT(&project.edl);
    EXPECT_EQ(state(track), c.after);
    if (c.behaviour == 0) {
      EXPECT_EQ(fade_keyframes(track), c.keyframes);
    }
  }
}

// Armed and unarmed swap their usual roles here: the armed track receives, and the unarmed ones
// are the sources, taken in track order.
TEST_F(TrackEdits, ConcatenateAppendsUnarmedTracksToTheArmedOne) {
  Tracks *tracks = project.edl.tracks;
  Track *output = tracks->add_video_track(0, nullptr);
  Track *in1 = tracks->add_video_track(0, nullptr);
  Track *in2 = tracks->add_video_track(0, nullptr);
  in1->insert_asset(a, 2.0, 0, 0);
  in2->insert_asset(a, 3.0, 0, 0);
  EXPECT_EDL_CONSISTENT(&project.edl);
  in1->optimize();
  in2->optimize();
  EXPECT_EDL_CONSISTENT(&project.edl);
  in1->record = in2->record = 0;
  EXPECT_EQ(tracks->concatenate_tracks(0), 1);
  EXPECT_EDL_CONSISTENT(&project.edl);
  // The 20 frames of the first source start at 0 and the 30 frames of the second follow at 20. The
  // source keeps its own edit, so the material is copied and not moved.
  EXPECT_EQ(state(output), "A0+20@0 A0+30@20");
  EXPECT_EQ(state(in1), "A0+20@0");
}

// The armed track t2 climbs one place per call: t0 t1 t2, then t0 t2 t1, then t2 t0 t1. Once it is
// at the top, the call returns 0 to tell that nothing moved.
TEST_F(TrackEdits, TracksMoveAsABlockWithTheirReferences) {
  Tracks *tracks = project.edl.tracks;
  Track *t0 = tracks->add_audio_track(0, nullptr);
  Track *t1 = tracks->add_audio_track(0, nullptr);
  Track *t2 = tracks->add_audio_track(0, nullptr);
  EXPECT_EDL_CONSISTENT(&project.edl);
  t0->record = 0;
  t1->record = 0;
  EXPECT_EQ(tracks->move_tracks_up(), 1);
  EXPECT_EQ(tracks->first->next, t2);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(tracks->last, t1);
  EXPECT_EQ(tracks->move_tracks_up(), 1);
  EXPECT_EQ(tracks->first, t2);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_EQ(tracks->move_tracks_up(), 0);
  // A number below zero gives the first track, while one past the end gives null, so callers have
  // to check only the upper side.
  EXPECT_EQ(tracks->number(-5), t2);
  EXPECT_EQ(tracks->number(3), nullptr);
}

// The channel is chosen by counting audio tracks only. The video track added after the second one
// does not disturb the sequence 0, 1, 0, 1, nor the number in the title: the last track is "Audio
// 4" although the list holds five.
TEST_F(TrackEdits, NewAudioTracksPanRoundTheOutputChannels) {
  std::vector<int> channels;
  for (int i = 0; i < 4; i++) {
    Track *t = project.edl.tracks->add_audio_track(0, nullptr);
    if (i == 1) project.edl.tracks->add_video_track(0, nullptr);
    PanAuto *pan = (PanAuto *)t->automation->autos[AUTOMATION_PAN]->default_keyframe;
    // Gives the channel that has the full pan value, or -1 if neither of the first two has it,
    // which would fail the comparison.
    channels.push_back(pan->values[0] == 1.0f ? 0 : pan->values[1] == 1.0f ? 1 : -1);
  }
  EXPECT_EQ(channels, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_STREQ(project.edl.tracks->last->title, "Audio 4");
}

TEST_F(TrackEdits, InAndOutPoints) {
  EDL &edl = project.edl;
  // 1.23 s is 12.3 frames at 10 fps, so the point is aligned to frame 12, which is 1.2 s.
  edl.set_inpoint(1.23);
  EXPECT_DOUBLE_EQ(edl.local_session->inpoint, 1.2);
  // Setting the in point where it already stands removes it. The comparison is made after
  // alignment, so 1.2 matches the stored point that came from 1.23.
  edl.set_inpoint(1.2);
  EXPECT_FALSE(edl.local_session->inpoint_valid());
  edl.set_outpoint(2.0);
  // An in point placed after the out point wins: the out point at 2 s is dropped, so the pair
  // never describes a backward range.
  edl.set_inpoint(3.0);
  EXPECT_FALSE(edl.local_session->outpoint_valid());
  EXPECT_DOUBLE_EQ(edl.local_session->inpoint, 3.0);
  // 1.26 s is 12.6 frames: with rounding it becomes 13, or 1.3 s, and without it the fraction is
  // cut to 12, or 1.2 s.
  EXPECT_DOUBLE_EQ(edl.align_to_frame(1.26, 1), 1.3);
  EXPECT_DOUBLE_EQ(edl.align_to_frame(1.26, 0), 1.2);
  // The two times are 0.4 of a frame apart, which is close enough to count as the same position.
  EXPECT_TRUE(edl.equivalent(1.0, 1.0 + 0.4 / 10));
}

TEST_F(TrackEdits, ConformedDimensionsAndFolders) {
  EDL &edl = project.edl;
  edl.session->output_w = 720;
  edl.session->output_h = 576;
  edl.session->aspect_w = 4;
  edl.session->aspect_h = 3;
  float w, h;
  edl.calculate_conformed_dimensions(0, w, h);
  // A height of 576 at 4:3 needs a width of 576 x 4 / 3 = 768. That is more than 720, so the width
  // is stretched and the height is kept.
  EXPECT_FLOAT_EQ(w, 768);
  EXPECT_FLOAT_EQ(h, 576);

  edl.new_folder("Rushes");
  edl.new_folder("rushes");  // same name ignoring case
  edl.new_folder("Music");
  edl.delete_folder("MEDIA");
  std::vector<std::string> names;
  for (int i = 0; i < edl.folders.total; i++) names.push_back(edl.folders.values[i]);
  // New folders are appended in the order they were made, after "Clips", which the test itself
  // never adds.
  EXPECT_EQ(names, (std::vector<std::string>{"Clips", "Rushes", "Music"}));
}

TEST_F(TrackEdits, InsertedRecordingFillsArmedTracksAndTrimKeepsTheSelection) {
  EDL &edl = project.edl;
  Track *video = edl.tracks->add_video_track(0, nullptr);
  Track *left = edl.tracks->add_audio_track(0, nullptr);
  Track *right = edl.tracks->add_audio_track(0, nullptr);
  // This asset lives on the stack and is not in the project's list. The edits must therefore refer
  // to the project's own entry for the same path, which is what the lookup further down compares.
  Asset recording("/media/take.mov");
  recording.video_data = recording.audio_data = 1;
  recording.layers = 1;
  recording.frame_rate = 10;
  recording.video_length = 40;
  recording.channels = 2;
  recording.sample_rate = 48000;
  recording.audio_length = 4 * 48000;
  ArrayList<double> marks;
  marks.append(1.0);
  edl.insert_asset(&recording, 0, nullptr, &marks);
  EXPECT_EDL_CONSISTENT(&project.edl);
  video->optimize();
  left->optimize();
  right->optimize();
  EXPECT_EDL_CONSISTENT(&project.edl);
  Asset *listed = edl.assets->get_asset("/media/take.mov");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(video->edits->first->asset, listed);
  EXPECT_EQ(video->edits->first->length, 40);
  // The recording's channels are handed out in track order, so channel 0 goes to the left track
  // and channel 1 to the right.
  EXPECT_EQ(left->edits->first->channel, 0);
  EXPECT_EQ(right->edits->first->channel, 1);
  ASSERT_NE(edl.labels->first, nullptr);
  EXPECT_DOUBLE_EQ(edl.labels->first->position, 1.0);

  // Keeping 1 s to 3 s removes the first 10 frames and the last 10 of the 40. What remains is
  // moved to the project's start, so the edit reads from source frame 10, is 20 frames long and
  // begins at 0.
  edl.trim_selection(1.0, 3.0, 1, 1);
  EXPECT_EDL_CONSISTENT(&project.edl);
  EXPECT_DOUBLE_EQ(edl.tracks->total_length(), 2.0);
  EXPECT_EQ(video->edits->first->startsource, 10);
  EXPECT_EQ(state(video), "A10+20@0");
}

}  // namespace

namespace {

TEST(VideoGeometry, CameraAndProjectorTransfers) {
  TopEDL project;
  project.edl.session->output_w = 720;
  project.edl.session->output_h = 480;
  VTrack *track = project.edl.tracks->add_video_track(0, nullptr);
  float v[8];
  track->calculate_output_transfer(0, PLAY_FORWARD, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                   &v[7]);
  // The array holds two rectangles as x, y, width and height: first the part taken from the
  // track's picture, then where it lands on the output. With the default projector both are the
  // full frame.
  EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{0, 0, 720, 480, 0, 0, 720, 480}));
  EXPECT_TRUE(track->is_playable(0, PLAY_FORWARD));

  // Pushed right by the whole output width: nothing of it is seen.
  track->translate(720, 0, 0);
  track->calculate_output_transfer(0, PLAY_FORWARD, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                   &v[7]);
  EXPECT_FLOAT_EQ(v[6], 0);
  EXPECT_FALSE(track->is_playable(0, PLAY_FORWARD));

  // A camera zoom of 2 shows the middle half of a source the track's size.
  ((FloatAuto *)track->automation->autos[AUTOMATION_CAMERA_Z]->default_keyframe)->value = 2;
  Asset source("/media/s.mov");
  source.width = 720;
  source.height = 480;
  track->calculate_input_transfer(&source, 0, PLAY_FORWARD, &v[0], &v[1], &v[2], &v[3], &v[4],
                                  &v[5], &v[6], &v[7]);
  // At zoom 2 the part taken is 720 / 2 = 360 by 480 / 2 = 240. Centred, it starts at (720 - 360)
  // / 2 = 180 and (480 - 240) / 2 = 120, and it fills the whole track.
  EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{180, 120, 360, 240, 0, 0, 720, 480}));
}

TEST(TrackUnits, ConversionsAndLengths) {
  TopEDL project;
  project.edl.session->frame_rate = 25;
  Track *audio = project.edl.tracks->add_audio_track(0, nullptr);
  Track *video = project.edl.tracks->add_video_track(0, nullptr);
  EXPECT_EQ(audio->to_units(1.5, 1), 72000);
  EXPECT_DOUBLE_EQ(audio->from_units(24000), 0.5);
  // 0.999 s is 24.975 frames at 25 fps. The second argument decides between cutting to 24 and
  // rounding to 25.
  EXPECT_EQ(video->to_units(0.999, 0), 24);
  EXPECT_EQ(video->to_units(0.999, 1), 25);

  Asset *a = project.edl.assets->update("/media/a.mov");
  a->video_data = a->audio_data = 1;
  a->layers = 1;
  a->channels = 1;
  audio->insert_asset(a, 1.03, 0, 0);
  video->insert_asset(a, 2.0, 0, 0);
  audio->optimize();
  video->optimize();
  EXPECT_DOUBLE_EQ(video->get_length(), 2.0);
  // The audio's 1.03 s is 25.75 frames, cut to 25, which is 1.0 s. The video reaches 2.0 s, so the
  // result is the shorter of the two and not the project's full length.
  EXPECT_DOUBLE_EQ(project.edl.tracks->total_length_framealigned(25), 1.0);
  EXPECT_EQ(project.edl.tracks->total_of(2), 2);
  project.edl.tracks->select_all(2, 0);
  EXPECT_EQ(project.edl.tracks->total_of(2), 0);
}

TEST(TrackUnits, EditChangeDuration) {
  TopEDL project;
  Track *video = project.edl.tracks->add_video_track(0, nullptr);
  Asset *a = project.edl.assets->update("/media/a.mov");
  a->video_data = 1;
  a->layers = 1;
  video->insert_asset(a, 10.0, 0, 0);  // frames 0-100
  video->optimize();
  struct Case {
    int64_t position, length;
    int reverse;
    int64_t expected;
  } cases[] = {{90, 50, 0, 10}, {90, 50, 1, 50}, {30, 50, 1, 31}, {150, 50, 1, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    // Forward from 90 the edit ends at 100, so only 10 of the 50 frames are left before the
    // change. In reverse from 90 all 50 fit, while from 30 the start of the edit limits them to
    // 31.
    EXPECT_EQ(video->edit_change_duration(c.position, c.length, c.reverse, 0, 0), c.expected);
  }
}

TEST(TrackUnits, OutputComparison) {
  TopEDL one, two;
  for (TopEDL *p : {&one, &two}) {
    Track *t = p->edl.tracks->add_video_track(0, nullptr);
    t->insert_effect("Blur", nullptr, nullptr, nullptr, 1.0, 1.0, PLUGIN_TYPE_EFFECT);
  }
  // A negative result means that the outputs do not differ anywhere. Otherwise the result is the
  // time in seconds of the first difference.
  EXPECT_LT(one.edl.equivalent_output(&two.edl), 0);
  Plugin *blur = two.edl.tracks->first->plugin_set.values[0]->get_first_plugin();
  blur->on = 0;
  // The effect starts at 1 s, so switching it off changes nothing before that. An extra track, in
  // contrast, makes the projects differ from 0.
  EXPECT_DOUBLE_EQ(one.edl.equivalent_output(&two.edl), 1.0);
  two.edl.tracks->add_video_track(0, nullptr);
  EXPECT_DOUBLE_EQ(one.edl.equivalent_output(&two.edl), 0);
}

}  // namespace

namespace {

TEST(TrackList, AffectedEditsAndLoadedLengths) {
  TopEDL project;
  Tracks *tracks = project.edl.tracks;
  Asset *a = project.edl.assets->update("/media/a.mov");
  a->video_data = 1;
  a->layers = 1;
  std::vector<Track *> list;
  for (int i = 0; i < 3; i++) {
    Track *t = tracks->add_video_track(0, nullptr);
    // Track i gets one edit of 1 + i seconds and a second one of 1 s right after it, so the edits
    // start at frames 0 and 10, 0 and 20, and 0 and 30.
    t->insert_asset(a, 1.0 + i, 0, 0);
    t->insert_asset(a, 1.0, 1.0 + i, 0);
    t->optimize();
    list.push_back(t);
  }
  list[2]->record = 0;
  ArrayList<Edit *> affected;
  affected.append(nullptr);  // emptied first
  tracks->get_affected_edits(&affected, 2.0, tracks->first);
  // The first track's material ends at 2 s, where its closing silence
  // starts; the unarmed third track is left out.
  ASSERT_EQ(affected.total, 2);
  EXPECT_EQ(affected.values[0], list[0]->edits->last);
  EXPECT_EQ(affected.values[1], list[1]->edits->first->next);

  tracks->loaded_lengths_to_tracklengths(1);
  // Every track's full length is recorded, the unarmed one's included: 2 s is 20 frames and 4 s is
  // 40.
  EXPECT_EQ(list[0]->edits->loaded_length, 20);
  EXPECT_EQ(list[2]->edits->loaded_length, 40);
  // The count is of edits and not of tracks: three tracks with two edits each give 6.
  EXPECT_EQ(tracks->asset_used(a), 6);
}

}  // namespace
