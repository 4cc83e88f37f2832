// A 10 s project made from media that ffmpeg makes in the test run: two
// video tracks (the upper at 50 % fade over a test pattern) and two audio
// tracks of tones, at 25 fps and 48 kHz; rendered through the render
// controller with no main controller and no window, as a render-farm node
// or a command-line batch render would.
#ifndef VZ_TESTS_EDITOR_RENDER_RENDERJOB_FIXTURE_H
#define VZ_TESTS_EDITOR_RENDER_RENDERJOB_FIXTURE_H

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "base/gxhash.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/autos.h"
#include "editor/model/automation.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/assets.h"
#include "editor/model/floatautos.h"
#include "editor/model/garbage.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"
#include "editor/model/track.h"
#include "editor/model/tracks.h"
#include "editor/render/render.h"
#include "tests/editor/fileio/mediatest.h"
#include "tests/support/testsupport.h"

namespace renderjob {

const int W = 160, H = 120, FPS = 25, RATE = 48000, SECONDS = 10;
const int FRAMES = FPS * SECONDS;

inline std::string q(const std::string &text) { return vztest::shell_quote(text); }

// The sources, made once for the suite.
struct Sources {
  vztest::TempDir dir;
  std::string base, top, tone1, tone2, mjpeg;
  bool ok = false;

  Sources() {
    base = dir.file("base.mov");
    top = dir.file("top.mov");
    tone1 = dir.file("tone1.wav");
    tone2 = dir.file("tone2.wav");
    mjpeg = dir.file("mjpeg.mov");
    const std::string size = std::to_string(W) + "x" + std::to_string(H);
    const std::string frames = " -frames:v " + std::to_string(FRAMES);
    ok = mediatest::ffmpeg("-f lavfi -i testsrc=size=" + size + ":rate=25" + frames +
                               " -c:v rawvideo -pix_fmt rgb24 -f mov",
                           base) &&
         mediatest::ffmpeg("-f lavfi -i smptebars=size=" + size + ":rate=25" + frames +
                               " -c:v rawvideo -pix_fmt rgb24 -f mov",
                           top) &&
         mediatest::ffmpeg(
             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10"
             " -c:a pcm_s16le",
             tone1) &&
         mediatest::ffmpeg(
             "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=10"
             " -af volume=0.5 -c:a pcm_s16le",
             tone2) &&
         mediatest::ffmpeg(
             "-f lavfi -i testsrc=size=" + size + ":rate=25" + frames + " -c:v mjpeg -q:v 3 -f mov",
             mjpeg);
  }
};

// An asset read from PATH, as loading would fill it.
inline Asset *probe(Preferences *preferences, const std::string &path) {
  Asset *asset = new Asset(path.c_str());
  File file;
  if (file.open_file(preferences, asset, 1, 0)) {
    Garbage::delete_object(asset);
    return nullptr;
  }
  file.close_file();
  return asset;
}

// The project: tracks top to bottom as the timeline lists them.
struct Project {
  EDL own_edl;
  // The project: this one's own, or a controller's.
  EDL &edl;
  Preferences preferences;
  std::vector<Asset *> assets;

  explicit Project(EDL *external = nullptr) : edl(external ? *external : own_edl) {
    if (!external) edl.create_objects();
    EDLSession *session = edl.session;
    GX_Hash empty;
    if (!external) session->load_defaults(&empty);
    preferences.load_defaults(&empty);
    session->frame_rate = FPS;
    session->sample_rate = RATE;
    session->output_w = W;
    session->output_h = H;
    session->audio_channels = 2;
    session->audio_tracks = 0;
    session->video_tracks = 0;
    preferences.processors = 2;
    preferences.renderfarm_preroll = 0;
  }
  ~Project() {
    for (Asset *asset : assets) Garbage::delete_object(asset);
  }
  // A track of the kind holding PATH from 0 on; null when it cannot be read.
  Track *add_track(int video, const std::string &path) {
    Asset *asset = probe(&preferences, path);
    if (!asset) return nullptr;
    assets.push_back(asset);
    Asset *shared = edl.assets->update(asset);
    Track *track = video ? (Track *)edl.tracks->add_video_track(0, nullptr)
                         : (Track *)edl.tracks->add_audio_track(0, nullptr);
    double length = video ? (double)shared->video_length / shared->frame_rate
                          : (double)shared->audio_length / shared->sample_rate;
    if (video) {
      track->track_w = W;
      track->track_h = H;
    }
    track->insert_asset(shared, length, 0, 0);
    return track;
  }
  // The fade of a video track, constant over the whole project.
  static void set_fade(Track *track, double percent) {
    Autos *autos = track->automation->autos[AUTOMATION_FADE];
    FloatAuto *fade = (FloatAuto *)(autos->first ? autos->first : autos->insert_auto(0));
    fade->value = percent;
  }
};

// The 10 s project: the smpte bars at half fade above the test pattern,
// and the two tones on tracks of their own. False when a source cannot be
// read.
inline bool add_composite_tracks(Project &project, const Sources &sources) {
  Track *top = project.add_track(1, sources.top);
  if (!top) return false;
  Project::set_fade(top, 50);
  return project.add_track(1, sources.base) && project.add_track(0, sources.tone1) &&
         project.add_track(0, sources.tone2);
}

// ffmpeg's composite of that project, the upper track at half opacity over
// the lower, as raw PIX_FMT frames in PATH; TAIL ends the filter chain.
// The path, or "" when ffmpeg failed.
inline std::string make_composite(const Sources &sources, const std::string &path,
                                  const std::string &pix_fmt, const std::string &tail = "") {
  int failed = vztest::run_command(
      "ffmpeg -nostdin -y -v error -i " + q(sources.base) + " -i " + q(sources.top) +
      " -filter_complex '[1]format=rgba,colorchannelmixer=aa=0.5[o];[0][o]overlay=format=rgb" +
      tail + "' -frames:v " + std::to_string(FRAMES) + " -f rawvideo -pix_fmt " + pix_fmt + " " +
      q(path));
  return failed ? "" : path;
}

// sox's combination of the tones, each on its own channel, as raw 16-bit
// samples in PATH; "" when sox failed.
inline std::string make_mix(const Sources &sources, const std::string &path) {
  int failed = vztest::run_command("sox -M " + q(sources.tone1) + " " + q(sources.tone2) +
                                   " -t s16 -e signed -b 16 " + q(path));
  return failed ? "" : path;
}

// The fields of one stream, or of the format with STREAM -1, read by
// ffprobe with every frame counted.
inline std::string probe_field(const std::string &path, const std::string &input_args, int stream,
                               const std::string &field) {
  std::string out;
  std::string select =
      stream < 0 ? " -show_entries format=" + field
                 : " -select_streams " + std::to_string(stream) + " -show_entries stream=" + field;
  vztest::run_command("ffprobe -v error -count_frames" + select + " -of default=nw=1:nk=1 " +
                          input_args + " " + q(path),
                      &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The frames of PATH (after INPUT_ARGS) as raw PIX_FMT.
inline std::vector<uint8_t> decode_video(const std::string &path, const std::string &input_args,
                                         const std::string &pix_fmt) {
  vztest::TempDir tmp;
  std::string raw = tmp.file("v.raw");
  std::vector<uint8_t> got;
  if (vztest::run_command("ffmpeg -nostdin -y -v error " + input_args + " -i " + q(path) +
                          " -map 0:v -f rawvideo -pix_fmt " + pix_fmt + " " + q(raw)) == 0)
    vztest::read_file(raw, got);
  return got;
}

// Signal-to-noise ratio in dB of OUT against REF (16-bit samples).
inline double snr(const std::vector<int16_t> &ref, const std::vector<int16_t> &out) {
  double signal = 0, noise = 0;
  size_t n = std::min(ref.size(), out.size());
  for (size_t i = 0; i < n; i++) {
    signal += (double)ref[i] * ref[i];
    double d = (double)ref[i] - out[i];
    noise += d * d;
  }
  if (ref.size() != out.size()) return -1;
  if (noise == 0) return 200;
  return 10 * log10(signal / noise);
}

inline std::vector<int16_t> samples_of(const std::vector<uint8_t> &bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace renderjob

#endif
