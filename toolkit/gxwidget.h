// Pieces every widget shares: the state images it makes from its frames,
// the image sets a theme may leave empty, bounded copies of outside text,
// the underlined letter of a caption and the tooltip a repeat brings up.
#ifndef TOOLKIT_GXWIDGET_H
#define TOOLKIT_GXWIDGET_H

#include <stddef.h>
#include <stdint.h>

class GX_Pixmap;
class GX_WindowBase;
class VFrame;

// Size of the fixed text buffers of captions, titles and text boxes; they
// hold one byte less than this plus the terminating NUL.
#define GX_WIDGET_TEXT 2048

// The pixmaps of a widget's states, made with alpha masks from the
// caller's frames for the widget's parent window. Frames that are missing
// give no pixmap.
class GX_StateImages {
 public:
  explicit GX_StateImages(int total);
  ~GX_StateImages();
  GX_StateImages(const GX_StateImages &) = delete;
  GX_StateImages &operator=(const GX_StateImages &) = delete;

  // Deletes the old pixmaps and makes new ones from DATA[0 .. total-1].
  void set(GX_WindowBase *parent_window, VFrame **data);
  void clear();
  GX_Pixmap *get(int number) const;
  GX_Pixmap *operator[](int number) const { return get(number); }
  int get_total() const { return total; }

 private:
  int total;
  GX_Pixmap **pixmaps;
};

// Image sets that the toolkit leaves to the theme. A widget built before a
// theme filled its set draws with a plain set made here instead, so it still
// has a face and a size.
enum GX_ImageKind {
  GX_GENERIC_BUTTON_IMAGES,  // 3: up, highlighted, down
  GX_CHECKBOX_IMAGES,        // 5: toggle states
  GX_RADIAL_IMAGES,          // 5
  GX_LABEL_IMAGES,           // 5
  GX_TUMBLE_IMAGES,          // 4: normal, highlighted, down pressed, up pressed
  GX_HSCROLL_IMAGES,         // 10: scroll-bar parts
  GX_VSCROLL_IMAGES,         // 10
  GX_HSLIDER_IMAGES,         // 6: knob up, hi, down; track up, hi, down
  GX_VSLIDER_IMAGES,         // 6
  GX_XMETER_IMAGES,          // 6: unlit, low, high, medium, over 0 dB, over
  GX_YMETER_IMAGES,          // 6
  GX_PAN_IMAGES,             // 7: face, face hi, popup, arrow, popup stick,
                             //    speaker dot, stick dot
};

// SET when it is not null, else the plain set of KIND.
VFrame **gx_widget_images(VFrame **set, GX_ImageKind kind);

// Copies SRC (null: the empty text) into DST of SIZE bytes and terminates
// it. A text that does not fit is cut before the last whole UTF-8
// character that fits. Returns the length copied.
size_t gx_copy_text(char *dst, size_t size, const char *src);
// The longest prefix of TEXT, at most LIMIT bytes, that does not split a
// UTF-8 character.
size_t gx_utf8_fit(const char *text, size_t length, size_t limit);

// The two strokes under letter UNDERLINE of TEXT drawn at X, baseline Y in
// FONT: the letter's width at Y + 1, its first half at Y + 2.
void gx_draw_underline(GX_WindowBase *window, int font, const char *text, int x,
                       int y, int underline);

// Moves and resizes WIDGET (a W or H not above 0 keeps that side). Before
// the widget is added to a window only its fields change; they place it
// when it is added.
void gx_place_widget(GX_WindowBase *widget, int x, int y, int w = -1,
                     int h = -1);

// The tooltip of a widget on the tooltip repeat: shown once per entry of
// the pointer while SHOW holds. Returns 1 when it was shown.
int gx_tooltip_repeat(GX_WindowBase *widget, int64_t duration, int show);

#endif
