// The X selections PRIMARY and CLIPBOARD of one main window. A thread on a
// connection of its own owns the selections and answers other clients'
// requests; reading runs on a second connection in the caller's thread, so
// a window can read its own selection while it holds its window lock.
#ifndef TOOLKIT_GXCLIPBOARD_H
#define TOOLKIT_GXCLIPBOARD_H

#include <X11/Xlib.h>

#include "base/thread.h"

// clipboard_num: 0 is PRIMARY, any other value CLIPBOARD.
#define PRIMARY_SELECTION 0
#define SECONDARY_SELECTION 1

class GX_Clipboard : public Thread {
 public:
  GX_Clipboard(const char *display_name);
  ~GX_Clipboard();

  int start_clipboard();
  int stop_clipboard();
  void run() override;

  int to_clipboard(const char *data, long len, int clipboard_num);
  // Length of the selection's text plus 1, 0 when it has none.
  int clipboard_len(int clipboard_num);
  // DATA holds MAXLEN + 1 bytes; the copy is always terminated.
  int from_clipboard(char *data, long maxlen, int clipboard_num);

  Display *in_display;
  Display *out_display;
  Atom completion_atom;
  Atom primary;
  Atom secondary;
  Atom targets_list;
  // Clients asking for UTF-8 text get the same bytes as for STRING.
  Atom utf8_string;
  Window in_win;
  Window out_win;
  char *data[2];
  long length[2];

  // How long a reader waits for the owner to answer before it takes the
  // selection as empty. A frozen owner must not freeze the reader.
  static int read_timeout_ms;

 private:
  Atom selection_atom(int clipboard_num);
  void handle_selection_request(XSelectionRequestEvent *request);
  // Asks for the selection as STRING; returns 1 when the answer arrived.
  int request_selection(Atom selection);
};

#endif
