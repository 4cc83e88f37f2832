/* Where a sample lies: the chunk that holds it (sample-to-chunk runs), the
 * chunk's file offset and the bytes of the samples before it in the chunk.
 * Each lookup has a plain walk over the tables and an indexed form that
 * answers the same in logarithmic time: the samples before every
 * sample-to-chunk run and the running total of the sample sizes are
 * computed once per table state. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Bytes of COUNT samples of constant size. Uncompressed audio stores a
 * token size there and counts in sample frames of its channels and bits;
 * each video frame has the table's size, as when a writer packs several
 * equal frames into one chunk. */
static int64_t constant_size_bytes(quicktime_trak_t *trak, int64_t count) {
  if (trak->mdia.minf.is_video)
    return count * trak->mdia.minf.stbl.stsz.sample_size;
  return quicktime_samples_to_bytes(trak, count);
}

/* ----- the plain walks ----- */

void quicktime_chunk_of_sample_walk(int64_t *chunk_sample, int64_t *chunk,
                                    quicktime_trak_t *trak, int64_t sample) {
  quicktime_stsc_t *stsc = &trak->mdia.minf.stbl.stsc;
  int64_t first_chunk = 1, per_chunk = 0, before = 0;
  int i;

  if (!stsc->total_entries || !stsc->table) {
    *chunk_sample = 0;
    *chunk = 0;
    return;
  }
  for (i = 0; i < stsc->total_entries; i++) {
    int64_t next_chunk = stsc->table[i].chunk;
    int64_t step, run_end;
    if (__builtin_mul_overflow(next_chunk - first_chunk, per_chunk, &step) ||
        __builtin_add_overflow(before, step, &run_end))
      break;
    if (sample < run_end) break;
    before = run_end;
    first_chunk = next_chunk;
    per_chunk = stsc->table[i].samples;
  }
  *chunk = per_chunk ? first_chunk + (sample - before) / per_chunk : 1;
  *chunk_sample = before + (*chunk - first_chunk) * per_chunk;
}

int64_t quicktime_sample_range_size_walk(quicktime_trak_t *trak,
                                         int64_t chunk_sample, int64_t sample) {
  quicktime_stsz_t *stsz = &trak->mdia.minf.stbl.stsz;
  int64_t total = 0, i;
  if (stsz->sample_size)
    return constant_size_bytes(trak, sample - chunk_sample);
  if (chunk_sample < 0) chunk_sample = 0;
  for (i = chunk_sample; i < sample && i < stsz->total_entries; i++)
    total += stsz->table[i].size;
  return total;
}

int64_t quicktime_sample_to_offset_walk(quicktime_t *file,
                                        quicktime_trak_t *trak,
                                        int64_t sample) {
  int64_t chunk_sample, chunk;
  quicktime_chunk_of_sample_walk(&chunk_sample, &chunk, trak, sample);
  return quicktime_chunk_to_offset(file, trak, chunk) +
         quicktime_sample_range_size_walk(trak, chunk_sample, sample);
}

/* ----- the index ----- */

void quicktime_stbl_index_clear(quicktime_stbl_index_t *index) {
  free(index->run_first);
  free(index->size_prefix);
  memset(index, 0, sizeof(*index));
}

static int index_current(quicktime_stbl_t *stbl) {
  quicktime_stbl_index_t *index = &stbl->index;
  return index->valid && index->stsc_changes == stbl->stsc.changes &&
         index->stsz_changes == stbl->stsz.changes &&
         index->stsc_table == stbl->stsc.table &&
         index->stsz_table == stbl->stsz.table &&
         index->runs == stbl->stsc.total_entries &&
         index->sizes == stbl->stsz.total_entries &&
         index->sample_size == stbl->stsz.sample_size;
}

static quicktime_stbl_index_t *get_index(quicktime_trak_t *trak) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  quicktime_stbl_index_t *index = &stbl->index;
  int64_t first_chunk = 1, per_chunk = 0, before = 0, total = 0;
  int i;

  if (index_current(stbl)) return index;
  quicktime_stbl_index_clear(index);
  index->stsc_changes = stbl->stsc.changes;
  index->stsz_changes = stbl->stsz.changes;
  index->stsc_table = stbl->stsc.table;
  index->stsz_table = stbl->stsz.table;
  index->runs = stbl->stsc.total_entries;
  index->sizes = stbl->stsz.total_entries;
  index->sample_size = stbl->stsz.sample_size;
  index->usable = 1;

  if (index->runs > 0 && stbl->stsc.table) {
    index->run_first = malloc(sizeof(int64_t) * index->runs);
    for (i = 0; index->run_first && i < index->runs; i++) {
      int64_t next_chunk = stbl->stsc.table[i].chunk;
      int64_t step;
      /* A binary search needs the run starts in order. */
      if (__builtin_mul_overflow(next_chunk - first_chunk, per_chunk, &step) ||
          step < 0 || __builtin_add_overflow(before, step, &before)) {
        index->usable = 0;
        break;
      }
      index->run_first[i] = before;
      first_chunk = next_chunk;
      per_chunk = stbl->stsc.table[i].samples;
    }
    if (!index->run_first) index->usable = 0;
  }

  if (!stbl->stsz.sample_size && index->sizes > 0 && stbl->stsz.table) {
    index->size_prefix = malloc(sizeof(int64_t) * ((size_t)index->sizes + 1));
    if (index->size_prefix) {
      index->size_prefix[0] = 0;
      for (i = 0; i < index->sizes; i++) {
        total += stbl->stsz.table[i].size;
        index->size_prefix[i + 1] = total;
      }
    } else {
      index->usable = 0;
    }
  }
  index->valid = 1;
  return index;
}

/* ----- the lookups ----- */

void quicktime_chunk_of_sample(int64_t *chunk_sample, int64_t *chunk,
                               quicktime_trak_t *trak, int64_t sample) {
  quicktime_stsc_t *stsc = &trak->mdia.minf.stbl.stsc;
  quicktime_stbl_index_t *index;
  int64_t first_chunk, per_chunk, before;
  int low, high;

  if (!stsc->total_entries || !stsc->table) {
    *chunk_sample = 0;
    *chunk = 0;
    return;
  }
  index = get_index(trak);
  if (!index->usable) {
    quicktime_chunk_of_sample_walk(chunk_sample, chunk, trak, sample);
    return;
  }
  if (sample < 0) {
    /* Below the first run the walk stops before taking any run. */
    first_chunk = 1;
    per_chunk = 0;
    before = 0;
  } else {
    /* The last run that starts at or before the sample. */
    low = 0;
    high = index->runs;
    while (high - low > 1) {
      int middle = low + (high - low) / 2;
      if (index->run_first[middle] <= sample)
        low = middle;
      else
        high = middle;
    }
    first_chunk = stsc->table[low].chunk;
    per_chunk = stsc->table[low].samples;
    before = index->run_first[low];
  }
  *chunk = per_chunk ? first_chunk + (sample - before) / per_chunk : 1;
  *chunk_sample = before + (*chunk - first_chunk) * per_chunk;
}

int64_t quicktime_sample_range_size(quicktime_trak_t *trak,
                                    int64_t chunk_sample, int64_t sample) {
  quicktime_stsz_t *stsz = &trak->mdia.minf.stbl.stsz;
  quicktime_stbl_index_t *index;
  if (stsz->sample_size)
    return constant_size_bytes(trak, sample - chunk_sample);
  if (chunk_sample < 0) chunk_sample = 0;
  if (chunk_sample >= sample || chunk_sample >= stsz->total_entries) return 0;
  index = get_index(trak);
  if (!index->size_prefix)
    return quicktime_sample_range_size_walk(trak, chunk_sample, sample);
  if (sample > stsz->total_entries) sample = stsz->total_entries;
  return index->size_prefix[sample] - index->size_prefix[chunk_sample];
}

int64_t quicktime_sample_to_offset(quicktime_t *file, quicktime_trak_t *trak,
                                   int64_t sample) {
  int64_t chunk_sample, chunk;
  int64_t offset, result;
  quicktime_chunk_of_sample(&chunk_sample, &chunk, trak, sample);
  offset = quicktime_chunk_to_offset(file, trak, chunk);
  /* Chunk offsets come from the file: a sum past the range is the end of
   * the range, where every read fails. */
  if (__builtin_add_overflow(
          offset, quicktime_sample_range_size(trak, chunk_sample, sample),
          &result))
    result = INT64_MAX;
  return result;
}

int64_t quicktime_chunk_to_offset(quicktime_t *file, quicktime_trak_t *trak,
                                  int64_t chunk) {
  quicktime_stco_t *stco = &trak->mdia.minf.stbl.stco;
  int64_t offset;
  if (!stco->total_entries || !stco->table) return 16;
  if (chunk > stco->total_entries)
    offset = stco->table[stco->total_entries - 1].offset;
  else if (chunk < 1)
    offset = stco->table[0].offset;
  else
    offset = stco->table[chunk - 1].offset;
  if (file && file->use_avi) offset += file->mdat.atom.start + 8;
  return offset;
}

int64_t quicktime_sample_of_chunk(quicktime_trak_t *trak, int64_t chunk) {
  quicktime_stsc_t *stsc = &trak->mdia.minf.stbl.stsc;
  int64_t total = 0;
  int i;
  for (i = 0; i < stsc->total_entries; i++) {
    int64_t start = stsc->table[i].chunk;
    int64_t end =
        i + 1 < stsc->total_entries ? stsc->table[i + 1].chunk : chunk;
    if (end > chunk) end = chunk;
    if (end > start) total += (end - start) * stsc->table[i].samples;
  }
  return total;
}

int quicktime_chunk_samples(quicktime_trak_t *trak, int64_t chunk) {
  quicktime_stsc_t *stsc = &trak->mdia.minf.stbl.stsc;
  int i;
  if (!stsc->total_entries) return 0;
  for (i = stsc->total_entries - 1; i > 0; i--)
    if (stsc->table[i].chunk <= chunk) break;
  return stsc->table[i].samples;
}

int64_t quicktime_samples_to_bytes(quicktime_trak_t *track, int64_t samples) {
  quicktime_stbl_t *stbl = &track->mdia.minf.stbl;
  quicktime_stsd_table_t *desc;
  if (!stbl->stsd.total_entries || !stbl->stsd.table) return 0;
  desc = &stbl->stsd.table[0];
  if (quicktime_match_32(desc->format, "dvc "))
    return samples * stbl->stsz.sample_size;
  if (quicktime_match_32(desc->format, "ima4") ||
      quicktime_match_32(desc->format, "ulaw"))
    return (int64_t)desc->channels * samples;
  return (int64_t)desc->channels * desc->sample_size * samples / 8;
}

/* ----- reverse lookups and track totals ----- */

int quicktime_offset_to_chunk(int64_t *chunk_offset, quicktime_trak_t *trak,
                              int64_t offset) {
  quicktime_stco_t *stco = &trak->mdia.minf.stbl.stco;
  int i;
  for (i = stco->total_entries - 1; stco->table && i >= 0; i--) {
    if (stco->table[i].offset <= offset) {
      *chunk_offset = stco->table[i].offset;
      return i + 1;
    }
  }
  *chunk_offset = 16;
  return 1;
}

int quicktime_offset_to_sample(quicktime_trak_t *trak, int64_t offset) {
  quicktime_stsz_t *stsz = &trak->mdia.minf.stbl.stsz;
  int64_t chunk_offset, sample, position;
  int chunk = quicktime_offset_to_chunk(&chunk_offset, trak, offset);

  sample = quicktime_sample_of_chunk(trak, chunk);
  if (stsz->sample_size) {
    /* The inverse of the sample-range arithmetic: audio counts frames of
     * its channels and bits, other tracks samples of the table's size. */
    int64_t unit = constant_size_bytes(trak, 1);
    /* Chunk offsets come from the file: a wild one counts as no distance. */
    int64_t distance;
    if (__builtin_sub_overflow(offset, chunk_offset, &distance) || distance < 0)
      distance = 0;
    return (int)(unit > 0 ? sample + distance / unit : sample);
  }
  position = chunk_offset;
  /* Sizes come from the file too: a sum out of range ends the walk. */
  while (position < offset && sample >= 0 && sample < stsz->total_entries) {
    if (__builtin_add_overflow(position, stsz->table[sample].size, &position))
      break;
    sample++;
  }
  return (int)sample;
}

int quicktime_chunk_bytes(quicktime_t *file, int64_t *offset, int chunk,
                          quicktime_trak_t *trak) {
  int result;
  *offset = quicktime_chunk_to_offset(file, trak, chunk);
  quicktime_set_position(file, *offset - 4);
  result = quicktime_read_int32_le(file);
  return result;
}

int64_t quicktime_avg_chunk_samples(quicktime_t *file, quicktime_trak_t *trak) {
  int chunks = trak->mdia.minf.stbl.stco.total_entries;
  if (chunks) return quicktime_sample_of_chunk(trak, chunks - 1) / chunks;
  return quicktime_track_samples(file, trak);
}

int64_t quicktime_track_end(quicktime_trak_t *trak) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  int64_t size = 0, samples;
  int chunks = stbl->stco.total_entries, i;

  if (!chunks || !stbl->stco.table) return 0;
  samples = stbl->stsc.total_entries
                ? stbl->stsc.table[stbl->stsc.total_entries - 1].samples
                : 0;
  if (stbl->stsz.sample_size) {
    quicktime_stsd_table_t *desc =
        stbl->stsd.total_entries ? &stbl->stsd.table[0] : NULL;
    size = stbl->stsz.sample_size * samples;
    /* Uncompressed audio keeps a token size and counts sample frames. */
    if (!trak->mdia.minf.is_video)
      size = desc ? size * desc->channels * desc->sample_size / 8 : 0;
  } else {
    for (i = stbl->stsz.total_entries - 1; i >= 0 && samples > 0;
         i--, samples--)
      size += stbl->stsz.table[i].size;
  }
  return stbl->stco.table[chunks - 1].offset + size;
}

int quicktime_sample_duration(quicktime_trak_t *trak) {
  quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
  int i, best = -1;
  for (i = 0; i < stts->total_entries; i++)
    if (best < 0 || stts->table[i].count > stts->table[best].count) best = i;
  return best < 0 ? 1 : stts->table[best].duration;
}
