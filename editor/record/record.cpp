#include "editor/record/record.h"

#include <libintl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/decimaltext.h"
#include "base/gxhash.h"
#include "base/mutex.h"
#include "editor/devices/audiodevice.h"
#include "editor/devices/audioinconfig.h"
#include "editor/devices/pictureconfig.h"
#include "editor/devices/videodevice.h"
#include "editor/devices/videoinconfig.h"
#include "editor/engine/transportque.h"
#include "editor/fileio/file.h"
#include "editor/fileio/videoframepool.h"
#include "editor/mainwindow/loadmode.h"
#include "editor/mainwindow/mainerror.h"
#include "editor/mainwindow/mwindow.h"
#include "editor/mainwindow/mwindowgui.h"
#include "editor/mainwindow/sighandler.h"
#include "editor/model/asset.h"
#include "editor/model/edl.h"
#include "editor/model/edlsession.h"
#include "editor/model/garbage.h"
#include "editor/model/mainundo.h"
#include "editor/model/preferences.h"
#include "editor/record/batch.h"
#include "editor/record/recordaudio.h"
#include "editor/record/recordgui.h"
#include "editor/record/recordmenuitem.h"
#include "editor/record/recordmonitor.h"
#include "editor/record/recordthread.h"

#define _(text) gettext(text)

// The keys of one batch: each name followed by the batch's number in
// decimal, as "%s%d" prints them. The keys are made for every batch each
// time the batches are loaded or saved: the number is written once for a
// batch and joined to each name by copies of sizes known here, which cost
// far less than a printf or a copy measured at run time a key.
namespace {
class NumberedKeys {
 public:
  explicit NumberedKeys(int i) {
    char text[sizeof(digits)];
    const char *start = decimal_text(text + sizeof(text) - 1, i);
    memset(digits, 0, sizeof(digits));
    memcpy(digits, start, text + sizeof(text) - start);
  }
  template <size_t N>
  const char *operator()(const char (&name)[N]) {
    static_assert(N - 1 + sizeof(digits) <= sizeof(key), "a key fits");
    memcpy(key, name, N - 1);
    memcpy(key + N - 1, digits, sizeof(digits));
    return key;
  }

 private:
  // The number and its terminator, zeros after them.
  char digits[24];
  char key[64];
};
}  // namespace

Record::Record(MWindow *mwindow, RecordMenuItem *menu_item)
    : Thread(1, 0, 0),
      mwindow(mwindow),
      menu_item(menu_item),
      record_format(nullptr),
      current_batch(0),
      editing_batch(0),
      batch_lock(new Mutex("Record::batch_lock")),
      load_mode(LOADMODE_PASTE),
      monitor_audio(1),
      monitor_video(1),
      monitor_open(1),
      fill_dropped(0),
      video_x(0),
      video_y(0),
      video_zoom(1),
      reverse_interlace(0),
      engine_state(RECORD_IDLE),
      record_window(nullptr),
      video_monitor(nullptr),
      monitor_edl(nullptr),
      recording_engine(nullptr),
      monitoring_engine(nullptr),
      audio_device(nullptr),
      video_device(nullptr),
      compressed_capture(0),
      video_colormodel(0),
      monitor_lock(new Mutex("Record::monitor_lock")),
      translation_lock(new Mutex("Record::translation_lock")),
      translation_changed(0),
      file(nullptr),
      window_lock(new Mutex("Record::window_lock")),
      window_result(1) {
  device_lock = new Mutex("Record::device_lock");
  for (int i = 0; i < 16; i++) dc_offset[i] = 0;
  error[0] = 0;
}

Record::~Record() {
  // The program quits: a recording window still up closes without pasting.
  window_lock->lock("Record::~Record");
  if (record_window) {
    record_window->lock_window("Record::~Record");
    record_window->set_done(1);
    record_window->unlock_window();
  }
  window_lock->unlock();
  join();
  delete recording_engine;
  delete monitoring_engine;
  close_output_file();
  close_input_devices();
  delete frame_pool;
  batches.remove_all_objects();
  if (record_format) Garbage::delete_object(record_format);
  delete_channels();
  delete window_lock;
  delete batch_lock;
  delete monitor_lock;
  delete translation_lock;
  delete device_lock;
}

void Record::run() {
  load_defaults();
  load_channels();
  if (menu_item) menu_item->current_state = 1;
  save_defaults();
  configure_batches();
  current_batch = editing_batch = 0;
  for (int i = 0; i < batches.total; i++) batches.values[i]->calculate_news();

  monitor_edl = new EDL;
  monitor_edl->create_objects();
  monitor_edl->copy_session(mwindow->edl, 1);
  monitor_edl->session->output_w = record_format->width;
  monitor_edl->session->output_h = record_format->height;

  window_lock->lock("Record::run 1");
  record_window = new RecordGUI(mwindow, this);
  record_window->load_defaults();
  record_window->create_objects();
  video_monitor = new RecordMonitor(mwindow, this);
  video_monitor->create_objects();
  if (menu_item) menu_item->current_state = 2;
  recording_engine = new RecordThread(this);
  monitoring_engine = new RecordThread(this, 1);
  record_window->show_window();
  record_window->flush();
  if (monitor_open) video_monitor->show();
  start_monitor();
  window_lock->unlock();

  window_result = record_window->run_window();

  // A recording still going ends without monitoring after it.
  recording_engine->stop_recording(0);
  pause_monitor();
  close_output_file();
  close_input_devices();
  // The kept write buffers go with the window.
  if (frame_pool) frame_pool->clear();
  window_lock->lock("Record::run 2");
  delete video_monitor;
  video_monitor = nullptr;
  delete recording_engine;
  recording_engine = nullptr;
  delete monitoring_engine;
  monitoring_engine = nullptr;
  record_window->save_defaults();
  window_lock->unlock();
  delete monitor_edl;
  monitor_edl = nullptr;
  save_defaults();
  // The window goes last of what the run tidies: once it is gone the run
  // has nothing left but the paste, and quitting right after it finds the
  // run ended.
  window_lock->lock("Record::run 3");
  // Quitting from now on waits for the run's end instead of asking about
  // a window that is going.
  store_shared(closing, 1);
  delete record_window;
  record_window = nullptr;
  window_lock->unlock();
  if (menu_item) menu_item->current_state = 0;
  if (!window_result && load_mode != LOADMODE_NOTHING) paste_recordings();
  batches.remove_all_objects();
  Garbage::delete_object(record_format);
  record_format = nullptr;
}

void Record::load_defaults() {
  EDLSession *session = mwindow->edl->session;
  GX_Hash *defaults = mwindow->defaults;
  if (record_format) Garbage::delete_object(record_format);
  record_format = new Asset(*session->recording_format);
  AudioInConfig *ain = session->aconfig_in;
  VideoInConfig *vin = session->vconfig_in;
  record_format->sample_rate = ain->in_samplerate;
  record_format->channels = ain->in_channels;
  record_format->frame_rate = vin->in_framerate;
  record_format->width = vin->w;
  record_format->height = vin->h;
  record_format->layers = 1;
  // Cards that compress in hardware write their own codec.
  switch (vin->driver) {
    case CAPTURE_V4L2JPEG:
    case CAPTURE_LML:
    case CAPTURE_BUZ:
      strcpy(record_format->vcodec, "mjpa");
      break;
    case CAPTURE_DV1394:
    case CAPTURE_IEC61883:
      strcpy(record_format->vcodec, "dvsd");
      break;
  }
  compressed_capture = VideoDevice::is_compressed(vin->driver, 0, 1);
  if (compressed_capture) {
    VideoDevice device;
    device.fix_asset(record_format, vin->driver);
  }
  // The project's recording path, as the last run left it when the project
  // names none.
  if (!record_format->path[0])
    record_format->load_defaults(defaults, "RECORD_", 0, 0, 1, 0, 0);

  batches.remove_all_objects();
  int total = defaults->get("TOTAL_BATCHES", 1);
  if (total < 1) total = 1;
  // The count comes from a file: a broken one never makes a million
  // batches.
  if (total > RECORD_MAX_BATCHES) total = RECORD_MAX_BATCHES;
  // The batches make no asset here and their news is not looked up, a
  // file test a batch: configure_batches does both for the paths they end
  // up with, before the window shows any.
  for (int i = 0; i < total; i++) {
    Batch *batch = append_batch(0);
    NumberedKeys key(i);
    defaults->get(key("RECORD_PATH_"), batch->get_path());
    batch->channel = defaults->get(key("RECORD_CHANNEL_"), batch->channel);
    batch->start_type =
        defaults->get(key("RECORD_STARTTYPE_"), batch->start_type);
    batch->start_day = defaults->get(key("RECORD_STARTDAY_"), batch->start_day);
    batch->start_time =
        defaults->get(key("RECORD_STARTTIME_"), batch->start_time);
    batch->duration = defaults->get(key("RECORD_DURATION_"), batch->duration);
    batch->record_mode = defaults->get(key("RECORD_MODE_"), batch->record_mode);
    batch->enabled = defaults->get(key("BATCH_ENABLED_"), batch->enabled);
    batch->fix_ranges();
  }
  load_mode = defaults->get("RECORD_LOADMODE", LOADMODE_PASTE);
  monitor_audio = defaults->get("RECORD_MONITOR_AUDIO", 1);
  monitor_video = defaults->get("RECORD_MONITOR_VIDEO", 1);
  monitor_open = defaults->get("RECORD_MONITOR_OPEN", 1);
  video_x = defaults->get("RECORD_VIDEO_X", 0);
  video_y = defaults->get("RECORD_VIDEO_Y", 0);
  video_zoom = defaults->get("RECORD_VIDEO_Z", (float)1);
  reverse_interlace = defaults->get("REVERSE_INTERLACE", 0);
  for (int i = 0; i < 16; i++)
    dc_offset[i] = defaults->get(NumberedKeys(i)("RECORD_DCOFFSET_"), 0);
  fill_dropped = defaults->get("FILL_DROPPED_FRAMES", 0);
}

void Record::save_defaults() {
  GX_Hash *defaults = mwindow->defaults;
  editing_batch = 0;
  if (batches.total) {
    const char *path = batches.values[0]->get_path();
    defaults->update("RECORD_PATH", path);
    // The project's recording path is saved under the same key when the
    // program saves its settings: it follows the first batch, or the next
    // run would start that batch from the path the project had before.
    Asset *project_format = mwindow->edl->session->recording_format;
    if (project_format != record_format && path != project_format->path)
      snprintf(project_format->path, sizeof(project_format->path), "%s", path);
  }
  defaults->update("TOTAL_BATCHES", batches.total);
  for (int i = 0; i < batches.total; i++) {
    Batch *batch = batches.values[i];
    NumberedKeys key(i);
    defaults->update(key("RECORD_PATH_"), batch->get_path());
    defaults->update(key("RECORD_CHANNEL_"), batch->channel);
    defaults->update(key("RECORD_STARTTYPE_"), batch->start_type);
    defaults->update(key("RECORD_STARTDAY_"), batch->start_day);
    defaults->update(key("RECORD_STARTTIME_"), batch->start_time);
    defaults->update(key("RECORD_DURATION_"), batch->duration);
    defaults->update(key("RECORD_MODE_"), batch->record_mode);
    defaults->update(key("BATCH_ENABLED_"), batch->enabled);
  }
  defaults->update("RECORD_LOADMODE", load_mode);
  defaults->update("RECORD_MONITOR_AUDIO", monitor_audio);
  defaults->update("RECORD_MONITOR_VIDEO", monitor_video);
  defaults->update("RECORD_MONITOR_OPEN", monitor_open);
  defaults->update("RECORD_VIDEO_X", video_x);
  defaults->update("RECORD_VIDEO_Y", video_y);
  defaults->update("RECORD_VIDEO_Z", video_zoom);
  defaults->update("REVERSE_INTERLACE", reverse_interlace);
  for (int i = 0; i < 16; i++)
    defaults->update(NumberedKeys(i)("RECORD_DCOFFSET_"),
                     (long long)dc_offset[i]);
  defaults->update("FILL_DROPPED_FRAMES", fill_dropped);
  if (picture) picture->save_defaults();
}

void Record::configure_batches() {
  if (!batches.total) return;
  // The first batch always starts from the project's recording path.
  strcpy(batches.values[0]->get_current_asset()->path, record_format->path);
  for (int i = 0; i < batches.total; i++) {
    Batch *batch = batches.values[i];
    // The batches read from the defaults make their assets here.
    batch->get_current_asset();
    for (int j = 0; j < batch->assets.total; j++)
      batch->assets.values[j]->copy_format(record_format, 1);
    batch->calculate_news();
  }
}

// ---- Batches ----

Batch *Record::new_batch() {
  Batch *batch = append_batch(1);
  batch->calculate_news();
  if (record_window) record_window->update_batch_tools();
  return batch;
}

Batch *Record::append_batch(int make_asset) {
  // The batch is whole before it joins the list: the engines read the
  // list's batches once it is there.
  Batch *batch = new Batch(mwindow, this);
  batch->create_default_path(batches.total + 1);
  if (editing_batch >= 0 && editing_batch < batches.total)
    batch->copy_from(batches.values[editing_batch]);
  if (make_asset) batch->get_current_asset();
  batch_lock->lock("Record::append_batch");
  batches.append(batch);
  batch_lock->unlock();
  editing_batch = batches.total - 1;
  return batch;
}

void Record::delete_batch() {
  if (batches.total < 2) return;
  // Activating may stop a recording and wait for its engine: no window
  // lock is held for it. The list itself changes under the window's lock,
  // which the window's status thread takes to read the current batch.
  batch_lock->lock("Record::delete_batch 1");
  int activated = editing_batch == current_batch;
  batch_lock->unlock();
  if (activated) {
    int next = current_batch + 1 < batches.total ? current_batch + 1
                                                 : current_batch - 1;
    activate_batch(next, 1);
  }
  if (record_window) record_window->lock_window("Record::delete_batch");
  // The batch leaves the list under the batch lock: an engine either holds
  // it already or never takes it.
  batch_lock->lock("Record::delete_batch 2");
  int deleted = editing_batch;
  Batch *batch = batches.values[deleted];
  for (int i = deleted; i < batches.total - 1; i++)
    batches.values[i] = batches.values[i + 1];
  batches.total--;
  if (current_batch > deleted) current_batch--;
  batch_lock->unlock();
  if (activated)
    editing_batch = current_batch;
  else if (editing_batch >= batches.total)
    editing_batch--;
  if (record_window) {
    record_window->update_batch_tools();
    record_window->unlock_window();
  }
  retire_batch(batch);
}

void Record::retire_batch(Batch *batch) {
  // The capture threads count into the engine's batch: it goes only once
  // they have ended. A take of it ends as Stop ends it.
  if (recording_engine && recording_engine->holds(batch))
    recording_engine->stop_recording(1);
  int monitoring = monitoring_engine && monitoring_engine->holds(batch);
  if (monitoring) pause_monitor();
  delete batch;
  if (monitoring) start_monitor();
}

void Record::activate_batch(int number, int stop) {
  batch_lock->lock("Record::activate_batch 1");
  int same = number == current_batch || number < 0 || number >= batches.total;
  batch_lock->unlock();
  if (same) return;
  if (stop) stop_operation(1);
  close_output_file();
  // The current batch changes under both locks, window first: the window's
  // thread reads it under its own lock, the engines under the batch lock.
  if (record_window) record_window->lock_window("Record::activate_batch");
  batch_lock->lock("Record::activate_batch 2");
  Batch *old = number < batches.total ? get_current_batch_locked() : nullptr;
  if (number < batches.total) current_batch = number;
  batch_lock->unlock();
  if (old) old->calculate_news();
  if (record_window) {
    record_window->update_batches();
    record_window->update_position(current_display_position());
    record_window->update_batch_tools();
    record_window->unlock_window();
  }
}

void Record::change_editing_batch(int number) {
  if (number < 0 || number >= batches.total) return;
  editing_batch = number;
  if (record_window) record_window->update_batch_tools();
}

Batch *Record::get_current_batch() {
  batch_lock->lock("Record::get_current_batch");
  Batch *batch = get_current_batch_locked();
  batch_lock->unlock();
  return batch;
}

Batch *Record::get_current_batch_locked() {
  return current_batch >= 0 && current_batch < batches.total
             ? batches.values[current_batch]
             : nullptr;
}

Batch *Record::get_editing_batch() {
  return editing_batch >= 0 && editing_batch < batches.total
             ? batches.values[editing_batch]
             : nullptr;
}

int Record::get_next_batch() {
  // The engine's call: the window adds, deletes and switches batches
  // meanwhile.
  batch_lock->lock("Record::get_next_batch");
  int next = -1;
  for (int i = current_batch + 1; i < batches.total && next < 0; i++)
    if (batches.values[i]->enabled) next = i;
  batch_lock->unlock();
  return next;
}

void Record::set_enabled(Batch *batch, int enabled) {
  batch_lock->lock("Record::set_enabled");
  batch->enabled = enabled;
  batch_lock->unlock();
}

void Record::set_path(Batch *batch, const char *path) {
  Asset *asset = batch->get_current_asset();
  batch_lock->lock("Record::set_path");
  snprintf(asset->path, sizeof(asset->path), "%s", path);
  batch_lock->unlock();
}

void Record::copy_path(Batch *batch, char *out, int size) {
  batch_lock->lock("Record::copy_path");
  snprintf(out, size, "%s", batch ? batch->get_path() : "");
  batch_lock->unlock();
}

void Record::toggle_label() {
  Batch *batch = get_current_batch();
  if (!batch) return;
  double position = current_display_position();
  batch->toggle_label(position);
  if (record_window) record_window->update_labels(position);
}

double Record::current_display_position() {
  return display_position(get_current_batch());
}

double Record::display_position(Batch *batch) {
  if (!batch || !record_format) return 0;
  if (record_format->video_data && record_format->frame_rate > 0)
    return load_shared(batch->current_frame) / record_format->frame_rate;
  if (record_format->sample_rate <= 0) return 0;
  // The audio capture advances the counter under its timer lock.
  Mutex *lock =
      recording_engine ? recording_engine->record_audio->timer_lock : nullptr;
  if (lock) lock->lock("Record::display_position");
  int64_t sample = batch->current_sample;
  if (lock) lock->unlock();
  return (double)sample / record_format->sample_rate;
}

// ---- Capture ----

int Record::is_recording() {
  return load_shared(engine_state) == RECORD_RECORDING;
}

void Record::start_recording(int context) {
  if (is_recording()) return;
  // A recording that ended by itself has resumed monitoring by the time
  // its thread is joined.
  recording_engine->join();
  error[0] = 0;
  pause_monitor();
  delete_output_file();
  if (context != RECORD_BATCHES && open_input_devices(context)) {
    close_input_devices();
    resume_monitor();
    return;
  }
  store_shared(engine_state, RECORD_RECORDING);
  if (context == RECORD_BATCHES && record_window) {
    record_window->lock_window("Record::start_recording");
    record_window->flash_batch();
    record_window->unlock_window();
  }
  recording_engine->start_recording(context);
}

void Record::stop_operation(int resume_monitor) {
  if (is_recording())
    recording_engine->stop_recording(resume_monitor);
  else if (!resume_monitor)
    pause_monitor();
}

void Record::engine_finished(int resume) {
  store_shared(engine_state, RECORD_IDLE);
  if (resume) resume_monitor();
}

void Record::start_monitor() {
  monitor_lock->lock("Record::start_monitor");
  if (monitoring_engine && load_shared(engine_state) == RECORD_IDLE) {
    // Watching is quiet about inputs that do not open: recording reports.
    if (!open_input_devices(RECORD_INTERACTIVE, 1)) {
      store_shared(engine_state, RECORD_MONITORING);
      monitoring_engine->start_recording(RECORD_INTERACTIVE);
    } else {
      close_input_devices();
    }
  }
  monitor_lock->unlock();
}

void Record::pause_monitor() {
  monitor_lock->lock("Record::pause_monitor");
  if (monitoring_engine && load_shared(engine_state) == RECORD_MONITORING) {
    monitoring_engine->stop_recording(0);
    close_input_devices(1);
    store_shared(engine_state, RECORD_IDLE);
  }
  monitor_lock->unlock();
}

void Record::resume_monitor() { start_monitor(); }

int64_t Record::sync_position() {
  int state = load_shared(engine_state);
  if (state == RECORD_RECORDING && recording_engine)
    return recording_engine->sync_position();
  if (state == RECORD_MONITORING && monitoring_engine)
    return monitoring_engine->sync_position();
  return -1;
}

void Record::set_translation(int x, int y) {
  // The capture thread moves the device's area before its next grab: the
  // device is read by that thread alone.
  translation_lock->lock("Record::set_translation");
  video_x = x;
  video_y = y;
  translation_changed = 1;
  translation_lock->unlock();
}

void Record::get_translation(int &x, int &y) {
  translation_lock->lock("Record::get_translation");
  x = video_x;
  y = video_y;
  translation_lock->unlock();
}

void Record::apply_translation() {
  translation_lock->lock("Record::apply_translation");
  if (translation_changed && record_format && record_format->video_data &&
      video_device)
    video_device->set_translation(video_x, video_y);
  translation_changed = 0;
  translation_lock->unlock();
}

int Record::video_write_length() {
  int length = mwindow->edl->session->video_write_length;
  return length < 1 ? 1 : length;
}

void Record::advance_frames(Batch *batch, int64_t n) {
  int64_t frame = batch->current_frame + n;
  store_shared(batch->current_frame, frame);
  if (frame > batch->total_frames) store_shared(batch->total_frames, frame);
  batch->pass_frames += n;
}

int Record::open_input_devices(int context, int quiet) {
  EDLSession *session = mwindow->edl->session;
  int audio = record_format->audio_data && context != RECORD_SINGLEFRAME;
  int video = record_format->video_data;
  if (!audio && !video) {
    if (!quiet)
      report_error(context == RECORD_SINGLEFRAME
                       ? "A single frame needs a video input."
                       : "The recording format has neither audio nor video.");
    return 1;
  }
  if (audio) {
    audio_device = new AudioDevice(mwindow);
    audio_device->set_software_positioning(session->record_software_position);
    if (audio_device->open_input(session->aconfig_in, session->vconfig_in,
                                 record_format->sample_rate, get_in_length(),
                                 record_format->channels,
                                 session->real_time_record)) {
      if (!quiet) report_error("Could not open the audio input.");
      return 1;
    }
  }
  if (video) {
    VideoDevice *device =
        new_video_device ? new_video_device(this) : new VideoDevice(mwindow);
    device_lock->lock("Record::open_input_devices");
    video_device = device;
    device_lock->unlock();
    video_device->set_quality(record_format->jpeg_quality);
    video_device->set_cpus(mwindow->preferences->processors);
    // A video driver on the same IEEE 1394 bus as the audio driver takes
    // the audio driver's receiver while it opens: it must know the audio
    // device before then, or it opens a second receiver of its own.
    if (audio_device) video_device->set_adevice(audio_device);
    int x, y;
    get_translation(x, y);
    video_device->open_input(session->vconfig_in, x, y, video_zoom,
                             record_format->frame_rate);
    if (!video_device->capture_open) {
      if (!quiet) report_error("Could not open the video input.");
      return 1;
    }
    video_colormodel = video_device->get_best_colormodel(record_format);
    video_device->set_field_order(reverse_interlace);
    // The channel editor and pickers learn what this driver tunes, and the
    // device starts on the current batch's channel and picture.
    update_channel_usage();
    set_channel(get_current_channel_struct());
    set_video_picture();
  }
  // The sound is captured from its first sample on and counts the take's
  // time: it starts once the picture's input is open and tuned, or every
  // frame would lag the sound by the time that took.
  if (audio) audio_device->start_recording();
  return 0;
}

void Record::close_input_devices(int monitor) {
  // The monitor engine leaves the devices of a recording alone.
  if (monitor && load_shared(engine_state) != RECORD_MONITORING) return;
  if (video_device) {
    device_lock->lock("Record::close_input_devices");
    VideoDevice *device = video_device;
    video_device = nullptr;
    device_lock->unlock();
    device->close_all();
    delete device;
  }
  if (audio_device) {
    audio_device->close_all();
    delete audio_device;
    audio_device = nullptr;
  }
}

int Record::open_output_file() {
  if (file) return 0;
  delete_output_file();
  Batch *batch = get_current_batch();
  if (!batch) return 1;
  // The file opens a copy of the batch's asset taken under the batch lock:
  // the window edits the path meanwhile, and the lock is not held while the
  // file is made.
  Asset *batch_asset = batch->get_current_asset();
  Asset *take = new Asset;
  batch_lock->lock("Record::open_output_file");
  take->copy_from(batch_asset, 1);
  batch_lock->unlock();
  File *new_file = new File;
  new_file->set_processors(mwindow->preferences->processors);
  // A recording runs for hours: its pages go to the disk as they are
  // written, and the take is on the disk when it ends.
  new_file->set_write_through(1);
  if (!frame_pool) frame_pool = new VideoFramePool;
  new_file->set_video_frame_pool(frame_pool);
  int result = new_file->open_file(mwindow->preferences, take, 0, 1,
                                   record_format->sample_rate,
                                   record_format->frame_rate);
  if (result) {
    delete new_file;
    Garbage::delete_object(take);
    return result;
  }
  file_asset = take;
  store_shared(file, new_file);
  // A new file is written from its start; a loop keeps its longest pass.
  batch->current_sample = 0;
  store_shared(batch->current_frame, (int64_t)0);
  if (batch->record_mode != RECORD_LOOP)
    batch->total_samples = batch->total_frames = 0;
  if (mwindow->sighandler) mwindow->sighandler->push_file(file);
  if (record_window) record_window->lock_window("Record::open_output_file");
  batch->calculate_news();
  if (record_window) {
    record_window->update_batches();
    record_window->unlock_window();
  }
  return 0;
}

void Record::close_output_file() {
  if (!file) return;
  if (mwindow->sighandler) mwindow->sighandler->pull_file(file);
  file->close_file(0);
  delete file;
  store_shared(file, (File *)nullptr);
  Batch *batch = get_current_batch();
  // The lengths the file ended with reach the batch's asset.
  if (batch && file_asset) {
    Asset *asset = batch->get_current_asset();
    asset->audio_length = file_asset->audio_length;
    asset->video_length = file_asset->video_length;
  }
  if (file_asset) Garbage::delete_object(file_asset);
  file_asset = nullptr;
  take_closed(batch);
}

void Record::take_closed(Batch *batch) {
  if (!batch) return;
  // The batch list tells that the take is on the disk now.
  if (record_window) record_window->lock_window("Record::take_closed");
  batch->calculate_news();
  if (record_window) {
    record_window->update_batches();
    record_window->unlock_window();
  }
}

void Record::delete_output_file() {
  Batch *batch = get_current_batch();
  if (file || !batch) return;
  Asset *asset = batch->get_current_asset();
  if (access(asset->path, F_OK)) return;
  if (record_window) record_window->lock_window("Record::delete_output_file");
  snprintf(batch->news, sizeof(batch->news), "%s", _("Deleting"));
  mwindow->remove_asset_from_caches(asset);
  unlink(asset->path);
  snprintf(batch->news, sizeof(batch->news), "%s", _("OK"));
  if (record_window) {
    record_window->update_batches();
    record_window->unlock_window();
  }
}

void Record::rewind_file() {
  Batch *batch = get_current_batch();
  // The writers only append: the file is made anew and the next pass
  // records over it from its start.
  close_output_file();
  batch->current_sample = 0;
  store_shared(batch->current_frame, (int64_t)0);
  if (record_window) record_window->update_position(0);
}

void Record::start_over() {
  stop_operation(1);
  close_output_file();
  Batch *batch = get_current_batch();
  if (record_window) record_window->lock_window("Record::start_over");
  if (batch) batch->start_over();
  if (record_window) {
    record_window->update_position(0);
    record_window->update_batches();
    record_window->unlock_window();
  }
}

void Record::report_error(const char *text) {
  char path[2048];
  batch_lock->lock("Record::report_error");
  Batch *batch = get_current_batch_locked();
  snprintf(path, sizeof(path), "%s", batch ? batch->get_path() : "");
  batch_lock->unlock();
  snprintf(error, sizeof(error), "%s\n%s", _(text), path);
  // The error window takes it without holding up the engine that failed.
  if (mwindow->gui) MainError::show_error(error);
}

int Record::get_in_length() {
  int f = record_format->sample_rate / 24;
  if (f <= 1) return 512;
  int length = 1;
  while (length * 2 < f) length *= 2;
  return length < 512 ? 512 : length;
}

void Record::get_audio_write_length(int &buffer_size, int &fragment_size) {
  int f = record_format->sample_rate / 24;
  fragment_size = 0;
  if (f > 1) {
    fragment_size = 1;
    while (fragment_size * 2 < f) fragment_size *= 2;
  }
  if (fragment_size < 1024) fragment_size = 1024;
  if (fragment_size > 32768) fragment_size = 32768;
  int64_t wanted = mwindow->edl->session->record_write_length;
  int64_t fragments = (wanted + fragment_size - 1) / fragment_size;
  if (fragments < 1) fragments = 1;
  if (fragments > 1024) fragments = 1024;
  buffer_size = fragments * fragment_size;
}

void Record::get_current_time(double &seconds, int &day) {
  if (clock) {
    clock(seconds, day);
    return;
  }
  time_t now = time(nullptr) + 1;
  struct tm local;
  localtime_r(&now, &local);
  seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  day = local.tm_wday;
}

void Record::paste_recordings() {
  if (mwindow->gui) mwindow->gui->lock_window("Record::paste_recordings");
  ArrayList<EDL *> new_edls;
  for (int i = 0; i < batches.total; i++) {
    Batch *batch = batches.values[i];
    if (!batch->recorded) continue;
    ArrayList<double> labels;
    for (double position : batch->labels.get_positions())
      labels.append(position);
    for (int j = 0; j < batch->assets.total; j++) {
      Asset *asset = batch->assets.values[j];
      EDL *new_edl = new EDL;
      mwindow->remove_asset_from_caches(asset);
      new_edl->create_objects();
      new_edl->copy_session(mwindow->edl, 0);
      mwindow->asset_to_edl(new_edl, asset, &labels);
      new_edls.append(new_edl);
    }
  }
  if (new_edls.total) {
    if (load_mode == LOADMODE_PASTE) mwindow->clear(0);
    mwindow->paste_edls(&new_edls, load_mode, nullptr, -1,
                        mwindow->edl->session->labels_follow_edits,
                        mwindow->edl->session->plugins_follow_edits, 0);
    new_edls.remove_all_objects();
    mwindow->save_backup();
    if (mwindow->undo) mwindow->undo->update_undo(_("record"), LOAD_ALL);
    mwindow->restart_brender();
    mwindow->update_plugin_guis();
    if (mwindow->gui) mwindow->gui->update(1, 2, 1, 1, 1, 1, 0);
    mwindow->sync_parameters(CHANGE_ALL);
    mwindow->edit_update_assets();
  }
  if (mwindow->gui) mwindow->gui->unlock_window();
}
