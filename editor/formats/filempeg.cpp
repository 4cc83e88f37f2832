#include "editor/formats/filempeg.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/fileio/indexfile.h"
#include "editor/model/asset.h"
#include "editor/model/preferences.h"

FileMPEG::FileMPEG(Asset *asset, File *file) : FileBase(asset, file) {
  fd = nullptr;
}

FileMPEG::~FileMPEG() { close_file(); }

int FileMPEG::get_best_colormodel(Asset *asset, int driver) {
  return GX_YUV420P;
}

int FileMPEG::get_info(Asset *asset, int64_t *bytes, int *subtitle_tracks) {
  int error = 0;
  pgst_t *fd = pgst_open(asset->path, &error);
  if (!fd) return 1;
  if (bytes) *bytes = pgst_get_bytes(fd);
  if (subtitle_tracks) *subtitle_tracks = fd->total_stracks;
  pgst_close(fd);
  return 0;
}

// Scans SOURCE into a table of contents at TOC, through a temporary file of
// this process and call renamed into place, so that no reader meets half a
// table and two opens of one source at once do not write into one file.
// 0 on success.
static int build_toc(const char *source, const char *toc) {
  static std::atomic<unsigned> calls{0};
  std::string partial = std::string(toc) + "." + std::to_string(getpid()) +
                        "." + std::to_string(calls++) + ".partial";
  int64_t total = 0;
  pgst_t *scan = pgst_start_toc(source, partial.c_str(), &total);
  if (!scan) return 1;
  int64_t position = 0, last = -1;
  // Each step reads one packet; a scan that stops moving has reached its end.
  while (position < total && position != last) {
    last = position;
    pgst_do_toc(scan, &position);
  }
  pgst_stop_toc(scan);
  if (rename(partial.c_str(), toc)) {
    unlink(partial.c_str());
    return 1;
  }
  return 0;
}

// A handle on the stream through its table of contents in the index
// directory, made on the first open (and again when it no longer opens, as
// after the source changed); null when there is no index directory or the
// table cannot be made.
static pgst_t *open_through_toc(const char *path, const char *index_directory) {
  if (!index_directory || !index_directory[0]) return nullptr;
  char source[ASSET_TEXT_SIZE], toc[ASSET_TEXT_SIZE];
  IndexFile::get_index_filename(source, index_directory, toc, path, ".toc");
  mkdir(index_directory, 0755);
  int error = 0;
  for (int attempt = 0; attempt < 2; attempt++) {
    if (access(toc, R_OK) != 0 || attempt) {
      if (build_toc(path, toc)) return nullptr;
    }
    pgst_t *opened = pgst_open(toc, &error);
    if (opened) return opened;
  }
  return nullptr;
}

int FileMPEG::open_file(int rd, int wr) {
  // Writing MPEG streams is left to the render pipes.
  if (wr) return 1;
  int error = 0;
  Preferences *preferences = file ? file->preferences : nullptr;
  fd = open_through_toc(asset->path,
                        preferences ? preferences->index_directory : nullptr);
  if (!fd) fd = pgst_open(asset->path, &error);
  if (!fd) return 1;
  pgst_set_cpus(fd, file ? file->cpus : 1);

  asset->audio_data = pgst_has_audio(fd);
  if (asset->audio_data) {
    int channels = 0;
    for (int i = 0; i < pgst_total_astreams(fd); i++)
      channels += std::max(pgst_audio_channels(fd, i), 0);
    asset->channels = channels;
    asset->sample_rate = pgst_sample_rate(fd, 0);
    asset->audio_length = pgst_audio_samples(fd, 0);
    snprintf(asset->acodec, sizeof(asset->acodec), "%s",
             pgst_audio_format(fd, 0));
    if (channels <= 0 || channels > ASSET_MAX_CHANNELS ||
        asset->sample_rate <= 0)
      asset->audio_data = 0;
  }
  asset->video_data = pgst_has_video(fd);
  if (asset->video_data) {
    asset->layers = pgst_total_vstreams(fd);
    asset->width = pgst_video_width(fd, 0);
    asset->height = pgst_video_height(fd, 0);
    asset->frame_rate = pgst_frame_rate(fd, 0);
    asset->aspect_ratio = pgst_aspect_ratio(fd, 0);
    asset->video_length = pgst_video_frames(fd, 0);
    if (asset->width <= 0 || asset->height <= 0 || asset->width > 16384 ||
        asset->height > 16384 || asset->frame_rate <= 0)
      asset->video_data = 0;
  }
  if (!asset->audio_data && !asset->video_data) return 1;
  return 0;
}

int FileMPEG::close_file() {
  if (fd) pgst_close(fd);
  fd = nullptr;
  return 0;
}

int FileMPEG::colormodel_supported(int color_model) {
  // The decoder scales and converts into the packed RGB models itself; the
  // rest come from its planar output.
  switch (color_model) {
    case GX_RGB888:
    case GX_RGBA8888:
    case GX_BGR888:
    case GX_BGR8888:
    case GX_YUV420P:
      return color_model;
  }
  return GX_YUV420P;
}

// The library's model for a packed RGB model of ours, -1 for none. The
// library numbers its models on its own, and MPEG pictures carry studio
// range luma: the expanding models stretch it to full range RGB, as the
// other files' frames are.
static int library_model(int color_model) {
  switch (color_model) {
    case GX_RGB888:
      return PGST_EXPANDED_RGB888;
    case GX_RGBA8888:
      return PGST_EXPANDED_RGBA8888;
    case GX_BGR888:
      return PGST_EXPANDED_BGR888;
    case GX_BGR8888:
      return PGST_EXPANDED_BGRA8888;
  }
  return -1;
}

int FileMPEG::read_frame(VFrame *frame, int64_t position, int layer) {
  if (!fd || layer < 0 || layer >= pgst_total_vstreams(fd)) return 1;
  int color_model = frame->get_color_model();
  int model = library_model(color_model);
  if (color_model != GX_YUV420P && model < 0) return 1;
  if (pgst_get_frame(fd, layer) != position)
    pgst_set_frame(fd, position, layer);
  int result;
  if (color_model == GX_YUV420P) {
    result = pgst_read_yuvframe(fd, (char *)frame->get_y(),
                                (char *)frame->get_u(), (char *)frame->get_v(),
                                0, 0, asset->width, asset->height, layer);
  } else {
    result = pgst_read_frame(fd, frame->get_rows(), 0, 0, asset->width,
                             asset->height, frame->get_w(), frame->get_h(),
                             model, layer);
  }
  // The library leaves alpha at zero; a picture is opaque, or the
  // compositor would blend it away to the background.
  if (!result && color_model == GX_RGBA8888) {
    unsigned char **rows = frame->get_rows();
    for (int y = 0; y < frame->get_h(); y++) {
      unsigned char *alpha = rows[y] + 3;
      for (int x = 0; x < frame->get_w(); x++) alpha[4 * x] = 0xff;
    }
  }
  return result != 0;
}

int FileMPEG::channel_location(int channel, int *stream, int *stream_channel) {
  for (int i = 0; i < pgst_total_astreams(fd); i++) {
    int channels = pgst_audio_channels(fd, i);
    if (channel < channels) {
      *stream = i;
      *stream_channel = channel;
      return 0;
    }
    channel -= channels;
  }
  return 1;
}

int FileMPEG::read_samples(double *buffer, int64_t len, int64_t position,
                           int channel) {
  if (!fd || len < 0) return 1;
  // Samples past the end of the stream, or of a channel it lacks, are
  // silence.
  int stream, stream_channel;
  if (channel_location(channel, &stream, &stream_channel)) {
    memset(buffer, 0, sizeof(double) * (size_t)len);
    return 1;
  }
  bool past = position < 0 || position >= asset->audio_length;
  int64_t have =
      past ? 0 : std::min<int64_t>(len, asset->audio_length - position);
  memset(buffer + have, 0, sizeof(double) * (size_t)(len - have));
  if (past) return 0;
  if (pgst_get_sample(fd, stream) != position)
    pgst_set_sample(fd, position, stream);
  float_buffer.resize(have);
  int result = pgst_read_audio(fd, float_buffer.data(), nullptr, stream_channel,
                               (long)have, stream);
  for (int64_t i = 0; i < have; i++) buffer[i] = float_buffer[i];
  return result != 0;
}

int64_t FileMPEG::get_memory_usage() { return fd ? pgst_memory_usage(fd) : 0; }
