// The video render thread over frames the test supplies: a file cache that
// lends a File for every asset path it knows, track modules that read the
// frames of those paths from memory, a clock and a frame-rate timer the
// test drives, and a video device that tells the test each shown frame.
// Sources and reference composites are made with ffmpeg.
#ifndef VZ_TESTS_EDITOR_ENGINE_VRENDER_FIXTURE_H
#define VZ_TESTS_EDITOR_ENGINE_VRENDER_FIXTURE_H

#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/devices/videodevice.h"
#include "editor/engine/cicache.h"
#include "editor/engine/module.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/model/vedits.h"
#include "tests/support/testsupport.h"

namespace vztest {

// Frames of one source, RGBA8888 rows without padding.
struct RawSource {
  int w = 0, h = 0;
  std::vector<std::vector<uint8_t>> frames;
};

// Sources by asset path, and the frame numbers read from each.
struct Media {
  std::map<std::string, RawSource> sources;
  std::vector<std::pair<std::string, int64_t>> reads;

  // Copies frame NUMBER of the asset's source into FRAME; 1 when there is
  // no such frame or the frame does not fit.
  int read(Asset *asset, int64_t number, VFrame *frame) {
    reads.push_back({asset->path, number});
    auto it = sources.find(asset->path);
    if (it == sources.end()) return 1;
    RawSource &source = it->second;
    if (number < 0 || number >= (int64_t)source.frames.size()) return 1;
    if (frame->get_w() != source.w || frame->get_h() != source.h ||
        frame->get_color_model() != GX_RGBA8888)
      return 1;
    for (int y = 0; y < source.h; y++)
      memcpy(frame->get_rows()[y], &source.frames[number][(size_t)y * source.w * 4],
             (size_t)source.w * 4);
    return 0;
  }
};

class MediaCache : public CICache {
 public:
  explicit MediaCache(Media *media) : media(media) {}
  File *check_out(Asset *asset, EDL *edl, int block) override {
    if (!media->sources.count(asset->path)) return nullptr;
    std::unique_ptr<File> &file = files[asset->path];
    if (!file) file.reset(new File);
    file->asset = asset;
    return file.get();
  }
  int check_in(Asset *asset) override { return 0; }
  Media *media;
  std::map<std::string, std::unique_ptr<File>> files;
};

class MediaModule : public VModule {
 public:
  MediaModule(RenderEngine *engine, CommonRender *render, Track *track, Media *media)
      : VModule(engine, render, nullptr, track), media(media) {}
  int64_t file_video_length(File *file, double frame_rate) override {
    auto it = media->sources.find(file->asset->path);
    if (it == media->sources.end()) return 0;
    return (int64_t)it->second.frames.size();
  }
  int file_read_frame(File *file, VFrame *frame) override {
    return media->read(file->asset, file->current_frame, frame);
  }
  Media *media;
};

class MediaRender : public VRender {
 public:
  MediaRender(RenderEngine *engine, Media *media) : VRender(engine), media(media) {}
  Module *new_module(Track *track) override {
    return new MediaModule(renderengine, this, track, media);
  }
  // Without a clock of the test's, the engine's clock and real waits.
  int64_t clock_position() override {
    return clock ? clock(session_frame) : VRender::clock_position();
  }
  void delay(int64_t milliseconds) override {
    delays.push_back(milliseconds);
    if (!clock) VRender::delay(milliseconds);
  }
  int64_t framerate_milliseconds() override {
    return framerate_ms ? framerate_ms() : VRender::framerate_milliseconds();
  }
  int read_direct(VEdit *edit, int use_cache, int use_asynchronous) override {
    direct_reads++;
    return media->read(edit->asset, current_position + edit->startsource - edit->startproject,
                       video_out);
  }
  Media *media;
  // The clock in samples, asked with the frame count of the run.
  std::function<int64_t(int64_t)> clock;
  std::function<int64_t()> framerate_ms;
  std::vector<int64_t> delays;
  int direct_reads = 0;
};

class ShowingDevice : public VideoDevice {
 public:
  int write_buffer(VFrame *output, EDL *edl) override {
    if (shown) shown();
    return 0;
  }
  std::function<void()> shown;
};

class MediaEngine : public RenderEngine {
 public:
  MediaEngine(Preferences *preferences, TransportCommand *command, Media *media)
      : RenderEngine(nullptr, preferences, command, nullptr, nullptr, nullptr), media(media) {}
  CommonRender *new_vrender() override { return new MediaRender(this, media); }
  void update_framerate(float framerate) override { framerates.push_back(framerate); }
  MediaRender *video_thread() { return (MediaRender *)vrender; }
  Media *media;
  std::vector<float> framerates;
};

// Runs ffmpeg with ARGS (after "-v error -y"); true on success.
inline bool ffmpeg(const std::string &args) {
  return run_command("ffmpeg -nostdin -v error -y " + args) == 0;
}

// One RGBA frame of W x H from a lavfi graph.
inline bool make_source(const TempDir &dir, const std::string &name, const std::string &graph,
                        int w, int h, int frames, RawSource &source) {
  std::string path = dir.file(name + ".rgba");
  if (!ffmpeg("-f lavfi -i " + shell_quote(graph) + " -frames:v " + std::to_string(frames) +
              " -f rawvideo -pix_fmt rgba " + shell_quote(path)))
    return false;
  std::vector<uint8_t> data;
  if (!read_file(path, data) || data.size() != (size_t)w * h * 4 * frames) return false;
  source.w = w;
  source.h = h;
  source.frames.clear();
  for (int i = 0; i < frames; i++)
    source.frames.emplace_back(data.begin() + (size_t)i * w * h * 4,
                               data.begin() + (size_t)(i + 1) * w * h * 4);
  return true;
}

}  // namespace vztest

#endif
