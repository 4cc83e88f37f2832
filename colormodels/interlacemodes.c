/* Interlace vocabulary: one table per enumeration, walked by the writers and
 * the parsers alike. */
#include "colormodels/interlacemodes.h"

#include <stddef.h>
#include <string.h>
#include <strings.h>

/* One row ties a value to its display text and its XML keyword. Lookups stop at the first matching
   row, so values and texts must stay unique within a table. */
typedef struct {
  int value;
  const char *text;
  const char *xmltext;
} ilace_name;

/* The longest text here, "Bottom Fields First", has 19 characters and fills GX_ILACE_TEXT_SIZE
   (20) with its NUL. A longer text needs a larger constant, since callers size their buffers by
   it. */
static const ilace_name mode_names[] = {
    {GX_ILACE_UNKNOWN, "Unknown", "UNKNOWN"},
    {GX_ILACE_TOP_FIELD_FIRST, "Top Fields First", "TOP_FIELD_FIRST"},
    {GX_ILACE_BOTTOM_FIELD_FIRST, "Bottom Fields First", "BOTTOM_FIELD_FIRST"},
    {GX_ILACE_NOTINTERLACED, "Not Interlaced", "NOTINTERLACED"},
};

static const ilace_name fix_names[] = {
    {GX_ILACEFIX_DO_NOTHING, "Do Nothing", "DO_NOTHING"},
    {GX_ILACEFIX_SHIFT_UPONE, "Shift Up 1 pixel", "SHIFT_UPONE"},
    {GX_ILACEFIX_SHIFT_DOWNONE, "Shift Down 1 pixel", "SHIFT_DOWNONE"},
};

/* These options have no XML keyword. The table may only be used with xml 0, because strcpy and
   strcasecmp would otherwise be handed the NULL. */
static const ilace_name autofix_names[] = {
    {GX_ILACEAUTOFIX_MANUAL, "Manual compensation using selection", NULL},
    {GX_ILACEAUTOFIX_AUTOMATIC, "Automatic compensation using modes", NULL},
};

/* YUV4MPEG2 interlace codes, the mode each stands for and its text. */
static const struct {
  int code;
  int mode;
  const char *text;
} yuv4mpeg_codes[] = {
    {-1, GX_ILACE_UNKNOWN, "unknown"},
    {0, GX_ILACE_NOTINTERLACED, "non-interlaced, progressive frame"},
    {1, GX_ILACE_TOP_FIELD_FIRST, "interlaced, top-field first"},
    {2, GX_ILACE_BOTTOM_FIELD_FIRST, "interlaced, bottom-field first"},
};

/* Works on a real array only. Inside a function that receives the table as a pointer, sizeof would
   measure the pointer, which is why the helpers take the count as an argument. */
#define COUNT(table) (sizeof(table) / sizeof((table)[0]))

static const char error_text[] = "Error!";

static const ilace_name *find_value(const ilace_name *table, size_t count, int value) {
  for (size_t k = 0; k < count; k++)
    if (table[k].value == value) return &table[k];
  return NULL;
}

/* The copy has no bound, so the caller's buffer must hold the longest text of the table, and at
   least the 7 bytes of "Error!". */
static void write_text(char *buffer, const ilace_name *table, size_t count, int value, int xml) {
  const ilace_name *n = find_value(table, count, value);
  strcpy(buffer, n ? (xml ? n->xmltext : n->text) : error_text);
}

/* default_value is returned as given, without a check against the table, so a caller can pass a
   number no row uses to detect unknown text. With xml 1, "top_field_first" gives 1, while "Top
   Fields First" gives the default. */
static int parse_text(const char *text, const ilace_name *table, size_t count, int xml,
                      int default_value) {
  /* strcasecmp must not receive a null pointer, so this test comes before the loop. */
  if (!text) return default_value;
  for (size_t k = 0; k < count; k++)
    if (!strcasecmp(text, xml ? table[k].xmltext : table[k].text)) return table[k].value;
  return default_value;
}

void ilacemode_to_text(char *buffer, int mode) {
  write_text(buffer, mode_names, COUNT(mode_names), mode, 0);
}
void ilacemode_to_xmltext(char *buffer, int mode) {
  write_text(buffer, mode_names, COUNT(mode_names), mode, 1);
}
void ilacefixmethod_to_text(char *buffer, int method) {
  write_text(buffer, fix_names, COUNT(fix_names), method, 0);
}
void ilacefixmethod_to_xmltext(char *buffer, int method) {
  write_text(buffer, fix_names, COUNT(fix_names), method, 1);
}
void ilaceautofixoption_to_text(char *buffer, int option) {
  write_text(buffer, autofix_names, COUNT(autofix_names), option, 0);
}

/* Code -1 is a row of its own and writes "unknown"; a code with no row, such as 3, writes
   "Error!". */
void ilace_yuv4mpeg_mode_to_text(char *buffer, int code) {
  for (size_t k = 0; k < COUNT(yuv4mpeg_codes); k++)
    if (yuv4mpeg_codes[k].code == code) {
      strcpy(buffer, yuv4mpeg_codes[k].text);
      return;
    }
  strcpy(buffer, error_text);
}

int ilacemode_from_text(const char *text, int default_value) {
  return parse_text(text, mode_names, COUNT(mode_names), 0, default_value);
}
int ilacemode_from_xmltext(const char *text, int default_value) {
  return parse_text(text, mode_names, COUNT(mode_names), 1, default_value);
}
int ilacefixmethod_from_text(const char *text, int default_value) {
  return parse_text(text, fix_names, COUNT(fix_names), 0, default_value);
}
int ilacefixmethod_from_xmltext(const char *text, int default_value) {
  return parse_text(text, fix_names, COUNT(fix_names), 1, default_value);
}
int ilaceautofixoption_from_text(const char *text, int default_value) {
  return parse_text(text, autofix_names, COUNT(autofix_names), 0, default_value);
}

/* Codes and modes are numbered differently, so a cast will not do: GX_ILACE_NOTINTERLACED is 3 but
   its code is 0. A mode without a row gives -1, the same result as GX_ILACE_UNKNOWN. */
int ilace_gx_to_yuv4mpeg(int mode) {
  for (size_t k = 0; k < COUNT(yuv4mpeg_codes); k++)
    if (yuv4mpeg_codes[k].mode == mode) return yuv4mpeg_codes[k].code;
  return -1;
}

int ilace_yuv4mpeg_to_gx(int code) {
  for (size_t k = 0; k < COUNT(yuv4mpeg_codes); k++)
    if (yuv4mpeg_codes[k].code == code) return yuv4mpeg_codes[k].mode;
  return GX_ILACE_UNKNOWN;
}

/* Only opposite field orders need a shift. Project 1 with asset 2 gives GX_ILACEFIX_SHIFT_UPONE,
   as does 2 with 1; project 3 with asset 1 gives GX_ILACEFIX_DO_NOTHING, as does an unknown mode
   on either side. */
int ilaceautofixmethod(int project_mode, int asset_mode) {
  if (project_mode == asset_mode) return GX_ILACEFIX_DO_NOTHING;
  int top_bottom =
      project_mode == GX_ILACE_TOP_FIELD_FIRST && asset_mode == GX_ILACE_BOTTOM_FIELD_FIRST;
  int bottom_top =
      project_mode == GX_ILACE_BOTTOM_FIELD_FIRST && asset_mode == GX_ILACE_TOP_FIELD_FIRST;
  return top_bottom || bottom_top ? GX_ILACEFIX_SHIFT_UPONE : GX_ILACEFIX_DO_NOTHING;
}

/* An option other than GX_ILACEAUTOFIX_AUTOMATIC counts as manual and returns asset_fixmethod
   unchecked; in automatic mode asset_fixmethod is ignored. */
int ilaceautofixmethod2(int project_mode, int autofix_option, int asset_mode, int asset_fixmethod) {
  if (autofix_option == GX_ILACEAUTOFIX_AUTOMATIC)
    return ilaceautofixmethod(project_mode, asset_mode);
  return asset_fixmethod;
}
