#include "editor/fileio/file.h"

#include <strings.h>

#include "editor/model/asset.h"

// Format numbers and their display names.
static const struct {
  int format;
  const char *name;
} format_names[] = {
    {FILE_MOV, "Movcore"},
    {FILE_JPEG_LIST, "JPEG Sequence"},
    {FILE_MPEG, "MPEG"},
    {FILE_AVI, "Microsoft AVI"},
};

const char *File::formattostr(int format) {
  for (const auto &entry : format_names)
    if (entry.format == format) return entry.name;
  return "Unknown";
}

int File::strtoformat(const char *format) {
  if (!format) return FILE_UNKNOWN;
  for (const auto &entry : format_names)
    if (!strcasecmp(entry.name, format)) return entry.format;
  return FILE_UNKNOWN;
}

File::File() {
  asset = nullptr;
  current_layer = 0;
  current_frame = 0;
  cache_frames = 0;
  video_thread_running = 0;
}

File::~File() { stop_video_thread(); }

int File::start_video_decode_thread() {
  if (asset) video_thread_running = 1;
  return 0;
}

int File::stop_video_thread() {
  video_thread_running = 0;
  return 0;
}

int File::set_layer(int layer, int is_thread) {
  if (!asset || layer < 0 || layer >= asset->layers) return 1;
  current_layer = layer;
  return 0;
}

int File::set_video_position(int64_t position, float frame_rate, int is_thread) {
  if (!asset) return 1;
  // From the caller's rate to the file's own.
  if (frame_rate > 0 && asset->frame_rate > 0 && frame_rate != asset->frame_rate)
    position = (int64_t)((double)position * asset->frame_rate / frame_rate + 0.5);
  current_frame = position;
  return 0;
}

int File::set_cache_frames(int value) {
  cache_frames = value;
  return 0;
}

int File::read_frame(VFrame *frame, int is_thread) { return 1; }
