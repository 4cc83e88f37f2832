// A project for the engine tests: 10 frames and 48 000 samples per second,
// no audio output channels unless a test adds tracks and channels, and
// video tracks whose edits all use one asset.
#ifndef VZ_TESTS_EDITOR_ENGINE_ENGINE_FIXTURE_H
#define VZ_TESTS_EDITOR_ENGINE_ENGINE_FIXTURE_H

#include "editor/model/asset.h"
#include "editor/model/assets.h"
#include "editor/model/atrack.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/tracks.h"
#include "editor/model/track.h"
#include "tests/editor/model/edl_fixture.h"

namespace vztest {

struct EngineProject : TopEDL {
  EngineProject() {
    edl.session->real_time_playback = 0;
    edl.session->video_every_frame = 0;
    edl.local_session->loop_playback = 0;
    asset = edl.assets->update("/media/engine.mov");
    asset->video_data = 1;
    asset->layers = 1;
    asset->frame_rate = 10;
    asset->video_length = 1000;
    asset->audio_data = 1;
    asset->channels = 2;
    asset->sample_rate = 48000;
    asset->audio_length = 48000 * 100;
  }
  // A video track with media from 0 to LENGTH seconds.
  VTrack *add_video(double length) {
    VTrack *track = edl.tracks->add_video_track(0, nullptr);
    track->insert_asset(asset, length, 0.0, 0);
    return track;
  }
  ATrack *add_audio(double length) {
    ATrack *track = edl.tracks->add_audio_track(0, nullptr);
    track->insert_asset(asset, length, 0.0, 0);
    return track;
  }
  void select(double start, double end) {
    edl.local_session->set_selectionstart(start);
    edl.local_session->set_selectionend(end);
  }
  void loop(double start, double end) {
    edl.local_session->loop_playback = 1;
    edl.local_session->loop_start = start;
    edl.local_session->loop_end = end;
  }

  Asset *asset;
};

}  // namespace vztest

#endif
