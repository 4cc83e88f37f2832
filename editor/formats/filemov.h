// QuickTime and AVI movies through the container library: every video
// track is a layer, the channels of all audio tracks are the asset's
// channels. Works with whatever codecs the library has registered.
#ifndef EDITOR_FORMATS_FILEMOV_H
#define EDITOR_FORMATS_FILEMOV_H

#include <vector>

#include "editor/fileio/filebase.h"
#include "movcore/quicktime.h"

class FileMOV : public FileBase {
 public:
  FileMOV(Asset *asset, File *file);
  ~FileMOV() override;

  static int get_best_colormodel(Asset *asset, int driver);
  // The display name of a video codec's four-character code.
  static const char *compressiontostr(const char *fourcc);
  // Whether a movie of FORMAT (FILE_MOV or FILE_AVI) can be written with
  // the audio (AUDIO 1) or video codec FOURCC: the library must have an
  // encoder for that code, and AVI audio, which the file names by its WAV
  // format tag, needs a codec that has one.
  static int codec_writable(int format, const char *fourcc, int audio);

  int open_file(int rd, int wr) override;
  int close_file() override;
  int colormodel_supported(int color_model) override;
  int read_frame(VFrame *frame, int64_t position, int layer) override;
  int read_samples(double *buffer, int64_t len, int64_t position,
                   int channel) override;
  int write_samples(double **buffer, int64_t len) override;
  int write_frames(VFrame ***frames, int len) override;
  int can_copy_from(Asset *asset, int64_t position) override;
  int read_compressed_frame(VFrame *frame, int64_t position,
                            int layer) override;
  int64_t get_memory_usage() override;

 private:
  quicktime_t *fd;
  std::vector<float> float_buffer;
  std::vector<std::vector<float>> write_buffer;
  VFrame *temp_frame;
};

#endif
