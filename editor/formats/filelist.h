// Still images and image sequences: PNG, JPEG, TIFF, TGA and EXR. A still
// image is a one-frame video. A sequence is either a list file (a header
// naming the kind, the frame rate and size, then one image path a line) or,
// when written without a list file, frames named from the asset's path
// with their frame number put in by the render's file numbering.
#ifndef EDITOR_FORMATS_FILELIST_H
#define EDITOR_FORMATS_FILELIST_H

#include <stddef.h>

#include <string>
#include <vector>

#include "editor/fileio/filebase.h"

// One image format's reader and writer. read gives a new frame in the
// format's own colour model; write takes a frame in write_model(asset).
struct ImageCodec {
  int still_format;
  int list_format;
  const char *extension;
  const char *list_header;
  VFrame *(*read)(const char *path);
  int (*write)(const char *path, VFrame *frame, Asset *asset);
  int (*write_model)(Asset *asset);
};

class FileList : public FileBase {
 public:
  FileList(Asset *asset, File *file);
  ~FileList() override;

  static int get_best_colormodel(Asset *asset, int driver);
  // The format of an image or list file from its first bytes and name; 0
  // when it is neither.
  static int check_sig(const char *path, const unsigned char *head,
                       size_t size);
  static const ImageCodec *codec_of(int format);
  // 1 for a sequence without a list file, read by frame number.
  static int is_numbered(Asset *asset);
  // Opens the frame file PATH for writing (mode 0644) or reading: never
  // through a symbolic link, only a regular file, and only one owned by
  // this user. A descriptor, or -1 with a message.
  static int open_frame(const std::string &path, int write);
  // The fewest digits a frame number of a sequence takes.
  static const int FRAME_DIGITS = 6;

  int open_file(int rd, int wr) override;
  int close_file() override;
  int colormodel_supported(int color_model) override;
  int read_frame(VFrame *frame, int64_t position, int layer) override;
  int write_frames(VFrame ***frames, int len) override;
  int64_t get_memory_usage() override;

 private:
  int read_list(const char *path);
  // The picture at PATH through the codec; null for anything but a
  // readable regular file.
  VFrame *read_image(const std::string &path);
  int write_list();
  // The path of frame NUMBER of a sequence being written.
  std::string frame_path(int64_t number);
  // Where the number goes in the path of a sequence written without a
  // list file, its width, and the number the path itself carries.
  int number_start;
  int number_digits;
  int first_number;

  const ImageCodec *codec;
  bool is_list;
  // Read by frame number from names made of the asset's path.
  bool numbered;
  std::vector<std::string> paths;
  // The model of the first frame, which the others share.
  int native_model;
  VFrame *temp_frame;
  int64_t written;
};

#endif
