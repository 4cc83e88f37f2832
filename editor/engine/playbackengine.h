// The long-lived thread behind one playing window. It takes transport
// commands from its queue, applies their change (a new project copy and
// render engine, new file caches, or only new parameters), arms and starts
// a render engine for each, and keeps the playback position the window's
// tracking shows: stored by the render threads, extrapolated by a
// millisecond stopwatch in between. The windows' engines supply the cursor
// hooks and the background-render test.
#ifndef EDITOR_ENGINE_PLAYBACKENGINE_H
#define EDITOR_ENGINE_PLAYBACKENGINE_H

#include <stdint.h>

#include <atomic>

#include "base/arraylist.h"
#include "base/thread.h"
#include "base/timer.h"

class VideoCanvas;
class ChannelDB;
class CICache;
class Condition;
class EDL;
class EngineHost;
class Mutex;
class Preferences;
class RenderEngine;
class TransportCommand;
class TransportQue;

class PlaybackEngine : public Thread {
 public:
  PlaybackEngine(EngineHost *mwindow, VideoCanvas *output);
  // Stops playback, ends the thread and frees everything.
  ~PlaybackEngine() override;
  PlaybackEngine(const PlaybackEngine &) = delete;
  PlaybackEngine &operator=(const PlaybackEngine &) = delete;

  // Copies the preferences, makes the queue and starts the thread.
  int create_objects();
  // Stops playback and ends the thread, once; the destructor calls it. A
  // subclass whose hooks the render threads call stops the engine in its
  // own destructor, while those hooks are still its own.
  void stop_engine();

  void run() override;
  // Replaces the render engine by one for the command in hand.
  virtual void create_render_engine();
  // Hooks of the windows: tracking starts or a pause begins, and tracking
  // stops or a pause ends.
  virtual void init_cursor();
  virtual void stop_cursor();
  virtual int brender_available(long position);
  // The audio device of a real-time command couldn't be opened, for the
  // reason TEXT: playback goes on without sound. Here nothing more is done
  // than the device's own message.
  virtual void audio_unavailable(const char *text);
  virtual void init_tracking();
  virtual void stop_tracking();
  // The playback position in seconds: the last stored one, moved on by
  // the time since at the command's speed while tracking runs.
  virtual double get_tracking_position();
  virtual void update_transport(int command, int paused);

  // From the sender's thread right after it queued a stop: the running
  // render engine ends, a pause ends; with WAIT_TRACKING the call returns
  // only once tracking has stopped.
  void interrupt_playback(int wait_tracking = 0);
  // Parameter changes into the copies while playback runs.
  void sync_parameters(EDL *edl);
  // The levels the windows' meters show at POSITION (samples): one per
  // output channel, and one per audio track appended to MODULE_LEVELS.
  // 0 while no audio plays.
  virtual int get_output_levels(double *levels, long position);
  virtual int get_module_levels(ArrayList<double> *module_levels,
                                long position);
  // From the render threads: the position shown now.
  void update_tracking(double position);
  // Stores the position without restarting tracking.
  void set_tracking_position(double position);
  ChannelDB *get_channeldb();
  void create_cache();
  void perform_change();
  void arm_render_engine();
  void start_render_engine();
  void wait_render_engine();
  void delete_render_engine();
  int get_playing_back();
  void set_playing_back(int value);

  CICache *audio_cache;
  CICache *video_cache;
  // 0 stopped, 1 started, 2 the render threads report positions. The
  // render threads set it under TRACKING_LOCK; the tracking thread polls
  // it without the lock.
  std::atomic<int> tracking_active;
  double tracking_position;
  // What the tracking needs of the command in hand, copied when tracking
  // starts and when its parameters change, all under TRACKING_LOCK: the
  // command's EDL changes under the queue's lock, which the tracking
  // thread does not take. The position follows the shown frames alone
  // (every frame shown with video), and wraps around the loop when it is
  // on.
  int tracking_follows_frames = 0;
  int tracking_loop = 0;
  double tracking_loop_start = 0, tracking_loop_end = 0;
  Timer tracking_timer;
  Mutex *tracking_lock;
  Condition *tracking_done;
  Condition *pause_lock;
  Condition *start_lock;
  EngineHost *mwindow;
  VideoCanvas *output;
  Preferences *preferences;
  TransportQue *que;
  TransportCommand *command;
  int last_command;
  int done;
  RenderEngine *render_engine;
  // Window threads reach the render engine while this thread replaces it.
  Mutex *render_engine_lock;

 protected:
  // A render engine for the command in hand.
  virtual RenderEngine *new_render_engine();
  // Milliseconds since the last position update: the stopwatch, or a
  // clock a test drives.
  virtual int64_t tracking_elapsed();

 private:
  // Copies the command's loop settings into the tracking's; the caller
  // holds the queue's lock and the tracking lock, in that order.
  void copy_tracking_loop();
  int is_playing_back;
  int thread_joined = 0;
};

#endif
