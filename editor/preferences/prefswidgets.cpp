/*
 * Turns edits in small toolkit widgets into calls of the functions given to them, so a page can
 * store its settings without a class for each field. Each handle_event() reads the widget's state
 * and passes it to the stored function, if there is one. The text helpers at the top convert typed
 * text and copy it into fixed fields.
 */
#include "editor/preferences/prefswidgets.h"

#include <stdlib.h>
#include <string.h>

// Trailing text is ignored, so "12abc" gives 12 and "abc" gives 0. Values out of range stop at the
// limits of long long.
int64_t prefs_text_int(const char *text) { return text ? strtoll(text, nullptr, 10) : 0; }

// strtod() follows the locale's decimal point, so what "1.5" yields depends on the locale set.
double prefs_text_float(const char *text) { return text ? strtod(text, nullptr) : 0; }

// The result always ends in a zero byte unless SIZE is 0, when nothing is written. With a SIZE of
// 8, "abcdefghij" is stored as "abcdefg". The cut counts bytes, so it can split a multibyte
// character. memmove() allows TEXT to lie inside FIELD.
void prefs_copy_text(char *field, const char *text, size_t size) {
  if (!size) return;
  if (!text) text = "";
  size_t length = strnlen(text, size - 1);
  memmove(field, text, length);
  field[length] = 0;
}

PrefsTextBox::PrefsTextBox(int x, int y, int w, const char *text,
                           std::function<int(const char *)> edited)
    : GX_TextBox(x, y, w, 1, text), edited(std::move(edited)) {}

PrefsTextBox::PrefsTextBox(int x, int y, int w, int64_t value,
                           std::function<int(const char *)> edited)
    : GX_TextBox(x, y, w, 1, value), edited(std::move(edited)) {}

PrefsTextBox::PrefsTextBox(int x, int y, int w, float value, int precision,
                           std::function<int(const char *)> edited)
    : GX_TextBox(x, y, w, 1, value, 1, MEDIUMFONT, precision), edited(std::move(edited)) {}

int PrefsTextBox::handle_event() { return edited ? edited(get_text()) : 1; }

PrefsTumbleBox::PrefsTumbleBox(GX_WindowBase *parent, int64_t value, int64_t min, int64_t max,
                               int x, int y, int text_w, std::function<int(const char *)> edited)
    : GX_TumbleTextBox(parent, (long long)value, (long long)min, (long long)max, x, y, text_w),
      edited(std::move(edited)) {}

PrefsTumbleBox::PrefsTumbleBox(GX_WindowBase *parent, float value, float min, float max, int x,
                               int y, int text_w, std::function<int(const char *)> edited)
    : GX_TumbleTextBox(parent, value, min, max, x, y, text_w), edited(std::move(edited)) {}

int PrefsTumbleBox::handle_event() { return edited ? edited(get_text()) : 1; }

// VALUE is read here and written on each click, so it must not be null and must outlive the box.
PrefsCheckBox::PrefsCheckBox(int x, int y, int *value, const char *caption,
                             std::function<void(int)> changed)
    : GX_CheckBox(x, y, *value, caption), target(value), changed(std::move(changed)) {}

int PrefsCheckBox::handle_event() {
  *target = get_value();
  // The new value is already stored, so the function can rely on the setting itself.
  if (changed) changed(*target);
  return 1;
}

PrefsRadial::PrefsRadial(int x, int y, int value, const char *caption, std::function<void()> chosen)
    : GX_Radial(x, y, value, caption), chosen(std::move(chosen)) {}

int PrefsRadial::handle_event() {
  if (chosen) chosen();
  return 1;
}

PrefsPopupMenu::PrefsPopupMenu(int x, int y, int w, const char *text, std::vector<Entry> entries,
                               std::function<void(int)> chosen)
    : GX_PopupMenu(x, y, w, text, 1), entries(std::move(entries)), chosen(std::move(chosen)) {}

void PrefsPopupMenu::create_objects() {
  // Each item carries its entry's number, so the choice doesn't depend on the translated text.
  for (const Entry &e : entries) add_item(new PrefsPopupItem(this, e.text.c_str(), e.number));
}

// The menu itself has nothing to do; PrefsPopupItem handles the choice.
int PrefsPopupMenu::handle_event() { return 1; }

PrefsPopupItem::PrefsPopupItem(PrefsPopupMenu *menu, const char *text, int number)
    : GX_MenuItem(text), menu(menu), number(number) {}

int PrefsPopupItem::handle_event() {
  menu->set_text(get_text());
  if (menu->chosen) menu->chosen(number);
  return 1;
}
