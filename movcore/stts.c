/* Time-to-sample table ("stts"): runs of samples sharing one duration. */
#include "movcore/quicktime.h"

#include <stdlib.h>

/* Maps samples to time by runs, each a count of samples and the duration they share. A new track
   starts with one run of count 0, a placeholder that quicktime_stts_append_audio fills first and
   then extends run by run; a read replaces the runs with those of the file.
   quicktime_time_to_sample walks the runs, adding up counts and times, to turn a time into a
   sample number. */
void quicktime_stts_init(quicktime_stts_t *stts) {
  stts->version = 0;
  stts->flags = 0;
  stts->total_entries = 0;
  stts->vbr_table = 0;
  stts->table = NULL;
}

/* Adds a zeroed run only if there is none, so runs that exist stay and the callers reset just the
   first. */
void quicktime_stts_init_table(quicktime_stts_t *stts) {
  if (!stts->total_entries) {
    stts->total_entries = 1;
    stts->table = calloc(1, sizeof(quicktime_stts_table_t));
  }
}

void quicktime_stts_init_video(quicktime_t *file, quicktime_stts_t *stts,
                               int time_scale, float frame_rate) {
  /* A rate of zero or less gives duration 0 instead of a division by it. The fraction is cut off
     below: a time scale of 1000 at 30 frames gives 33. */
  double duration = frame_rate > 0 ? time_scale / frame_rate : 0;
  quicktime_stts_init_table(stts);
  stts->table[0].count = 0;
  stts->table[0].duration =
      duration < 2147483647.0 && duration > -2147483648.0 ? (int)duration : 0;
}

void quicktime_stts_init_audio(quicktime_t *file, quicktime_stts_t *stts,
                               int sample_rate) {
  quicktime_stts_init_table(stts);
  stts->table[0].count = 0;
  stts->table[0].duration = 1;
}

/* Adds one sample of the given duration. After quicktime_stts_init_audio, durations 1024, 1024 and
   512 turn the placeholder into 1 x 1024, then 2 x 1024, and then add a run of 1 x 512. */
void quicktime_stts_append_audio(quicktime_t *file, quicktime_stts_t *stts,
                                 int duration) {
  quicktime_stts_table_t *last =
      stts->total_entries ? &stts->table[stts->total_entries - 1] : NULL;
  stts->vbr_table = 1;
  if (last && last->count == 0) {
    last->count = 1;
    last->duration = duration;
  } else if (last && last->duration == duration) {
    last->count++;
  } else {
    /* The realloc may move the table and leave last pointing at the old place, so the new run is
       reached through stts->table. */
    stts->table = realloc(stts->table, sizeof(quicktime_stts_table_t) *
                                           (stts->total_entries + 1));
    stts->table[stts->total_entries].count = 1;
    stts->table[stts->total_entries].duration = duration;
    stts->total_entries++;
  }
}

int64_t quicktime_stts_total_samples(quicktime_t *file,
                                     quicktime_stts_t *stts) {
  int64_t total = 0;
  int i;
  /* The sum is 64-bit because several 32-bit counts can exceed an int. */
  for (i = 0; i < stts->total_entries; i++) total += stts->table[i].count;
  return total;
}

void quicktime_stts_delete(quicktime_stts_t *stts) {
  free(stts->table);
  stts->table = NULL;
  stts->total_entries = 0;
}

void quicktime_stts_dump(quicktime_stts_t *stts) {
  int i;
  printf("     time to sample (stts)\n");
  printf("      version %d\n", stts->version);
  printf("      flags %d\n", stts->flags);
  printf("      total_entries %d\n", stts->total_entries);
  for (i = 0; i < stts->total_entries; i++)
    printf("       count %d duration %d\n", stts->table[i].count,
           stts->table[i].duration);
}

int quicktime_read_stts(quicktime_t *file, quicktime_stts_t *stts,
                        quicktime_atom_t *atom) {
  int i, count;
  quicktime_stts_delete(stts);
  stts->version = quicktime_read_char(file);
  stts->flags = quicktime_read_int24(file);
  count = quicktime_read_int32(file);
  if (quicktime_atom_check_rows(file, atom, count, 8, "quicktime_read_stts"))
    return 1;
  stts->table = malloc(sizeof(quicktime_stts_table_t) * (count ? count : 1));
  stts->total_entries = count;
  for (i = 0; i < count; i++) {
    stts->table[i].count = quicktime_read_int32(file);
    stts->table[i].duration = quicktime_read_int32(file);
  }
  return 0;
}

void quicktime_write_stts(quicktime_t *file, quicktime_stts_t *stts) {
  quicktime_atom_t atom;
  int i;
  quicktime_atom_write_header(file, &atom, "stts");
  quicktime_write_char(file, stts->version);
  quicktime_write_int24(file, stts->flags);
  quicktime_write_int32(file, stts->total_entries);
  for (i = 0; i < stts->total_entries; i++) {
    quicktime_write_int32(file, stts->table[i].count);
    quicktime_write_int32(file, stts->table[i].duration);
  }
  quicktime_atom_write_footer(file, &atom);
}

/* Returns the 0-based sample playing at *start_time and moves *start_time back to where that
   sample begins. For a time past the end it returns the last sample and leaves *start_time as it
   is; with no samples it returns 0. */
int64_t quicktime_time_to_sample(quicktime_stts_t *stts, int64_t *start_time) {
  int64_t end_time = 0, sample = 0;
  int i;
  for (i = 0; i < stts->total_entries; i++) {
    int64_t count = stts->table[i].count;
    int64_t duration = stts->table[i].duration;
    int64_t run_end;
    /* An empty run, such as the placeholder, covers no time and holds no sample to return. */
    if (count <= 0) continue;
    /* The sample whose span holds the time, found inside the run at once. */
    if (__builtin_add_overflow(end_time, count * duration, &run_end)) break;
    /* Asking for a positive duration also keeps the division below from dividing by zero. With
       runs 3 x 10 and 2 x 20, time 55 passes the first run, which ends at 30; in the second, (55 -
       30) / 20 = 1, so the result is sample 3 + 1 = 4, starting at 50. */
    if (duration > 0 && *start_time < run_end) {
      /* A time before the run, such as a negative one, counts as its first sample. */
      int64_t inside =
          *start_time < end_time ? 0 : (*start_time - end_time) / duration;
      *start_time = end_time + inside * duration;
      return sample + inside;
    }
    if (duration <= 0 && *start_time < end_time + duration) {
      *start_time = end_time;
      return sample;
    }
    /* From here end_time is the start of the next run and sample the number of its first sample. */
    end_time = run_end;
    sample += count;
  }
  /* Past the last sample, or times no 64-bit clock reaches. */
  return sample > 0 ? sample - 1 : 0;
}
