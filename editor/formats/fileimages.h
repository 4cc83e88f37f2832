// The readers and writers of the image formats that FileList serves. Each
// reader gives a new frame in the format's own colour model, or null for a
// file it cannot read; each writer takes a frame in its write model.
#ifndef EDITOR_FORMATS_FILEIMAGES_H
#define EDITOR_FORMATS_FILEIMAGES_H

class Asset;
class VFrame;

// The largest image side accepted from a file.
#define IMAGE_MAX_SIDE 16384

struct FilePNG {
  static VFrame *read(const char *path);
  static int write(const char *path, VFrame *frame, Asset *asset);
  static int write_model(Asset *asset);
};

struct FileJPEG {
  static VFrame *read(const char *path);
  static int write(const char *path, VFrame *frame, Asset *asset);
  static int write_model(Asset *asset);
};

struct FileTIFF {
  static VFrame *read(const char *path);
  static int write(const char *path, VFrame *frame, Asset *asset);
  static int write_model(Asset *asset);
};

struct FileTGA {
  static VFrame *read(const char *path);
  static int write(const char *path, VFrame *frame, Asset *asset);
  static int write_model(Asset *asset);
};

#endif
