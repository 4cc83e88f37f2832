/*
 * Reads and writes QuickTime and AVI movies through the quicktime library, with one handle, fd,
 * shared by the media calls. open_file either creates the tracks from the asset's settings or
 * opens a movie and fills the asset from it. The read and write methods then set position or
 * colour model on that handle before the call that uses them, and return 1 while it is null.
 * Frames are decoded and encoded, or moved as compressed data without either. close_file ends the
 * handle and is run by the destructor too.
 */
#include "editor/formats/filemov.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/file.h"
#include "editor/model/asset.h"

FileMOV::FileMOV(Asset *asset, File *file) : FileBase(asset, file) {
  fd = nullptr;
  temp_frame = nullptr;
}

FileMOV::~FileMOV() { close_file(); }

// Runs each initialiser of a codec table on a scratch record without a
// track, as the library does to find a title, until FOUND says yes; several
// entries may share one code.
template <class Map, class Init, class Found>
static int any_codec(const Init *table, int total, Found found) {
  // Both records are rebuilt for each entry, so nothing set by one initialiser reaches the next.
  // The callers' FOUND ends with the codec's own delete call, because the records go out of scope
  // after each turn.
  int result = 0;
  for (int i = 0; i < total && !result; i++) {
    Map map;
    quicktime_codec_t codec;
    memset(&map, 0, sizeof(map));
    quicktime_codec_defaults(&codec);
    map.codec = &codec;
    table[i](&map);
    result = found(codec, &map);
  }
  return result;
}

// Nonzero when some registry entry has this code and brings an encoder. A null code, or one that
// is not four characters long, gives 0; codes padded with a space, such as "raw ", must keep it.
int FileMOV::codec_writable(int format, const char *fourcc, int audio) {
  if (!fourcc || strlen(fourcc) != 4) return 0;
  // The reference for telling real encoders from the library's defaults: an entry whose encode
  // function still equals the one in here has installed none and counts as not writable.
  quicktime_codec_t defaults;
  quicktime_codec_defaults(&defaults);
  auto named = [&](const quicktime_codec_t &codec) {
    return codec.fourcc && quicktime_match_32(codec.fourcc, fourcc);
  };
  if (audio) {
    const quicktime_acodec_init_t *table;
    int total = quicktime_audio_registry(&table);
    return any_codec<quicktime_audio_map_t>(
        table, total,
        [&](quicktime_codec_t &codec, quicktime_audio_map_t *map) {
          // The answer is worked out before delete_acodec runs on the record. For AVI the entry
          // also needs a nonzero wav_id, since that container identifies sound formats by number.
          int writable = named(codec) && codec.encode_audio &&
                         codec.encode_audio != defaults.encode_audio &&
                         (format != FILE_AVI || codec.wav_id);
          codec.delete_acodec(map);
          return writable;
        });
  }
  const quicktime_vcodec_init_t *table;
  int total = quicktime_video_registry(&table);
  return any_codec<quicktime_video_map_t>(
      table, total, [&](quicktime_codec_t &codec, quicktime_video_map_t *map) {
        int writable = named(codec) && codec.encode_video &&
                       codec.encode_video != defaults.encode_video;
        codec.delete_vcodec(map);
        return writable;
      });
}

// The codes are compared exactly, so an empty or unlisted one gives GX_RGB888.
int FileMOV::get_best_colormodel(Asset *asset, int driver) {
  const char *codec = asset->vcodec;
  if (!strcmp(codec, "yuv2") || !strcmp(codec, "2vuy")) return GX_YUV422;
  if (!strcmp(codec, "yv12")) return GX_YUV420P;
  if (!strcmp(codec, "v308")) return GX_YUV888;
  if (!strcmp(codec, "v408")) return GX_YUVA8888;
  if (!strcmp(codec, "v410")) return GX_YUV101010;
  return GX_RGB888;
}

// Falls back from the title to the code itself, and from a null code to an empty string. In the
// fallback the caller gets its own pointer back, valid only as long as its string.
const char *FileMOV::compressiontostr(const char *fourcc) {
  const char *title = fourcc ? quicktime_vcodec_title(fourcc) : nullptr;
  return title ? title : fourcc ? fourcc : "";
}

int FileMOV::open_file(int rd, int wr) {
  if (wr) {
    fd = quicktime_open(asset->path, 0, 1);
    if (!fd) {
      // %m prints the text for errno, so no call that may change errno should come between the
      // failed open and this message.
      fprintf(stderr, "FileMOV::open_file %s: %m\n", asset->path);
      return 1;
    }
    if (file) quicktime_set_cpus(fd, file->cpus);
    if (file && file->write_through) quicktime_set_write_through(fd, 1);
    if (asset->audio_data) {
      // The default is stored in the asset, so it shows the codec really used.
      if (!asset->acodec[0]) strcpy(asset->acodec, QUICKTIME_TWOS);
      // A depth of 24 is kept; 0 or 64 becomes 16.
      int bits = asset->bits > 0 && asset->bits <= 32 ? asset->bits : 16;
      // This call returns 0 on failure. The handle then stays open until close_file, which the
      // destructor runs at the latest.
      if (!quicktime_set_audio(fd, asset->channels, asset->sample_rate, bits,
                               asset->acodec)) {
        fprintf(stderr, "FileMOV::open_file: no audio track for codec %s\n",
                asset->acodec);
        return 1;
      }
    }
    if (asset->video_data) {
      if (!asset->vcodec[0]) strcpy(asset->vcodec, "raw ");
      // Unlike the audio call, 0 is success here.
      if (quicktime_set_video(fd, std::max(asset->layers, 1), asset->width,
                              asset->height, asset->frame_rate,
                              asset->vcodec)) {
        fprintf(stderr, "FileMOV::open_file: no video track for codec %s\n",
                asset->vcodec);
        return 1;
      }
      // The encoder settings of the output asset; a codec ignores the
      // keys that are not its own.
      quicktime_set_parameter(fd, "jpeg_quality", &asset->jpeg_quality);
      // Only one of the two rate controls is passed on, chosen by h264_fix_bitrate.
      if (asset->h264_fix_bitrate)
        quicktime_set_parameter(fd, "h264_bitrate", &asset->h264_bitrate);
      else
        quicktime_set_parameter(fd, "h264_quantizer", &asset->h264_quantizer);
    }
    // AVI output is switched on once the tracks exist and before any media.
    // A movie asked for as AVI that cannot be one is refused rather than
    // written as QuickTime under an AVI name.
    if (asset->format == FILE_AVI &&
        (quicktime_set_avi(fd, 1) || !quicktime_is_avi(fd))) {
      fprintf(stderr, "FileMOV::open_file %s: AVI output is not available\n",
              asset->path);
      // Closed before the file is removed, and set to null so that close_file does not close the
      // handle a second time.
      quicktime_close(fd);
      fd = nullptr;
      unlink(asset->path);
      return 1;
    }
    asset->audio_length = 0;
    asset->video_length = 0;
    return 0;
  }

  fd = quicktime_open(asset->path, 1, 0);
  if (!fd) return 1;
  if (file) {
    quicktime_set_cpus(fd, file->cpus);
    if (file->playback_preload > 0)
      quicktime_set_preload(fd, file->playback_preload);
  }
  // Only AVI changes the format; for other movies the asset keeps the one it came with.
  if (quicktime_is_avi(fd)) asset->format = FILE_AVI;

  asset->audio_data = quicktime_has_audio(fd);
  if (asset->audio_data) {
    int channels = 0;
    // Channels are summed over all audio tracks, while rate, bits, length and codec come from
    // track 0. A stereo track followed by a mono one gives 3.
    for (int i = 0; i < quicktime_audio_tracks(fd); i++)
      channels += quicktime_track_channels(fd, i);
    asset->channels = channels;
    asset->sample_rate = (int)quicktime_sample_rate(fd, 0);
    asset->bits = quicktime_audio_bits(fd, 0);
    asset->audio_length = quicktime_audio_length(fd, 0);
    char *codec = quicktime_audio_compressor(fd, 0);
    // Copies at most four characters, so the code need not be terminated; a null one becomes an
    // empty string.
    snprintf(asset->acodec, sizeof(asset->acodec), "%.4s", codec ? codec : "");
    // Unusable audio values drop only the sound: the movie still opens if its video is good, and
    // the other way round below.
    if (channels <= 0 || channels > ASSET_MAX_CHANNELS ||
        asset->sample_rate <= 0)
      asset->audio_data = 0;
  }
  asset->video_data = quicktime_has_video(fd);
  if (asset->video_data) {
    // Each video track is a layer; size, rate and length are those of track 0.
    asset->layers = quicktime_video_tracks(fd);
    asset->width = quicktime_video_width(fd, 0);
    asset->height = quicktime_video_height(fd, 0);
    asset->frame_rate = quicktime_frame_rate(fd, 0);
    asset->video_length = quicktime_video_length(fd, 0);
    char *codec = quicktime_video_compressor(fd, 0);
    snprintf(asset->vcodec, sizeof(asset->vcodec), "%.4s", codec ? codec : "");
    // Sizes beyond what a frame buffer can hold are a broken header.
    if (asset->width <= 0 || asset->height <= 0 || asset->width > 16384 ||
        asset->height > 16384 || asset->frame_rate <= 0)
      asset->video_data = 0;
  }
  if (!asset->audio_data && !asset->video_data) return 1;
  // A track whose codec this build lacks opens but plays nothing: the
  // user is told, not only the console.
  auto unsupported = [&](const char *kind, const char *codec) {
    if (!file) return;
    char text[1024];
    snprintf(text, sizeof(text),
             "%s: couldn't find codec for \"%s\": its %s can't be played.",
             asset->path, codec, kind);
    // A movie lacking both codecs gets two messages, one a line. Neither stops the open, which
    // still returns 0.
    if (!file->open_warning.empty()) file->open_warning += "\n";
    file->open_warning += text;
  };
  if (asset->video_data && !quicktime_supported_video(fd, 0))
    unsupported("video", asset->vcodec);
  if (asset->audio_data && !quicktime_supported_audio(fd, 0))
    unsupported("sound", asset->acodec);
  return 0;
}

// May be called repeatedly: with both pointers null it does nothing and returns 0. The result of
// the library's close is passed on, so a failure while finishing a written movie reaches the
// caller.
int FileMOV::close_file() {
  int result = 0;
  if (fd) result = quicktime_close(fd);
  fd = nullptr;
  delete temp_frame;
  temp_frame = nullptr;
  return result;
}

// Gives the requested model if the library can decode track 0 into it, else the first readable one
// in the list's order. Without an open movie the request is returned unchanged.
int FileMOV::colormodel_supported(int color_model) {
  if (!fd) return color_model;
  if (quicktime_reads_cmodel(fd, color_model, 0)) return color_model;
  static const int preferred[] = {GX_RGB888,  GX_YUV888, GX_YUV422P,
                                  GX_YUV420P, GX_YUV422, GX_RGBA8888,
                                  GX_YUVA8888};
  for (int model : preferred)
    if (quicktime_reads_cmodel(fd, model, 0)) return model;
  return GX_RGB888;
}

int FileMOV::read_frame(VFrame *frame, int64_t position, int layer) {
  if (!fd || layer < 0 || layer >= quicktime_video_tracks(fd)) return 1;
  quicktime_set_video_position(fd, position, layer);
  quicktime_set_cmodel(fd, frame->get_color_model());
  quicktime_set_window(fd, -1, -1, 0, 0, 0, 0);
  // Planar models are passed as three plane pointers, the others as row pointers, through the same
  // argument.
  if (cmodel_is_planar(frame->get_color_model())) {
    unsigned char *planes[3] = {frame->get_y(), frame->get_u(), frame->get_v()};
    return quicktime_decode_video(fd, planes, layer);
  }
  return quicktime_decode_video(fd, frame->get_rows(), layer);
}

int FileMOV::read_samples(double *buffer, int64_t len, int64_t position,
                          int channel) {
  if (!fd || len < 0) return 1;
  // Cleared first, so whatever the track does not cover is silence. A position outside the track
  // therefore succeeds with zeros only.
  memset(buffer, 0, sizeof(double) * (size_t)len);
  if (position < 0 || position >= asset->audio_length) return 0;
  // With 1000 samples in the track, a request for 256 at position 900 decodes 100 and leaves 156
  // zeros.
  int64_t have = std::min<int64_t>(len, asset->audio_length - position);
  float_buffer.resize(have);
  quicktime_set_audio_position(fd, position, 0);
  int result = quicktime_decode_audio(fd, nullptr, float_buffer.data(),
                                      (long)have, channel);
  for (int64_t i = 0; i < have; i++) buffer[i] = float_buffer[i];
  return result;
}

int FileMOV::write_samples(double **buffer, int64_t len) {
  if (!fd || len < 0) return 1;
  int channels = asset->channels;
  // Holds the samples narrowed to float, which the encoder takes. Each row pointer is taken after
  // its channel's resize, as resizing may move the data.
  write_buffer.resize(channels);
  std::vector<float *> rows(channels);
  for (int c = 0; c < channels; c++) {
    write_buffer[c].resize(len);
    for (int64_t i = 0; i < len; i++) write_buffer[c][i] = (float)buffer[c][i];
    rows[c] = write_buffer[c].data();
  }
  return quicktime_encode_audio(fd, nullptr, rows.data(), (long)len);
}

int FileMOV::write_frames(VFrame ***frames, int len) {
  if (!fd) return 1;
  int result = 0;
  // At least one layer is written, matching the track count in open_file. The first failure ends
  // both loops.
  for (int layer = 0; layer < std::max(asset->layers, 1) && !result; layer++) {
    for (int i = 0; i < len && !result; i++) {
      VFrame *frame = frames[layer][i];
      // Already compressed frames are stored as they are, with no conversion or encoding.
      if (frame->get_color_model() == GX_COMPRESSED) {
        result = quicktime_write_frame(fd, frame->get_data(),
                                       frame->get_compressed_size(), layer);
        continue;
      }
      int model = frame->get_color_model();
      // The frame's own model is tried first, then GX_RGB888, then the list below. For a
      // GX_RGBA8888 frame and an encoder taking only GX_YUV422P, the second entry is chosen. If
      // none fits, the model stays GX_RGB888.
      if (!quicktime_writes_cmodel(fd, model, layer)) model = GX_RGB888;
      if (!quicktime_writes_cmodel(fd, model, layer)) {
        static const int others[] = {GX_YUV420P, GX_YUV422P, GX_YUV422,
                                     GX_YUV888, GX_RGBA8888};
        for (int other : others)
          if (quicktime_writes_cmodel(fd, other, layer)) {
            model = other;
            break;
          }
      }
      VFrame *output = convert_for_write(frame, model, temp_frame);
      quicktime_set_cmodel(fd, model);
      if (cmodel_is_planar(model)) {
        unsigned char *planes[3] = {output->get_y(), output->get_u(),
                                    output->get_v()};
        result = quicktime_encode_video(fd, planes, layer);
      } else {
        result = quicktime_encode_video(fd, output->get_rows(), layer);
      }
    }
  }
  return result;
}

int FileMOV::read_compressed_frame(VFrame *frame, int64_t position, int layer) {
  if (!fd || layer < 0 || layer >= quicktime_video_tracks(fd) || position < 0 ||
      position >= quicktime_video_length(fd, layer))
    return 1;
  long size = quicktime_frame_size(fd, position, layer);
  // A stored size beyond the file, or beyond what any frame holds, is a
  // broken index, not a reason to allocate it.
  const long limit = 256L << 20;
  // The limit is 256 * 1048576 = 268435456 bytes. A size of 0 fails as well, so an empty stored
  // frame is reported as an error.
  if (size <= 0 || size > limit ||
      size > quicktime_get_file_length(asset->path))
    return 1;
  if (frame->allocate_compressed_data(size)) return 1;
  quicktime_set_video_position(fd, position, layer);
  long got = quicktime_read_frame(fd, frame->get_data(), layer);
  // A short read fails before the compressed size is set, so the frame is given its new size only
  // with complete data.
  if (got != size) return 1;
  frame->set_compressed_size(size);
  return 0;
}

// Tells whether compressed frames of SOURCE can go into this movie without encoding: the first
// four characters of the codecs must agree and not be empty. The containers may differ, so frames
// can pass from QuickTime to AVI.
int FileMOV::can_copy_from(Asset *source, int64_t position) {
  if (!fd || !source) return 0;
  if (source->format != FILE_MOV && source->format != FILE_AVI) return 0;
  return !strncmp(source->vcodec, asset->vcodec, 4) && source->vcodec[0];
}

int64_t FileMOV::get_memory_usage() {
  return fd ? quicktime_memory_usage(fd) : 0;
}
