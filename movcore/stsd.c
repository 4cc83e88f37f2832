/* Sample description table ("stsd"): one entry per coding of a track's
 * samples, typed by the compressor's four-character code. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Smallest entry: an 8-byte atom header, 6 reserved bytes and the data
 * reference index. */
#define MIN_ENTRY_SIZE 16

/* Keeps the list of sample descriptions of a track and moves it between file and memory, leaving
   the content of each entry to the quicktime_stsd_table functions. A list starts empty with a null
   table; from there the audio or video set-up makes a single entry, or quicktime_read_stsd
   replaces the whole list with what the file holds. The list owns its table, and the loops run by
   total_entries, so the two must change together. */
void quicktime_stsd_init(quicktime_stsd_t *stsd) {
  stsd->version = 0;
  stsd->flags = 0;
  stsd->total_entries = 0;
  stsd->table = NULL;
}

/* Makes a default entry only when the list is empty, so a later call keeps entry 0 with the fields
   it already has. */
void quicktime_stsd_init_table(quicktime_stsd_t *stsd) {
  if (!stsd->total_entries) {
    stsd->total_entries = 1;
    stsd->table = calloc(1, sizeof(quicktime_stsd_table_t));
    quicktime_stsd_table_init(&stsd->table[0]);
  }
}

void quicktime_stsd_init_audio(quicktime_t *file, quicktime_stsd_t *stsd,
                               int channels, int sample_rate, int bits,
                               const char *compressor) {
  quicktime_stsd_table_t *table;
  quicktime_stsd_init_table(stsd);
  table = &stsd->table[0];
  quicktime_copy_char32(table->format, compressor);
  table->channels = channels;
  table->sample_rate = sample_rate;
  table->sample_size = bits;
}

void quicktime_stsd_init_video(quicktime_t *file, quicktime_stsd_t *stsd,
                               int frame_w, int frame_h, float frame_rate,
                               const char *compression) {
  quicktime_stsd_table_t *table;
  quicktime_stsd_init_table(stsd);
  table = &stsd->table[0];
  quicktime_copy_char32(table->format, compression);
  table->width = frame_w;
  table->height = frame_h;
  table->frames_per_sample = 1;
  table->depth = 24;
  table->ctab_id = 65535;
}

void quicktime_stsd_delete(quicktime_stsd_t *stsd) {
  int i;
  if (stsd->table) {
    /* Entries go first, because what they own is reached through the table freed after them. */
    for (i = 0; i < stsd->total_entries; i++)
      quicktime_stsd_table_delete(&stsd->table[i]);
    free(stsd->table);
  }
  stsd->table = NULL;
  stsd->total_entries = 0;
}

void quicktime_stsd_dump(void *minf_ptr, quicktime_stsd_t *stsd) {
  int i;
  printf("     sample description\n");
  printf("      version %d\n", stsd->version);
  printf("      flags %d\n", stsd->flags);
  printf("      total_entries %d\n", stsd->total_entries);
  for (i = 0; i < stsd->total_entries; i++)
    quicktime_stsd_table_dump(minf_ptr, &stsd->table[i]);
}

int quicktime_read_stsd(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_stsd_t *stsd, quicktime_atom_t *stsd_atom) {
  int i, count;
  quicktime_stsd_delete(stsd);
  stsd->version = quicktime_read_char(file);
  stsd->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  /* The count is checked against the smallest entry size before it sizes an allocation. Failing
     here leaves an empty list, as the old one is already deleted. */
  if (quicktime_atom_check_rows(file, stsd_atom, count, MIN_ENTRY_SIZE,
                                "quicktime_read_stsd"))
    return 1;
  /* Zero entries still ask for one row, since calloc may return null for a size of zero. */
  stsd->table = calloc(count ? count : 1, sizeof(quicktime_stsd_table_t));
  stsd->total_entries = count;
  /* Every entry gets its defaults before the first is read, so when the second of three fails,
     quicktime_stsd_delete can still walk all three. */
  for (i = 0; i < count; i++) quicktime_stsd_table_init(&stsd->table[i]);
  for (i = 0; i < count; i++)
    if (quicktime_read_stsd_table(file, minf, &stsd->table[i], stsd_atom))
      return 1;
  return 0;
}

void quicktime_write_stsd(quicktime_t *file, quicktime_minf_t *minf,
                          quicktime_stsd_t *stsd) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "stsd");
  quicktime_write_char(file, stsd->version);
  quicktime_write_int24(file, stsd->flags);
  quicktime_write_int32(file, stsd->total_entries);
  for (i = 0; i < stsd->total_entries; i++)
    quicktime_write_stsd_table(file, minf, &stsd->table[i]);
  quicktime_atom_write_footer(file, &atom);
}
