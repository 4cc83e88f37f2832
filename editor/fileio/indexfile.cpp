/*
 * Reduces a media file's audio to high/low pairs, stores them in an index file and reads them
 * back. create_index writes the file; open_index later accepts it only after checking its times,
 * header, preamble and channel ranges, and leaves it open for read_entries. Builder, reader and
 * delete_index each derive the file's name from the asset's path through get_index_filename, so a
 * change there orphans existing indexes. The asset passed to open_index is borrowed and must
 * outlive its use here.
 */
#include "editor/fileio/indexfile.h"

#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"
#include "editor/model/filexml.h"
#include "editor/model/preferences.h"

// The asset XML of an index file is small; anything bigger is a broken file.
static const int64_t INDEX_MAX_HEADER = 16 << 20;

// Takes the last byte first so that the first ends up lowest, whatever the machine's byte order:
// the hex bytes 10 27 00 00 give 0x2710, which is 10000.
static uint64_t get_le(const unsigned char *in, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; i--) value = (value << 8) | in[i];
  return value;
}

static void put_le(unsigned char *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out[i] = (unsigned char)(value >> (8 * i));
}

// The bits go through memcpy because reading them through a pointer of another type would break
// the aliasing rules.
static float float_from_le(const unsigned char *in) {
  uint32_t bits = (uint32_t)get_le(in, 4);
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

static void float_to_le(unsigned char *out, float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  put_le(out, bits, 4);
}

IndexFile::IndexFile(Preferences *preferences) {
  this->preferences = preferences;
  asset = nullptr;
  fd = nullptr;
  data_start = 0;
}

IndexFile::~IndexFile() { close_index(); }

void IndexFile::get_index_filename(char *source_name,
                                   const char *index_directory,
                                   char *index_filename, const char *path,
                                   const char *extension) {
  const char *name = strrchr(path, '/');
  name = name ? name + 1 : path;
  if (source_name) strcpy(source_name, name);
  // 64-bit FNV-1a of the whole path.
  uint64_t hash = 14695981039346656037ull;
  for (const char *p = path; *p; p++)
    hash = (hash ^ (unsigned char)*p) * 1099511628211ull;
  // An empty directory gets no slash, which keeps the name relative instead of putting it in the
  // root.
  const char *slash =
      index_directory[0] && index_directory[strlen(index_directory) - 1] != '/'
          ? "/"
          : "";
  // The name is cut to 200 bytes so that with the dot, 16 hash digits and ".idx" it takes at most
  // 221, under the usual limit of 255. Names cut alike still differ by the hash, which covers the
  // whole path.
  snprintf(index_filename, ASSET_TEXT_SIZE, "%s%s%.200s.%016llx%s",
           index_directory, slash, name, (unsigned long long)hash, extension);
}

void IndexFile::delete_index(Preferences *preferences, Asset *asset) {
  char source[ASSET_TEXT_SIZE], index[ASSET_TEXT_SIZE];
  get_index_filename(source, preferences->index_directory, index, asset->path);
  unlink(index);
}

int IndexFile::close_index() {
  if (fd) fclose(fd);
  fd = nullptr;
  asset = nullptr;
  return 0;
}

// The asset is changed only once every check has passed; a refused file leaves it as it was and
// this object closed. While the index is being built fd stays null, so read_entries gives 0.
int IndexFile::open_index(Asset *asset) {
  close_index();
  if (asset->index_status == INDEX_STATUS_BUILDING) {
    this->asset = asset;
    return 0;
  }
  char source[ASSET_TEXT_SIZE], path[ASSET_TEXT_SIZE];
  get_index_filename(source, preferences->index_directory, path, asset->path);
  struct stat media, index;
  if (stat(asset->path, &media) || stat(path, &index)) return 1;
  // Equal times pass, as they count whole seconds; the media size in the preamble catches a change
  // within that second if it altered the size.
  if (index.st_mtime < media.st_mtime) return 1;

  FILE *in = fopen(path, "rb");
  if (!in) return 1;
  unsigned char word[8];
  int64_t start = 0;
  // A short read leaves start at 0, and a value with its top bit set turns negative; the next test
  // refuses both.
  if (fread(word, 1, 8, in) == 8) start = (int64_t)get_le(word, 8);
  // The length comes from the file, so it is bounded before the text is allocated. Testing the
  // header limit first also keeps the sum after it from overflowing.
  if (start <= 8 || start - 8 > INDEX_MAX_HEADER ||
      start + INDEX_PREAMBLE_SIZE > index.st_size) {
    fclose(in);
    return 1;
  }
  std::string text((size_t)(start - 8), '\0');
  if (fread(&text[0], 1, text.size(), in) != text.size()) {
    fclose(in);
    return 1;
  }
  unsigned char preamble[INDEX_PREAMBLE_SIZE];
  if (fread(preamble, 1, INDEX_PREAMBLE_SIZE, in) != INDEX_PREAMBLE_SIZE ||
      memcmp(preamble, "VZIX", 4) || get_le(preamble + 4, 4) != INDEX_VERSION ||
      (int64_t)get_le(preamble + 8, 8) != (int64_t)media.st_size) {
    fclose(in);
    return 1;
  }

  FileXML xml;
  xml.read_from_string(text.c_str());
  Asset *described = new Asset;
  int found = 0;
  while (!xml.read_tag()) {
    if (xml.tag.title_is("ASSET")) {
      described->read(&xml, 0);
      found = 1;
      break;
    }
  }
  // The data must hold what the header says each channel has.
  int64_t floats = (index.st_size - start - INDEX_PREAMBLE_SIZE) / 4;
  int valid = found && described->index_zoom > 0 && described->channels > 0 &&
              described->index_offsets &&
              described->index_bytes == index.st_size - start;
  // Sizes must be even because entries are pairs. Subtracting the offset avoids an overflowing
  // sum: with 1000 floats, offset 600 and size 500 fail, since only 400 remain.
  for (int c = 0; valid && c < described->channels; c++) {
    int64_t offset = described->get_index_offset(c),
            size = described->get_index_size(c);
    if (offset < 0 || size < 0 || (size & 1) || offset > floats ||
        size > floats - offset)
      valid = 0;
  }
  if (!valid) {
    Garbage::delete_object(described);
    fclose(in);
    return 1;
  }
  // The asset keeps its own path whatever copy_format brings over from the index file.
  char keep_path[ASSET_TEXT_SIZE];
  strcpy(keep_path, asset->path);
  asset->copy_format(described, 1);
  strcpy(asset->path, keep_path);
  asset->index_status = INDEX_STATUS_READY;
  asset->index_start = start;
  asset->index_buffer = nullptr;
  Garbage::delete_object(described);

  fd = in;
  this->asset = asset;
  data_start = start + INDEX_PREAMBLE_SIZE;
  return 0;
}

int64_t IndexFile::read_entries(int channel, int64_t first, int64_t count,
                                float *high_low) {
  if (!fd || !asset || channel < 0 || channel >= asset->channels || first < 0 ||
      count <= 0)
    return 0;
  // Index sizes count floats, two to an entry. With 100 entries, asking for 20 from entry 90 gives
  // 10.
  int64_t entries = asset->get_index_size(channel) / 2;
  if (first >= entries) return 0;
  count = std::min(count, entries - first);
  std::vector<unsigned char> bytes((size_t)count * 8);
  // For a channel at offset 200, entry 5 starts at float 210, 840 bytes after data_start.
  if (fseeko(fd,
             data_start + (asset->get_index_offset(channel) + first * 2) * 4,
             SEEK_SET) ||
      fread(bytes.data(), 1, bytes.size(), fd) != bytes.size())
    return 0;
  for (int64_t i = 0; i < count * 2; i++)
    high_low[i] = float_from_le(&bytes[i * 4]);
  return count;
}

int IndexFile::create_index(Asset *asset, File *source,
                            std::atomic<bool> *interrupt) {
  File own;
  File *file = source;
  if (!file) {
    if (own.open_file(preferences, asset, 1, 0)) return 1;
    file = &own;
  }
  Asset *info = file->asset;
  if (!info || !info->audio_data || info->channels <= 0 ||
      info->audio_length < 0)
    return 1;
  struct stat media;
  if (stat(asset->path, &media)) return 1;

  int channels = info->channels;
  int64_t length = info->audio_length;
  // The smallest power-of-two zoom whose index fits the preferred size.
  int64_t budget = std::max<int64_t>(preferences->index_size, 1024);
  // With 1000000 samples, 2 channels and a budget of 1048576 bytes, zoom 8 needs 2000016 bytes and
  // zoom 16 needs 1000016, so 16 is taken.
  int64_t zoom = 1;
  // Many channels of a short file may not fit at any zoom: one point each.
  while (zoom < length && (length / zoom + 1) * channels * 2 * 4 > budget)
    zoom *= 2;
  // Rounded up so that a last partial entry counts: 100 samples at zoom 16 make 7 entries, the
  // last covering 4 samples.
  int64_t entries = (length + zoom - 1) / zoom;

  std::vector<float> high_low((size_t)entries * 2 * channels);
  // A whole number of entries, so that none spans two reads; above zoom 65536 a block is a single
  // entry.
  const int64_t block = std::max<int64_t>(65536 / zoom, 1) * zoom;
  std::vector<double> samples(block);
  asset->index_status = INDEX_STATUS_BUILDING;
  for (int c = 0; c < channels; c++) {
    file->set_channel(c);
    file->set_audio_position(0, 0);
    for (int64_t position = 0; position < length; position += block) {
      // Tested once a block, so a stop waits for at most one read and its reduction.
      if (interrupt && *interrupt) {
        asset->index_status = INDEX_STATUS_UNTESTED;
        return 1;
      }
      int64_t len = std::min(block, length - position);
      file->set_audio_position(position, 0);
      if (file->read_samples(samples.data(), len, 0)) break;
      for (int64_t i = 0; i < len; i += zoom) {
        int64_t end = std::min(len, i + zoom);
        double high = samples[i], low = samples[i];
        for (int64_t j = i + 1; j < end; j++) {
          high = std::max(high, samples[j]);
          low = std::min(low, samples[j]);
        }
        int64_t entry = (position + i) / zoom;
        high_low[((size_t)c * entries + entry) * 2] = (float)high;
        high_low[((size_t)c * entries + entry) * 2 + 1] = (float)low;
      }
      // Progress within the current channel; it starts over with the next one.
      asset->index_end = position + len;
    }
  }

  // Includes the preamble, as open_index expects when it compares index_bytes with the file's
  // size.
  int64_t data_bytes = INDEX_PREAMBLE_SIZE + (int64_t)high_low.size() * 4;
  std::vector<unsigned char> data((size_t)data_bytes);
  memcpy(data.data(), "VZIX", 4);
  put_le(&data[4], INDEX_VERSION, 4);
  put_le(&data[8], (uint64_t)media.st_size, 8);
  for (size_t i = 0; i < high_low.size(); i++)
    float_to_le(&data[INDEX_PREAMBLE_SIZE + i * 4], high_low[i]);

  Asset *output = new Asset;
  output->copy_from(info, 0);
  strcpy(output->path, asset->path);
  output->index_zoom = zoom;
  output->index_bytes = data_bytes;
  output->allocate_index_arrays(channels);
  for (int c = 0; c < channels; c++) {
    output->index_offsets[c] = (int64_t)c * entries * 2;
    output->index_sizes[c] = entries * 2;
  }
  // Borrowed from the vector for the write only, and cleared before the asset is deleted so that
  // it does not go with it.
  output->index_buffer = (float *)data.data();

  char source_name[ASSET_TEXT_SIZE], path[ASSET_TEXT_SIZE];
  get_index_filename(source_name, preferences->index_directory, path,
                     asset->path);
  // Written beside its final name and renamed, so that no reader sees half
  // an index.
  mkdir(preferences->index_directory, 0755);
  std::string temp = std::string(path) + ".part";
  output->write_index(temp.c_str(), (int)data_bytes);
  output->index_buffer = nullptr;
  Garbage::delete_object(output);
  int result = rename(temp.c_str(), path) ? 1 : 0;
  if (result) unlink(temp.c_str());
  // Not marked ready here: open_index does that once it has checked the file.
  asset->index_status = INDEX_STATUS_UNTESTED;
  asset->index_end = length;
  return result;
}
