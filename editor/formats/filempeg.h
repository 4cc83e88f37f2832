// MPEG program, transport and elementary streams through the MPEG stream
// library, read only. Audio streams follow each other as channels; video
// streams are layers.
#ifndef EDITOR_FORMATS_FILEMPEG_H
#define EDITOR_FORMATS_FILEMPEG_H

#include <vector>

#include "editor/fileio/filebase.h"
#include "mpegstream/libpgst.h"

class FileMPEG : public FileBase {
 public:
  FileMPEG(Asset *asset, File *file);
  ~FileMPEG() override;

  static int get_best_colormodel(Asset *asset, int driver);
  // Opens the asset's stream and reports its size in bytes and its number
  // of subtitle tracks; 0 on success.
  static int get_info(Asset *asset, int64_t *bytes, int *subtitle_tracks);

  int open_file(int rd, int wr) override;
  int close_file() override;
  int colormodel_supported(int color_model) override;
  int read_frame(VFrame *frame, int64_t position, int layer) override;
  int read_samples(double *buffer, int64_t len, int64_t position,
                   int channel) override;
  int64_t get_memory_usage() override;

 private:
  // The stream and channel within it of an asset channel.
  int channel_location(int channel, int *stream, int *stream_channel);

  pgst_t *fd;
  std::vector<float> float_buffer;
};

#endif
