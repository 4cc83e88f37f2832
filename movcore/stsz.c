/* Sample-size table ("stsz"): one constant size, or a size per sample. */
#include "movcore/quicktime.h"
#include "movcore/tablegrow.h"

#include <stdlib.h>

/* Stores how many bytes each sample takes, and answers that question for the rest of the library
   through quicktime_sample_size. A non-zero sample_size applies to all samples and makes the table
   unnecessary; zero means one row per sample. Rows come from a read or one by one from
   quicktime_update_stsz, which grows the table. Functions that alter the sizes also bump changes,
   which is counted on and not reset by init. */
#define INITIAL_ROWS 2048

void quicktime_stsz_init(quicktime_stsz_t *stsz) {
  stsz->version = 0;
  stsz->flags = 0;
  stsz->sample_size = 0;
  stsz->total_entries = 0;
  stsz->entries_allocated = 0;
  stsz->table = NULL;
  stsz->changes++;
}

void quicktime_stsz_init_video(quicktime_t *file, quicktime_stsz_t *stsz) {
  stsz->sample_size = 0;
  /* Rows already allocated are kept along with their total; only a table without capacity gets the
     initial 2048 zeroed rows. */
  if (!stsz->entries_allocated) {
    stsz->entries_allocated = INITIAL_ROWS;
    stsz->total_entries = 0;
    stsz->table = calloc(INITIAL_ROWS, sizeof(quicktime_stsz_table_t));
  }
  stsz->changes++;
}

void quicktime_stsz_init_audio(quicktime_t *file, quicktime_stsz_t *stsz,
                               int channels, int bits, const char *compressor) {
  /* Selects one size per sample. No rows are allocated here, as quicktime_update_stsz makes them
     on demand. */
  stsz->sample_size = 0;
  stsz->total_entries = 0;
  stsz->changes++;
}

void quicktime_stsz_delete(quicktime_stsz_t *stsz) {
  free(stsz->table);
  stsz->table = NULL;
  stsz->total_entries = 0;
  stsz->entries_allocated = 0;
  stsz->changes++;
}

void quicktime_stsz_dump(quicktime_stsz_t *stsz) {
  int i;
  printf("     sample size (stsz)\n");
  printf("      version %d\n", stsz->version);
  printf("      flags %d\n", stsz->flags);
  printf("      sample_size %lld\n", (long long)stsz->sample_size);
  printf("      total_entries %d\n", stsz->total_entries);
  if (!stsz->sample_size)
    for (i = 0; i < stsz->total_entries; i++)
      printf("       sample_size %lld\n", (long long)stsz->table[i].size);
}

int quicktime_read_stsz(quicktime_t *file, quicktime_stsz_t *stsz,
                        quicktime_atom_t *atom) {
  int i, count;
  quicktime_stsz_delete(stsz);
  stsz->version = quicktime_read_char(file);
  stsz->flags = quicktime_read_int24(file);
  stsz->sample_size = quicktime_read_int32(file);
  count = quicktime_read_int32(file);
  /* Tested here because the constant-size case below never reaches the row check. */
  if (count < 0) {
    fprintf(stderr, "quicktime_read_stsz: negative sample count %d\n", count);
    return 1;
  }
  stsz->total_entries = count;
  stsz->entries_allocated = count;
  if (!stsz->sample_size) {
    if (quicktime_atom_check_rows(file, atom, count, 4, "quicktime_read_stsz"))
      return 1;
    stsz->table = malloc(sizeof(quicktime_stsz_table_t) * (count ? count : 1));
    for (i = 0; i < count; i++)
      stsz->table[i].size = quicktime_read_int32(file);
  } else {
    /* With a constant size no rows follow in the file. A size of 4 with a count of 1000 leaves the
       table null, and every lookup answers 4. */
    stsz->entries_allocated = 0;
  }
  stsz->changes++;
  return 0;
}

void quicktime_write_stsz(quicktime_t *file, quicktime_stsz_t *stsz) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "stsz");
  quicktime_write_char(file, stsz->version);
  quicktime_write_int24(file, stsz->flags);
  quicktime_write_int32(file, (int32_t)stsz->sample_size);
  quicktime_write_int32(file, stsz->total_entries);
  if (!stsz->sample_size)
    for (i = 0; i < stsz->total_entries; i++)
      quicktime_write_int32(file, (int32_t)stsz->table[i].size);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_update_stsz(quicktime_stsz_t *stsz, int64_t sample,
                           int64_t sample_size) {
  if (stsz->sample_size || sample < 0) return;
  if (sample >= stsz->entries_allocated) {
    /* Doubling keeps reallocations rare when samples are appended: sample 2048 in a full table of
       2048 rows asks for 4096. Sample 0 would ask for none, so the next line raises that to 1. */
    int64_t rows = sample * 2;
    if (rows < sample + 1) rows = sample + 1;
    if (quicktime_grow_table((void **)&stsz->table, &stsz->entries_allocated,
                             rows, sizeof(*stsz->table)))
      return;
  }
  stsz->table[sample].size = sample_size;
  /* Rewriting an earlier sample leaves the total alone, while writing sample 5 after a total of 3
     raises it to 6. */
  if (sample >= stsz->total_entries) stsz->total_entries = (int)(sample + 1);
  stsz->changes++;
}

int64_t quicktime_sample_size(quicktime_trak_t *trak, int64_t sample) {
  quicktime_stsz_t *stsz = &trak->mdia.minf.stbl.stsz;
  if (stsz->sample_size) return stsz->sample_size;
  /* A sample outside the table has size 0. The constant size above is returned without looking at
     the index. */
  if (sample < 0 || sample >= stsz->total_entries || !stsz->table) return 0;
  return stsz->table[sample].size;
}
