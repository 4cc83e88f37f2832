// The description of one media file: path, format, audio and video
// parameters, codec choices and encoder parameters for files that are
// written, reel and timecode, and the state of its audio waveform index.
// Shared between the asset list, caches and jobs through Garbage.
#ifndef EDITOR_MODEL_ASSET_H
#define EDITOR_MODEL_ASSET_H

#include <stdint.h>

#include <string>

#include "base/linklist.h"
#include "editor/model/garbage.h"

class DefaultsLines;
class FileXML;
class GX_Hash;

#define ASSET_TEXT_SIZE 2048

#define INDEX_STATUS_READY 0
#define INDEX_STATUS_UNTESTED 1
#define INDEX_STATUS_BUILDING 2

// The most channels an asset described by a file may claim; the count sizes
// the index arrays.
#define ASSET_MAX_CHANNELS 4096

class Asset : public ListItem<Asset>, public GarbageObject {
 public:
  Asset();
  Asset(const char *path);
  Asset(const Asset &asset);
  virtual ~Asset();

  Asset &operator=(const Asset &asset);
  int operator==(const Asset &asset) const;
  int operator!=(const Asset &asset) const;

  void init_values();
  void reset_index();
  void reset_timecode();
  void copy_from(const Asset *asset, int do_index);
  void copy_location(const Asset *asset);
  void copy_format(const Asset *asset, int do_index);
  void update_index(const Asset *asset);
  void update_path(const char *new_path);

  int test_path(const char *path) const;
  int equivalent(const Asset &asset, int test_audio, int test_video) const;
  double total_length_framealigned(double fps) const;
  // The codec's title for formats that carry codecs, else null.
  const char *get_compression_text(int audio, int video) const;
  int64_t get_index_offset(int channel) const;
  int64_t get_index_size(int channel) const;
  // TEXT is "HH:MM:SS"; the time in frames goes to tcend when END is set,
  // else to tcstart.
  void set_timecode(const char *text, int format, int end);
  void dump() const;

  // The ASSET element. SRC is the bare file name when the file lies in the
  // directory of OUTPUT_PATH (the project being written).
  int write(FileXML *file, int include_index, const char *output_path);
  // The children of an ASSET element whose tag the caller has read.
  int read(FileXML *file, int expand_relative = 1);
  int read_index(FileXML *file);
  // The audio index file: the data offset, this asset's XML, the data.
  int write_index(const char *path, int data_bytes);

  void save_defaults(GX_Hash *defaults, const char *prefix, int do_format, int do_compression,
                     int do_path, int do_data_types, int do_bits);
  // The text save_defaults gives an empty table with the same switches, in
  // the table's text form, appended to TEXT.
  void save_defaults_text(std::string &text, const char *prefix, int do_format, int do_compression,
                          int do_path, int do_data_types, int do_bits);
  void load_defaults(GX_Hash *defaults, const char *prefix, int do_format, int do_compression,
                     int do_path, int do_data_types, int do_bits);
  // The same from the lines of a defaults text, read in place.
  void load_defaults(DefaultsLines *lines, const char *prefix, int do_format, int do_compression,
                     int do_path, int do_data_types, int do_bits);

  char path[ASSET_TEXT_SIZE];
  char folder[ASSET_TEXT_SIZE];
  int id;

  int format;
  int use_header;

  int audio_data;
  int channels;
  int sample_rate;
  int bits;
  int byte_order;
  int is_signed;
  int header;
  int dither;
  char acodec[ASSET_TEXT_SIZE];
  int64_t audio_length;

  int video_data;
  int layers;
  double frame_rate;
  int width;
  int height;
  char vcodec[ASSET_TEXT_SIZE];
  int64_t video_length;
  double aspect_ratio;
  int interlace_autofix;
  int interlace_mode;
  int interlace_fixmethod;
  char reel_name[ASSET_TEXT_SIZE];
  int reel_number;
  int64_t tcstart;
  int64_t tcend;
  int tcformat;

  // Encoder parameters, used when this asset is the output of a render or a
  // recording.
  int ampeg_bitrate;
  int ampeg_derivative;
  int vorbis_vbr;
  int vorbis_min_bitrate;
  int vorbis_bitrate;
  int vorbis_max_bitrate;
  int theora_fix_bitrate;
  int theora_bitrate;
  int theora_quality;
  int theora_sharpness;
  int theora_keyframe_frequency;
  int theora_force_keyframe_frequency;
  int mp3_bitrate;
  int mp4a_bitrate;
  int mp4a_quantqual;
  int jpeg_quality;
  int vmpeg_iframe_distance;
  int vmpeg_pframe_distance;
  int vmpeg_progressive;
  int vmpeg_denoise;
  int vmpeg_bitrate;
  int vmpeg_derivative;
  int vmpeg_quantization;
  int vmpeg_cmodel;
  int vmpeg_fix_bitrate;
  int vmpeg_seq_codes;
  int vmpeg_preset;
  int vmpeg_field_order;
  int h264_bitrate;
  int h264_quantizer;
  int h264_fix_bitrate;
  int divx_bitrate;
  int divx_rc_period;
  int divx_rc_reaction_ratio;
  int divx_rc_reaction_period;
  int divx_max_key_interval;
  int divx_max_quantizer;
  int divx_min_quantizer;
  int divx_quantizer;
  int divx_quality;
  int divx_fix_bitrate;
  int divx_use_deblocking;
  int ms_bitrate;
  int ms_bitrate_tolerance;
  int ms_interlaced;
  int ms_quantization;
  int ms_gop_size;
  int ms_fix_bitrate;
  int ac3_bitrate;
  int png_use_alpha;
  int exr_use_alpha;
  int exr_compression;
  int tiff_cmodel;
  int tiff_compression;
  int use_pipe;
  char pipe[ASSET_TEXT_SIZE];

  // Audio waveform index.
  int index_status;
  int64_t index_zoom;
  int64_t index_start;
  int64_t index_bytes;
  int64_t index_end;
  int64_t old_index_end;
  // One entry per channel.
  int64_t *index_offsets;
  int64_t *index_sizes;
  // Entries the two arrays hold: what was allocated, which a later change
  // of the channel count does not change.
  int index_channels;
  float *index_buffer;

  // Zeroed offset and size arrays of COUNT entries.
  void allocate_index_arrays(int count);

 private:
  void free_index_arrays();
};

#endif
