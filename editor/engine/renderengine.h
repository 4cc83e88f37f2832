// Carries out transport commands for one configuration of the project. It
// works on private copies of the command, the project, the playback
// settings and the preferences, so editing never disturbs a running
// playback; it decides whether audio, video or both are rendered, opens
// the output devices, owns the audio and video render threads and gives
// the clock that video follows. A playback engine arms and starts it for
// each command; the file renderer arms it with a command that is not
// realtime and pulls buffers from its render threads, with no devices and
// no thread of its own.
#ifndef EDITOR_ENGINE_RENDERENGINE_H
#define EDITOR_ENGINE_RENDERENGINE_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "base/arraylist.h"
#include "base/thread.h"
#include "base/timer.h"
#include "editor/model/plugintable.h"

class ARender;
class AudioDevice;
class VideoCanvas;
class Channel;
class ChannelDB;
class CICache;
class CommonRender;
class Condition;
class EDL;
class EngineHost;
class PlaybackConfig;
class PlaybackEngine;
class PluginServer;
class Preferences;
class TransportCommand;
class VideoDevice;

class RenderEngine : public Thread, public PluginTable {
 public:
  RenderEngine(PlaybackEngine *playback_engine, Preferences *preferences,
               TransportCommand *command, VideoCanvas *output,
               ArrayList<PluginServer *> *plugindb, ChannelDB *channeldb);
  // An engine without a command, for the graph of an effect run over a
  // selection: it looks plug-ins up and reaches the main window.
  RenderEngine(ArrayList<PluginServer *> *plugindb,
               EngineHost *mwindow = nullptr);
  ~RenderEngine() override;
  RenderEngine(const RenderEngine &) = delete;
  RenderEngine &operator=(const RenderEngine &) = delete;

  // Prepares for COMMAND: duties, devices and render threads. Waits until
  // the previous run has ended. The channel numbers are left alone.
  int arm_command(TransportCommand *command, int &current_vchannel,
                  int &current_achannel);
  int arm_command(TransportCommand *command);
  // For realtime commands: starts the engine's thread and returns once the
  // render threads run.
  int start_command();
  void run() override;
  // From any thread: the devices stop and the render threads leave.
  void interrupt_playback();
  int get_interrupted();

  // The playback clock in samples: the audio device's, else the time since
  // the render threads started.
  int64_t sync_position();
  void reset_sync_position();
  // Without an audio device: waits until the system clock has reached
  // POSITION (samples) or playback is interrupted; 1 when interrupted.
  int wait_sync_position(int64_t position);

  CICache *get_acache();
  CICache *get_vcache();
  void set_acache(CICache *cache);
  void set_vcache(CICache *cache);

  // The entry titled TITLE (ignoring case) that works on DATA_TYPE (0
  // audio, 1 video); none when there is none.
  PluginServer *scan_plugindb(const char *title, int data_type);
  // The synthesis flag of that entry for DATA_TYPE; 0 when there is none.
  int plugin_is_synthesis(const char *title, int data_type) override;
  // Peaks of the audio thread's meters nearest a sample position; 1 when
  // audio plays and levels were given. From any thread.
  int get_output_levels(double *levels, int64_t position);
  int get_module_levels(ArrayList<double> *module_levels, int64_t position);
  int brender_available(int position, int direction);
  // Reports the frame rate the video thread achieved.
  virtual void update_framerate(float framerate);
  Channel *get_current_channel();
  void close_output();

  // Parameter changes of the project (EDL::synchronize_params) into this
  // engine's copy. The render threads read the copy under a shared hold of
  // edl_lock and write it only under the exclusive one. From a window's
  // thread the change is made at once when no render thread reads the copy,
  // and otherwise left for the render threads to take from the playback
  // engine's command before their next pass: a window never waits for
  // rendering.
  void sync_parameters(EDL *source);
  // The same, waiting for the readers: for the playback engine's thread
  // while no render thread runs.
  void synchronize_params(EDL *source);
  // For the render threads, holding no part of edl_lock: takes a change
  // left by sync_parameters.
  void take_parameters();
  std::shared_mutex edl_lock;

  TransportCommand *command;
  EDL *edl;
  PlaybackConfig *config;
  PlaybackEngine *playback_engine;
  Preferences *preferences;
  VideoCanvas *output;
  Condition *input_lock;
  Condition *start_lock;
  Condition *output_lock;
  Condition *first_frame_lock;
  // Released by the engine's thread for the playback engine's, so a
  // counting condition rather than a mutex.
  Condition *interrupt_lock;
  AudioDevice *audio;
  VideoDevice *video;
  CommonRender *arender;
  CommonRender *vrender;
  int do_audio;
  int do_video;
  ArrayList<PluginServer *> *plugindb;
  ChannelDB *channeldb;
  int64_t fragment_len;
  int64_t adjusted_fragment_len;
  CICache *acache;
  CICache *vcache;
  EngineHost *mwindow;

 protected:
  // The render threads of the data types: an ARender and a VRender.
  virtual CommonRender *new_arender();
  virtual CommonRender *new_vrender();

 private:
  void init();
  void get_duty();
  void open_output();
  void end_playback();

  // Read by the render threads while the starter sets it.
  int interrupted;
  Timer sync_timer;
  // The video thread restarts the clock after its first frame while the
  // audio-less clock is read.
  std::mutex sync_lock;
  // Wakes a wait for the clock when playback is interrupted.
  std::condition_variable sync_wait;
  // The meters' view of the audio thread: its rings and modules are made
  // while arming, which the windows' meters must never see half done. Arming
  // withdraws the rings under the lock and publishes them once they are
  // made; the audio thread then writes single atomic slots.
  std::mutex levels_lock;
  ARender *metered = nullptr;
  int metered_channels = 0;
  // Set when sync_parameters left a change for the render threads.
  std::atomic<int> parameters_waiting{0};
};

#endif
