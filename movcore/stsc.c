/* Sample-to-chunk table ("stsc"): runs of chunks holding the same number
 * of samples, each run named by its first chunk (counted from 1). */
#include "movcore/quicktime.h"
#include "movcore/tablegrow.h"

#include <stdlib.h>
#include <string.h>

/* Rows made ready for a track being written. */
#define INITIAL_ROWS 2048

/* Maintains the runs that tell how many samples each chunk holds. For a track being written,
   updates keep one row per chunk, with chunk N in row N - 1; the writer then merges equal
   neighbours in place, after which row numbers need not follow chunk numbers. A table read from a
   file holds the runs as stored. Reading, writing and updating each raise a counter, by which the
   lookup index notices that it is out of date. */
void quicktime_stsc_init(quicktime_stsc_t *stsc) {
  stsc->version = 0;
  stsc->flags = 0;
  stsc->total_entries = 0;
  stsc->entries_allocated = 0;
  stsc->table = NULL;
}

void quicktime_stsc_init_table(quicktime_t *file, quicktime_stsc_t *stsc) {
  if (!stsc->entries_allocated) {
    stsc->total_entries = 0;
    stsc->entries_allocated = INITIAL_ROWS;
    stsc->table = calloc(INITIAL_ROWS, sizeof(quicktime_stsc_table_t));
  }
}

/* Row 0 is filled in, but total_entries stays 0 on a new table until an update counts a chunk. */
void quicktime_stsc_init_video(quicktime_t *file, quicktime_stsc_t *stsc) {
  quicktime_stsc_init_table(file, stsc);
  stsc->table[0].chunk = 1;
  stsc->table[0].samples = 1;
  stsc->table[0].id = 1;
}

void quicktime_stsc_init_audio(quicktime_t *file, quicktime_stsc_t *stsc,
                               int sample_rate) {
  quicktime_stsc_init_table(file, stsc);
  stsc->table[0].chunk = 1;
  stsc->table[0].samples = 0;
  stsc->table[0].id = 1;
}

void quicktime_stsc_delete(quicktime_stsc_t *stsc) {
  free(stsc->table);
  stsc->table = NULL;
  stsc->total_entries = 0;
  stsc->entries_allocated = 0;
}

void quicktime_stsc_dump(quicktime_stsc_t *stsc) {
  int i;
  printf("     sample to chunk (stsc)\n");
  printf("      version %d\n", stsc->version);
  printf("      flags %d\n", stsc->flags);
  printf("      total_entries %d\n", stsc->total_entries);
  for (i = 0; i < stsc->total_entries; i++)
    printf("       chunk %d samples %d id %d\n", stsc->table[i].chunk,
           stsc->table[i].samples, stsc->table[i].id);
}

int quicktime_read_stsc(quicktime_t *file, quicktime_stsc_t *stsc,
                        quicktime_atom_t *atom) {
  int i, count;
  quicktime_stsc_delete(stsc);
  stsc->version = quicktime_read_char(file);
  stsc->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  /* A row is three 32-bit numbers, hence 12 bytes. The count is checked before it sizes the
     malloc. */
  if (quicktime_atom_check_rows(file, atom, count, 12, "quicktime_read_stsc"))
    return 1;
  stsc->table = malloc(sizeof(quicktime_stsc_table_t) * (count ? count : 1));
  stsc->total_entries = count;
  stsc->entries_allocated = count;
  for (i = 0; i < count; i++) {
    stsc->table[i].chunk = quicktime_read_int32(file);
    stsc->table[i].samples = quicktime_read_int32(file);
    stsc->table[i].id = quicktime_read_int32(file);
  }
  /* The new table may land at the old address with the same count, and then this counter is what
     tells the index that the rows differ. */
  stsc->changes++;
  return 0;
}

void quicktime_write_stsc(quicktime_t *file, quicktime_stsc_t *stsc) {
  quicktime_atom_t atom;
  int i, kept = 0;

  /* Keep only the rows where the samples per chunk change. */
  for (i = 0; i < stsc->total_entries; i++) {
    /* Samples 5, 5, 3 in chunks 1, 2, 3 become the rows (1, 5) and (3, 3). kept never passes i, so
       no unread row is overwritten. */
    if (i == 0 || stsc->table[i].samples != stsc->table[kept - 1].samples)
      stsc->table[kept++] = stsc->table[i];
  }
  stsc->total_entries = stsc->total_entries < 2 ? 1 : kept;
  stsc->changes++;
  /* With nothing allocated, the init sets the count back to 0, so the atom goes out without rows. */
  if (!stsc->table) quicktime_stsc_init_table(file, stsc);

  quicktime_atom_write_header(file, &atom, "stsc");
  quicktime_write_char(file, stsc->version);
  quicktime_write_int24(file, stsc->flags);
  quicktime_write_int32(file, stsc->total_entries);
  for (i = 0; i < stsc->total_entries; i++) {
    quicktime_write_int32(file, stsc->table[i].chunk);
    quicktime_write_int32(file, stsc->table[i].samples);
    quicktime_write_int32(file, stsc->table[i].id);
  }
  quicktime_atom_write_footer(file, &atom);
}

int quicktime_update_stsc(quicktime_stsc_t *stsc, int64_t chunk, int samples) {
  if (chunk < 1) return 1;
  /* With 2048 rows allocated, chunk 2049 asks for 4098. A failed growth returns 1 before the
     chunk's row or the change counter is touched. */
  if (stsc->entries_allocated < chunk &&
      quicktime_grow_table((void **)&stsc->table, &stsc->entries_allocated,
                           2 * chunk, sizeof(*stsc->table)))
    return 1;
  stsc->table[chunk - 1].chunk = (int)chunk;
  stsc->table[chunk - 1].samples = samples;
  stsc->table[chunk - 1].id = 1;
  if (chunk > stsc->total_entries) stsc->total_entries = (int)chunk;
  stsc->changes++;
  return 0;
}
