// Text that reaches a text box from other clients (pastes, drops) and the
// masks programs set: any bytes, inserted and deleted in any order, keep the
// text inside its buffer and the cursor inside the text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "toolkit/gxtextbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t mask_len = data[0] % 16;
  if (1 + mask_len > size) return 0;
  std::string mask((const char *)data + 1, mask_len);
  size_t pos = 1 + mask_len;

  GX_TextBox box(0, 0, 100, 1, "");
  if (mask_len) box.set_separators(mask.c_str());
  int steps = 0;
  while (pos + 2 <= size && steps++ < 256) {
    int op = data[pos] % 4;
    size_t length = data[pos + 1] * 16;
    pos += 2;
    int text_len = (int)strlen(box.get_text());
    switch (op) {
      case 0: {
        // Inserts: short pieces and long ones, repeated to pass the limit
        // (an empty piece stands for "x"). Built in place: an input makes
        // up to 256 of them.
        static char text[255 * 16 + 1];
        size_t piece = length < size - pos ? length : size - pos;
        size_t filled = piece ? piece : (length ? 1 : 0);
        if (piece)
          memcpy(text, data + pos, piece);
        else if (length)
          text[0] = 'x';
        for (; filled < length; filled *= 2)
          memcpy(text + filled, text, filled < length - filled ? filled : length - filled);
        text[length] = 0;
        pos += piece;
        box.insert_text(text, (int)strlen(text));
        break;
      }
      case 1:
        box.delete_selection(length % (text_len + 1), (length / 16) % (text_len + 1), text_len);
        break;
      case 2:
        box.ibeam_letter = (int)(length % (text_len + 1));
        break;
      case 3:
        box.selection_start = (int)(length % (text_len + 1));
        box.selection_end = (int)((length / 16) % (text_len + 1));
        if (box.selection_end < box.selection_start) box.selection_end = box.selection_start;
        break;
    }
    int now = (int)strnlen(box.get_text(), GX_WIDGET_TEXT);
    if (now >= GX_WIDGET_TEXT) abort();
    if (box.ibeam_letter < 0 || box.ibeam_letter > now) abort();
    if (mask_len && now > (int)strlen(mask.c_str()) && now > 0) abort();
  }
  return 0;
}
