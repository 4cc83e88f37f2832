// Audio files through libsndfile: WAV, AIFF, AU and headerless PCM, read
// and written. Headerless files are read as the asset describes them,
// after its header bytes.
#ifndef EDITOR_FORMATS_FILESNDFILE_H
#define EDITOR_FORMATS_FILESNDFILE_H

#include <sndfile.h>

#include <vector>

#include "editor/fileio/filebase.h"

class FileSndFile : public FileBase {
 public:
  FileSndFile(Asset *asset, File *file);
  ~FileSndFile() override;

  int open_file(int rd, int wr) override;
  int close_file() override;
  int read_samples(double *buffer, int64_t len, int64_t position,
                   int channel) override;
  int write_samples(double **buffer, int64_t len) override;
  int64_t get_memory_usage() override;
  const short *samples_in_place(int64_t position, int64_t len, int channel,
                                int &stride, double &scale) override;

  // The libsndfile format word for the asset's format and sample format;
  // 0 when libsndfile cannot write it.
  static int sndfile_format(Asset *asset);
  // Whether libsndfile writes the asset's format with its sample format
  // (not every container holds every sample coding).
  static int sample_format_writable(Asset *asset);

  // 16-bit samples of the machine's byte order are read straight from a
  // mapping of the file, where libsndfile would only copy them, when set
  // (the default); else every read goes through libsndfile. The same
  // samples either way.
  static int map_samples;

 private:
  SNDFILE *fd;
  SF_INFO info;
  FILE *raw_stream;
  int64_t raw_offset;
  int64_t raw_length;
  // How samples come out of libsndfile: in the file's own type where
  // scaling that type gives exactly libsndfile's doubles, else as doubles.
  enum { READ_DOUBLE, READ_SHORT, READ_INT, READ_FLOAT };
  int read_type;
  double read_scale;
  // The interleaved samples of the last read in the read type, kept for
  // the other channels. Only the vector of the read type is used.
  std::vector<short> block_short;
  std::vector<int> block_int;
  std::vector<float> block_float;
  std::vector<double> block;
  int64_t block_start;
  int64_t block_frames;
  // Where libsndfile's next read starts, -1 when unknown: reads that
  // continue the last one need no seek.
  int64_t next_frame;
  std::vector<double> interleave;

  // The file mapped for reading 16-bit samples in place: the descriptor
  // libsndfile reads through (owned here), the mapping, its length and the
  // first sample in it.
  int map_fd;
  void *map_base;
  int64_t map_length;
  const short *mapped;

  // Maps the file when its samples lie in it as libsndfile reads them.
  void map_file(int descriptor);
  void unmap_file();
  // Whether the mapping still covers the samples: a file cut short since
  // it was opened is read through libsndfile.
  bool mapping_valid();

  // Reads LEN frames at the current position into the block, returning
  // the frames read (negative on failure).
  sf_count_t read_block(int64_t len);
  // Channel CHANNEL of the block's frames from OFFSET, LEN of them, as
  // doubles.
  void convert_block(double *buffer, int64_t offset, int64_t len, int channel);

  static sf_count_t raw_get_filelen(void *user);
  static sf_count_t raw_seek(sf_count_t offset, int whence, void *user);
  static sf_count_t raw_read(void *ptr, sf_count_t count, void *user);
  static sf_count_t raw_write(const void *ptr, sf_count_t count, void *user);
  static sf_count_t raw_tell(void *user);
};

#endif
