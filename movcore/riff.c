/* RIFF segments of an AVI file. Opening keeps a record of the first
 * segment; its stream lists and indexes are read by the AVI importer. */
#include "movcore/quicktime.h"

#include <stdlib.h>

int quicktime_read_riff(quicktime_t *file, quicktime_atom_t *parent_atom) {
  quicktime_riff_t *riff;
  char form[4];
  if (file->total_riffs >= MAX_RIFFS) {
    fprintf(stderr, "quicktime_new_riff file->total_riffs >= MAX_RIFFS\n");
    return 1;
  }
  riff = calloc(1, sizeof(quicktime_riff_t));
  riff->atom = *parent_atom;
  file->riff[file->total_riffs++] = riff;
  if (!quicktime_read_char32(file, form)) return 1;
  return 0;
}

int quicktime_import_avi(quicktime_t *file) { return 0; }

void quicktime_delete_riff(quicktime_t *file, quicktime_riff_t *riff) {
  free(riff);
}
