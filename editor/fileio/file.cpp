#include "editor/fileio/file.h"

#include <strings.h>

// Format numbers and their display names.
static const struct {
  int format;
  const char *name;
} format_names[] = {
    {FILE_MOV, "Movcore"},
    {FILE_JPEG_LIST, "JPEG Sequence"},
    {FILE_MPEG, "MPEG"},
    {FILE_AVI, "Microsoft AVI"},
};

const char *File::formattostr(int format) {
  for (const auto &entry : format_names)
    if (entry.format == format) return entry.name;
  return "Unknown";
}

int File::strtoformat(const char *format) {
  if (!format) return FILE_UNKNOWN;
  for (const auto &entry : format_names)
    if (!strcasecmp(entry.name, format)) return entry.format;
  return FILE_UNKNOWN;
}
