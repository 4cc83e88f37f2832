#include "editor/engine/renderengine.h"

#include <strings.h>

#include <algorithm>

#include "base/condition.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/playbackconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/engine/arender.h"
#include "editor/engine/commonrender.h"
#include "editor/engine/enginehost.h"
#include "editor/engine/module.h"
#include "editor/engine/playbackengine.h"
#include "editor/engine/transportque.h"
#include "editor/engine/vrender.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/preferences.h"
#include "editor/model/tracks.h"
#include "editor/plugins/pluginserver.h"

void RenderEngine::init() {
  command = nullptr;
  edl = nullptr;
  config = nullptr;
  playback_engine = nullptr;
  preferences = nullptr;
  output = nullptr;
  input_lock = new Condition(1, "RenderEngine::input_lock");
  start_lock = new Condition(1, "RenderEngine::start_lock");
  output_lock = new Condition(1, "RenderEngine::output_lock");
  first_frame_lock = new Condition(1, "RenderEngine::first_frame_lock");
  interrupt_lock = new Condition(1, "RenderEngine::interrupt_lock");
  audio = nullptr;
  video = nullptr;
  arender = nullptr;
  vrender = nullptr;
  do_audio = 0;
  do_video = 0;
  plugindb = nullptr;
  channeldb = nullptr;
  fragment_len = 0;
  adjusted_fragment_len = 0;
  acache = nullptr;
  vcache = nullptr;
  mwindow = nullptr;
  interrupted = 0;
}

RenderEngine::RenderEngine(PlaybackEngine *playback_engine,
                           Preferences *preferences, TransportCommand *command,
                           VideoCanvas *output,
                           ArrayList<PluginServer *> *plugindb,
                           ChannelDB *channeldb)
    : Thread(1, 0, 0) {
  init();
  this->playback_engine = playback_engine;
  this->output = output;
  this->plugindb = plugindb;
  this->channeldb = channeldb;
  if (playback_engine) mwindow = playback_engine->mwindow;
  this->preferences = new Preferences;
  if (preferences) this->preferences->copy_from(preferences);
  this->command = new TransportCommand;
  this->command->copy_from(command);
  edl = new EDL;
  edl->create_objects();
  edl->copy_all(command->get_edl());
  config = new PlaybackConfig;
}

RenderEngine::RenderEngine(ArrayList<PluginServer *> *plugindb,
                           EngineHost *mwindow)
    : Thread(1, 0, 0) {
  init();
  this->plugindb = plugindb;
  this->mwindow = mwindow;
}

RenderEngine::~RenderEngine() {
  join();
  close_output();
  delete arender;
  delete vrender;
  delete command;
  delete edl;
  delete config;
  delete preferences;
  delete input_lock;
  delete start_lock;
  delete output_lock;
  delete first_frame_lock;
  delete interrupt_lock;
}

CommonRender *RenderEngine::new_arender() { return new ARender(this); }

CommonRender *RenderEngine::new_vrender() { return new VRender(this); }

int RenderEngine::arm_command(TransportCommand *new_command) {
  int vchannel = 0, achannel = 0;
  return arm_command(new_command, vchannel, achannel);
}

int RenderEngine::arm_command(TransportCommand *new_command,
                              int &current_vchannel, int &current_achannel) {
  // Released only at the end of a run: a running engine is never re-armed.
  input_lock->lock("RenderEngine::arm_command");
  // Arming reads the project copy while a window may change its parameters.
  std::shared_lock<std::shared_mutex> reading(edl_lock);
  {
    // The meters read nothing of the audio thread until it is armed again.
    std::lock_guard<std::mutex> hold(levels_lock);
    metered = nullptr;
    metered_channels = 0;
  }
  command->copy_from(new_command);

  // The background renderer's frames of this project are read through this
  // asset.
  EDLSession *session = edl->session;
  if (Asset *brender = preferences->brender_asset) {
    brender->frame_rate = session->frame_rate;
    brender->width = session->output_w;
    brender->height = session->output_h;
    brender->use_header = 0;
    brender->layers = 1;
    brender->video_data = 1;
    // Playback reads the frames where the running renderer writes them.
    if (playback_engine && mwindow) mwindow->brender_frames(brender);
  }

  store_shared(interrupted, 0);
  config->copy_from(session->playback_config);
  // Only OpenGL output draws single frames itself; every other driver, and
  // any rendering to files, goes through plain X11.
  if (!command->realtime || (command->single_frame() &&
                             config->video_config->driver != PLAYBACK_X11_GL))
    config->video_config->driver = PLAYBACK_X11;

  get_duty();

  if (do_audio) {
    fragment_len = config->audio_config->fragment_size;
    // Slow play needs more samples per fragment to fill the same time.
    adjusted_fragment_len =
        (int64_t)((double)fragment_len / command->get_speed() + 0.5);
    if (adjusted_fragment_len < fragment_len)
      adjusted_fragment_len = fragment_len;
  }

  // The first audio buffer waits for the first video frame.
  if (do_video) {
    while (first_frame_lock->get_value() > 0)
      first_frame_lock->lock("RenderEngine::arm_command");
  } else {
    while (first_frame_lock->get_value() < 1) first_frame_lock->unlock();
  }

  open_output();

  if (do_audio && !arender) arender = new_arender();
  if (do_video && !vrender) vrender = new_vrender();
  if (do_audio && arender) arender->arm_command();
  if (do_video && vrender) vrender->arm_command();
  if (do_audio) {
    std::lock_guard<std::mutex> hold(levels_lock);
    metered = dynamic_cast<ARender *>(arender);
    metered_channels = std::min(edl->session->audio_channels, (int)MAXCHANNELS);
  }
  return 0;
}

void RenderEngine::get_duty() {
  do_audio = !command->single_frame() && edl->tracks->playable_audio_tracks() &&
             edl->session->audio_channels > 0;
  do_video = edl->tracks->playable_video_tracks() > 0;
}

void RenderEngine::open_output() {
  if (!command->realtime) return;
  EDLSession *session = edl->session;
  // The devices are published under the interrupt lock: a stop from
  // another thread interrupts them through these pointers.
  if (do_audio) {
    AudioDevice *device = new AudioDevice;
    if (device->open_output(config->audio_config, session->sample_rate,
                            adjusted_fragment_len, session->audio_channels,
                            session->real_time_playback)) {
      // Playback goes on without sound: the audio thread still renders,
      // timed by the system clock in place of the device's.
      if (playback_engine)
        playback_engine->audio_unavailable(device->get_open_error());
      delete device;
    } else {
      interrupt_lock->lock("RenderEngine::open_output 1");
      audio = device;
      interrupt_lock->unlock();
    }
  }
  if (do_video) {
    VideoDevice *device = new VideoDevice;
    interrupt_lock->lock("RenderEngine::open_output 2");
    video = device;
    interrupt_lock->unlock();
  }
  if (audio && video) {
    video->set_adevice(audio);
    audio->set_vdevice(video);
  }
  if (audio) {
    audio->set_software_positioning(session->playback_software_position);
    audio->start_playback();
  }
  if (video) {
    video->open_output(config->video_config, session->frame_rate,
                       session->output_w, session->output_h, output,
                       command->single_frame());
    if (Channel *channel = get_current_channel()) video->set_channel(channel);
    video->set_quality(80);
    video->set_cpus(preferences->processors);
  }
}

int RenderEngine::start_command() {
  if (!command->realtime) return 0;
  interrupt_lock->lock("RenderEngine::start_command");
  start_lock->lock("RenderEngine::start_command 1");
  Thread::start();
  // Given back by run once the render threads run.
  start_lock->lock("RenderEngine::start_command 2");
  start_lock->unlock();
  return 0;
}

void RenderEngine::run() {
  reset_sync_position();
  if (do_audio && arender) arender->start_command();
  if (do_video && vrender) vrender->start_command();
  start_lock->unlock();
  interrupt_lock->unlock();

  if (do_audio && arender) arender->join();
  if (do_video && vrender) vrender->join();

  interrupt_lock->lock("RenderEngine::run");
  int was_interrupted = get_interrupted();
  // The position the tracking showed when the stop came.
  if (was_interrupted && playback_engine)
    playback_engine->set_tracking_position(
        playback_engine->get_tracking_position());
  close_output();
  if (playback_engine) end_playback();
  input_lock->unlock();
  interrupt_lock->unlock();
}

// Hands the final position back to the playback engine.
void RenderEngine::end_playback() {
  if (command->command == TRANSPORT_CURRENT_FRAME) {
    playback_engine->set_tracking_position(command->playback_start);
  } else if (!get_interrupted()) {
    if (do_audio && arender)
      playback_engine->set_tracking_position((double)arender->current_position /
                                             edl->session->sample_rate);
    else if (do_video && vrender)
      playback_engine->set_tracking_position((double)vrender->current_position /
                                             edl->session->frame_rate);
    // The transport sees playback as ended.
    store_shared(playback_engine->command->command, TRANSPORT_STOP);
    playback_engine->stop_tracking();
  } else {
    playback_engine->stop_tracking();
  }
  playback_engine->set_playing_back(0);
}

void RenderEngine::interrupt_playback() {
  interrupt_lock->lock("RenderEngine::interrupt_playback");
  {
    // Under the clock's lock, so a waiter sees the flag or the wake-up.
    std::lock_guard<std::mutex> hold(sync_lock);
    store_shared(interrupted, 1);
  }
  sync_wait.notify_all();
  if (audio) audio->interrupt_playback();
  if (video) video->interrupt_playback();
  interrupt_lock->unlock();
}

int RenderEngine::get_interrupted() { return load_shared(interrupted); }

void RenderEngine::sync_parameters(EDL *source) {
  std::unique_lock<std::shared_mutex> writing(edl_lock, std::try_to_lock);
  if (!writing.owns_lock()) {
    // The playback engine's command already holds the change.
    parameters_waiting = 1;
    return;
  }
  parameters_waiting = 0;
  edl->synchronize_params(source);
}

void RenderEngine::synchronize_params(EDL *source) {
  std::unique_lock<std::shared_mutex> writing(edl_lock);
  parameters_waiting = 0;
  edl->synchronize_params(source);
}

void RenderEngine::take_parameters() {
  if (!parameters_waiting || !playback_engine) return;
  std::unique_lock<std::shared_mutex> writing(edl_lock);
  if (!parameters_waiting.exchange(0)) return;
  // The playback engine's thread replaces its command only under the
  // queue's lock.
  TransportQue *que = playback_engine->que;
  que->input_lock->lock("RenderEngine::take_parameters");
  edl->synchronize_params(playback_engine->command->get_edl());
  que->input_lock->unlock();
}

int64_t RenderEngine::sync_position() {
  if (do_audio && audio) return audio->current_position();
  std::lock_guard<std::mutex> hold(sync_lock);
  return sync_timer.get_scaled_difference(edl->session->sample_rate);
}

void RenderEngine::reset_sync_position() {
  std::lock_guard<std::mutex> hold(sync_lock);
  sync_timer.update();
}

int RenderEngine::wait_sync_position(int64_t position) {
  int64_t rate = edl->session->sample_rate;
  if (rate <= 0) return get_interrupted();
  std::unique_lock<std::mutex> hold(sync_lock);
  while (!load_shared(interrupted)) {
    int64_t now = sync_timer.get_scaled_difference(rate);
    if (now >= position) break;
    // Rounded up, so a wake-up never comes before the position.
    int64_t wait_us = ((position - now) * 1000000 + rate - 1) / rate;
    sync_wait.wait_for(hold, std::chrono::microseconds(wait_us));
  }
  return load_shared(interrupted);
}

CICache *RenderEngine::get_acache() {
  return playback_engine ? playback_engine->audio_cache : acache;
}

CICache *RenderEngine::get_vcache() {
  return playback_engine ? playback_engine->video_cache : vcache;
}

void RenderEngine::set_acache(CICache *cache) { acache = cache; }

void RenderEngine::set_vcache(CICache *cache) { vcache = cache; }

PluginServer *RenderEngine::scan_plugindb(const char *title, int data_type) {
  if (!plugindb || !title) return nullptr;
  for (int i = 0; i < plugindb->total; i++) {
    PluginServer *server = plugindb->values[i];
    if (!server->title || strcasecmp(server->title, title)) continue;
    if ((data_type == 0 && server->audio) || (data_type == 1 && server->video))
      return server;
  }
  return nullptr;
}

int RenderEngine::plugin_is_synthesis(const char *title, int data_type) {
  PluginServer *server = scan_plugindb(title, data_type);
  return server ? server->synthesis : 0;
}

// The rings are read under the meters' lock, so arming never frees or makes
// them under a reader; the slots themselves the audio thread writes as it
// plays, each one atomic.
int RenderEngine::get_output_levels(double *levels, int64_t position) {
  std::lock_guard<std::mutex> hold(levels_lock);
  ARender *audio_thread = metered;
  if (!audio_thread || !audio_thread->level_samples) return 0;
  int slot =
      audio_thread->get_history_number(audio_thread->level_samples, position);
  // A channel whose history is not made yet reads as silence, never as
  // whatever the caller's array held.
  for (int i = 0; i < metered_channels; i++)
    levels[i] = audio_thread->level_history[i]
                    ? (double)audio_thread->level_history[i][slot]
                    : 0.0;
  return 1;
}

int RenderEngine::get_module_levels(ArrayList<double> *module_levels,
                                    int64_t position) {
  std::lock_guard<std::mutex> hold(levels_lock);
  ARender *audio_thread = metered;
  if (!audio_thread) return 0;
  for (int i = 0; i < audio_thread->total_modules; i++) {
    AModule *module = dynamic_cast<AModule *>(audio_thread->modules[i]);
    if (!module || !module->level_history) continue;
    int slot =
        audio_thread->get_history_number(module->level_samples, position);
    module_levels->append(module->level_history[slot]);
  }
  return 1;
}

int RenderEngine::brender_available(int position, int direction) {
  if (!playback_engine) return 0;
  return playback_engine->brender_available(direction ? position - 1
                                                      : position);
}

void RenderEngine::update_framerate(float framerate) {
  if (mwindow) mwindow->set_actual_frame_rate(framerate);
}

// Tuner outputs have no channel tables in this build.
Channel *RenderEngine::get_current_channel() { return nullptr; }

void RenderEngine::close_output() {
  if (audio) {
    audio->close_all();
    delete audio;
    audio = nullptr;
  }
  if (video) {
    video->close_all();
    delete video;
    video = nullptr;
  }
}
