#include "colormodels/interlacemodes.h"

#include <string.h>
#include <strings.h>

/* Keywords by value. */
static const char *const ilacemode_xmltexts[] = {
    "UNKNOWN", "TOP_FIELD_FIRST", "BOTTOM_FIELD_FIRST", "NOTINTERLACED"};
static const char *const ilacefixmethod_xmltexts[] = {"DO_NOTHING", "SHIFT_UPONE", "SHIFT_DOWNONE"};

#define TOTAL(table) ((int)(sizeof(table) / sizeof((table)[0])))

static void to_text(char *string, int value, const char *const *table, int total) {
  strcpy(string, value >= 0 && value < total ? table[value] : "Error!");
}

static int from_text(const char *text, int thedefault, const char *const *table, int total) {
  if (!text) return thedefault;
  for (int i = 0; i < total; i++)
    if (!strcasecmp(text, table[i])) return i;
  return thedefault;
}

void ilacemode_to_xmltext(char *string, int ilacemode) {
  to_text(string, ilacemode, ilacemode_xmltexts, TOTAL(ilacemode_xmltexts));
}

void ilacefixmethod_to_xmltext(char *string, int fixmethod) {
  to_text(string, fixmethod, ilacefixmethod_xmltexts, TOTAL(ilacefixmethod_xmltexts));
}

int ilacemode_from_xmltext(const char *text, int thedefault) {
  return from_text(text, thedefault, ilacemode_xmltexts, TOTAL(ilacemode_xmltexts));
}

int ilacefixmethod_from_xmltext(const char *text, int thedefault) {
  return from_text(text, thedefault, ilacefixmethod_xmltexts, TOTAL(ilacefixmethod_xmltexts));
}
