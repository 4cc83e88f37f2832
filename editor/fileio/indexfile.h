// The audio waveform index of a media file: for every INDEX_ZOOM samples of
// each channel the highest and the lowest sample, kept in an index file in
// the index directory so that the timeline can draw waveforms without
// reading the media.
//
// An index file is what Asset::write_index writes: an 8-byte little-endian
// offset of the data, the asset's XML (whose INDEX element gives the zoom,
// the data size and each channel's offset and size), then the data:
//   a 16-byte preamble: "VZIX", a 32-bit little-endian version (1) and the
//   64-bit little-endian size of the media file the index was made for;
//   then little-endian 32-bit floats, channel after channel: for each
//   index entry of a channel its high value, then its low value.
// A channel's offset and size count floats from the end of the preamble.
#ifndef EDITOR_FILEIO_INDEXFILE_H
#define EDITOR_FILEIO_INDEXFILE_H

#include <stdint.h>
#include <stdio.h>

#include <atomic>

class Asset;
class File;
class Preferences;

#define INDEX_PREAMBLE_SIZE 16
#define INDEX_VERSION 1

class IndexFile {
 public:
  IndexFile(Preferences *preferences);
  ~IndexFile();

  // 0 when the asset's index is usable: at once while it is being built,
  // else when its index file is newer than the media file, was made for
  // the media file's present size and reads back; the asset's index state
  // becomes ready and its description is read from the index file.
  int open_index(Asset *asset);
  int close_index();
  // SOURCE_NAME gets the media file's name, INDEX_FILENAME the path of its
  // index file in INDEX_DIRECTORY (the name followed by a hash of the full
  // path, so that equal names in different folders do not meet).
  static void get_index_filename(char *source_name, const char *index_directory,
                                 char *index_filename, const char *path,
                                 const char *extension = ".idx");
  static void delete_index(Preferences *preferences, Asset *asset);

  // Builds the index of ASSET's file and writes its index file. Reads
  // through SOURCE when given, else opens the file itself. INTERRUPT stops
  // it early (nothing is written then). 0 on success.
  int create_index(Asset *asset, File *source = nullptr,
                   std::atomic<bool> *interrupt = nullptr);
  // COUNT high/low pairs of CHANNEL from entry FIRST of the open index;
  // entries beyond the indexed length are left untouched. The number of
  // entries read.
  int64_t read_entries(int channel, int64_t first, int64_t count,
                       float *high_low);

 private:
  Preferences *preferences;
  Asset *asset;
  FILE *fd;
  int64_t data_start;
};

#endif
