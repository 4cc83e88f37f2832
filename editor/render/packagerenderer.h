// Renders one render package into its output file: a private copy of the
// project goes through a render engine without devices, audio one second
// per pass and video following the audio's time, into the file's
// write-behind threads; compressed frames are copied straight from the
// source when a single untouched track plays and the output can take them.
// The same class renders on the master (through the render controller's
// hooks) and on render-farm nodes, and needs no window: the main
// controller is optional throughout.
#ifndef EDITOR_RENDER_PACKAGERENDERER_H
#define EDITOR_RENDER_PACKAGERENDERER_H

#include <stdint.h>

#include <vector>

#include "base/arraylist.h"
#include "editor/render/packagingengine.h"

class Asset;
class AudioOutConfig;
class CICache;
class EDL;
class File;
class MWindow;
class PlayableTracks;
class PluginServer;
class Preferences;
class RenderEngine;
class TransportCommand;
class VFrame;
class VideoOutConfig;

#ifndef MAXCHANNELS
#define MAXCHANNELS 16
#endif

// Map states of background-rendered frames.
#define SCANNED_DIRECT 1
#define SCANNED_RENDERED 2

class PackageRenderer {
 public:
  PackageRenderer();
  virtual ~PackageRenderer();
  PackageRenderer(const PackageRenderer &) = delete;
  PackageRenderer &operator=(const PackageRenderer &) = delete;

  // The hooks through which the job sees this renderer: 1 on the master.
  virtual int get_master() { return 0; }
  // A failure elsewhere in the job, which stops this package too.
  virtual int get_result() { return 0; }
  virtual void set_result(int value) {}
  // SAMPLES more progress units rendered.
  virtual void set_progress(int64_t samples) {}
  // A background-rendered frame's state; 0 when it was recorded.
  virtual int set_video_map(int64_t position, int value) { return 0; }
  virtual int progress_cancelled() { return 0; }

  // Takes the job: a full copy of EDL is rendered into files shaped by
  // DEFAULT_ASSET, whose rates and aspect it sets from the project. 1 when
  // there is nothing to render. MWINDOW may be null.
  int initialize(MWindow *mwindow, EDL *edl, Preferences *preferences,
                 Asset *default_asset, ArrayList<PluginServer *> *plugindb);
  // Renders PACKAGE into its file; 0 on success. Whatever happens, the
  // engine, the file's threads and the file are stopped and closed.
  int render_package(RenderPackage *package);

  // Frames copied without decoding and frames rendered by the last
  // package (preroll not counted).
  int64_t frames_copied;
  int64_t frames_rendered;

 protected:
  int create_output();
  void create_engine();
  int do_audio();
  int do_video();
  // Copies the compressed frame at the video position when that is
  // possible: 1 when the frame was taken care of, 0 when it must be
  // rendered (also when a read fails: the frame is then rendered).
  int direct_frame_copy();
  void stop_engine();
  void stop_output();
  void close_output();
  void start_video_thread();
  int ring_buffers();

  MWindow *mwindow;
  EDL *edl;
  Preferences *preferences;
  Asset *default_asset;
  ArrayList<PluginServer *> *plugindb;
  TransportCommand *command;
  CICache *audio_cache;
  CICache *video_cache;

  RenderPackage *package;
  Asset *asset;
  File *file;
  RenderEngine *render_engine;
  PlayableTracks *playable_tracks;
  VFrame *compressed_output;

  int64_t audio_position;
  int64_t audio_preroll;
  int64_t audio_read_length;
  double **audio_output;
  double *audio_output_ptr[MAXCHANNELS];
  int64_t video_position;
  int64_t video_preroll;
  int64_t video_read_length;
  int64_t video_write_length;
  int64_t video_write_position;
  // Background-rendered frames handed to the write-behind thread: entered
  // into the map only once their buffer is written, so playback never
  // looks for a frame that is not there yet.
  struct MapPending {
    int64_t buffer;  // the buffer's number since the thread started
    int64_t first, count;
  };
  std::vector<MapPending> map_pending;
  // Hands the buffer of COUNT frames from FIRST over (or marks them at
  // once when it cannot be); 0 or the write's or the map's failure.
  int write_video_frames(int64_t first, int64_t count);
  // Enters the pending frames whose buffer is written, all of them with
  // ALL (after the thread stopped); 0 or the map's failure.
  int enter_written(int all);
  VFrame ***video_output;
  VFrame *video_output_ptr;
  int direct_frame_copying;
  int result;
};

#endif
