// The media file front end. A File opens one media file through the format
// handler of its format (a FileBase), fills the asset from what it finds,
// and serves frames and samples to the engine converted to what the caller
// asks for: colour model and size for frames, the project's sample rate for
// audio. For writing it runs write-behind threads over rotating buffers.
// The format vocabulary (format numbers and their display names, which
// project files and the defaults file store) lives here too.
#ifndef EDITOR_FILEIO_FILE_H
#define EDITOR_FILEIO_FILE_H

#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/fileio/writebehind.h"
#include "base/arraylist.h"

class Asset;
class Edit;
class FileBase;
class PackagingEngine;
class PluginServer;
class Preferences;
class Resample;
class Resample_float;
class VFrame;
class VideoFramePool;

// File format numbers. Project files and defaults store them: a number
// never changes meaning.
#define FILE_UNKNOWN 0
#define FILE_PCM 1
#define FILE_WAV 2
#define FILE_MOV 3
#define FILE_PNG 4
#define FILE_JPEG 5
#define FILE_TIFF 6
#define FILE_GIF 7
#define FILE_JPEG_LIST 8
#define FILE_AU 9
#define FILE_AIFF 10
#define FILE_SND 11
#define FILE_AMPEG 12
#define FILE_AC3 13
#define FILE_VMPEG 14
#define FILE_MPEG 15
#define FILE_PNG_LIST 16
#define FILE_TGA_LIST 17
#define FILE_TGA 18
#define FILE_TIFF_LIST 19
#define FILE_OGG 20
#define FILE_VORBIS 21
#define FILE_RAWDV 22
#define FILE_EXR 23
#define FILE_AVI 24
#define FILE_EXR_LIST 25
#define FILE_YUV 26
#define FILE_CR2 27
#define FILE_GIF_LIST 28
#define FILE_FLAC 29
#define FILE_MKV 30
#define FILE_WEBM 31
#define FILE_MP4 32
#define FILE_FFMPEG 33
#define FILE_FORMAT_COUNT 34

// Sample formats of Asset::bits beyond the linear depths.
#define BITSADPCM 252
#define BITSFLOAT 253
#define BITSULAW 254
#define BITSIMA4 255

// Results of File::open_file.
#define FILE_OK 0
#define FILE_NOT_FOUND 1
#define FILE_UNRECOGNIZED_CODEC 2
#define FILE_IS_XML 3

class File {
 public:
  File();
  ~File();

  // The display name of a format number; "Unknown" for a number without one.
  static const char *formattostr(int format);
  static const char *formattostr(ArrayList<PluginServer *> *plugins,
                                 int format);
  // The format number of a display name, compared ignoring case; 0 when the
  // name is not known.
  static int strtoformat(const char *format);
  static int strtoformat(ArrayList<PluginServer *> *plugins,
                         const char *format);
  // The display text of a sample format (Asset::bits).
  static const char *bitstostr(int bits);
  static int supports_audio(int format);
  // Whether PATH names a regular file, links followed. Pipes, devices and
  // folders are never read as media: opening one can block for ever or
  // read what is not a file.
  static bool is_regular(const char *path);
  static int supports_video(int format);
  // The colour model the asset's format decodes best for video driver
  // DRIVER; GX_RGB888 for formats without a preference.
  static int get_best_colormodel(Asset *asset, int driver);
  int get_best_colormodel(int driver);
  // A new packaging engine for rendering ASSET's format as one file on the
  // render farm: Ogg joins its parts afterwards, every other format uses
  // the default engine. The caller deletes it.
  static PackagingEngine *new_packaging_engine(Asset *asset);

  // Settings taken before open_file.
  void set_processors(int cpus);
  void set_preload(int64_t size);
  void set_subtitle(int value);
  void set_interpolate_raw(int value);
  void set_white_balance_raw(int value);
  // Recording: the media goes to the disk while it is written and the file
  // is synced when it closes (formats that write through the movie layer).
  void set_write_through(int value);
  // The write buffers of start_video_thread come from POOL where it holds
  // fitting frames, and go back to it when the writer stops (the pool
  // outlives the file).
  void set_video_frame_pool(VideoFramePool *pool);

  // Opens ASSET's path for reading and/or writing. Reading probes the
  // format (unless the asset names raw PCM) and fills ASSET. Returns
  // FILE_OK, FILE_NOT_FOUND when it cannot be opened,
  // FILE_UNRECOGNIZED_CODEC when the format is not recognised and
  // FILE_IS_XML for a project file.
  int open_file(Preferences *preferences, Asset *asset, int rd, int wr,
                int64_t base_samplerate = 0, float base_framerate = 0);
  // What the user must know about the file opened last although it opened
  // (a track no codec of this build decodes); empty when nothing.
  std::string open_warning;
  // Finishes the handler and stores the written lengths in the assets.
  // With IGNORE_THREAD set the read-ahead and write-behind threads are left
  // alone.
  int close_file(int ignore_thread = 0);

  // Audio reading. Positions passed in are at the base rate.
  int set_channel(int channel);
  int set_audio_position(int64_t position, float base_samplerate);
  int64_t get_audio_position(int64_t base_samplerate);
  // The length in samples at BASE_SAMPLERATE (-1 for the file's own).
  int64_t get_audio_length(int64_t base_samplerate = -1);
  // Reads LEN samples at BASE_SAMPLERATE from the current position of the
  // current channel into BUFFER (or BUFFER_FLOAT when BUFFER is null),
  // resampling when the file's rate differs, and advances the position.
  // On success every sample is written (silence where the file has none).
  int read_samples(double *buffer, int64_t len, int64_t base_samplerate,
                   float *buffer_float = nullptr);
  // The samples read_samples would read, in place in the handler, when it
  // holds them so at BASE_SAMPLERATE (see FileBase::samples_in_place);
  // the position advances as by read_samples. Null, the position as it
  // was, otherwise.
  const short *samples_in_place(int64_t len, int64_t base_samplerate,
                                int &stride, double &scale);

  // Video reading.
  int set_layer(int layer, int is_thread = 0);
  int set_video_position(int64_t position, float frame_rate, int is_thread = 0);
  int64_t get_video_position(float base_framerate);
  int64_t get_video_length(float base_framerate);
  int read_frame(VFrame *frame, int is_thread = 0);
  // The read-ahead thread; never for raw camera files.
  int start_video_decode_thread();
  // Stops the read-ahead thread and the video write-behind thread.
  int stop_video_thread();
  int set_cache_frames(int value);
  // Drops the oldest frame of the frame cache: 0, or 1 when it was empty.
  int purge_cache();
  int64_t get_memory_usage();

  // Writing behind. Buffers are per channel arrays of doubles and per layer
  // arrays of frames, BUFFER_SIZE long, RING_BUFFERS of them rotating.
  int start_audio_thread(int64_t buffer_size, int ring_buffers);
  int start_video_thread(int64_t buffer_size, int color_model, int ring_buffers,
                         int compressed);
  double **get_audio_buffer();
  VFrame ***get_video_buffer();
  // Queue the current buffer with LEN samples or frames; the result of the
  // last write finished (nonzero on failure).
  int write_audio_buffer(int64_t len);
  int write_video_buffer(int64_t len);
  // Video buffers handed to the write-behind thread since it started, and
  // of them those it has finished writing.
  int64_t video_buffers_handed();
  int64_t video_buffers_written();
  int stop_audio_thread();

  // Direct writing.
  int write_samples(double **buffer, int64_t len);
  int write_frames(VFrame ***frames, int len);
  // 1 when the edit's compressed frame at POSITION can be written unchanged.
  int can_copy_from(Edit *edit, int64_t position, int output_w, int output_h);

  // The handler's open file's asset; null while nothing is open.
  Asset *asset;
  // The handler of the open file.
  FileBase *file;
  Preferences *preferences;

  int current_layer;
  int64_t current_frame;
  int current_channel;
  // At the file's own rate.
  int64_t current_sample;
  int cache_frames;
  int video_thread_running;
  int cpus;
  int64_t playback_preload;
  int playback_subtitle;
  int interpolate_raw;
  int white_balance_raw;
  int write_through;
  VideoFramePool *video_frame_pool;

 private:
  struct CachedFrame {
    int64_t position;
    int layer;
    VFrame *frame;
    uint64_t age;
  };

  FileBase *new_handler(int format);
  int probe(const char *path);
  // Decodes frame POSITION of LAYER in the handler's own model and the
  // asset's size; the frame belongs to the caller.
  VFrame *decode_frame(int64_t position, int layer, int color_model);
  VFrame *cache_take(int64_t position, int layer);
  void cache_put(int64_t position, int layer, VFrame *frame);
  void cache_clear();
  void read_ahead_loop();
  void delete_video_buffers();
  void delete_audio_buffers();

  Asset *caller_asset;
  int rd, wr;
  // Exact position at the base rate, for resampling without drift.
  int64_t base_position;
  int64_t last_base_samplerate;
  // Convert to the base rate, made on the first read that needs one: in
  // double precision for callers reading doubles, in single precision for
  // those reading floats.
  Resample *resampler;
  Resample_float *resampler_float;

  // Handler calls from the reading side and the read-ahead thread.
  std::recursive_mutex handler_lock;
  std::mutex write_lock;

  std::mutex cache_lock;
  std::vector<CachedFrame> frame_cache;
  uint64_t cache_age;
  // Frames decoded ahead of the reads.
  std::vector<CachedFrame> ahead;
  std::condition_variable ahead_wake;
  // What the last read asked for: the thread decodes the frames after it.
  int ahead_model;
  int64_t ahead_position;
  int ahead_layer;
  bool ahead_quit;
  std::thread ahead_thread;

  // Write-behind rings: buffers of samples per channel, and of frames per
  // layer, and the number of units each holds.
  WriteBehind<double **> audio_ring;
  int64_t audio_buffer_size;
  WriteBehind<VFrame ***> video_ring;
  int64_t video_buffer_size;
};

#endif
