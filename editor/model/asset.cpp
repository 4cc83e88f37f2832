#include "editor/model/asset.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "base/filesystem.h"
#include "base/gxhash.h"
#include "colormodels/interlacemodes.h"
#include "editor/fileio/file.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"

// Encoder parameters that are plain ints: their defaults key (their name in
// upper case) and default value, in the order the defaults file keeps them.
// The aspect ratio follows JPEG_QUALITY in that file.
static const struct EncoderParameter {
  const char *key;
  int Asset::*field;
  int value;
} encoder_parameters[] = {
    {"AMPEG_BITRATE", &Asset::ampeg_bitrate, 256},
    {"AMPEG_DERIVATIVE", &Asset::ampeg_derivative, 3},
    {"VORBIS_VBR", &Asset::vorbis_vbr, 0},
    {"VORBIS_MIN_BITRATE", &Asset::vorbis_min_bitrate, -1},
    {"VORBIS_BITRATE", &Asset::vorbis_bitrate, 128000},
    {"VORBIS_MAX_BITRATE", &Asset::vorbis_max_bitrate, -1},
    {"THEORA_FIX_BITRATE", &Asset::theora_fix_bitrate, 1},
    {"THEORA_BITRATE", &Asset::theora_bitrate, 860000},
    {"THEORA_QUALITY", &Asset::theora_quality, 16},
    {"THEORA_SHARPNESS", &Asset::theora_sharpness, 2},
    {"THEORA_KEYFRAME_FREQUENCY", &Asset::theora_keyframe_frequency, 64},
    // Spelled so in existing settings files.
    {"THEORA_FORCE_KEYFRAME_FEQUENCY", &Asset::theora_force_keyframe_frequency, 64},
    {"MP3_BITRATE", &Asset::mp3_bitrate, 256000},
    {"MP4A_BITRATE", &Asset::mp4a_bitrate, 256000},
    {"MP4A_QUANTQUAL", &Asset::mp4a_quantqual, 100},
    {"JPEG_QUALITY", &Asset::jpeg_quality, 100},
    {"VMPEG_IFRAME_DISTANCE", &Asset::vmpeg_iframe_distance, 45},
    {"VMPEG_PFRAME_DISTANCE", &Asset::vmpeg_pframe_distance, 0},
    {"VMPEG_PROGRESSIVE", &Asset::vmpeg_progressive, 0},
    {"VMPEG_DENOISE", &Asset::vmpeg_denoise, 1},
    {"VMPEG_BITRATE", &Asset::vmpeg_bitrate, 1000000},
    {"VMPEG_DERIVATIVE", &Asset::vmpeg_derivative, 1},
    {"VMPEG_QUANTIZATION", &Asset::vmpeg_quantization, 15},
    {"VMPEG_CMODEL", &Asset::vmpeg_cmodel, 0},
    {"VMPEG_FIX_BITRATE", &Asset::vmpeg_fix_bitrate, 0},
    {"VMPEG_SEQ_CODES", &Asset::vmpeg_seq_codes, 0},
    {"VMPEG_PRESET", &Asset::vmpeg_preset, 0},
    {"VMPEG_FIELD_ORDER", &Asset::vmpeg_field_order, 0},
    {"H264_BITRATE", &Asset::h264_bitrate, 2000000},
    {"H264_QUANTIZER", &Asset::h264_quantizer, 5},
    {"H264_FIX_BITRATE", &Asset::h264_fix_bitrate, 0},
    {"DIVX_BITRATE", &Asset::divx_bitrate, 2000000},
    {"DIVX_RC_PERIOD", &Asset::divx_rc_period, 50},
    {"DIVX_RC_REACTION_RATIO", &Asset::divx_rc_reaction_ratio, 45},
    {"DIVX_RC_REACTION_PERIOD", &Asset::divx_rc_reaction_period, 10},
    {"DIVX_MAX_KEY_INTERVAL", &Asset::divx_max_key_interval, 250},
    {"DIVX_MAX_QUANTIZER", &Asset::divx_max_quantizer, 31},
    {"DIVX_MIN_QUANTIZER", &Asset::divx_min_quantizer, 1},
    {"DIVX_QUANTIZER", &Asset::divx_quantizer, 5},
    {"DIVX_QUALITY", &Asset::divx_quality, 5},
    {"DIVX_FIX_BITRATE", &Asset::divx_fix_bitrate, 1},
    {"DIVX_USE_DEBLOCKING", &Asset::divx_use_deblocking, 1},
    {"MS_BITRATE", &Asset::ms_bitrate, 1000000},
    {"MS_BITRATE_TOLERANCE", &Asset::ms_bitrate_tolerance, 500000},
    {"MS_INTERLACED", &Asset::ms_interlaced, 0},
    {"MS_QUANTIZATION", &Asset::ms_quantization, 10},
    {"MS_GOP_SIZE", &Asset::ms_gop_size, 45},
    {"MS_FIX_BITRATE", &Asset::ms_fix_bitrate, 1},
    {"AC3_BITRATE", &Asset::ac3_bitrate, 128},
    {"PNG_USE_ALPHA", &Asset::png_use_alpha, 0},
    {"EXR_USE_ALPHA", &Asset::exr_use_alpha, 0},
    {"EXR_COMPRESSION", &Asset::exr_compression, 0},
    {"TIFF_CMODEL", &Asset::tiff_cmodel, 0},
    {"TIFF_COMPRESSION", &Asset::tiff_compression, 0},
};

// Copies TEXT into a text field, cut to the field.
static void copy_text(char *field, const char *text) {
  if (field == text) return;
  if (!text) text = "";
  size_t length = strnlen(text, ASSET_TEXT_SIZE - 1);
  memmove(field, text, length);
  field[length] = 0;
}

// Codec titles belong to the container library's codec registry; until it
// exists, every code stands as its own title, as an unknown code does there.
static const char *codec_title(const char *code) { return code; }

Asset::Asset() : ListItem<Asset>(), GarbageObject("Asset") { init_values(); }

Asset::Asset(const char *path) : ListItem<Asset>(), GarbageObject("Asset") {
  init_values();
  copy_text(this->path, path);
}

Asset::Asset(const Asset &asset) : ListItem<Asset>(), GarbageObject("Asset") {
  init_values();
  *this = asset;
}

Asset::~Asset() { free_index_arrays(); }

void Asset::init_values() {
  path[0] = 0;
  copy_text(folder, "Media");
  format = FILE_UNKNOWN;
  use_header = 1;

  audio_data = 0;
  channels = 0;
  sample_rate = 0;
  bits = 0;
  byte_order = 0;
  is_signed = 0;
  header = 0;
  dither = 0;
  copy_text(acodec, "twos");
  audio_length = 0;

  video_data = 0;
  layers = 0;
  frame_rate = 0;
  width = 0;
  height = 0;
  copy_text(vcodec, "yuv2");
  video_length = 0;
  aspect_ratio = -1;
  interlace_autofix = GX_ILACEAUTOFIX_AUTOMATIC;
  interlace_mode = GX_ILACE_UNKNOWN;
  interlace_fixmethod = GX_ILACEFIX_DO_NOTHING;

  for (const auto &p : encoder_parameters) this->*p.field = p.value;
  use_pipe = 0;
  pipe[0] = 0;

  index_offsets = nullptr;
  index_sizes = nullptr;
  index_channels = 0;
  index_buffer = nullptr;
  reset_index();
  id = EDL::next_id();
  reset_timecode();
}

void Asset::free_index_arrays() {
  delete[] index_offsets;
  delete[] index_sizes;
  index_offsets = nullptr;
  index_sizes = nullptr;
  index_channels = 0;
}

void Asset::allocate_index_arrays(int count) {
  free_index_arrays();
  if (count <= 0) return;
  index_offsets = new int64_t[count]();
  index_sizes = new int64_t[count]();
  index_channels = count;
}

// A channel count read from a file, bounded before it sizes memory.
static int sane_channels(int channels) {
  if (channels < 0) return 0;
  if (channels > ASSET_MAX_CHANNELS) return ASSET_MAX_CHANNELS;
  return channels;
}

void Asset::reset_index() {
  index_status = INDEX_STATUS_UNTESTED;
  index_start = 0;
  index_end = 0;
  old_index_end = 0;
  index_zoom = 0;
  index_bytes = 0;
  free_index_arrays();
  index_buffer = nullptr;
}

void Asset::reset_timecode() {
  copy_text(reel_name, "rel0000");
  reel_number = 0;
  tcstart = 0;
  tcend = 0;
  tcformat = 0;
}

Asset &Asset::operator=(const Asset &asset) {
  copy_location(&asset);
  copy_format(&asset, 1);
  return *this;
}

int Asset::operator==(const Asset &asset) const { return equivalent(asset, 1, 1); }

int Asset::operator!=(const Asset &asset) const { return !equivalent(asset, 1, 1); }

void Asset::copy_from(const Asset *asset, int do_index) {
  copy_location(asset);
  copy_format(asset, do_index);
}

void Asset::copy_location(const Asset *asset) {
  copy_text(path, asset->path);
  copy_text(folder, asset->folder);
}

void Asset::copy_format(const Asset *asset, int do_index) {
  if (asset == this) return;
  if (do_index) update_index(asset);

  format = asset->format;
  use_header = asset->use_header;

  audio_data = asset->audio_data;
  channels = asset->channels;
  sample_rate = asset->sample_rate;
  bits = asset->bits;
  byte_order = asset->byte_order;
  is_signed = asset->is_signed;
  header = asset->header;
  dither = asset->dither;
  copy_text(acodec, asset->acodec);
  audio_length = asset->audio_length;

  video_data = asset->video_data;
  layers = asset->layers;
  frame_rate = asset->frame_rate;
  width = asset->width;
  height = asset->height;
  copy_text(vcodec, asset->vcodec);
  video_length = asset->video_length;
  aspect_ratio = asset->aspect_ratio;
  interlace_autofix = asset->interlace_autofix;
  interlace_mode = asset->interlace_mode;
  interlace_fixmethod = asset->interlace_fixmethod;

  for (const auto &p : encoder_parameters) this->*p.field = asset->*p.field;
  use_pipe = asset->use_pipe;
  copy_text(pipe, asset->pipe);

  copy_text(reel_name, asset->reel_name);
  reel_number = asset->reel_number;
  tcstart = asset->tcstart;
  tcend = asset->tcend;
  tcformat = asset->tcformat;
}

void Asset::update_index(const Asset *asset) {
  if (asset == this) return;
  index_status = asset->index_status;
  index_zoom = asset->index_zoom;
  index_start = asset->index_start;
  index_bytes = asset->index_bytes;
  index_end = asset->index_end;
  old_index_end = asset->old_index_end;

  free_index_arrays();
  // The arrays are copied by what the source allocated, which need not be
  // its channel count: a later AUDIO tag may have changed that.
  if (asset->index_offsets && asset->index_sizes && asset->index_channels > 0) {
    allocate_index_arrays(asset->index_channels);
    for (int i = 0; i < asset->index_channels; i++) {
      index_offsets[i] = asset->index_offsets[i];
      index_sizes[i] = asset->index_sizes[i];
    }
  }
  index_buffer = asset->index_buffer;
}

void Asset::update_path(const char *new_path) { copy_text(path, new_path); }

int Asset::test_path(const char *path) const { return !strcasecmp(this->path, path); }

int Asset::equivalent(const Asset &asset, int test_audio, int test_video) const {
  if (strcmp(path, asset.path) || format != asset.format) return 0;
  if (test_audio &&
      (channels != asset.channels || sample_rate != asset.sample_rate || bits != asset.bits ||
       byte_order != asset.byte_order || is_signed != asset.is_signed ||
       header != asset.header || dither != asset.dither || strcmp(acodec, asset.acodec)))
    return 0;
  if (test_video &&
      (layers != asset.layers || frame_rate != asset.frame_rate ||
       interlace_autofix != asset.interlace_autofix || interlace_mode != asset.interlace_mode ||
       interlace_fixmethod != asset.interlace_fixmethod || width != asset.width ||
       height != asset.height || strcmp(vcodec, asset.vcodec) ||
       strcmp(reel_name, asset.reel_name) || reel_number != asset.reel_number ||
       tcstart != asset.tcstart || tcend != asset.tcend || tcformat != asset.tcformat))
    return 0;
  return 1;
}

double Asset::total_length_framealigned(double fps) const {
  if (video_data && audio_data) {
    double audio = floor((double)audio_length / sample_rate * fps) / fps;
    double video = floor(fps * video_length / frame_rate) / fps;
    return audio < video ? audio : video;
  }
  if (video_data) return video_length / frame_rate;
  if (audio_data) return (double)audio_length / sample_rate;
  return NAN;
}

const char *Asset::get_compression_text(int audio, int video) const {
  int has_codecs = format == FILE_MOV || format == FILE_AVI;
  if (audio) return has_codecs && acodec[0] ? codec_title(acodec) : nullptr;
  if (video) return has_codecs && vcodec[0] ? codec_title(vcodec) : nullptr;
  return nullptr;
}

int64_t Asset::get_index_offset(int channel) const {
  if (channel < 0 || channel >= channels || channel >= index_channels) return 0;
  return index_offsets[channel];
}

int64_t Asset::get_index_size(int channel) const {
  if (channel < 0 || channel >= channels || channel >= index_channels) return 0;
  return index_sizes[channel];
}

void Asset::set_timecode(const char *text, int format, int end) {
  // Two digits each at 0-1, 3-4 and 6-7; a short text gives what it holds.
  int fields[3] = {0, 0, 0};
  size_t len = strlen(text);
  for (int i = 0; i < 3; i++) {
    char digits[3] = {0, 0, 0};
    for (int j = 0; j < 2; j++) {
      size_t at = i * 3 + j;
      if (at < len) digits[j] = text[at];
    }
    fields[i] = atoi(digits);
  }
  int64_t frames = (int64_t)((fields[0] * 3600 + fields[1] * 60 + fields[2]) * frame_rate);
  if (end)
    tcend = frames;
  else
    tcstart = frames;
  tcformat = format;
}

void Asset::dump() const {
  printf("  asset::dump\n");
  printf("   %p %s\n", (void *)this, path);
  printf("   index_status %d\n", index_status);
  printf("   format %d\n", format);
  printf("   audio_data %d channels %d samplerate %d bits %d byte_order %d signed %d header %d "
         "dither %d acodec %s\n",
         audio_data, channels, sample_rate, bits, byte_order, is_signed, header, dither, acodec);
  printf("   audio_length %lld\n", (long long)audio_length);
  printf("   video_data %d layers %d framerate %f width %d height %d vcodec %s aspect "
         "ratio %f\n",
         video_data, layers, frame_rate, width, height, vcodec, aspect_ratio);
  printf("   video_length %lld\n", (long long)video_length);
  printf("   reel_name %s reel_number %d tcstart %lld tcend %lld tcf %d\n", reel_name,
         reel_number, (long long)tcstart, (long long)tcend, tcformat);
}

// XML

int Asset::write(FileXML *file, int include_index, const char *output_path) {
  FileSystem fs;
  char asset_directory[ASSET_TEXT_SIZE] = "";
  char output_directory[ASSET_TEXT_SIZE] = "";
  char new_path[ASSET_TEXT_SIZE];

  fs.extract_dir(asset_directory, path);
  if (output_path && output_path[0]) fs.extract_dir(output_directory, output_path);
  if (!strcmp(asset_directory, output_directory))
    fs.extract_name(new_path, path, 0);
  else
    copy_text(new_path, path);

  file->tag.set_title("ASSET");
  file->tag.set_property("SRC", new_path);
  file->append_tag();
  file->append_newline();

  // Folder names are the user's text: written as entities where needed, so
  // that a name with angle brackets reads back.
  file->tag.set_title("FOLDER");
  file->append_tag();
  file->encode_text(folder);
  file->tag.set_title("/FOLDER");
  file->append_tag();
  file->append_newline();

  file->tag.set_title("FORMAT");
  file->tag.set_property("TYPE", File::formattostr(format));
  file->tag.set_property("USE_HEADER", use_header);
  file->append_tag();
  file->tag.set_title("/FORMAT");
  file->append_tag();
  file->append_newline();

  file->tag.set_title(audio_data ? "AUDIO" : "AUDIO_OMIT");
  file->tag.set_property("CHANNELS", channels);
  file->tag.set_property("RATE", sample_rate);
  file->tag.set_property("BITS", bits);
  file->tag.set_property("BYTE_ORDER", byte_order);
  file->tag.set_property("SIGNED", is_signed);
  file->tag.set_property("HEADER", header);
  file->tag.set_property("DITHER", dither);
  if (acodec[0]) file->tag.set_property("ACODEC", acodec);
  file->tag.set_property("AUDIO_LENGTH", audio_length);
  file->append_tag();
  file->tag.set_title(audio_data ? "/AUDIO" : "/AUDIO_OMIT");
  file->append_tag();
  file->append_newline();

  char string[32];
  file->tag.set_title(video_data ? "VIDEO" : "VIDEO_OMIT");
  file->tag.set_property("HEIGHT", height);
  file->tag.set_property("WIDTH", width);
  file->tag.set_property("LAYERS", layers);
  file->tag.set_property("FRAMERATE", frame_rate);
  if (vcodec[0]) file->tag.set_property("VCODEC", vcodec);
  file->tag.set_property("VIDEO_LENGTH", video_length);
  file->tag.set_property("INTERLACE_AUTOFIX", interlace_autofix);
  ilacemode_to_xmltext(string, interlace_mode);
  file->tag.set_property("INTERLACE_MODE", string);
  ilacefixmethod_to_xmltext(string, interlace_fixmethod);
  file->tag.set_property("INTERLACE_FIXMETHOD", string);
  file->tag.set_property("REEL_NAME", reel_name);
  file->tag.set_property("REEL_NUMBER", reel_number);
  file->tag.set_property("TCSTART", tcstart);
  file->tag.set_property("TCEND", tcend);
  file->tag.set_property("TCFORMAT", tcformat);
  file->append_tag();
  file->tag.set_title(video_data ? "/VIDEO" : "/VIDEO_OMIT");
  file->append_tag();
  file->append_newline();

  if (include_index && index_status == INDEX_STATUS_READY) {
    file->tag.set_title("INDEX");
    file->tag.set_property("ZOOM", index_zoom);
    file->tag.set_property("BYTES", index_bytes);
    file->append_tag();
    file->append_newline();
    if (index_offsets) {
      for (int i = 0; i < channels; i++) {
        file->tag.set_title("OFFSET");
        file->tag.set_property("FLOAT", get_index_offset(i));
        file->append_tag();
        file->tag.set_title("/OFFSET");
        file->append_tag();
        file->tag.set_title("SIZE");
        file->tag.set_property("FLOAT", get_index_size(i));
        file->append_tag();
        file->tag.set_title("/SIZE");
        file->append_tag();
      }
    }
    file->append_newline();
    file->tag.set_title("/INDEX");
    file->append_tag();
    file->append_newline();
  }

  file->tag.set_title("/ASSET");
  file->append_tag();
  file->append_newline();
  return 0;
}

int Asset::read(FileXML *file, int expand_relative) {
  // A bare name is relative to the file the XML came from; XML from a
  // string (clipboard, undo) keeps it as it is.
  if (expand_relative && path[0] && !strchr(path, '/') && file->filename[0]) {
    FileSystem fs;
    char directory[ASSET_TEXT_SIZE] = "";
    char name[ASSET_TEXT_SIZE];
    char new_path[ASSET_TEXT_SIZE];
    copy_text(name, path);
    fs.extract_dir(directory, file->filename);
    if (!fs.join_names(new_path, directory, name)) copy_text(path, new_path);
  }

  char string[ASSET_TEXT_SIZE];
  while (!file->read_tag()) {
    XMLTag &tag = file->tag;
    if (tag.title_is("/ASSET")) break;

    if (tag.title_is("AUDIO") || tag.title_is("AUDIO_OMIT")) {
      if (tag.title_is("AUDIO")) audio_data = 1;
      channels = sane_channels(tag.get_property("CHANNELS", (int32_t)2));
      if (!sample_rate) sample_rate = tag.get_property("RATE", (int32_t)44100);
      bits = tag.get_property("BITS", (int32_t)16);
      byte_order = tag.get_property("BYTE_ORDER", (int32_t)1);
      is_signed = tag.get_property("SIGNED", (int32_t)1);
      header = tag.get_property("HEADER", (int32_t)0);
      dither = tag.get_property("DITHER", (int32_t)0);
      audio_length = tag.get_property("AUDIO_LENGTH", (int64_t)0);
      acodec[0] = 0;
      tag.get_property("ACODEC", acodec);
      if (!video_data) {
        tcstart = 0;
        tcend = audio_length;
        tcformat = 0;
      }
    } else if (tag.title_is("FORMAT")) {
      const char *type = tag.get_property("TYPE");
      if (type) {
        tag.get_property("TYPE", string);
        format = File::strtoformat(string);
      } else {
        format = FILE_UNKNOWN;
      }
      use_header = tag.get_property("USE_HEADER", (int32_t)use_header);
    } else if (tag.title_is("FOLDER")) {
      copy_text(folder, file->read_text());
    } else if (tag.title_is("VIDEO") || tag.title_is("VIDEO_OMIT")) {
      if (tag.title_is("VIDEO")) video_data = 1;
      height = tag.get_property("HEIGHT", (int32_t)height);
      width = tag.get_property("WIDTH", (int32_t)width);
      layers = tag.get_property("LAYERS", (int32_t)layers);
      if (!frame_rate) frame_rate = tag.get_property("FRAMERATE", frame_rate);
      vcodec[0] = 0;
      tag.get_property("VCODEC", vcodec);
      video_length = tag.get_property("VIDEO_LENGTH", (int64_t)0);
      interlace_autofix = tag.get_property("INTERLACE_AUTOFIX", (int32_t)0);
      string[0] = 0;
      tag.get_property("INTERLACE_MODE", string);
      interlace_mode =
          ilacemode_from_xmltext(tag.get_property("INTERLACE_MODE") ? string : nullptr,
                                 GX_ILACE_NOTINTERLACED);
      string[0] = 0;
      tag.get_property("INTERLACE_FIXMETHOD", string);
      interlace_fixmethod = ilacefixmethod_from_xmltext(string, GX_ILACEFIX_DO_NOTHING);
      tag.get_property("REEL_NAME", reel_name);
      reel_number = tag.get_property("REEL_NUMBER", (int32_t)reel_number);
      tcstart = tag.get_property("TCSTART", (int64_t)tcstart);
      tcend = tag.get_property("TCEND", (int64_t)tcend);
      tcformat = tag.get_property("TCFORMAT", (int32_t)tcformat);
    } else if (tag.title_is("INDEX")) {
      read_index(file);
    }
  }
  return 0;
}

int Asset::read_index(FileXML *file) {
  channels = sane_channels(channels);
  allocate_index_arrays(channels);
  index_zoom = file->tag.get_property("ZOOM", (int64_t)1);
  index_bytes = file->tag.get_property("BYTES", (int64_t)0);

  int current_offset = 0;
  int current_size = 0;
  while (!file->read_tag()) {
    XMLTag &tag = file->tag;
    if (tag.title_is("/INDEX")) break;
    if (tag.title_is("OFFSET")) {
      if (current_offset < index_channels)
        index_offsets[current_offset++] = tag.get_property("FLOAT", (int64_t)0);
    } else if (tag.title_is("SIZE")) {
      if (current_size < index_channels)
        index_sizes[current_size++] = tag.get_property("FLOAT", (int64_t)0);
    }
  }
  return 0;
}

// Stores a 64-bit value little-endian, whatever the machine's byte order.
static void put_le64(unsigned char *out, uint64_t value) {
  for (int i = 0; i < 8; i++) out[i] = (unsigned char)(value >> (8 * i));
}

int Asset::write_index(const char *path, int data_bytes) {
  FILE *file = fopen(path, "wb");
  if (!file) {
    printf("Asset::write_index Couldn't write index file %s to disk.\n", path);
  } else {
    unsigned char offset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    fwrite(offset, 8, 1, file);

    index_status = INDEX_STATUS_READY;
    FileXML xml;
    write(&xml, 1, "");
    xml.terminate_string();
    xml.write_to_file(file);

    index_start = ftell(file);
    put_le64(offset, (uint64_t)index_start);
    fseek(file, 0, SEEK_SET);
    fwrite(offset, 8, 1, file);
    fseek(file, index_start, SEEK_SET);
    if (index_buffer && data_bytes > 0) fwrite(index_buffer, data_bytes, 1, file);
    fclose(file);
  }

  // The next user reads the file back, which makes the index ready again.
  index_status = INDEX_STATUS_UNTESTED;
  index_end = audio_length;
  old_index_end = 0;
  index_start = 0;
  return 0;
}

// Defaults

// The defaults key of NAME under PREFIX.
static char *defaults_key(char *out, const char *prefix, const char *name) {
  snprintf(out, 256, "%s%s", prefix ? prefix : "", name);
  return out;
}

void Asset::save_defaults(GX_Hash *defaults, const char *prefix, int do_format,
                          int do_compression, int do_path, int do_data_types, int do_bits) {
  char key[256];
  defaults->update(defaults_key(key, prefix, "PATH"), path);
  if (do_format) defaults->update(defaults_key(key, prefix, "FORMAT"), format);
  if (do_data_types) {
    defaults->update(defaults_key(key, prefix, "AUDIO"), audio_data);
    defaults->update(defaults_key(key, prefix, "VIDEO"), video_data);
  }
  if (do_compression) {
    defaults->update(defaults_key(key, prefix, "AUDIO_CODEC"), acodec);
    defaults->update(defaults_key(key, prefix, "VIDEO_CODEC"), vcodec);
    for (const auto &p : encoder_parameters) {
      defaults->update(defaults_key(key, prefix, p.key), this->*p.field);
      if (p.field == &Asset::jpeg_quality)
        defaults->update(defaults_key(key, prefix, "ASPECT_RATIO"), aspect_ratio);
    }
    defaults->update(defaults_key(key, prefix, "FORMAT_YUV_USE_PIPE"), use_pipe);
    defaults->update(defaults_key(key, prefix, "FORMAT_YUV_PIPE"), pipe);
  }
  if (do_bits) {
    defaults->update(defaults_key(key, prefix, "BITS"), bits);
    defaults->update(defaults_key(key, prefix, "DITHER"), dither);
    defaults->update(defaults_key(key, prefix, "SIGNED"), is_signed);
    defaults->update(defaults_key(key, prefix, "BYTE_ORDER"), byte_order);
  }
  defaults->update(defaults_key(key, prefix, "REEL_NAME"), reel_name);
  defaults->update(defaults_key(key, prefix, "REEL_NUMBER"), reel_number);
  defaults->update(defaults_key(key, prefix, "TCSTART"), (long long)tcstart);
  defaults->update(defaults_key(key, prefix, "TCEND"), (long long)tcend);
  defaults->update(defaults_key(key, prefix, "TCFORMAT"), tcformat);
}

void Asset::load_defaults(GX_Hash *defaults, const char *prefix, int do_format,
                          int do_compression, int do_path, int do_data_types, int do_bits) {
  char key[256];
  if (do_path) defaults->get(defaults_key(key, prefix, "PATH"), path);
  if (do_compression) {
    defaults->get(defaults_key(key, prefix, "AUDIO_CODEC"), acodec);
    defaults->get(defaults_key(key, prefix, "VIDEO_CODEC"), vcodec);
  }
  if (do_format) format = defaults->get(defaults_key(key, prefix, "FORMAT"), format);
  if (do_data_types) {
    audio_data = defaults->get(defaults_key(key, prefix, "AUDIO"), 1);
    video_data = defaults->get(defaults_key(key, prefix, "VIDEO"), 1);
  }
  if (do_bits) {
    bits = defaults->get(defaults_key(key, prefix, "BITS"), 16);
    dither = defaults->get(defaults_key(key, prefix, "DITHER"), 0);
    is_signed = defaults->get(defaults_key(key, prefix, "SIGNED"), 1);
    byte_order = defaults->get(defaults_key(key, prefix, "BYTE_ORDER"), 1);
  }
  for (const auto &p : encoder_parameters)
    this->*p.field = defaults->get(defaults_key(key, prefix, p.key), this->*p.field);
  aspect_ratio = defaults->get(defaults_key(key, prefix, "ASPECT_RATIO"), aspect_ratio);
  use_pipe = defaults->get(defaults_key(key, prefix, "FORMAT_YUV_USE_PIPE"), use_pipe);
  defaults->get(defaults_key(key, prefix, "FORMAT_YUV_PIPE"), pipe);
  defaults->get(defaults_key(key, prefix, "REEL_NAME"), reel_name);
  reel_number = defaults->get(defaults_key(key, prefix, "REEL_NUMBER"), reel_number);
  tcstart = defaults->get(defaults_key(key, prefix, "TCSTART"), (long long)tcstart);
  tcend = defaults->get(defaults_key(key, prefix, "TCEND"), (long long)tcend);
  tcformat = defaults->get(defaults_key(key, prefix, "TCFORMAT"), tcformat);

  interlace_autofix = GX_ILACEAUTOFIX_AUTOMATIC;
  interlace_mode = GX_ILACE_UNKNOWN;
  interlace_fixmethod = GX_ILACEFIX_SHIFT_UPONE;
}
