/* Chunk offsets: read from "stco" (32-bit) or "co64" (64-bit), always
 * written as "co64" so that shifting them never changes the atom size. */
#include "movcore/quicktime.h"
#include "movcore/tablegrow.h"

#include <stdlib.h>

/* Keeps the file offset of each chunk in a growing array, where chunk N, counted from 1, sits in
   row N - 1. The array is filled either by reading one of the two atom forms through a shared
   reader or, for a track being written, by updates after the common init. Both forms end up as
   64-bit values in memory, so the writer needs only one layout. */
#define INITIAL_ROWS 2048

void quicktime_stco_init(quicktime_stco_t *stco) {
  stco->version = 0;
  stco->flags = 0;
  stco->total_entries = 0;
  stco->entries_allocated = 0;
  stco->table = NULL;
}

void quicktime_stco_init_common(quicktime_t *file, quicktime_stco_t *stco) {
  /* A table that already has rows allocated is left alone, so its offsets survive. */
  if (!stco->entries_allocated) {
    stco->entries_allocated = INITIAL_ROWS;
    stco->total_entries = 0;
    stco->table = calloc(INITIAL_ROWS, sizeof(quicktime_stco_table_t));
  }
}

void quicktime_stco_delete(quicktime_stco_t *stco) {
  free(stco->table);
  stco->table = NULL;
  stco->total_entries = 0;
  stco->entries_allocated = 0;
}

void quicktime_stco_dump(quicktime_stco_t *stco) {
  int i;
  printf("     chunk offset (stco)\n");
  printf("      version %d\n", stco->version);
  printf("      flags %d\n", stco->flags);
  printf("      total_entries %d\n", stco->total_entries);
  for (i = 0; i < stco->total_entries; i++)
    printf("       offset %d 0x%llx\n", i,
           (unsigned long long)stco->table[i].offset);
}

static int read_offsets(quicktime_t *file, quicktime_stco_t *stco,
                        quicktime_atom_t *atom, int wide, const char *caller) {
  int i, count;
  /* Old rows go first, so a refused count leaves an empty table rather than stale offsets. */
  quicktime_stco_delete(stco);
  stco->version = quicktime_read_char(file);
  stco->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  if (quicktime_atom_check_rows(file, atom, count, wide ? 8 : 4, caller))
    return 1;
  /* An empty table still asks for one row, as malloc of 0 bytes may return null. */
  stco->table = malloc(sizeof(quicktime_stco_table_t) * (count ? count : 1));
  stco->total_entries = count;
  stco->entries_allocated = count;
  /* The 32-bit form is read unsigned: 0x80000000 becomes 2147483648, not a negative offset. */
  for (i = 0; i < count; i++)
    stco->table[i].offset = wide ? quicktime_read_int64(file)
                                 : (int64_t)quicktime_read_uint32(file);
  return 0;
}

int quicktime_read_stco(quicktime_t *file, quicktime_stco_t *stco,
                        quicktime_atom_t *atom) {
  return read_offsets(file, stco, atom, 0, "quicktime_read_stco");
}

int quicktime_read_stco64(quicktime_t *file, quicktime_stco_t *stco,
                          quicktime_atom_t *atom) {
  return read_offsets(file, stco, atom, 1, "quicktime_read_stco64");
}

void quicktime_write_stco(quicktime_t *file, quicktime_stco_t *stco) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "co64");
  quicktime_write_char(file, stco->version);
  quicktime_write_int24(file, stco->flags);
  quicktime_write_int32(file, stco->total_entries);
  for (i = 0; i < stco->total_entries; i++)
    quicktime_write_int64(file, stco->table[i].offset);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_update_stco(quicktime_stco_t *stco, int64_t chunk,
                           int64_t offset) {
  if (chunk <= 0) {
    printf("quicktime_update_stco chunk must start at 1. chunk=%d\n",
           (int)chunk);
    return;
  }
  /* Asking for twice the chunk number keeps growth rare: with 2048 rows, chunk 2049 asks for 4098.
     If growing fails, no offset is stored. */
  if (stco->entries_allocated < chunk &&
      quicktime_grow_table((void **)&stco->table, &stco->entries_allocated,
                           2 * chunk, sizeof(*stco->table)))
    return;
  stco->table[chunk - 1].offset = offset;
  /* Rewriting an earlier chunk leaves the count alone; only a higher number raises it. */
  if (chunk > stco->total_entries) stco->total_entries = (int)chunk;
}
