// The controller of one recording run. Its thread opens the recording
// window, keeps the batch list, owns the capture devices and the output
// file while they are open, drives the record engine and, when the window
// is closed with OK, pastes every recorded file into the project as one
// undo step "record".
#ifndef EDITOR_RECORD_RECORD_H
#define EDITOR_RECORD_RECORD_H

#include <stdint.h>

#include <functional>

#include "base/arraylist.h"
#include "base/thread.h"

class Asset;
class AudioDevice;
class Batch;
class Channel;
class ChannelDB;
class EDL;
class File;
class MWindow;
class Mutex;
class PictureConfig;
class RecordGUI;
class RecordMenuItem;
class RecordMonitor;
class RecordThread;
class VideoDevice;
class VideoFramePool;

// Capture states.
#define RECORD_IDLE 0
#define RECORD_MONITORING 1
#define RECORD_RECORDING 2

// The most batches a defaults file can ask for.
#define RECORD_MAX_BATCHES 1000

// Kinds of recording start.
#define RECORD_INTERACTIVE 0
#define RECORD_BATCHES 1
#define RECORD_SINGLEFRAME 2

class Record : public Thread {
 public:
  Record(MWindow *mwindow, RecordMenuItem *menu_item);
  ~Record() override;
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;

  void run() override;

  void load_defaults();
  void save_defaults();
  void configure_batches();

  // Batch list.
  Batch *new_batch();
  void delete_batch();
  void activate_batch(int number, int stop);
  void change_editing_batch(int number);
  // Takes the batch lock: never called with it held.
  Batch *get_current_batch();
  // The same for a caller that holds the batch lock.
  Batch *get_current_batch_locked();
  Batch *get_editing_batch();
  // The next enabled batch after the current one, -1 when none.
  int get_next_batch();
  // The window's edits of a batch that the engines read: under the batch
  // lock.
  void set_enabled(Batch *batch, int enabled);
  void set_path(Batch *batch, const char *path);
  // BATCH's path as it stands, cut to SIZE; empty for no batch.
  void copy_path(Batch *batch, char *out, int size);
  void toggle_label();
  double current_display_position();
  // BATCH's position in seconds: its frames with video, else its samples.
  double display_position(Batch *batch);

  // Capture.
  void start_recording(int context);
  void stop_operation(int resume_monitor);
  // QUIET: nothing is reported (the monitor's quiet watch).
  int open_input_devices(int context, int quiet = 0);
  // MONITOR 1: the monitor engine's call, which leaves devices that a
  // recording opened alone.
  void close_input_devices(int monitor = 0);
  // The monitor engine keeps the meters and the picture live while
  // nothing is recorded.
  void start_monitor();
  void pause_monitor();
  void resume_monitor();
  // The capture clock in samples: -1 when idle.
  int64_t sync_position();
  // Moves the capture area of a screen capture; the video capture applies
  // it before its next grab.
  void set_translation(int x, int y);
  void get_translation(int &x, int &y);
  // On the capture thread: the area set last reaches the device.
  void apply_translation();
  // Frames per write of the file's write-behind.
  int video_write_length();
  // Counts N frames written into BATCH's file.
  void advance_frames(Batch *batch, int64_t n);
  int open_output_file();
  void close_output_file();
  // A take of BATCH was closed and is complete on the disk: the one place
  // that follows the end of every take.
  void take_closed(Batch *batch);
  void delete_output_file();
  void rewind_file();
  void start_over();
  // Called by the record engine when its passes end; RESUME restarts
  // monitoring.
  void engine_finished(int resume);
  int is_recording();

  int get_in_length();
  void get_audio_write_length(int &buffer_size, int &fragment_size);
  // Seconds since midnight one second ahead of now, and the weekday 0-6.
  void get_current_time(double &seconds, int &day);
  // Pastes the recorded batches; called after OK.
  void paste_recordings();
  // Keeps TEXT with the path of the take it concerns and shows it in an
  // error box when the main window is up.
  void report_error(const char *text);

  // Channels (recordchannels.cpp). The list is the capture driver's
  // channel file, loaded when the window opens. The two set_channel forms
  // touch no window; the caller shows the change.
  void load_channels();
  void delete_channels();
  // Makes channel NUMBER the editing batch's and tunes to it; numbers
  // outside the list are ignored.
  void set_channel(int number);
  // Tunes the open video device to CHANNEL; nothing without a device.
  void set_channel(Channel *channel);
  // The monitor's channel picker shows the editing batch's channel and the
  // list again; the caller holds no window lock.
  void update_channel_picker();
  int has_signal();
  void set_video_picture();
  ArrayList<Channel *> *get_video_inputs();
  int get_editing_channel();
  Channel *get_current_channel_struct();
  // Copies the open device's channel and picture usage.
  void update_channel_usage();

  MWindow *mwindow;
  RecordMenuItem *menu_item;
  Asset *record_format;
  ArrayList<Batch *> batches;
  int current_batch, editing_batch;
  // Guards the list, current_batch and the batch fields the window edits
  // and the engines read (path, enabled, start day and time, duration,
  // mode, channel) against the engines, which take their batch on threads
  // of their own (RecordThread::batch). The window's thread changes them
  // under it and reads them without it; the engines read them under it.
  // The list and current_batch also change under the window's lock when
  // there is a window, and a batch's news is written under the window's
  // lock alone.
  // Lock order: the recording window's lock, then this one. Nothing else is
  // taken while it is held, and it is never held across a device read, a
  // file's opening or a write.
  Mutex *batch_lock;
  int load_mode;
  int monitor_audio, monitor_video, monitor_open;
  int fill_dropped;
  int video_x, video_y;
  float video_zoom;
  int reverse_interlace;
  int64_t dc_offset[16];
  // Written by the window's thread and the engine's; read by both.
  int engine_state;
  RecordGUI *record_window;
  RecordMonitor *video_monitor;
  // The recording's picture size at the project's aspect ratio: the
  // monitor draws through it.
  EDL *monitor_edl;
  RecordThread *recording_engine;
  RecordThread *monitoring_engine;
  AudioDevice *audio_device;
  VideoDevice *video_device;
  // The capture driver hands over compressed frames.
  int compressed_capture;
  // The device's best colour model for the recording format.
  int video_colormodel;
  // Keeps the monitor's starts and pauses in order between the window's
  // thread and the record engine's end.
  Mutex *monitor_lock;
  // Guards video_x and video_y between the monitor window and the capture.
  Mutex *translation_lock;
  int translation_changed;
  // Makes the capture device; tests and benchmarks give a stand-in here.
  std::function<VideoDevice *(Record *record)> new_video_device;
  File *file;
  // The copy of the current batch's asset that the open file was opened
  // with; its lengths reach the batch's asset when the file closes.
  Asset *file_asset = nullptr;
  Mutex *window_lock;
  // The window's loop result: 0 OK, 1 Cancel.
  int window_result;
  // The run has closed its window: what is left of it ends by itself.
  int closing = 0;
  // The last error with the take it concerns; empty when none.
  char error[4096];
  ChannelDB *channeldb = nullptr;
  // Carries the open driver's channel usage.
  Channel *master_channel = nullptr;
  PictureConfig *picture = nullptr;
  // Guards video_device between the recording window's channel and picture
  // controls and the engines that open and close the device.
  Mutex *device_lock = nullptr;
  // The write buffers of one take, kept for the next while the recording
  // window is up.
  VideoFramePool *frame_pool = nullptr;
  // Local time of day and weekday; tests put a clock of their own here.
  std::function<void(double &seconds, int &day)> clock;
  // Flushes the drives while a pass records with "Sync drives
  // automatically" on: the system's sync() unless a test puts its own here.
  std::function<void()> sync_drives;

 private:
  // BATCH has left the list: an engine that counts into it ends its pass
  // first, and the monitor goes on with the current batch once it is gone.
  void retire_batch(Batch *batch);
  // A batch with its default path and the editing batch's settings, made
  // the editing batch; MAKE_ASSET gives it its asset, else it has none yet.
  // Its news is left untold.
  Batch *append_batch(int make_asset);
};

#endif
