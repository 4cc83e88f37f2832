// The media file front end. For now the format vocabulary (the numbers that
// name file formats and their display names, which the project XML and the
// defaults file store) and the frame-reading calls of an open file, without
// any format handler behind them: no file is ever open, so reads fail.
#ifndef EDITOR_FILEIO_FILE_H
#define EDITOR_FILEIO_FILE_H

#include <stdint.h>

class Asset;
class VFrame;

#define FILE_UNKNOWN 0
#define FILE_MOV 3
#define FILE_JPEG_LIST 8
#define FILE_MPEG 15
#define FILE_AVI 24
#define FILE_FFMPEG 33

class File {
 public:
  File();
  ~File();

  // The display name of a format number; "Unknown" for a number without one.
  static const char *formattostr(int format);
  // The format number of a display name, compared ignoring case; 0 when the
  // name is not known.
  static int strtoformat(const char *format);

  // The video read-ahead thread; never for raw camera files.
  int start_video_decode_thread();
  int stop_video_thread();
  // Selects the video layer read next; 1 when it is out of range.
  int set_layer(int layer, int is_thread = 0);
  // Seeks to POSITION, given at FRAME_RATE, in the file's own rate.
  int set_video_position(int64_t position, float frame_rate, int is_thread = 0);
  // Caching of decoded frames on (nonzero) or off.
  int set_cache_frames(int value);
  // Reads the frame at the current position into FRAME, converting colour
  // model and size. 0 on success.
  int read_frame(VFrame *frame, int is_thread = 0);

  // The asset of the open file; null while nothing is open.
  Asset *asset;
  int current_layer;
  int64_t current_frame;
  int cache_frames;
  int video_thread_running;
};

#endif
