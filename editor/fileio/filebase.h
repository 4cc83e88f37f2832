// The interface every format handler implements for File. A handler reads
// and writes one open file; File calls it under its locks and does the
// colour-model, size and sample-rate conversions, the caching and the
// threads around it.
#ifndef EDITOR_FILEIO_FILEBASE_H
#define EDITOR_FILEIO_FILEBASE_H

#include <stdint.h>

class Asset;
class File;
class VFrame;

class FileBase {
 public:
  FileBase(Asset *asset, File *file);
  virtual ~FileBase();

  // Opens the asset's path; reading fills the asset. 0 when it opened.
  virtual int open_file(int rd, int wr) = 0;
  virtual int close_file();

  // The colour model the handler decodes to when the caller asks for
  // COLOR_MODEL: the model itself when the handler can write it directly.
  virtual int colormodel_supported(int color_model);
  // Reads frame POSITION of LAYER into FRAME, which has the asset's size
  // and the model colormodel_supported gave.
  virtual int read_frame(VFrame *frame, int64_t position, int layer);
  // Reads frame POSITION of LAYER as it is stored, undecoded, into the
  // compressed FRAME; 1 from handlers that cannot (the default).
  virtual int read_compressed_frame(VFrame *frame, int64_t position, int layer);
  // Reads LEN samples of CHANNEL from POSITION (the file's rate) as
  // doubles in -1..1.
  virtual int read_samples(double *buffer, int64_t len, int64_t position,
                           int channel);
  // Writes LEN samples of every channel.
  virtual int write_samples(double **buffer, int64_t len);
  // Writes LEN frames of every layer; frames are in any colour model.
  virtual int write_frames(VFrame ***frames, int len);
  // Whether a compressed frame from ASSET at POSITION can be written as it
  // is; 0 from handlers that cannot.
  virtual int can_copy_from(Asset *asset, int64_t position);
  virtual int64_t get_memory_usage();
  // The LEN 16-bit samples of CHANNEL from POSITION as read_samples would
  // give them, where they lie in memory: STRIDE values apart, each SCALE
  // times its double. Null when the handler does not hold them so; valid
  // until the next call on the handler.
  virtual const short *samples_in_place(int64_t position, int64_t len,
                                        int channel, int &stride,
                                        double &scale);

 protected:
  // Converts FRAME to the asset's size in COLOR_MODEL when it is not so
  // already; the result is FRAME or TEMP (allocated as needed).
  VFrame *convert_for_write(VFrame *frame, int color_model, VFrame *&temp);

  Asset *asset;
  File *file;
};

// Copies IN into OUT converting colour model and size.
void transfer_frame(VFrame *out, VFrame *in);

#endif
