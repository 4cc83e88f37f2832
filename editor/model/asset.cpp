/*
 * Holds what is known about one media file and moves it between objects, project XML, the defaults
 * and the index file. Most fields are reached through the single list in asset_fields: walk
 * applies a copier, saver or loader to it, and walk_part restricts that to one XML element or to
 * the defaults. Path, folder and index state are handled by hand beside the list. The index arrays
 * belong to each asset, while index_buffer is a plain pointer that copies share. Writing an index
 * relies on index_status, since write leaves out the INDEX element unless the status is ready.
 */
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
#include "editor/model/assetfields.h"
#include "editor/model/edl.h"
#include "editor/model/filexml.h"

// Codec titles belong to the container library's codec registry; until it
// exists, every code stands as its own title, as an unknown code does there.
static const char *codec_title(const char *code) { return code; }

Asset::Asset() : ListItem<Asset>(), GarbageObject("Asset") { init_values(); }

Asset::Asset(const char *path) : ListItem<Asset>(), GarbageObject("Asset") {
  init_values();
  copy_field_text(this->path, path);
}

// init_values has to run before the assignment, because assigning frees the old index arrays and
// would otherwise delete uninitialized pointers.
Asset::Asset(const Asset &asset) : ListItem<Asset>(), GarbageObject("Asset") {
  init_values();
  *this = asset;
}

// index_buffer is not freed here, as other assets may hold the same pointer after update_index.
Asset::~Asset() { free_index_arrays(); }

void Asset::init_values() {
  path[0] = 0;
  copy_field_text(folder, "Media");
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
  copy_field_text(acodec, "twos");
  audio_length = 0;

  video_data = 0;
  layers = 0;
  frame_rate = 0;
  width = 0;
  height = 0;
  copy_field_text(vcodec, "yuv2");
  video_length = 0;
  aspect_ratio = -1;
  interlace_autofix = GX_ILACEAUTOFIX_AUTOMATIC;
  interlace_mode = GX_ILACE_UNKNOWN;
  interlace_fixmethod = GX_ILACEFIX_DO_NOTHING;

  // The table pairs a pointer to member with a start value, so a parameter added there gets its
  // start value without a change here.
  for (const auto &p : encoder_parameters) this->*p.field = p.value;
  use_pipe = 0;
  pipe[0] = 0;

  // These must be null before reset_index, which deletes whatever they point to.
  index_offsets = nullptr;
  index_sizes = nullptr;
  index_channels = 0;
  index_buffer = nullptr;
  reset_index();
  id = EDL::next_id();
  reset_timecode();
}

// index_channels drops to 0 together with the pointers. The getters test it before indexing, so
// they never reach a null array.
void Asset::free_index_arrays() {
  delete[] index_offsets;
  delete[] index_sizes;
  index_offsets = nullptr;
  index_sizes = nullptr;
  index_channels = 0;
}

// Replaces any earlier arrays. The new entries start at zero, so a channel that an index file does
// not mention reads as offset 0 and size 0. A count of 0 or less leaves no arrays at all.
void Asset::allocate_index_arrays(int count) {
  free_index_arrays();
  if (count <= 0) return;
  index_offsets = new int64_t[count]();
  index_sizes = new int64_t[count]();
  index_channels = count;
}

// Forgets the index. The arrays are freed, but index_buffer is only dropped, so whoever allocated
// it must still have its own pointer.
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
  copy_field_text(reel_name, "rel0000");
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

// Equal means the same path, format and stream settings. Two equal assets can still differ in
// folder, stream lengths, aspect ratio, encoder parameters and index state.
int Asset::operator==(const Asset &asset) const { return equivalent(asset, 1, 1); }

int Asset::operator!=(const Asset &asset) const { return !equivalent(asset, 1, 1); }

void Asset::copy_from(const Asset *asset, int do_index) {
  copy_location(asset);
  copy_format(asset, do_index);
}

void Asset::copy_location(const Asset *asset) {
  copy_field_text(path, asset->path);
  copy_field_text(folder, asset->folder);
}

template <class V>
static void walk(Asset *a, V &v) {
  // A field that is missing from this list is not copied by copy_format, nor saved or loaded with
  // the elements and defaults, unless it is handled by hand as the index fields are.
  asset_fields(a, v);
}

// The fields ELEMENT (or, for FieldPlan's KEYS, the defaults) takes, for
// walker V: replayed from a plan of the list, which is walked whole only
// when it cannot be replayed. An element's saver takes them in slot order
// and sets each attribute at once.
template <class V>
static void walk_part(Asset *a, V &v, int element, int slot_order = 0) {
  using Plan = FieldPlan<Asset, V>;
  auto *fields = planned_fields<V>(
      a, [](auto *asset, auto &walker) { walk(asset, walker); }, element, slot_order,
      {Plan::KEYS, ASSET_FORMAT_ELEMENT, ASSET_AUDIO_ELEMENT, ASSET_VIDEO_ELEMENT});
  // The walker already knows its element or key groups from its constructor, so the full walk
  // needs neither passed on.
  if (!fields) return walk(a, v);
  // The test is made at compile time because in_slot_order is called on the XML saver alone; other
  // walkers need not have it.
  if constexpr (std::is_same_v<V, FieldXmlSaver>) {
    if (slot_order) v.in_slot_order();
  }
  Plan::replay(*fields, a, v);
}

// With do_index 0 the target keeps its own index state and arrays and takes only the listed
// fields.
void Asset::copy_format(const Asset *asset, int do_index) {
  if (asset == this) return;
  if (do_index) update_index(asset);
  // The walk takes a non-const asset, so that one list can serve reading and writing; hence the
  // cast on the source.
  copy_fields(this, const_cast<Asset *>(asset), [](auto *a, auto &v) { walk(a, v); });
}

void Asset::update_index(const Asset *asset) {
  // Without this test, copying an asset to itself would free the arrays it is about to read.
  if (asset == this) return;
  index_status = asset->index_status;
  index_zoom = asset->index_zoom;
  index_start = asset->index_start;
  index_bytes = asset->index_bytes;
  index_end = asset->index_end;
  old_index_end = asset->old_index_end;

  // allocate_index_arrays frees too, but it is not reached when the source has no arrays, and old
  // offsets would then stay beside the new status.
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
  // Only the pointer is copied: both assets now refer to the same buffer.
  index_buffer = asset->index_buffer;
}

void Asset::update_path(const char *new_path) { copy_field_text(path, new_path); }

// Ignores case, whereas equivalent compares paths exactly: "/a/Clip.mov" matches "/a/clip.mov"
// here but not there.
int Asset::test_path(const char *path) const { return !strcasecmp(this->path, path); }

// Path and format always count; the audio and video settings count only when asked for. The reel
// and timecode fields belong to the video test, so an audio-only comparison ignores them.
int Asset::equivalent(const Asset &asset, int test_audio, int test_video) const {
  if (strcmp(path, asset.path) || format != asset.format) return 0;
  if (test_audio &&
      (channels != asset.channels || sample_rate != asset.sample_rate || bits != asset.bits ||
       byte_order != asset.byte_order || is_signed != asset.is_signed || header != asset.header ||
       dither != asset.dither || strcmp(acodec, asset.acodec)))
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

// With both streams, each length is cut down to whole frames at fps and the shorter one wins. At
// 25 fps, 100000 samples at 48000 Hz are 52.08 frames, so 52 / 25 = 2.08 seconds; 50 video frames
// at 25 give 2.0, which is returned. A single stream is returned without rounding. A stream that
// is present needs a nonzero rate, as the rate is a divisor.
double Asset::total_length_framealigned(double fps) const {
  if (video_data && audio_data) {
    double audio = floor((double)audio_length / sample_rate * fps) / fps;
    double video = floor(fps * video_length / frame_rate) / fps;
    return audio < video ? audio : video;
  }
  if (video_data) return video_length / frame_rate;
  if (audio_data) return (double)audio_length / sample_rate;
  // NAN is unequal to everything, itself included, so a caller has to test for it with isnan.
  return NAN;
}

// Null means there is no codec to name: a format other than MOV or AVI, an empty code, or neither
// stream asked for. If both are asked for, audio wins.
const char *Asset::get_compression_text(int audio, int video) const {
  int has_codecs = format == FILE_MOV || format == FILE_AVI;
  if (audio) return has_codecs && acodec[0] ? codec_title(acodec) : nullptr;
  if (video) return has_codecs && vcodec[0] ? codec_title(vcodec) : nullptr;
  return nullptr;
}

int64_t Asset::get_index_offset(int channel) const {
  // channels can change after the arrays were allocated, so the index is checked against the
  // allocated count as well.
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
      // Past the end of the text the digit stays 0, which atoi takes as the end of the number, so
      // an absent field counts as 0.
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
  printf(
      "   audio_data %d channels %d samplerate %d bits %d byte_order %d signed %d header %d "
      "dither %d acodec %s\n",
      audio_data, channels, sample_rate, bits, byte_order, is_signed, header, dither, acodec);
  printf("   audio_length %lld\n", (long long)audio_length);
  printf(
      "   video_data %d layers %d framerate %f width %d height %d vcodec %s aspect "
      "ratio %f\n",
      video_data, layers, frame_rate, width, height, vcodec, aspect_ratio);
  printf("   video_length %lld\n", (long long)video_length);
  printf("   reel_name %s reel_number %d tcstart %lld tcend %lld tcf %d\n", reel_name, reel_number,
         (long long)tcstart, (long long)tcend, tcformat);
}

// XML

// One element of the asset's attributes with its end tag.
static void write_element(Asset *a, FileXML *file, int element, const char *title,
                          const char *end_title) {
  file->tag.set_title(title);
  {
    // The block ends the saver's life before the tag is appended, so it can add nothing to a tag
    // that is already written.
    FieldXmlSaver saver(file, element);
    walk_part(a, saver, element, 1);
  }
  file->append_tag();
  file->tag.set_title(end_title);
  file->append_tag();
  file->append_newline();
}

// Takes the attributes from the tag the file has just read, so it must be called before the next
// read_tag.
static void read_element(Asset *a, FileXML *file, int element) {
  FieldXmlLoader loader(file, element);
  walk_part(a, loader, element);
}

// The SRC an asset is written with: its bare name when it lies in the
// directory of OUTPUT_PATH, else its path.
static void source_path(char (&new_path)[ASSET_TEXT_SIZE], const char *path,
                        const char *output_path) {
  // Without an output path only a directory of "" would be the same, and
  // an absolute path's directory is never "" (it keeps its leading slash),
  // nor is a relative one's once the working directory is put before it;
  // a name without a slash is its own bare name. Those need no look at the
  // disk or the working directory.
  int has_output = output_path && output_path[0];
  if (!has_output && (path[0] == '/' || !strchr(path, '/'))) {
    copy_field_text(new_path, path);
    return;
  }
  FileSystem fs;
  char asset_directory[ASSET_TEXT_SIZE] = "";
  char output_directory[ASSET_TEXT_SIZE] = "";
  fs.extract_dir(asset_directory, path);
  if (has_output) fs.extract_dir(output_directory, output_path);
  // With output "/proj/edit.xml", "/proj/clip.mov" is written as "clip.mov", while
  // "/media/clip.mov" keeps its full path. read puts the directory back in front of a bare name.
  if (!strcmp(asset_directory, output_directory))
    fs.extract_name(new_path, path, 0);
  else
    copy_field_text(new_path, path);
}

int Asset::write(FileXML *file, int include_index, const char *output_path) {
  char new_path[ASSET_TEXT_SIZE];
  source_path(new_path, path, output_path);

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

  write_element(this, file, ASSET_FORMAT_ELEMENT, "FORMAT", "/FORMAT");
  // The title carries the audio_data flag. An absent stream still gets an element, under the _OMIT
  // title, so its settings survive a save and load.
  write_element(this, file, ASSET_AUDIO_ELEMENT, audio_data ? "AUDIO" : "AUDIO_OMIT",
                audio_data ? "/AUDIO" : "/AUDIO_OMIT");
  write_element(this, file, ASSET_VIDEO_ELEMENT, video_data ? "VIDEO" : "VIDEO_OMIT",
                video_data ? "/VIDEO" : "/VIDEO_OMIT");

  // The caller may ask for the index, but only a finished one is written.
  if (include_index && index_status == INDEX_STATUS_READY) {
    file->tag.set_title("INDEX");
    file->tag.set_property("ZOOM", index_zoom);
    file->tag.set_property("BYTES", index_bytes);
    file->append_tag();
    file->append_newline();
    if (index_offsets) {
      // Runs over channels rather than the allocated count; the getters return 0 for a channel
      // that has no entry.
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

// Reads the elements up to the closing ASSET tag or the end of the text. SRC is not looked at
// here, so path must be set before the call. Unknown tags are passed over.
int Asset::read(FileXML *file, int expand_relative) {
  // A bare name is relative to the file the XML came from; XML from a
  // string (clipboard, undo) keeps it as it is.
  if (expand_relative && path[0] && !strchr(path, '/') && file->filename[0]) {
    FileSystem fs;
    char directory[ASSET_TEXT_SIZE] = "";
    char name[ASSET_TEXT_SIZE];
    char new_path[ASSET_TEXT_SIZE];
    copy_field_text(name, path);
    fs.extract_dir(directory, file->filename);
    // If the joined name cannot be made, path keeps its bare name.
    if (!fs.join_names(new_path, directory, name)) copy_field_text(path, new_path);
  }

  while (!file->read_tag()) {
    XMLTag &tag = file->tag;
    if (tag.title_is("/ASSET")) break;

    if (tag.title_is("AUDIO") || tag.title_is("AUDIO_OMIT")) {
      // The flag is only ever raised here. AUDIO_OMIT loads its settings and leaves audio_data as
      // it was.
      if (tag.title_is("AUDIO")) audio_data = 1;
      read_element(this, file, ASSET_AUDIO_ELEMENT);
      // Without video the timecode range is the audio length in samples. As write puts AUDIO
      // before VIDEO, a fresh asset passes through here even when a VIDEO element follows.
      if (!video_data) {
        tcstart = 0;
        tcend = audio_length;
        tcformat = 0;
      }
    } else if (tag.title_is("FORMAT")) {
      read_element(this, file, ASSET_FORMAT_ELEMENT);
    } else if (tag.title_is("FOLDER")) {
      copy_field_text(folder, file->read_text());
    } else if (tag.title_is("VIDEO") || tag.title_is("VIDEO_OMIT")) {
      if (tag.title_is("VIDEO")) video_data = 1;
      read_element(this, file, ASSET_VIDEO_ELEMENT);
    } else if (tag.title_is("INDEX")) {
      // The arrays are sized by channels, so AUDIO has to come before INDEX, which is the order
      // write uses.
      read_index(file);
    }
  }
  return 0;
}

int Asset::read_index(FileXML *file) {
  channels = (int)asset_detail::sane_channels(channels, 0);
  allocate_index_arrays(channels);
  index_zoom = file->tag.get_property("ZOOM", (int64_t)1);
  index_bytes = file->tag.get_property("BYTES", (int64_t)0);

  // OFFSET and SIZE tags alternate, so each kind has its own counter, and the nth tag of a kind
  // belongs to channel n. With two channels a third OFFSET is ignored, and a missing one leaves
  // the zero from the allocation.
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
  // The lowest byte goes first: 0x1234 is stored as 34 12 followed by six zero bytes.
  for (int i = 0; i < 8; i++) out[i] = (unsigned char)(value >> (8 * i));
}

// The file starts with eight bytes giving the position of the index data, then comes the asset's
// XML, then the data_bytes bytes of index_buffer. The state reset at the end happens whether or
// not the file could be opened.
int Asset::write_index(const char *path, int data_bytes) {
  FILE *file = fopen(path, "wb");
  if (!file) {
    printf("Asset::write_index Couldn't write index file %s to disk.\n", path);
  } else {
    // A placeholder, because the position of the data is known only once the XML has been written.
    unsigned char offset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    fwrite(offset, 8, 1, file);

    // Has to come before write, which would otherwise leave the INDEX element out.
    index_status = INDEX_STATUS_READY;
    FileXML xml;
    // With an empty output path an absolute SRC stays whole, so the index file does not depend on
    // its own directory to name the media.
    write(&xml, 1, "");
    xml.terminate_string();
    xml.write_to_file(file);

    // If the XML takes 1000 bytes, the data starts at 8 + 1000 = 1008, stored as f0 03 and six
    // zero bytes.
    index_start = ftell(file);
    put_le64(offset, (uint64_t)index_start);
    fseek(file, 0, SEEK_SET);
    fwrite(offset, 8, 1, file);
    // Filling in the placeholder left the position at byte 8; writing the data from there would
    // overwrite the XML.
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

// The groups of keys the defaults hold: the path always, and the encoder
// parameters with the codecs.
static unsigned saved_keys(int do_format, int do_compression, int do_data_types, int do_bits) {
  // do_compression brings in two groups, the codecs and the encoder parameters. With only
  // do_format set, the result is the path and format groups.
  return ASSET_PATH_KEYS | (do_format ? ASSET_FORMAT_KEYS : 0) |
         (do_data_types ? ASSET_DATA_TYPE_KEYS : 0) |
         (do_compression ? ASSET_CODEC_KEYS | ASSET_ENCODER_KEYS : 0) |
         (do_bits ? ASSET_BITS_KEYS : 0);
}

void Asset::save_defaults(GX_Hash *defaults, const char *prefix, int do_format, int do_compression,
                          int do_path, int do_data_types, int do_bits) {
  FieldSaver saver(defaults, prefix, saved_keys(do_format, do_compression, do_data_types, do_bits));
  walk_part(this, saver, FieldPlan<Asset, FieldSaver>::KEYS);
}

// The groups come from the same saved_keys call as in save_defaults, so a change to the selection
// reaches both forms.
void Asset::save_defaults_text(std::string &text, const char *prefix, int do_format,
                               int do_compression, int do_path, int do_data_types, int do_bits) {
  // The same keys as save_defaults; an asset's keys are all different.
  FieldLineSaver saver(text, prefix, saved_keys(do_format, do_compression, do_data_types, do_bits));
  walk_part(this, saver, FieldPlan<Asset, FieldLineSaver>::KEYS);
}

// Serves both load_defaults overloads, so a hash and a list of lines are read by the same rules.
// Unlike saving, loading respects do_path: without it the asset keeps its current path even though
// one was stored.
template <class Table>
static void load_keys(Asset *a, Table *table, const char *prefix, int do_format, int do_compression,
                      int do_path, int do_data_types, int do_bits) {
  // The encoder parameters are always read, whatever was saved.
  unsigned keys = (do_path ? ASSET_PATH_KEYS : 0) | (do_format ? ASSET_FORMAT_KEYS : 0) |
                  (do_data_types ? ASSET_DATA_TYPE_KEYS : 0) |
                  (do_compression ? ASSET_CODEC_KEYS : 0) | ASSET_ENCODER_KEYS |
                  (do_bits ? ASSET_BITS_KEYS : 0);
  FieldTableLoader<Table> loader(table, prefix, keys);
  walk_part(a, loader, FieldPlan<Asset, FieldTableLoader<Table>>::KEYS);

  // Set after the walk, so these win over any stored values. The fix method differs from the one
  // init_values gives, which is GX_ILACEFIX_DO_NOTHING.
  a->interlace_autofix = GX_ILACEAUTOFIX_AUTOMATIC;
  a->interlace_mode = GX_ILACE_UNKNOWN;
  a->interlace_fixmethod = GX_ILACEFIX_SHIFT_UPONE;
}

void Asset::load_defaults(GX_Hash *defaults, const char *prefix, int do_format, int do_compression,
                          int do_path, int do_data_types, int do_bits) {
  load_keys(this, defaults, prefix, do_format, do_compression, do_path, do_data_types, do_bits);
}

void Asset::load_defaults(DefaultsLines *lines, const char *prefix, int do_format,
                          int do_compression, int do_path, int do_data_types, int do_bits) {
  load_keys(this, lines, prefix, do_format, do_compression, do_path, do_data_types, do_bits);
}
