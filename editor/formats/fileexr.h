// OpenEXR still images, read and written in float RGB(A).
#ifndef EDITOR_FORMATS_FILEEXR_H
#define EDITOR_FORMATS_FILEEXR_H

class Asset;
class VFrame;

struct FileEXR {
  static int get_best_colormodel(Asset *asset, int driver);
  static VFrame *read(const char *path);
  static int write(const char *path, VFrame *frame, Asset *asset);
  static int write_model(Asset *asset);
};

#endif
