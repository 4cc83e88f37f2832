// The raw-audio dialog: when a file's format cannot be told from its
// contents, the user gives its channels, sample rate, sample format, byte
// order, signedness and header length, and the file is read as raw PCM.
#ifndef EDITOR_FILEGUI_FILEFORMAT_H
#define EDITOR_FILEGUI_FILEFORMAT_H

#include "toolkit/gxtextbox.h"
#include "toolkit/gxtoggle.h"
#include "toolkit/gxwindow.h"

class Asset;
class BitsPopup;
class FileFormat;
class MWindow;

// One number of the asset, taken only while it lies in MIN..MAX.
class FileFormatNumber : public GX_TextBox {
 public:
  FileFormatNumber(int x, int y, FileFormat *window, int *output, int64_t min, int64_t max);
  int handle_event() override;
  int *output;
  int64_t min, max;
};

class FileFormatByteOrder : public GX_Radial {
 public:
  FileFormatByteOrder(int x, int y, FileFormat *window, int lohi);
  int handle_event() override;
  FileFormat *window;
  int lohi;
};

class FileFormatSigned : public GX_CheckBox {
 public:
  FileFormatSigned(int x, int y, FileFormat *window);
  int handle_event() override;
  FileFormat *window;
};

class FileFormat : public GX_Window {
 public:
  explicit FileFormat(MWindow *mwindow);
  ~FileFormat() override;

  // Shows TEXT above the fields of ASSET, which every change edits.
  void create_objects(Asset *asset, const char *text);
  void update_byte_order();

  MWindow *mwindow;
  Asset *asset;
  FileFormatNumber *channels;
  FileFormatNumber *rate;
  FileFormatNumber *header;
  BitsPopup *bits;
  FileFormatByteOrder *lohi;
  FileFormatByteOrder *hilo;
  FileFormatSigned *is_signed;
};

#endif
