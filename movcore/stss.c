/* Sync-sample table ("stss"): the 1-based numbers of the keyframes. */
#include "movcore/quicktime.h"

#include <stdlib.h>

/* Holds the keyframe numbers of a track and reads, writes and prints them. Capacity and use are
   counted apart: entries_allocated starts at two rows while total_entries is 0. A read reuses the
   array when it is large enough and replaces it otherwise; after a delete the capacity is 0, so
   the next read with rows allocates again. */
void quicktime_stss_init(quicktime_stss_t *stss) {
  stss->version = 0;
  stss->flags = 0;
  stss->total_entries = 0;
  stss->entries_allocated = 2;
  stss->table = calloc(2, sizeof(quicktime_stss_table_t));
}

void quicktime_stss_delete(quicktime_stss_t *stss) {
  free(stss->table);
  stss->table = NULL;
  stss->total_entries = 0;
  stss->entries_allocated = 0;
}

void quicktime_stss_dump(quicktime_stss_t *stss) {
  int i;
  printf("     sync sample (stss)\n");
  printf("      version %d\n", stss->version);
  printf("      flags %d\n", stss->flags);
  printf("      total_entries %d\n", stss->total_entries);
  for (i = 0; i < stss->total_entries; i++)
    printf("       sample %lld\n", (long long)stss->table[i].sample);
}

int quicktime_read_stss(quicktime_t *file, quicktime_stss_t *stss,
                        quicktime_atom_t *atom) {
  int i, count;
  stss->version = quicktime_read_char(file);
  stss->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  /* A refused count leaves the earlier rows and their total in place, since neither has been
     touched yet. */
  if (quicktime_atom_check_rows(file, atom, count, 4, "quicktime_read_stss"))
    return 1;
  if (stss->entries_allocated < count) {
    /* Nothing needs copying into the new array, because the loop below fills every row in use. */
    free(stss->table);
    stss->table = calloc(count, sizeof(quicktime_stss_table_t));
    stss->entries_allocated = count;
  }
  stss->total_entries = count;
  for (i = 0; i < count; i++)
    stss->table[i].sample = quicktime_read_int32(file);
  return 0;
}

void quicktime_write_stss(quicktime_t *file, quicktime_stss_t *stss) {
  quicktime_atom_t atom;
  int i;
  /* In a movie file a missing table means that every sample is a keyframe, while an empty one
     would say that none is. */
  if (!stss->total_entries) return;
  quicktime_atom_write_header(file, &atom, "stss");
  quicktime_write_char(file, stss->version);
  quicktime_write_int24(file, stss->flags);
  quicktime_write_int32(file, stss->total_entries);
  for (i = 0; i < stss->total_entries; i++)
    quicktime_write_int32(file, (int32_t)stss->table[i].sample);
  quicktime_atom_write_footer(file, &atom);
}
