/*
 * Turns a choice in a list into new values for the boxes or variables beside it. The rate, size
 * and aspect lists borrow their rows from the theme and push the chosen text through submit(), so
 * that the text box's own handler stores the value; sizes and aspects are first cut in two by
 * format_split(). The colour model and interlace lists build and own their rows, take the number
 * from the chosen row and write it straight to an int, while the text box shows its name.
 */
#include "editor/preferences/formatpopups.h"

#include <stdio.h>
#include <string.h>

#include "colormodels/colormodels.h"
#include "colormodels/interlacemodes.h"
#include "editor/mainwindow/theme.h"
#include "toolkit/gxtextbox.h"

namespace {

const int project_colormodels[] = {GX_RGB888,     GX_RGBA8888, GX_RGB_FLOAT,
                                   GX_RGBA_FLOAT, GX_YUV888,   GX_YUVA8888};
const int project_interlace_modes[] = {1, 2, 3};

// The handler has to run after the update, so that it finds the new text in the box when it stores
// the value.
void submit(GX_TextBox *box, const char *text) {
  box->update(text);
  box->handle_event();
}

ArrayList<GX_ListBoxItem *> *new_model_list() {
  auto *list = new ArrayList<GX_ListBoxItem *>;
  char text[64];
  for (int model : project_colormodels) {
    cmodel_to_text(text, model);
    list->append(new ColormodelItem(text, model));
  }
  return list;
}

ArrayList<GX_ListBoxItem *> *new_mode_list() {
  auto *list = new ArrayList<GX_ListBoxItem *>;
  char text[64];
  for (int mode : project_interlace_modes) {
    ilacemode_to_text(text, mode);
    list->append(new InterlacemodeItem(text, mode));
  }
  return list;
}

}  // namespace

SampleRatePulldown::SampleRatePulldown(Theme *theme, GX_TextBox *output, int x, int y)
    : GX_ListBox(x, y, 100, 200, LISTBOX_TEXT, &theme->sample_rates, 0, 0, 1, 0, 1),
      output(output) {}

int SampleRatePulldown::handle_event() {
  if (GX_ListBoxItem *item = get_selection(0, 0)) submit(output, item->get_text());
  return 1;
}

FrameRatePulldown::FrameRatePulldown(Theme *theme, GX_TextBox *output, int x, int y)
    : GX_ListBox(x, y, 100, 200, LISTBOX_TEXT, &theme->frame_rates, 0, 0, 1, 0, 1),
      output(output) {}

int FrameRatePulldown::handle_event() {
  if (GX_ListBoxItem *item = get_selection(0, 0)) submit(output, item->get_text());
  return 1;
}

int format_split(const char *text, char separator, char *first, char *second, size_t size) {
  const char *at = strrchr(text, separator);
  // Both buffers are still untouched here, so a caller must test the result before reading them.
  if (!at || !size) return 0;
  size_t n = (size_t)(at - text);
  // One byte is kept for the terminator: with size 4, "12345x6" gives n = 5, which drops to 3, and
  // first becomes "123".
  if (n >= size) n = size - 1;
  memcpy(first, text, n);
  first[n] = 0;
  snprintf(second, size, "%s", at + 1);
  return 1;
}

FrameSizePulldown::FrameSizePulldown(Theme *theme, GX_TextBox *output_w, GX_TextBox *output_h,
                                     int x, int y)
    : GX_ListBox(x, y, 100, 200, LISTBOX_TEXT, &theme->frame_sizes, 0, 0, 1, 0, 1),
      output_w(output_w),
      output_h(output_h) {}

int FrameSizePulldown::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  char w[64], h[64];
  // "720x480" becomes "720" and "480". Each submit runs its box's handler at once, so the width is
  // handled while the height is still the old one; the second submit settles the pair.
  if (item && format_split(item->get_text(), 'x', w, h, sizeof(w))) {
    submit(output_w, w);
    submit(output_h, h);
  }
  return 1;
}

AspectPulldown::AspectPulldown(Theme *theme, GX_TextBox *output_w, GX_TextBox *output_h, int x,
                               int y)
    : GX_ListBox(x, y, 100, 200, LISTBOX_TEXT, &theme->aspect_ratios, 0, 0, 1, 0, 1),
      output_w(output_w),
      output_h(output_h) {}

int AspectPulldown::handle_event() {
  GX_ListBoxItem *item = get_selection(0, 0);
  char w[64], h[64];
  if (item && format_split(item->get_text(), ':', w, h, sizeof(w))) {
    submit(output_w, w);
    submit(output_h, h);
  }
  return 1;
}

// Delegating gives the new list a parameter name, so it can go to the base class and to the models
// member alike.
ColormodelPulldown::ColormodelPulldown(int *output, GX_TextBox *output_text, int x, int y)
    : ColormodelPulldown(new_model_list(), output, output_text, x, y) {}

ColormodelPulldown::ColormodelPulldown(ArrayList<GX_ListBoxItem *> *models, int *output,
                                       GX_TextBox *output_text, int x, int y)
    : GX_ListBox(x, y, 200, 150, LISTBOX_TEXT, models, 0, 0, 1, 0, 1),
      models(models),
      output(output),
      output_text(output_text) {}

// new_model_list() allocated the rows and the array for this object, so both are released here,
// rows first. The lists fed by the theme own nothing and need no such destructor.
ColormodelPulldown::~ColormodelPulldown() {
  models->remove_all_objects();
  delete models;
}

const char *ColormodelPulldown::colormodel_to_text(int model) {
  // One static buffer per model lets the result outlive the call, and the names of two different
  // models can be held at the same time. The caller must not free them.
  static char names[sizeof(project_colormodels) / sizeof(int)][64];
  for (size_t i = 0; i < sizeof(project_colormodels) / sizeof(int); i++)
    if (project_colormodels[i] == model) {
      cmodel_to_text(names[i], model);
      return names[i];
    }
  return "Unknown";
}

// A list choice and a call from the dialog both come through here, which keeps number and name in
// step. A model outside the table is still stored, with "Unknown" shown.
void ColormodelPulldown::update(int value) {
  *output = value;
  output_text->update(colormodel_to_text(value));
}

int ColormodelPulldown::handle_event() {
  // The cast gives null when nothing is selected, and the stored number then stays as it was.
  if (auto *item = dynamic_cast<ColormodelItem *>(get_selection(0, 0))) update(item->value);
  return 1;
}

InterlacemodePulldown::InterlacemodePulldown(int *output, GX_TextBox *output_text, int x, int y)
    : InterlacemodePulldown(new_mode_list(), output, output_text, x, y) {}

InterlacemodePulldown::InterlacemodePulldown(ArrayList<GX_ListBoxItem *> *modes, int *output,
                                             GX_TextBox *output_text, int x, int y)
    : GX_ListBox(x, y, 200, 150, LISTBOX_TEXT, modes, 0, 0, 1, 0, 1),
      modes(modes),
      output(output),
      output_text(output_text) {}

InterlacemodePulldown::~InterlacemodePulldown() {
  modes->remove_all_objects();
  delete modes;
}

const char *InterlacemodePulldown::interlacemode_to_text(int mode) {
  // Four slots cover modes 0 to 3, although the list offers 1 to 3, so a session holding 0 is also
  // looked up. The range test must come before the mode is used as an index.
  static char names[4][64];
  if (mode < 0 || mode > 3) return "Unknown";
  ilacemode_to_text(names[mode], mode);
  return names[mode];
}

void InterlacemodePulldown::update(int mode) {
  *output = mode;
  output_text->update(interlacemode_to_text(mode));
}

int InterlacemodePulldown::handle_event() {
  if (auto *item = dynamic_cast<InterlacemodeItem *>(get_selection(0, 0))) update(item->value);
  return 1;
}
