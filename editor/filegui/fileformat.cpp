/*
 * Edits an asset in place through a column of widgets that hold pointers to its fields or reach it
 * through the window. A change goes into the asset as soon as it is made, before OK or Cancel is
 * pressed. The constructor just sizes and centres an empty window; create_objects supplies the
 * asset and builds the widgets, so it has to run before update_byte_order.
 */
#include "editor/filegui/fileformat.h"

#include <stdlib.h>

#include "editor/filegui/bitspopup.h"
#include "editor/model/asset.h"
#include "toolkit/gxbutton.h"
#include "toolkit/gxdisplayinfo.h"
#include "toolkit/gxtitle.h"

#define WIDTH 350
#define HEIGHT 290

FileFormatNumber::FileFormatNumber(int x, int y, FileFormat *window, int *output, int64_t min,
                                   int64_t max)
    : GX_TextBox(x, y, 100, 1, *output), output(output), min(min), max(max) {
  (void)window;
}

int FileFormatNumber::handle_event() {
  char *end = nullptr;
  long long value = strtoll(get_text(), &end, 10);
  // Text without leading digits leaves end at its start and is ignored. For channels, "2x" stores
  // 2, while "0" or an empty box keeps the old count. The limits passed in this dialog fit an int,
  // so the cast loses nothing.
  if (end != get_text() && value >= min && value <= max) *output = (int)value;
  return 1;
}

FileFormatByteOrder::FileFormatByteOrder(int x, int y, FileFormat *window, int lohi)
    : GX_Radial(x, y, window->asset->byte_order == lohi, lohi ? "Lo-Hi" : "Hi-Lo"),
      window(window),
      lohi(lohi) {}

int FileFormatByteOrder::handle_event() {
  window->asset->byte_order = lohi;
  // Refreshes both buttons, so that the other one goes out.
  window->update_byte_order();
  return 1;
}

FileFormatSigned::FileFormatSigned(int x, int y, FileFormat *window)
    : GX_CheckBox(x, y, window->asset->is_signed, "Values are signed"), window(window) {}

int FileFormatSigned::handle_event() {
  window->asset->is_signed = get_value();
  return 1;
}

// On a root window 1920 wide this gives 960 - 175 = 785; a root width of 0 gives 0.
static int centre_x() {
  GX_DisplayInfo info("", 0);
  int w = info.get_root_w();
  return w ? w / 2 - WIDTH / 2 : 0;
}

static int centre_y() {
  GX_DisplayInfo info("", 0);
  int h = info.get_root_h();
  return h ? h / 2 - HEIGHT / 2 : 0;
}

FileFormat::FileFormat(MWindow *mwindow)
    : GX_Window("Vizavuv: File Format", centre_x(), centre_y(), WIDTH, HEIGHT, -1, -1, 0, 0, 1),
      mwindow(mwindow),
      asset(nullptr),
      channels(nullptr),
      rate(nullptr),
      header(nullptr),
      bits(nullptr),
      lohi(nullptr),
      hilo(nullptr),
      is_signed(nullptr) {}

// The sample format chooser is a plain object that was never passed to add_subwindow, so it is
// deleted here.
FileFormat::~FileFormat() { delete bits; }

void FileFormat::create_objects(Asset *asset, const char *text) {
  // Set before the widgets are made, because the byte order and signed widgets read window->asset
  // in their constructors.
  this->asset = asset;
  lock_window("FileFormat::create_objects");
  int x = 10, y = 10, x1 = 10, x2 = 180;
  add_subwindow(new GX_Title(x, y, text ? text : ""));
  y += 25;
  add_subwindow(new GX_Title(x1, y, "Assuming raw PCM:"));
  y += 25;
  add_subwindow(new GX_Title(x1, y, "Channels:"));
  add_subwindow(channels =
                    new FileFormatNumber(x2, y, this, &asset->channels, 1, ASSET_MAX_CHANNELS));
  y += 30;
  add_subwindow(new GX_Title(x1, y, "Sample rate:"));
  add_subwindow(rate = new FileFormatNumber(x2, y, this, &asset->sample_rate, 1, 1000000000));
  y += 30;
  add_subwindow(new GX_Title(x1, y, "Bits:"));
  // Raw files read as linear, mu-law or float samples.
  bits = new BitsPopup(this, x2, y, &asset->bits, 0, 1, 0, 1, 1);
  bits->create_objects();
  y += 30;
  add_subwindow(new GX_Title(x1, y, "Header length:"));
  add_subwindow(header = new FileFormatNumber(x2, y, this, &asset->header, 0, 0x7fffffff));
  y += 30;
  add_subwindow(new GX_Title(x1, y, "Byte order:"));
  add_subwindow(lohi = new FileFormatByteOrder(x2, y, this, 1));
  add_subwindow(hilo = new FileFormatByteOrder(x2 + 70, y, this, 0));
  y += 30;
  add_subwindow(is_signed = new FileFormatSigned(x1, y, this));
  add_subwindow(new GX_OKButton(this));
  add_subwindow(new GX_CancelButton(this));
  show_window(1);
  unlock_window();
}

void FileFormat::update_byte_order() {
  lohi->update(asset->byte_order == 1);
  hilo->update(asset->byte_order == 0);
}
