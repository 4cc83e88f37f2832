#include "editor/engine/playbackengine.h"

#include <cmath>

#include "base/condition.h"
#include "base/mutex.h"
#include "editor/devices/audiodevice.h"
#include "editor/engine/cicache.h"
#include "editor/engine/enginehost.h"
#include "editor/engine/renderengine.h"
#include "editor/engine/transportque.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/localsession.h"
#include "editor/model/preferences.h"

PlaybackEngine::PlaybackEngine(EngineHost *mwindow, VideoCanvas *output)
    : Thread(1, 0, 0) {
  this->mwindow = mwindow;
  this->output = output;
  audio_cache = nullptr;
  video_cache = nullptr;
  tracking_active = 0;
  tracking_position = 0;
  tracking_lock = new Mutex("PlaybackEngine::tracking_lock");
  render_engine_lock = new Mutex("PlaybackEngine::render_engine_lock");
  tracking_done = new Condition(1, "PlaybackEngine::tracking_done");
  pause_lock = new Condition(0, "PlaybackEngine::pause_lock");
  start_lock = new Condition(0, "PlaybackEngine::start_lock");
  preferences = nullptr;
  que = nullptr;
  command = nullptr;
  last_command = TRANSPORT_STOP;
  done = 0;
  render_engine = nullptr;
  is_playing_back = 0;
}

PlaybackEngine::~PlaybackEngine() {
  stop_engine();
  delete preferences;
  delete command;
  delete que;
  delete_render_engine();
  delete audio_cache;
  delete video_cache;
  delete tracking_lock;
  delete render_engine_lock;
  delete tracking_done;
  delete pause_lock;
  delete start_lock;
}

void PlaybackEngine::stop_engine() {
  if (!que || thread_joined) return;
  store_shared(done, 1);
  que->send_command(TRANSPORT_STOP, CHANGE_NONE, nullptr, 0, 0, 0);
  interrupt_playback(0);
  join();
  thread_joined = 1;
  // The render threads call this engine's hooks; they end before the
  // engine's subclass goes.
  delete_render_engine();
}

int PlaybackEngine::create_objects() {
  preferences = new Preferences;
  if (mwindow && mwindow->engine_preferences())
    preferences->copy_from(mwindow->engine_preferences());
  command = new TransportCommand;
  que = new TransportQue;
  // The first command builds everything.
  que->command.change_type = CHANGE_ALL;
  done = 0;
  Thread::start();
  start_lock->lock("PlaybackEngine::create_objects");
  return 0;
}

ChannelDB *PlaybackEngine::get_channeldb() { return nullptr; }

void PlaybackEngine::create_render_engine() {
  delete_render_engine();
  RenderEngine *engine = new_render_engine();
  render_engine_lock->lock("PlaybackEngine::create_render_engine");
  render_engine = engine;
  render_engine_lock->unlock();
}

RenderEngine *PlaybackEngine::new_render_engine() {
  return new RenderEngine(this, preferences, command, output,
                          mwindow ? mwindow->engine_plugindb() : nullptr,
                          get_channeldb());
}

void PlaybackEngine::delete_render_engine() {
  render_engine_lock->lock("PlaybackEngine::delete_render_engine");
  delete render_engine;
  render_engine = nullptr;
  render_engine_lock->unlock();
}

void PlaybackEngine::create_cache() {
  delete audio_cache;
  delete video_cache;
  ArrayList<PluginServer *> *plugindb =
      mwindow ? mwindow->engine_plugindb() : nullptr;
  audio_cache = new CICache(preferences, plugindb);
  video_cache = new CICache(preferences, plugindb);
}

void PlaybackEngine::perform_change() {
  switch (command->change_type) {
    case CHANGE_PARAMS:
      if (render_engine) render_engine->synchronize_params(command->get_edl());
      break;
    case CHANGE_EDL:
      create_render_engine();
      break;
    case CHANGE_ALL:
      create_cache();
      create_render_engine();
      break;
    default:
      break;
  }
}

void PlaybackEngine::sync_parameters(EDL *edl) {
  // The command in hand is replaced by this engine's thread only under the
  // queue's lock.
  // Lock order: the queue's lock, then the tracking lock.
  que->input_lock->lock("PlaybackEngine::sync_parameters");
  command->get_edl()->synchronize_params(edl);
  // A loop switched on or moved while playing reaches the tracking.
  tracking_lock->lock("PlaybackEngine::sync_parameters");
  copy_tracking_loop();
  tracking_lock->unlock();
  que->input_lock->unlock();
  render_engine_lock->lock("PlaybackEngine::sync_parameters");
  if (render_engine) render_engine->sync_parameters(edl);
  render_engine_lock->unlock();
}

void PlaybackEngine::interrupt_playback(int wait_tracking) {
  render_engine_lock->lock("PlaybackEngine::interrupt_playback 1");
  if (render_engine) render_engine->interrupt_playback();
  render_engine_lock->unlock();
  // Ends a pause.
  pause_lock->unlock();
  if (wait_tracking) {
    tracking_done->lock("PlaybackEngine::interrupt_playback");
    tracking_done->unlock();
  }
}

int PlaybackEngine::get_output_levels(double *levels, long position) {
  int result = 0;
  render_engine_lock->lock("PlaybackEngine::get_output_levels");
  if (render_engine)
    result = render_engine->get_output_levels(levels, position);
  render_engine_lock->unlock();
  return result;
}

int PlaybackEngine::get_module_levels(ArrayList<double> *module_levels,
                                      long position) {
  int result = 0;
  render_engine_lock->lock("PlaybackEngine::get_module_levels");
  if (render_engine)
    result = render_engine->get_module_levels(module_levels, position);
  render_engine_lock->unlock();
  return result;
}

void PlaybackEngine::init_cursor() {}

void PlaybackEngine::stop_cursor() {}

int PlaybackEngine::brender_available(long position) { return 0; }

void PlaybackEngine::audio_unavailable(const char *text) {}

void PlaybackEngine::update_transport(int command, int paused) {}

void PlaybackEngine::copy_tracking_loop() {
  LocalSession *local = command->get_edl()->local_session;
  tracking_loop = local->loop_playback;
  tracking_loop_start = local->loop_start;
  tracking_loop_end = local->loop_end;
}

void PlaybackEngine::init_tracking() {
  // The command in hand is read under the queue's lock, which
  // sync_parameters changes its EDL under; the render engine is this
  // thread's and armed by now.
  que->input_lock->lock("PlaybackEngine::init_tracking");
  int follows_frames = command->get_edl()->session->video_every_frame &&
                       render_engine && render_engine->do_video;
  tracking_lock->lock("PlaybackEngine::init_tracking 1");
  tracking_active = command->single_frame() ? 0 : 1;
  tracking_position = command->playback_start;
  tracking_follows_frames = follows_frames;
  copy_tracking_loop();
  tracking_lock->unlock();
  que->input_lock->unlock();
  tracking_done->lock("PlaybackEngine::init_tracking");
  init_cursor();
}

void PlaybackEngine::stop_tracking() {
  // Under the lock: the window's tracking reads the state meanwhile.
  tracking_lock->lock("PlaybackEngine::stop_tracking");
  tracking_active = 0;
  tracking_lock->unlock();
  stop_cursor();
  tracking_done->unlock();
}

void PlaybackEngine::update_tracking(double position) {
  tracking_lock->lock("PlaybackEngine::update_tracking");
  tracking_position = position;
  if (tracking_active) tracking_active = 2;
  tracking_timer.update();
  tracking_lock->unlock();
}

void PlaybackEngine::set_tracking_position(double position) {
  tracking_lock->lock("PlaybackEngine::set_tracking_position");
  tracking_position = position;
  tracking_lock->unlock();
}

int64_t PlaybackEngine::tracking_elapsed() {
  return tracking_timer.get_difference();
}

double PlaybackEngine::get_tracking_position() {
  tracking_lock->lock("PlaybackEngine::get_tracking_position");
  double result = tracking_position;
  if (tracking_active == 2) {
    // When every frame is shown the picture may lag the clock: the position
    // follows the frames.
    if (!tracking_follows_frames) {
      int64_t elapsed = tracking_elapsed();
      // The render thread marks the command stopped as playback ends, just
      // before tracking stops; a stopped command has no speed and moves the
      // position no further.
      float speed = command->get_speed();
      if (!std::isfinite(speed)) speed = 0;
      if (command->get_direction())
        result -= (double)elapsed * speed / 1000;
      else
        result += (double)elapsed * speed / 1000;

      double loop_length = tracking_loop_end - tracking_loop_start;
      if (tracking_loop && loop_length > 0) {
        if (!command->get_direction()) {
          while (result > tracking_loop_end) result -= loop_length;
        } else {
          while (result < tracking_loop_start) result += loop_length;
        }
      }
    }
  }
  tracking_lock->unlock();
  return result;
}

int PlaybackEngine::get_playing_back() { return load_shared(is_playing_back); }

void PlaybackEngine::set_playing_back(int value) {
  store_shared(is_playing_back, value);
}

void PlaybackEngine::arm_render_engine() {
  if (render_engine) render_engine->arm_command(command);
}

void PlaybackEngine::start_render_engine() {
  if (!render_engine) return;
  // A stop sent while this command was being prepared interrupted nothing
  // that runs, and arming cleared it: the stop is waiting in the slot, so
  // the command ends as soon as it starts rather than playing to its end.
  que->input_lock->lock("PlaybackEngine::start_render_engine");
  int stop_waiting = que->command.command == TRANSPORT_STOP;
  que->input_lock->unlock();
  if (stop_waiting) render_engine->interrupt_playback();
  render_engine->start_command();
}

void PlaybackEngine::wait_render_engine() {
  if (command->realtime && render_engine) render_engine->join();
}

void PlaybackEngine::run() {
  start_lock->unlock();
  while (1) {
    que->output_lock->lock("PlaybackEngine::run");
    wait_render_engine();

    que->input_lock->lock("PlaybackEngine::run");
    if (load_shared(done)) {
      // The queue stays usable: the stop that set done may still be on its
      // way in, and its sender must not wait for this thread.
      que->input_lock->unlock();
      return;
    }
    command->copy_from(&que->command);
    que->command.reset();
    que->input_lock->unlock();

    switch (command->command) {
      case TRANSPORT_CHANGE:
        perform_change();
        break;
      case TRANSPORT_STOP:
        break;
      case TRANSPORT_PAUSE:
        init_cursor();
        pause_lock->lock("PlaybackEngine::run");
        stop_cursor();
        break;
      case TRANSPORT_CURRENT_FRAME:
        last_command = command->command;
        perform_change();
        arm_render_engine();
        start_render_engine();
        break;
      default:
        last_command = command->command;
        set_playing_back(1);
        // A step starts where the last playback or redraw left the position.
        if (command->command == TRANSPORT_FRAME_PLAY ||
            command->command == TRANSPORT_FRAME_REVERSE)
          command->playback_start = get_tracking_position();
        perform_change();
        arm_render_engine();
        init_tracking();
        start_render_engine();
        break;
    }
    if (load_shared(done)) return;
  }
}
