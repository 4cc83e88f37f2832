/*
 * Opens media files through a handler chosen by format, and passes reads and writes of samples and
 * frames to it, converting rates, sizes and colour models on the way. open_file works on a private
 * copy of the caller's asset: reading copies the found format back at once, while writing copies
 * the lengths back in close_file. Channel, layer and position are set first and the next read uses
 * them. Handler reads run under handler_lock, writes under write_lock, and the lists of decoded
 * frames are kept under cache_lock. A read-ahead thread can fill one of those lists, and rings of
 * buffers feed the write methods.
 */
#include "editor/fileio/file.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/fileio/filebase.h"
#include "editor/fileio/resample.h"
#include "editor/fileio/videoframepool.h"
#include "editor/formats/fileexr.h"
#include "editor/formats/filelist.h"
#include "editor/formats/filemov.h"
#include "editor/formats/filempeg.h"
#include "editor/formats/fileogg.h"
#include "editor/formats/filesndfile.h"
#include "editor/model/asset.h"
#include "editor/model/edits.h"
#include "movcore/quicktime.h"
#include "mpegstream/libpgst.h"

// Every format number with its display name and what it carries. The
// numbers are stored in project files: entries are only ever added.
static const struct FormatEntry {
  int format;
  // Also the key strtoformat looks up without regard to case, so no two entries may differ in case
  // alone: the first would win.
  const char *name;
  int audio;
  int video;
} format_table[] = {
    {FILE_PCM, "Raw PCM", 1, 0},
    {FILE_WAV, "Microsoft WAV", 1, 0},
    {FILE_MOV, "Movcore", 1, 1},
    {FILE_PNG, "PNG", 0, 1},
    {FILE_JPEG, "JPEG", 0, 1},
    {FILE_TIFF, "TIFF", 0, 1},
    {FILE_GIF, "GIF", 0, 1},
    {FILE_JPEG_LIST, "JPEG Sequence", 0, 1},
    {FILE_AU, "Sun/NeXT AU", 1, 0},
    {FILE_AIFF, "Apple/SGI AIFF", 1, 0},
    {FILE_SND, "SND", 1, 0},
    {FILE_AMPEG, "MPEG Audio", 1, 0},
    {FILE_AC3, "AC3", 1, 0},
    {FILE_VMPEG, "MPEG Video", 0, 1},
    {FILE_MPEG, "MPEG", 1, 1},
    {FILE_PNG_LIST, "PNG Sequence", 0, 1},
    {FILE_TGA_LIST, "TGA Sequence", 0, 1},
    {FILE_TGA, "TGA", 0, 1},
    {FILE_TIFF_LIST, "TIFF Sequence", 0, 1},
    {FILE_OGG, "Ogg Theora/Vorbis", 1, 1},
    {FILE_VORBIS, "Ogg Vorbis", 1, 0},
    {FILE_RAWDV, "Raw DV", 1, 1},
    {FILE_EXR, "EXR", 0, 1},
    {FILE_AVI, "Microsoft AVI", 1, 1},
    {FILE_EXR_LIST, "EXR Sequence", 0, 1},
    {FILE_YUV, "YUV4MPEG Stream", 0, 1},
    {FILE_CR2, "Raw Camera", 0, 1},
    {FILE_GIF_LIST, "GIF Sequence", 0, 1},
    {FILE_FLAC, "FLAC", 1, 0},
    {FILE_MKV, "Matroska", 1, 1},
    {FILE_WEBM, "WebM", 1, 1},
    {FILE_MP4, "MPEG-4", 1, 1},
    {FILE_FFMPEG, "FFMPEG", 1, 1},
};

// Gives null for a number that is not in the table; the callers turn that into "Unknown" or 0.
static const FormatEntry *find_format(int format) {
  for (const auto &entry : format_table)
    if (entry.format == format) return &entry;
  return nullptr;
}

const char *File::formattostr(int format) {
  const FormatEntry *entry = find_format(format);
  return entry ? entry->name : "Unknown";
}

// Render plug-ins add no formats of their own yet: the table names them all.
const char *File::formattostr(ArrayList<PluginServer *> *plugins, int format) {
  return formattostr(format);
}

// The whole name must match, case aside: "microsoft wav" gives FILE_WAV, but "wav" gives
// FILE_UNKNOWN, as do null and an empty string.
int File::strtoformat(const char *format) {
  if (!format) return FILE_UNKNOWN;
  // Names whose first letters differ are never the same, whatever their
  // case: most of the table is passed over without a comparison call.
  int first = tolower((unsigned char)format[0]);
  for (const auto &entry : format_table)
    if (tolower((unsigned char)entry.name[0]) == first &&
        !strcasecmp(entry.name, format))
      return entry.format;
  return FILE_UNKNOWN;
}

int File::strtoformat(ArrayList<PluginServer *> *plugins, const char *format) {
  return strtoformat(format);
}

// Plain bit counts and the BITS constants share one switch, so a new constant must not equal 8,
// 16, 24 or 32.
const char *File::bitstostr(int bits) {
  switch (bits) {
    case 8:
      return "8 Bit Linear";
    case 16:
      return "16 Bit Linear";
    case 24:
      return "24 Bit Linear";
    case 32:
      return "32 Bit Linear";
    case BITSADPCM:
      return "ADPCM";
    case BITSFLOAT:
      return "Float";
    case BITSULAW:
      return "u Law";
    case BITSIMA4:
      return "IMA 4";
  }
  return "Unknown";
}

int File::supports_audio(int format) {
  const FormatEntry *entry = find_format(format);
  return entry ? entry->audio : 0;
}

int File::supports_video(int format) {
  const FormatEntry *entry = find_format(format);
  return entry ? entry->video : 0;
}

// Needs no open file, only the asset's format. The EXR formats ask FileEXR here although
// new_handler opens them with FileList. A format without a case gets GX_RGB888.
int File::get_best_colormodel(Asset *asset, int driver) {
  switch (asset->format) {
    case FILE_MOV:
    case FILE_AVI:
      return FileMOV::get_best_colormodel(asset, driver);
    case FILE_MPEG:
      return FileMPEG::get_best_colormodel(asset, driver);
    case FILE_OGG:
      return GX_YUV420P;
    case FILE_PNG:
    case FILE_PNG_LIST:
    case FILE_JPEG:
    case FILE_JPEG_LIST:
    case FILE_TIFF:
    case FILE_TIFF_LIST:
    case FILE_TGA:
    case FILE_TGA_LIST:
      return FileList::get_best_colormodel(asset, driver);
    case FILE_EXR:
    case FILE_EXR_LIST:
      return FileEXR::get_best_colormodel(asset, driver);
  }
  return GX_RGB888;
}

int File::get_best_colormodel(int driver) {
  return asset ? get_best_colormodel(asset, driver) : GX_RGB888;
}

File::File() {
  asset = nullptr;
  file = nullptr;
  preferences = nullptr;
  caller_asset = nullptr;
  rd = wr = 0;
  current_layer = 0;
  current_frame = 0;
  current_channel = 0;
  current_sample = 0;
  base_position = 0;
  last_base_samplerate = 0;
  resampler = nullptr;
  resampler_float = nullptr;
  cache_frames = 0;
  video_thread_running = 0;
  cpus = 1;
  write_through = 0;
  video_frame_pool = nullptr;
  playback_preload = 0;
  playback_subtitle = -1;
  interpolate_raw = 1;
  white_balance_raw = 1;
  cache_age = 0;
  ahead_model = GX_RGB888;
  ahead_position = -1;
  ahead_layer = 0;
  ahead_quit = false;
  audio_buffer_size = 0;
  video_buffer_size = 0;
}

File::~File() {
  if (file) {
    close_file(0);
  } else {
    stop_audio_thread();
    stop_video_thread();
    cache_clear();
  }
  // After close_file both pointers are already null and these deletes do nothing; they matter when
  // no file was open.
  delete resampler;
  delete resampler_float;
}

// A count below 1 becomes 1, so cpus is at least one.
void File::set_processors(int cpus) { this->cpus = cpus > 0 ? cpus : 1; }

void File::set_write_through(int value) { write_through = value; }

// Set the pool before start_video_thread and keep it until the ring has stopped: frames are taken
// from it there, and delete_video_buffers gives them to whichever pool is set at that moment.
void File::set_video_frame_pool(VideoFramePool *pool) {
  video_frame_pool = pool;
}
void File::set_preload(int64_t size) { playback_preload = size; }
void File::set_subtitle(int value) { playback_subtitle = value; }
void File::set_interpolate_raw(int value) { interpolate_raw = value; }
void File::set_white_balance_raw(int value) { white_balance_raw = value; }

// Handlers are built on the member asset, so open_file must have made its copy first. A format can
// be named in format_table and still have no case here, such as FILE_GIF; it gives null and
// open_file fails.
FileBase *File::new_handler(int format) {
  switch (format) {
    case FILE_PCM:
    case FILE_WAV:
    case FILE_AU:
    case FILE_AIFF:
    case FILE_SND:
      return new FileSndFile(asset, this);
    case FILE_MOV:
    case FILE_AVI:
      return new FileMOV(asset, this);
    case FILE_MPEG:
      return new FileMPEG(asset, this);
    case FILE_OGG:
    case FILE_VORBIS:
      return new FileOGG(asset, this);
    case FILE_PNG:
    case FILE_PNG_LIST:
    case FILE_JPEG:
    case FILE_JPEG_LIST:
    case FILE_TIFF:
    case FILE_TIFF_LIST:
    case FILE_TGA:
    case FILE_TGA_LIST:
    case FILE_EXR:
    case FILE_EXR_LIST:
      return new FileList(asset, this);
  }
  return nullptr;
}

// stat follows symbolic links, so a link to an ordinary file counts, while a directory, a device
// or a null path does not.
bool File::is_regular(const char *path) {
  struct stat info;
  return path && !stat(path, &info) && S_ISREG(info.st_mode);
}

// A project file, as probe reports it: format numbers are all positive.
static const int PROBE_XML = -2;

// The format of the file at PATH from its first bytes; FILE_UNKNOWN when
// nothing here reads it, PROBE_XML for a project file, -1 when it cannot be
// read at all.
int File::probe(const char *path) {
  FILE *in = fopen(path, "rb");
  if (!in) return -1;
  unsigned char head[64];
  memset(head, 0, sizeof(head));
  // A short file leaves got below 64, so the comparisons below check got before they look at the
  // bytes.
  size_t got = fread(head, 1, sizeof(head), in);
  fclose(in);

  // A project file or a clipboard of one.
  const char *text = (const char *)head;
  if (got >= 5 && (!strncmp(text, "<?xml", 5) || !strncmp(text, "<EDL", 4)))
    return PROBE_XML;

  int list = FileList::check_sig(path, head, got);
  if (list) return list;
  // Bytes 4 to 7 of a RIFF file hold a size that differs from file to file, so only bytes 0 to 3
  // and 8 to 11 are compared.
  if (got >= 12 && !memcmp(head, "RIFF", 4) && !memcmp(head + 8, "WAVE", 4))
    return FILE_WAV;
  if (got >= 12 && !memcmp(head, "RF64", 4) && !memcmp(head + 8, "WAVE", 4))
    return FILE_WAV;
  if (got >= 12 && !memcmp(head, "FORM", 4) &&
      (!memcmp(head + 8, "AIFF", 4) || !memcmp(head + 8, "AIFC", 4)))
    return FILE_AIFF;
  // Files with this mark are reported as FILE_AU, never as FILE_SND.
  if (got >= 4 && !memcmp(head, ".snd", 4)) return FILE_AU;
  if (quicktime_check_sig(path)) {
    // WAVE files, which also start with RIFF, have returned above, so a RIFF file that
    // quicktime_check_sig accepts is taken as AVI.
    if (got >= 12 && !memcmp(head, "RIFF", 4)) return FILE_AVI;
    return FILE_MOV;
  }
  if (FileOGG::check_sig(head, got)) return FILE_OGG;
  if (pgst_check_sig(path)) return FILE_MPEG;
  return FILE_UNKNOWN;
}

// Can be called again on the same object: a file still open is closed first. When writing, the
// caller's asset must live until close_file, which stores the lengths in it. After a failure both
// file and asset are null, so later reads and writes return an error instead of reaching a
// handler.
int File::open_file(Preferences *preferences, Asset *asset, int rd, int wr,
                    int64_t base_samplerate, float base_framerate) {
  if (file) close_file(0);
  open_warning.clear();
  this->preferences = preferences;
  this->rd = rd;
  this->wr = wr;
  caller_asset = asset;

  // Only plain reading checks the path and probes the content. With wr set, the asset's own format
  // number chooses the handler and no file has to exist yet.
  int format = asset->format;
  // A sequence written without a list file has no file at its own path:
  // its frames are named from the path and read by number.
  if (rd && !wr && FileList::is_numbered(asset)) {
  } else if (rd && !wr && !is_regular(asset->path)) {
    return FILE_NOT_FOUND;
  } else if (rd && !wr) {
    // Raw PCM has no signature: it is read as what the asset says.
    if (format != FILE_PCM) {
      int found = probe(asset->path);
      if (found == PROBE_XML) return FILE_IS_XML;
      if (found < 0) return FILE_NOT_FOUND;
      if (found == FILE_UNKNOWN) return FILE_UNRECOGNIZED_CODEC;
      format = found;
    }
  }

  // The parameter hides the member of the same name; this-> picks the private copy, which the
  // handler can change without touching the caller's asset.
  this->asset = new Asset;
  this->asset->copy_from(asset, 1);
  this->asset->format = format;
  file = new_handler(format);
  if (!file) {
    Garbage::delete_object(this->asset);
    this->asset = nullptr;
    // With no handler, reading reports an unrecognized codec, while writing reports
    // FILE_NOT_FOUND.
    return rd && !wr ? FILE_UNRECOGNIZED_CODEC : FILE_NOT_FOUND;
  }
  if (file->open_file(rd, wr)) {
    delete file;
    file = nullptr;
    Garbage::delete_object(this->asset);
    this->asset = nullptr;
    return FILE_NOT_FOUND;
  }

  // The probed format can differ from the one the caller had set, so the caller's asset takes over
  // what was found. For writing, the caller's choice stands.
  if (rd && !wr) asset->copy_format(this->asset, 0);
  current_layer = 0;
  current_frame = 0;
  current_channel = 0;
  current_sample = 0;
  base_position = 0;
  last_base_samplerate = 0;
  return FILE_OK;
}

// The threads stop first because they still use the handler and the asset released below. A
// nonzero ignore_thread skips that, so the caller must then have stopped them already. The result
// is that of the handler's close, or 0 when nothing was open.
int File::close_file(int ignore_thread) {
  if (!ignore_thread) {
    stop_audio_thread();
    stop_video_thread();
  }
  int result = 0;
  if (file) {
    {
      // A decode in progress finishes before the handler goes; one that waits for the lock then
      // finds file null and gives up.
      std::lock_guard<std::recursive_mutex> guard(handler_lock);
      result = file->close_file();
      delete file;
      file = nullptr;
    }
    // The write methods count lengths in the private copy, so the caller's asset learns them only
    // here, before the copy is released.
    if (wr && caller_asset && asset) {
      caller_asset->audio_length = asset->audio_length;
      caller_asset->video_length = asset->video_length;
    }
  }
  cache_clear();
  delete resampler;
  resampler = nullptr;
  delete resampler_float;
  resampler_float = nullptr;
  if (asset) Garbage::delete_object(asset);
  asset = nullptr;
  caller_asset = nullptr;
  return result;
}

// Audio

int File::set_channel(int channel) {
  if (!asset || channel < 0 || channel >= asset->channels) return 1;
  current_channel = channel;
  return 0;
}

// The position counts samples at the caller's rate, and a negative one becomes 0. For a 44100 Hz
// file and a base rate of 48000, position 48000 sets current_sample to 44100 while base_position
// stays 48000.
int File::set_audio_position(int64_t position, float base_samplerate) {
  if (!asset) return 1;
  if (position < 0) position = 0;
  base_position = position;
  if (base_samplerate > 0 && asset->sample_rate > 0 &&
      (int64_t)base_samplerate != asset->sample_rate) {
    // Remembering the rate lets the next read_samples use base_position as given. Otherwise it
    // would be worked out from the truncated file position: 100 at 48000 becomes 91 at 44100, and
    // going back gives 99, one sample early.
    last_base_samplerate = (int64_t)base_samplerate;
    current_sample =
        (int64_t)((double)position * asset->sample_rate / base_samplerate);
  } else {
    last_base_samplerate = asset->sample_rate;
    current_sample = position;
  }
  return 0;
}

// Converts the file position, not base_position, and rounds to the nearest sample. A base rate of
// zero or less gives the file's own count.
int64_t File::get_audio_position(int64_t base_samplerate) {
  if (!asset) return 0;
  if (base_samplerate > 0 && asset->sample_rate > 0 &&
      base_samplerate != asset->sample_rate)
    return (int64_t)((double)current_sample * base_samplerate /
                         asset->sample_rate +
                     0.5);
  return current_sample;
}

int64_t File::get_audio_length(int64_t base_samplerate) {
  if (!asset) return 0;
  if (base_samplerate > 0 && asset->sample_rate > 0 &&
      base_samplerate != asset->sample_rate)
    return (int64_t)((double)asset->audio_length * base_samplerate /
                         asset->sample_rate +
                     0.5);
  return asset->audio_length;
}

// Gives samples without a copy when the handler can and no rate conversion is needed. Null means
// the caller should use read_samples; the position moves only on success, so that read starts at
// the same place.
const short *File::samples_in_place(int64_t len, int64_t base_samplerate,
                                    int &stride, double &scale) {
  if (!file || !asset || !asset->audio_data || len <= 0) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(handler_lock);
  if (!(base_samplerate <= 0 || asset->sample_rate <= 0 ||
        base_samplerate == asset->sample_rate))
    return nullptr;
  const short *samples = file->samples_in_place(current_sample, len,
                                                current_channel, stride, scale);
  if (!samples) return nullptr;
  current_sample += len;
  base_position = current_sample;
  return samples;
}

// Pass a null buffer to get floats: the samples are then read into a temporary of doubles and
// narrowed at the end. When buffer is given, buffer_float is left untouched.
int File::read_samples(double *buffer, int64_t len, int64_t base_samplerate,
                       float *buffer_float) {
  if (!file || !asset || !asset->audio_data || len < 0) return 1;
  if (len == 0) return 0;
  std::vector<double> float_temp;
  if (!buffer) {
    if (!buffer_float) return 1;
    float_temp.resize(len);
    buffer = float_temp.data();
  }

  int result = 0;
  // The converter calls back into this object while the lock is held, so the mutex has to be
  // recursive; a plain one would deadlock here.
  std::lock_guard<std::recursive_mutex> guard(handler_lock);
  if (base_samplerate <= 0 || asset->sample_rate <= 0 ||
      base_samplerate == asset->sample_rate) {
    result = file->read_samples(buffer, len, current_sample, current_channel);
    // The position moves on by len even when the handler reports an error, so the next read does
    // not repeat the same range.
    current_sample += len;
    base_position = current_sample;
  } else {
    // A change of base rate restarts the conversion from the file position.
    if (base_samplerate != last_base_samplerate)
      base_position = (int64_t)((double)current_sample * base_samplerate /
                                asset->sample_rate);
    // The converter reads the file at its own rate through this object,
    // which moves the positions; they are set again from the request.
    int64_t position = base_position;
    // A filled float_temp is the sign that the caller asked for floats. Each converter is made on
    // first use and kept until close_file, so it can carry its state from one read to the next.
    if (!float_temp.empty()) {
      if (!resampler_float)
        resampler_float = new Resample_float(this, asset->channels);
      resampler_float->resample(buffer, len, (int)asset->sample_rate,
                                (int)base_samplerate, current_channel,
                                current_sample, position);
    } else {
      if (!resampler) resampler = new Resample(this, asset->channels);
      resampler->resample(buffer, len, (int)asset->sample_rate,
                          (int)base_samplerate, current_channel, current_sample,
                          position);
    }
    base_position = position + len;
    last_base_samplerate = base_samplerate;
    // Worked out afresh from base_position instead of adding to the old value, so rounding does
    // not build up. At 48000 on a 44100 Hz file, base_position 1024 gives 940.8, stored as 940.
    current_sample =
        (int64_t)((double)base_position * asset->sample_rate / base_samplerate);
  }
  if (buffer_float && !float_temp.empty())
    for (int64_t i = 0; i < len; i++) buffer_float[i] = (float)buffer[i];
  return result;
}

// Video

int File::set_layer(int layer, int is_thread) {
  if (!asset || layer < 0 || layer >= asset->layers) return 1;
  current_layer = layer;
  return 0;
}

// Rounds to the nearest file frame: for a 24 fps file and a caller at 30 fps, position 11 gives
// 8.8 and so frame 9. The range is not checked here; read_frame refuses a position outside the
// file.
int File::set_video_position(int64_t position, float frame_rate,
                             int is_thread) {
  if (!asset) return 1;
  // From the caller's rate to the file's own.
  if (frame_rate > 0 && asset->frame_rate > 0 &&
      frame_rate != asset->frame_rate)
    position =
        (int64_t)((double)position * asset->frame_rate / frame_rate + 0.5);
  current_frame = position;
  return 0;
}

int64_t File::get_video_position(float base_framerate) {
  if (!asset) return 0;
  if (base_framerate > 0 && asset->frame_rate > 0 &&
      base_framerate != asset->frame_rate)
    return (int64_t)((double)current_frame * base_framerate /
                         asset->frame_rate +
                     0.5);
  return current_frame;
}

int64_t File::get_video_length(float base_framerate) {
  if (!asset) return 0;
  if (base_framerate > 0 && asset->frame_rate > 0 &&
      base_framerate != asset->frame_rate)
    return (int64_t)((double)asset->video_length * base_framerate /
                         asset->frame_rate +
                     0.5);
  return asset->video_length;
}

// The result has the file's own size and the model the handler chose for the one asked, so
// read_frame may still have to convert it. The caller owns the frame; null means there is no
// handler or the decode failed.
VFrame *File::decode_frame(int64_t position, int layer, int color_model) {
  std::lock_guard<std::recursive_mutex> guard(handler_lock);
  // Tested under the lock, since close_file can delete the handler while a caller waits for it.
  if (!file) return nullptr;
  int model = file->colormodel_supported(color_model);
  VFrame *frame = new VFrame(nullptr, asset->width, asset->height, model, -1);
  if (file->read_frame(frame, position, layer)) {
    delete frame;
    return nullptr;
  }
  frame->set_number(position);
  return frame;
}

// A frame read ahead leaves its list and is handed over as it is, while one from frame_cache stays
// there and is copied. Either way the caller must delete the result. The colour model is not
// compared, so a hit may need converting.
VFrame *File::cache_take(int64_t position, int layer) {
  std::lock_guard<std::mutex> guard(cache_lock);
  for (size_t i = 0; i < ahead.size(); i++) {
    if (ahead[i].position == position && ahead[i].layer == layer) {
      VFrame *frame = ahead[i].frame;
      ahead.erase(ahead.begin() + i);
      return frame;
    }
  }
  for (auto &entry : frame_cache) {
    if (entry.position == position && entry.layer == layer) {
      // A fresh age marks the entry as recently used, so purge_cache takes others before it.
      entry.age = ++cache_age;
      return new VFrame(*entry.frame);
    }
  }
  return nullptr;
}

// Stores a copy, because read_frame deletes its own frame afterwards. A position already held for
// that layer is left as it is. Nothing here limits the size: the list grows until purge_cache or
// cache_clear is called.
void File::cache_put(int64_t position, int layer, VFrame *frame) {
  std::lock_guard<std::mutex> guard(cache_lock);
  for (auto &entry : frame_cache)
    if (entry.position == position && entry.layer == layer) return;
  frame_cache.push_back({position, layer, new VFrame(*frame), ++cache_age});
}

void File::cache_clear() {
  std::lock_guard<std::mutex> guard(cache_lock);
  for (auto &entry : frame_cache) delete entry.frame;
  frame_cache.clear();
  for (auto &entry : ahead) delete entry.frame;
  ahead.clear();
}

// Drops one frame per call, the least recently used: of ages 3, 7 and 5 the one with 3 goes.
// Returns 1 when frame_cache is empty, which tells a caller in a loop to stop. Frames read ahead
// are not counted or dropped.
int File::purge_cache() {
  std::lock_guard<std::mutex> guard(cache_lock);
  if (frame_cache.empty()) return 1;
  auto oldest = std::min_element(
      frame_cache.begin(), frame_cache.end(),
      [](const CachedFrame &a, const CachedFrame &b) { return a.age < b.age; });
  delete oldest->frame;
  frame_cache.erase(oldest);
  return 0;
}

// Fills the caller's frame from the read-ahead list, the cache or a new decode, in that order.
// current_frame does not move, so reading the next frame takes another set_video_position.
int File::read_frame(VFrame *frame, int is_thread) {
  if (!file || !asset || !asset->video_data || !frame) return 1;
  // A length of zero sets no upper limit here, and a negative one marks a still image.
  if (current_frame < 0 ||
      (asset->video_length > 0 && current_frame >= asset->video_length))
    return 1;
  // A still image shows its one picture at every position.
  int64_t position = asset->video_length < 0 ? 0 : current_frame;
  int layer = current_layer;

  // A compressed frame is the stored one, for copying into an output
  // without decoding: neither cached nor converted.
  if (frame->get_color_model() == GX_COMPRESSED) {
    std::lock_guard<std::recursive_mutex> guard(handler_lock);
    // The test at the top ran without the lock, so file is checked again now that it is held.
    int result = file ? file->read_compressed_frame(frame, position, layer) : 1;
    if (!result) frame->set_number(position);
    return result;
  }

  VFrame *decoded = cache_take(position, layer);
  if (!decoded)
    decoded = decode_frame(position, layer, frame->get_color_model());
  if (!decoded) return 1;
  // The frame is kept as decoded, before any scaling or conversion, so one entry serves later
  // reads of other sizes and models.
  if (cache_frames) cache_put(position, layer, decoded);

  if (decoded->params_match(frame->get_w(), frame->get_h(),
                            frame->get_color_model()))
    frame->copy_from(decoded);
  else
    transfer_frame(frame, decoded);
  frame->set_number(position);
  delete decoded;

  // Tells the read-ahead thread where this read was and which model it wanted. Under the lock the
  // three values change together, and the wake makes it look again for missing frames.
  if (video_thread_running) {
    std::lock_guard<std::mutex> guard(cache_lock);
    ahead_model = frame->get_color_model();
    ahead_position = position;
    ahead_layer = layer;
    ahead_wake.notify_all();
  }
  return 0;
}

// The read-ahead thread keeps the next few frames after the last one read
// decoded, so that sequential playback finds them ready.
static const int READ_AHEAD_FRAMES = 4;

// Holds cache_lock except while it decodes or waits. Each pass picks the lowest missing frame of
// the window and drops those outside it: after a read of frame 10 it wants 11 to 14, and after a
// jump to 100 those four go and 101 comes next.
void File::read_ahead_loop() {
  std::unique_lock<std::mutex> guard(cache_lock);
  while (!ahead_quit) {
    int64_t next = -1;
    int layer = ahead_layer;
    int64_t last_read = ahead_position;
    for (int64_t p = last_read + 1; p <= last_read + READ_AHEAD_FRAMES; p++) {
      if (asset->video_length < 0 ||
          (asset->video_length > 0 && p >= asset->video_length))
        break;
      bool have = false;
      for (auto &entry : ahead)
        if (entry.position == p && entry.layer == layer) have = true;
      if (!have) {
        next = p;
        break;
      }
    }
    // Frames behind the reads are dropped.
    for (size_t i = 0; i < ahead.size();) {
      if (ahead[i].position <= last_read ||
          ahead[i].position > last_read + READ_AHEAD_FRAMES ||
          ahead[i].layer != layer) {
        delete ahead[i].frame;
        ahead.erase(ahead.begin() + i);
      } else {
        i++;
      }
    }
    if (next < 0) {
      ahead_wake.wait(guard);
      continue;
    }
    int model = ahead_model;
    // Released for the slow decode so that read_frame can go on taking frames, and so that
    // cache_lock is not held while decode_frame takes handler_lock.
    guard.unlock();
    VFrame *frame = decode_frame(next, layer, model);
    guard.lock();
    // A frame that does not decode is tried again after the next read.
    if (!frame) {
      // A stop that came during the decode has already sent its wake. Without this test the thread
      // would sleep through it and stop_video_thread would wait in join for good.
      if (!ahead_quit) ahead_wake.wait(guard);
      continue;
    }
    // The reads may have moved on during the decode. A frame that is then out of the window is
    // stored all the same and dropped on the next pass.
    ahead.push_back({next, layer, frame, 0});
  }
}

// Does nothing for FILE_CR2, without an asset, or when already running. Set the position and layer
// first, since reading ahead starts from them.
int File::start_video_decode_thread() {
  if (!asset || asset->format == FILE_CR2 || video_thread_running) return 0;
  ahead_quit = false;
  // One before the current frame, so that the first frame decoded is the current one: position 0
  // gives -1, and the window is 0 to 3.
  ahead_position = current_frame - 1;
  ahead_layer = current_layer;
  video_thread_running = 1;
  // Without a handler there is nothing to decode ahead yet.
  if (file && asset->video_data)
    ahead_thread = std::thread(&File::read_ahead_loop, this);
  return 0;
}

// Ends both kinds of video work: reading ahead and the ring of output buffers. With neither
// running it only returns 0.
int File::stop_video_thread() {
  if (video_thread_running) {
    {
      // Setting the flag under the lock keeps it from falling between the loop's test and its
      // wait. The lock is let go before the join, because the loop needs it to finish.
      std::lock_guard<std::mutex> guard(cache_lock);
      ahead_quit = true;
      ahead_wake.notify_all();
    }
    // The flag can be set with no thread behind it, when start_video_decode_thread found no
    // handler or no video.
    if (ahead_thread.joinable()) ahead_thread.join();
    video_thread_running = 0;
    std::lock_guard<std::mutex> guard(cache_lock);
    for (auto &entry : ahead) delete entry.frame;
    ahead.clear();
  }
  video_thread_running = 0;

  if (video_ring.running()) {
    video_ring.stop();
    delete_video_buffers();
  }
  return 0;
}

int File::set_cache_frames(int value) {
  cache_frames = value;
  return 0;
}

// The two locks are taken one after the other, never together. The answer is at least 0x100000
// bytes: a file using 300000 reports 1048576.
int64_t File::get_memory_usage() {
  int64_t result = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(handler_lock);
    if (file) result += file->get_memory_usage();
  }
  {
    std::lock_guard<std::mutex> guard(cache_lock);
    for (auto &entry : frame_cache) result += entry.frame->get_data_size();
    for (auto &entry : ahead) result += entry.frame->get_data_size();
  }
  return std::max<int64_t>(result, 0x100000);
}

// Writing

int File::write_samples(double **buffer, int64_t len) {
  if (!file || !wr || len < 0) return 1;
  // Audio and video can be written from different threads; this lock lets one of them into the
  // handler at a time.
  std::lock_guard<std::mutex> guard(write_lock);
  int result = file->write_samples(buffer, len);
  current_sample += len;
  asset->audio_length += len;
  return result;
}

// Frames are indexed by layer first, then by number within the buffer, and len counts the frames
// of one layer.
int File::write_frames(VFrame ***frames, int len) {
  if (!file || !wr || len < 0) return 1;
  // A recording's audio is written between its frames: the audio writer
  // never waits out a whole buffer of video, so its capture never waits
  // for a free buffer.
  if (write_through && len > 1) {
    // The split comes before write_lock is taken, because each call for a single frame takes that
    // lock itself and it is not recursive. With len 3, the last round points each layer at its
    // third frame. The first failure ends the loop.
    std::vector<VFrame **> one(std::max(asset->layers, 1));
    int result = 0;
    for (int i = 0; i < len && !result; i++) {
      for (size_t l = 0; l < one.size(); l++) one[l] = frames[l] + i;
      result = write_frames(one.data(), 1);
    }
    return result;
  }
  std::lock_guard<std::mutex> guard(write_lock);
  int result = file->write_frames(frames, len);
  current_frame += len;
  asset->video_length += len;
  return result;
}

// A size that differs from the output rules out copying at once; otherwise the handler decides
// from the source asset and position. Zero means the frame cannot be copied as stored.
int File::can_copy_from(Edit *edit, int64_t position, int output_w,
                        int output_h) {
  if (!file || !edit || !edit->asset) return 0;
  Asset *source = edit->asset;
  if (source->width != output_w || source->height != output_h) return 0;
  return file->can_copy_from(source, position);
}

// Needs a file open for writing and returns 1 otherwise, or when the ring already runs. Each
// buffer has one zeroed array per channel: 2 buffers of 48000 samples in stereo take 2 x 2 x 48000
// doubles, or 1536000 bytes.
int File::start_audio_thread(int64_t buffer_size, int ring_buffers) {
  if (audio_ring.running() || !file || !wr || buffer_size <= 0) return 1;
  if (ring_buffers < 1) ring_buffers = 1;
  int channels = std::max(asset->channels, 1);
  std::vector<double **> buffers;
  for (int i = 0; i < ring_buffers; i++) {
    double **buffer = new double *[channels];
    for (int c = 0; c < channels; c++) buffer[c] = new double[buffer_size]();
    buffers.push_back(buffer);
  }
  audio_buffer_size = buffer_size;
  audio_ring.start(std::move(buffers), buffer_size,
                   [this](double **buffer, int64_t len) {
                     return write_samples(buffer, len);
                   });
  return 0;
}

double **File::get_audio_buffer() { return audio_ring.get(); }

int File::write_audio_buffer(int64_t len) { return audio_ring.put(len); }

// Works out the channel count as start_audio_thread did, so the asset must still be there with the
// same channels; with too small a count some arrays would never be freed.
void File::delete_audio_buffers() {
  int channels = std::max(asset ? asset->channels : 1, 1);
  for (double **buffer : audio_ring.buffers()) {
    for (int c = 0; c < channels; c++) delete[] buffer[c];
    delete[] buffer;
  }
  audio_ring.buffers().clear();
}

// The ring stops before its buffers are freed, since its writing function still reads them.
// Returns the ring's result, or 0 when it was not running.
int File::stop_audio_thread() {
  if (!audio_ring.running()) return 0;
  int result = audio_ring.stop();
  delete_audio_buffers();
  return result;
}

// Makes ring_buffers x layers x buffer_size frames: 2 buffers of 10 frames for one layer are 20
// frames. With compressed set they start without a size or colour model. Returns 1 under the same
// conditions as start_audio_thread.
int File::start_video_thread(int64_t buffer_size, int color_model,
                             int ring_buffers, int compressed) {
  if (video_ring.running() || !file || !wr || buffer_size <= 0) return 1;
  if (ring_buffers < 1) ring_buffers = 1;
  int layers = std::max(asset->layers, 1);
  video_buffer_size = buffer_size;
  std::vector<VFrame ***> buffers;
  for (int i = 0; i < ring_buffers; i++) {
    VFrame ***buffer = new VFrame **[layers];
    for (int l = 0; l < layers; l++) {
      buffer[l] = new VFrame *[buffer_size];
      for (int64_t f = 0; f < buffer_size; f++) {
        VFrame *kept = video_frame_pool
                           ? video_frame_pool->take(
                                 asset->width, asset->height,
                                 compressed ? GX_COMPRESSED : color_model)
                           : nullptr;
        // A frame from the pool is used as it comes and skips the page touching below; when the
        // pool has none, a new frame is made.
        if (kept) {
          buffer[l][f] = kept;
          continue;
        }
        buffer[l][f] = compressed ? new VFrame
                                  : new VFrame(nullptr, asset->width,
                                               asset->height, color_model, -1);
        // The kernel gives memory its pages on first touch. A recording's
        // buffers (those kept in a pool) are touched here, before the
        // capture's clock runs, not by the first grabs; a render's stay
        // untouched until a frame is written into them (a direct copy
        // writes into none).
        if (video_frame_pool && !compressed && buffer[l][f]->get_data()) {
          unsigned char *data = buffer[l][f]->get_data();
          // One write every 4096 bytes reaches each page of that size: 1000000 bytes take 245
          // writes. This i hides the ring counter outside, which keeps its value.
          for (long i = 0; i < buffer[l][f]->get_data_size(); i += 4096)
            data[i] = 0;
        }
      }
    }
    buffers.push_back(buffer);
  }
  video_ring.start(std::move(buffers), buffer_size,
                   [this](VFrame ***buffer, int64_t len) {
                     return write_frames(buffer, (int)len);
                   });
  return 0;
}

VFrame ***File::get_video_buffer() { return video_ring.get(); }

int File::write_video_buffer(int64_t len) { return video_ring.put(len); }

int64_t File::video_buffers_handed() { return video_ring.handed(); }

int64_t File::video_buffers_written() { return video_ring.written(); }

// Uses the layer count and video_buffer_size that start_video_thread used, so it must run before
// close_file releases the asset. Frames go to the pool when one is set, where a later start can
// take them again; otherwise they are deleted.
void File::delete_video_buffers() {
  int layers = std::max(asset ? asset->layers : 1, 1);
  for (VFrame ***buffer : video_ring.buffers()) {
    for (int l = 0; l < layers; l++) {
      for (int64_t f = 0; f < video_buffer_size; f++) {
        if (video_frame_pool)
          video_frame_pool->give(buffer[l][f]);
        else
          delete buffer[l][f];
      }
      delete[] buffer[l];
    }
    delete[] buffer;
  }
  video_ring.buffers().clear();
}
