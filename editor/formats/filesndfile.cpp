/*
 * Reads and writes audio through libsndfile, handing samples to the editor as doubles, one channel
 * at a time. open_file sets up one of three ways in: callbacks that hide the header bytes of a raw
 * file, a descriptor this object owns, or a plain open by name. For reading it also picks the
 * sample type to fetch and, for suitable 16-bit WAV files, maps the file. read_samples then tries
 * the mapping first, next the block of interleaved frames left by an earlier read, and last
 * libsndfile itself. block_start and block_frames say what the block holds, and next_frame tracks
 * libsndfile's position, so code that moves that position must update it.
 */
#include "editor/formats/filesndfile.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "editor/fileio/file.h"
#include "editor/model/asset.h"

// Looked at only while a file is being opened, so a change affects files opened afterwards.
int FileSndFile::map_samples = 1;

FileSndFile::FileSndFile(Asset *asset, File *file) : FileBase(asset, file) {
  map_fd = -1;
  map_base = nullptr;
  map_length = 0;
  mapped = nullptr;
  fd = nullptr;
  memset(&info, 0, sizeof(info));
  raw_stream = nullptr;
  raw_offset = 0;
  raw_length = 0;
  block_start = 0;
  block_frames = 0;
  next_frame = -1;
  read_type = READ_DOUBLE;
  read_scale = 1;
}

// close_file resets each handle it releases, so this is harmless after an explicit close.
FileSndFile::~FileSndFile() { close_file(); }

// Headerless files skip the asset's header bytes through these: libsndfile
// sees the file from the first sample on.
sf_count_t FileSndFile::raw_get_filelen(void *user) {
  FileSndFile *self = (FileSndFile *)user;
  return self->raw_length;
}

sf_count_t FileSndFile::raw_seek(sf_count_t offset, int whence, void *user) {
  FileSndFile *self = (FileSndFile *)user;
  // Offsets seen by libsndfile count from the first byte after the header. With raw_offset 44 and
  // raw_length 1000, SEEK_END with -10 gives target 990, which is byte 1034 of the real file.
  int64_t target = offset;
  if (whence == SEEK_CUR) target += ftello(self->raw_stream) - self->raw_offset;
  if (whence == SEEK_END) target += self->raw_length;
  if (target < 0) target = 0;
  fseeko(self->raw_stream, target + self->raw_offset, SEEK_SET);
  return target;
}

sf_count_t FileSndFile::raw_read(void *ptr, sf_count_t count, void *user) {
  FileSndFile *self = (FileSndFile *)user;
  return fread(ptr, 1, count, self->raw_stream);
}

sf_count_t FileSndFile::raw_write(const void *ptr, sf_count_t count,
                                  void *user) {
  FileSndFile *self = (FileSndFile *)user;
  sf_count_t done = fwrite(ptr, 1, count, self->raw_stream);
  int64_t end = ftello(self->raw_stream) - self->raw_offset;
  // Writing over existing data leaves the length alone; only a write that ends past it extends it.
  self->raw_length = std::max<int64_t>(self->raw_length, end);
  return done;
}

sf_count_t FileSndFile::raw_tell(void *user) {
  FileSndFile *self = (FileSndFile *)user;
  return ftello(self->raw_stream) - self->raw_offset;
}

static int sample_subtype(Asset *asset) {
  switch (asset->bits) {
    // WAV holds 8-bit samples unsigned only, the others signed.
    case 8:
      return asset->format == FILE_WAV ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    case 16:
      return SF_FORMAT_PCM_16;
    case 24:
      return SF_FORMAT_PCM_24;
    case 32:
      return SF_FORMAT_PCM_32;
    case BITSFLOAT:
      return SF_FORMAT_FLOAT;
    case BITSULAW:
      return SF_FORMAT_ULAW;
    case BITSIMA4:
      return SF_FORMAT_IMA_ADPCM;
    case BITSADPCM:
      return SF_FORMAT_MS_ADPCM;
  }
  // Any other bit setting falls back to 16-bit.
  return SF_FORMAT_PCM_16;
}

// Gives 0 only for a container not listed here. A listed container combined with a coding it
// cannot hold still gives a nonzero word, which is why callers also run sf_format_check.
int FileSndFile::sndfile_format(Asset *asset) {
  int major = 0;
  switch (asset->format) {
    case FILE_WAV:
      major = SF_FORMAT_WAV;
      break;
    case FILE_AIFF:
      major = SF_FORMAT_AIFF;
      break;
    case FILE_AU:
    case FILE_SND:
      major = SF_FORMAT_AU;
      break;
    case FILE_PCM:
      major = SF_FORMAT_RAW;
      break;
    default:
      return 0;
  }
  int result = major | sample_subtype(asset);
  // 8-bit raw PCM is signed or unsigned as the asset says.
  if (asset->format == FILE_PCM && asset->bits == 8)
    result = major | (asset->is_signed ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_U8);
  // Raw data has no header to record its byte order, so the word must carry it; a nonzero
  // byte_order means little-endian.
  if (asset->format == FILE_PCM && asset->bits != 8)
    result |= asset->byte_order ? SF_ENDIAN_LITTLE : SF_ENDIAN_BIG;
  return result;
}

int FileSndFile::sample_format_writable(Asset *asset) {
  SF_INFO check = {};
  check.format = sndfile_format(asset);
  check.channels = asset->channels;
  // The rate does not decide the coding; any valid one will do.
  check.samplerate = 48000;
  return check.format && sf_format_check(&check);
}

// Roughly the inverse of sample_subtype. Doubles are reported as BITSFLOAT too, and codings not
// listed as 16 bits.
static int bits_of(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      return BITSFLOAT;
    case SF_FORMAT_ULAW:
      return BITSULAW;
    case SF_FORMAT_IMA_ADPCM:
      return BITSIMA4;
    case SF_FORMAT_MS_ADPCM:
      return BITSADPCM;
  }
  return 16;
}

// Expects a closed object, since the handles are overwritten without being released. Writing wins
// if wr is set. A failed open may leave handles behind; close_file, which the destructor also
// calls, releases them.
int FileSndFile::open_file(int rd, int wr) {
  memset(&info, 0, sizeof(info));
  if (wr) {
    info.format = sndfile_format(asset);
    info.channels = asset->channels;
    info.samplerate = asset->sample_rate;
    if (!info.format || !sf_format_check(&info)) {
      fprintf(stderr,
              "FileSndFile::open_file: %s cannot hold this sample format.\n",
              asset->path);
      return 1;
    }
    fd = sf_open(asset->path, SFM_WRITE, &info);
    if (!fd) {
      fprintf(stderr, "FileSndFile::open_file %s: %s\n", asset->path,
              sf_strerror(nullptr));
      return 1;
    }
    // Doubles beyond full scale are held at the integer limits instead of wrapping round to the
    // opposite sign.
    sf_command(fd, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    asset->audio_length = 0;
    return 0;
  }

  if (asset->format == FILE_PCM) {
    // A headerless file cannot state its own layout, so the asset must already hold a usable
    // channel count and rate.
    if (asset->channels <= 0 || asset->channels > ASSET_MAX_CHANNELS ||
        asset->sample_rate <= 0)
      return 1;
    raw_stream = fopen(asset->path, "rb");
    if (!raw_stream) return 1;
    struct stat st;
    if (fstat(fileno(raw_stream), &st)) return 1;
    // Clamped to the file, so raw_length cannot go negative: a negative header counts as 0, and
    // one of 500 bytes on a 300-byte file gives offset 300 and length 0.
    raw_offset = std::min<int64_t>(std::max(asset->header, 0), st.st_size);
    raw_length = st.st_size - raw_offset;
    fseeko(raw_stream, raw_offset, SEEK_SET);
    info.format = sndfile_format(asset);
    info.channels = asset->channels;
    info.samplerate = asset->sample_rate;
    SF_VIRTUAL_IO io = {raw_get_filelen, raw_seek, raw_read, raw_write,
                        raw_tell};
    fd = sf_open_virtual(&io, SFM_READ, &info, this);
  } else {
    // Opened here so that the samples can be found in the file after.
    int descriptor = open(asset->path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return 1;
    // SF_FALSE keeps the descriptor ours: sf_close leaves it open and close_file closes it.
    fd = sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE);
    if (fd) {
      map_fd = descriptor;
    } else {
      // libsndfile knows some files only by their name's extension.
      close(descriptor);
      // The failed attempt may have filled in some fields, and the next open needs a cleared
      // structure. On this path map_fd stays -1, so the file is not mapped.
      memset(&info, 0, sizeof(info));
      fd = sf_open(asset->path, SFM_READ, &info);
    }
  }
  if (!fd) return 1;
  // Block sizes, strides and sample offsets are all computed from the channel count, so a bad one
  // must stop here.
  if (info.channels <= 0 || info.channels > ASSET_MAX_CHANNELS ||
      info.samplerate <= 0)
    return 1;
  next_frame = 0;
  block_frames = 0;
  // libsndfile makes its doubles from these types by a power of two, so
  // reading the type and scaling it gives the same doubles from half or a
  // quarter of the memory, straight from the file.
  switch (info.format & SF_FORMAT_SUBMASK) {
    // libsndfile moves 8-bit samples into the high byte of a short, so one scale serves both
    // widths: an unsigned 8-bit 192 becomes 64 * 256 = 16384, and 16384 / 32768 = 0.5.
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
      read_type = READ_SHORT;
      read_scale = 1.0 / 0x8000;
      break;
    // 24-bit samples likewise fill the top of an int: 0x400000 arrives as 0x40000000, which scales
    // to 0.5.
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      read_type = READ_INT;
      read_scale = 1.0 / 0x80000000u;
      break;
    case SF_FORMAT_FLOAT:
      read_type = READ_FLOAT;
      read_scale = 1;
      break;
    default:
      read_type = READ_DOUBLE;
      read_scale = 1;
  }
  if (map_fd >= 0) map_file(map_fd);

  asset->audio_data = 1;
  asset->video_data = 0;
  asset->channels = info.channels;
  asset->sample_rate = info.samplerate;
  asset->audio_length = info.frames;
  // A raw file keeps the asset's own description; for the others the file's contents replace what
  // the asset said.
  if (asset->format != FILE_PCM) {
    asset->bits = bits_of(info.format);
    switch (info.format & SF_FORMAT_TYPEMASK) {
      case SF_FORMAT_WAV:
      case SF_FORMAT_WAVEX:
      case SF_FORMAT_RF64:
        asset->format = FILE_WAV;
        break;
      case SF_FORMAT_AIFF:
        asset->format = FILE_AIFF;
        break;
      case SF_FORMAT_AU:
        asset->format = FILE_AU;
        break;
    }
    int endian = info.format & SF_FORMAT_ENDMASK;
    // Outside WAV, a format word without an explicit little-endian flag counts as big-endian.
    asset->byte_order = asset->format == FILE_WAV || endian == SF_ENDIAN_LITTLE;
    asset->is_signed = (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_U8;
  }
  return 0;
}

// Leaves mapped null unless every test passes, and reads then go through libsndfile. Needs fd and
// info from a successful open on this same descriptor.
void FileSndFile::map_file(int descriptor) {
  unmap_file();
  int channels = info.channels;
  int64_t frames = info.frames;
  int type = info.format & SF_FORMAT_TYPEMASK;
  int endian = info.format & SF_FORMAT_ENDMASK;
  bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  // WAV is little-endian unless libsndfile says otherwise.
  bool host_order = (type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX ||
                     type == SF_FORMAT_RF64)
                        ? (endian == SF_ENDIAN_BIG ? !little : little)
                        : false;
  if (!map_samples || !host_order ||
      (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 || frames <= 0 ||
      (info.seekable == 0))
    return;
  int64_t width = (int64_t)channels * (int64_t)sizeof(short);
  // Where libsndfile puts the descriptor for a frame is where the frame
  // lies: the first, the second and the last must be a frame apart in a
  // line, or the samples are not stored plainly.
  auto offset_of = [&](int64_t frame) -> int64_t {
    if (sf_seek(fd, frame, SEEK_SET) != frame) return -1;
    return lseek(descriptor, 0, SEEK_CUR);
  };
  // Frame 0 is sought last so that an early return below leaves libsndfile at the start, matching
  // the next_frame of 0 set by open_file.
  int64_t last = offset_of(frames - 1);
  int64_t second = frames > 1 ? offset_of(1) : -1;
  int64_t start = offset_of(0);
  // For 16-bit stereo, width is 4: with the first frame at byte 44 and 1000 frames, the second
  // must be at 48 and the last at 44 + 999 * 4 = 4040.
  if (start < 0 || last != start + (frames - 1) * width ||
      (frames > 1 && second != start + width))
    return;
  struct stat st;
  // The file must really contain all the frames its header claims, and an odd start would misalign
  // the short pointer.
  if (fstat(descriptor, &st) || frames > (INT64_MAX - start) / width ||
      start + frames * width > (int64_t)st.st_size || start % 2)
    return;
  // Mapped from byte 0, because mmap takes only page-aligned offsets; the header is therefore part
  // of the length.
  int64_t length = start + frames * width;
  void *base =
      mmap(nullptr, (size_t)length, PROT_READ, MAP_SHARED, descriptor, 0);
  if (base == MAP_FAILED) return;
  const short *samples = (const short *)((const char *)base + start);
  // The first and the last frames as libsndfile reads them, as a check.
  int64_t check = std::min<int64_t>(frames, 64);
  std::vector<short> read((size_t)(check * channels));
  bool same = sf_seek(fd, 0, SEEK_SET) == 0 &&
              sf_readf_short(fd, read.data(), check) == check &&
              !memcmp(read.data(), samples, read.size() * sizeof(short)) &&
              sf_seek(fd, frames - check, SEEK_SET) == frames - check &&
              sf_readf_short(fd, read.data(), check) == check &&
              !memcmp(read.data(), samples + (frames - check) * channels,
                      read.size() * sizeof(short));
  // The comparison moved libsndfile's position, so the next read through it has to seek.
  next_frame = -1;
  if (!same) {
    munmap(base, (size_t)length);
    return;
  }
  map_base = base;
  map_length = length;
  mapped = samples;
}

void FileSndFile::unmap_file() {
  if (map_base) munmap(map_base, (size_t)map_length);
  map_base = nullptr;
  map_length = 0;
  mapped = nullptr;
}

// Touching mapped pages beyond the end of a shortened file raises SIGBUS, so the size is checked
// each time samples are requested. On a shrunken file this drops the mapping for good, which also
// invalidates pointers samples_in_place gave out earlier.
bool FileSndFile::mapping_valid() {
  if (!mapped) return false;
  struct stat st;
  if (!fstat(map_fd, &st) && (int64_t)st.st_size >= map_length) return true;
  unmap_file();
  return false;
}

int FileSndFile::close_file() {
  unmap_file();
  int result = 0;
  // libsndfile works through map_fd or raw_stream, so it must be closed before either of them.
  if (fd) result = sf_close(fd) ? 1 : 0;
  fd = nullptr;
  if (map_fd >= 0) close(map_fd);
  map_fd = -1;
  if (raw_stream) fclose(raw_stream);
  raw_stream = nullptr;
  // Clearing keeps the vectors' capacity, so get_memory_usage still counts it.
  block.clear();
  block_short.clear();
  block_int.clear();
  block_float.clear();
  block_frames = 0;
  next_frame = -1;
  return result;
}

namespace {
template <class T>
std::vector<T> &sized(std::vector<T> &block, int64_t len, int channels) {
  size_t size = (size_t)len * channels;
  // Only ever grows, so the vector's size does not tell how many frames are valid; block_frames
  // does.
  if (block.size() < size) block.resize(size);
  return block;
}

// One channel of interleaved FROM (STRIDE values a frame) scaled into TO;
// the plain run of a mono file vectorises.
template <class T>
void scale_channel(const T *from, int stride, double scale, double *to,
                   int64_t len) {
  if (stride == 1) {
    for (int64_t i = 0; i < len; i++) to[i] = (double)from[i] * scale;
  } else {
    for (int64_t i = 0; i < len; i++) to[i] = (double)from[i * stride] * scale;
  }
}
}  // namespace

// A successful read moves libsndfile's position; the caller updates next_frame and the block's
// range.
sf_count_t FileSndFile::read_block(int64_t len) {
  int channels = info.channels;
  switch (read_type) {
    case READ_SHORT:
      return sf_readf_short(fd, sized(block_short, len, channels).data(), len);
    case READ_INT:
      return sf_readf_int(fd, sized(block_int, len, channels).data(), len);
    case READ_FLOAT:
      return sf_readf_float(fd, sized(block_float, len, channels).data(), len);
  }
  return sf_readf_double(fd, sized(block, len, channels).data(), len);
}

void FileSndFile::convert_block(double *buffer, int64_t offset, int64_t len,
                                int channel) {
  int channels = info.channels;
  // Index of the channel's first sample: offset 10, channel 1 in stereo is 10 * 2 + 1 = 21.
  size_t first = (size_t)offset * channels + channel;
  switch (read_type) {
    case READ_SHORT:
      scale_channel(block_short.data() + first, channels, read_scale, buffer,
                    len);
      return;
    case READ_INT:
      scale_channel(block_int.data() + first, channels, read_scale, buffer,
                    len);
      return;
    case READ_FLOAT:
      scale_channel(block_float.data() + first, channels, read_scale, buffer,
                    len);
      return;
  }
  scale_channel(block.data() + first, channels, read_scale, buffer, len);
}

// Always fills the whole buffer once the arguments are accepted, with zeros where there is no
// data. Returns nonzero only for bad arguments, a failed seek or a short read; silence outside the
// file is not an error.
int FileSndFile::read_samples(double *buffer, int64_t len, int64_t position,
                              int channel) {
  if (!fd || channel < 0 || channel >= info.channels || len < 0) return 1;
  // Samples before the start and past the end read as silence.
  if (position < 0) {
    // Position -100 with len 256 writes 100 zeros, then reads 156 frames from 0. If the request
    // ends before the start, len drops to 0 and nothing is read.
    int64_t skip = std::min(-position, len);
    memset(buffer, 0, sizeof(double) * (size_t)skip);
    buffer += skip;
    len -= skip;
    position = 0;
  }
  // In a file of 1000 frames, 256 frames from 900 give 100 real ones and 156 zeros.
  int64_t available = position >= info.frames
                          ? 0
                          : std::min<int64_t>(len, info.frames - position);
  memset(buffer + available, 0, sizeof(double) * (size_t)(len - available));
  if (available == 0) return 0;
  len = available;

  int stride = 0;
  double scale = 0;
  if (const short *samples =
          samples_in_place(position, len, channel, stride, scale)) {
    scale_channel(samples, stride, scale, buffer, len);
    return 0;
  }

  // The block serves only requests that lie wholly inside it, typically the other channels over
  // the same range; a partial overlap is read again in full.
  if (position < block_start || position + len > block_start + block_frames) {
    // Emptied and marked unknown before anything can fail, so an error cannot leave old samples to
    // be taken for the new range.
    block_frames = 0;
    if (position != next_frame) {
      next_frame = -1;
      if (sf_seek(fd, position, SEEK_SET) < 0) {
        memset(buffer, 0, sizeof(double) * (size_t)len);
        return 1;
      }
    }
    sf_count_t got = read_block(len);
    if (got < 0) got = 0;
    block_start = position;
    block_frames = got;
    next_frame = got > 0 ? position + got : -1;
  }
  int64_t offset = position - block_start;
  // After a short read this is less than len: the frames that arrived are delivered, the rest are
  // zeroed and the call reports failure.
  int64_t have =
      std::max<int64_t>(0, std::min<int64_t>(len, block_frames - offset));
  convert_block(buffer, offset, have, channel);
  memset(buffer + have, 0, sizeof(double) * (size_t)(len - have));
  return have < len;
}

// Returns a pointer into the mapping, or null if the range is not wholly inside the file or
// nothing is mapped; stride and scale are set only on success. The pointer lasts until the file is
// unmapped, so callers must not keep it.
const short *FileSndFile::samples_in_place(int64_t position, int64_t len,
                                           int channel, int &stride,
                                           double &scale) {
  // Compared by subtraction because position + len could overflow.
  if (!mapped || channel < 0 || channel >= info.channels || position < 0 ||
      len < 0 || position > info.frames - len || !mapping_valid())
    return nullptr;
  stride = info.channels;
  scale = read_scale;
  return mapped + (size_t)position * info.channels + channel;
}

// buffer must hold one array of len samples for each channel the file was opened with. Anything
// short of a full write counts as failure.
int FileSndFile::write_samples(double **buffer, int64_t len) {
  if (!fd || len < 0) return 1;
  int channels = info.channels;
  interleave.resize((size_t)len * channels);
  // libsndfile wants whole frames, so in stereo, sample 3 of channel 1 goes to index 3 * 2 + 1 =
  // 7.
  for (int64_t i = 0; i < len; i++)
    for (int c = 0; c < channels; c++)
      interleave[i * channels + c] = buffer[c][i];
  return sf_writef_double(fd, interleave.data(), len) != len;
}

// Counts allocated capacity rather than used size, and leaves out the mapping, whose pages belong
// to the system's file cache.
int64_t FileSndFile::get_memory_usage() {
  return (int64_t)((block.capacity() + interleave.capacity()) * sizeof(double) +
                   block_short.capacity() * sizeof(short) +
                   block_int.capacity() * sizeof(int) +
                   block_float.capacity() * sizeof(float));
}
