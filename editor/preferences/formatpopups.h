// The list pulldowns of the format dialogs and the Recording page: sample
// rates, frame rates, frame sizes, aspect ratios, colour models and
// interlace modes. A choice puts its value into the boxes beside the list
// and lets them handle it as if it had been typed.
#ifndef EDITOR_PREFERENCES_FORMATPOPUPS_H
#define EDITOR_PREFERENCES_FORMATPOPUPS_H

#include "base/arraylist.h"
#include "toolkit/gxlistbox.h"
#include "toolkit/gxlistboxitem.h"

class GX_TextBox;
class Theme;

class SampleRatePulldown : public GX_ListBox {
 public:
  SampleRatePulldown(Theme *theme, GX_TextBox *output, int x, int y);
  int handle_event() override;
  GX_TextBox *output;
};

class FrameRatePulldown : public GX_ListBox {
 public:
  FrameRatePulldown(Theme *theme, GX_TextBox *output, int x, int y);
  int handle_event() override;
  GX_TextBox *output;
};

// Splits TEXT at its last SEPARATOR into FIRST and SECOND; 0 when it has
// none.
int format_split(const char *text, char separator, char *first, char *second, size_t size);

class FrameSizePulldown : public GX_ListBox {
 public:
  FrameSizePulldown(Theme *theme, GX_TextBox *output_w, GX_TextBox *output_h, int x, int y);
  int handle_event() override;
  GX_TextBox *output_w, *output_h;
};

class AspectPulldown : public GX_ListBox {
 public:
  AspectPulldown(Theme *theme, GX_TextBox *output_w, GX_TextBox *output_h, int x, int y);
  int handle_event() override;
  GX_TextBox *output_w, *output_h;
};

// An entry that carries its number.
class NumberedItem : public GX_ListBoxItem {
 public:
  NumberedItem(const char *text, int value) : GX_ListBoxItem(text), value(value) {}
  int value;
};
typedef NumberedItem ColormodelItem;
typedef NumberedItem InterlacemodeItem;

// The project colour models; a choice stores its number in OUTPUT and
// shows its name in the text box.
class ColormodelPulldown : public GX_ListBox {
 public:
  ColormodelPulldown(int *output, GX_TextBox *output_text, int x, int y);
  ~ColormodelPulldown() override;
  int handle_event() override;
  // The name of MODEL, "Unknown" when it is not a project colour model.
  static const char *colormodel_to_text(int model);
  void update(int value);

  ArrayList<GX_ListBoxItem *> *models;
  int *output;

 private:
  ColormodelPulldown(ArrayList<GX_ListBoxItem *> *models, int *output, GX_TextBox *output_text,
                     int x, int y);

 public:
  GX_TextBox *output_text;
};

class InterlacemodePulldown : public GX_ListBox {
 public:
  InterlacemodePulldown(int *output, GX_TextBox *output_text, int x, int y);
  ~InterlacemodePulldown() override;
  int handle_event() override;
  static const char *interlacemode_to_text(int mode);
  // Stores MODE and shows its name.
  void update(int mode);

  ArrayList<GX_ListBoxItem *> *modes;
  int *output;

 private:
  InterlacemodePulldown(ArrayList<GX_ListBoxItem *> *modes, int *output, GX_TextBox *output_text,
                        int x, int y);

 public:
  GX_TextBox *output_text;
};

#endif
