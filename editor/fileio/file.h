// The media file front end. For now only the format vocabulary: the numbers
// that name file formats and their display names, which the project XML and
// the defaults file store.
#ifndef EDITOR_FILEIO_FILE_H
#define EDITOR_FILEIO_FILE_H

#define FILE_UNKNOWN 0
#define FILE_MOV 3
#define FILE_JPEG_LIST 8
#define FILE_MPEG 15
#define FILE_AVI 24
#define FILE_FFMPEG 33

class File {
 public:
  // The display name of a format number; "Unknown" for a number without one.
  static const char *formattostr(int format);
  // The format number of a display name, compared ignoring case; 0 when the
  // name is not known.
  static int strtoformat(const char *format);
};

#endif
