/* A track ("trak"): its header, edit list and media, and the counts that
 * are brought up to date before it is written. */
#include "movcore/quicktime.h"

#include <stdlib.h>
#include <string.h>

/* Builds, reads, writes and frees a track by passing the work to its header, edit list and media.
   A new track goes through quicktime_trak_init and then the audio or video set-up;
   quicktime_add_trak appends a bare track and quicktime_read_trak fills one from the file.
   quicktime_trak_fix_counts brings the sample tables in line with the samples written, and
   quicktime_write_trak takes the durations from those tables, so the counts have to be right by
   then. Totals are summed in 64 bits and clamped where an int is needed. */
int quicktime_trak_init(quicktime_trak_t *trak) {
  quicktime_tkhd_init(&trak->tkhd);
  quicktime_edts_init(&trak->edts);
  quicktime_mdia_init(&trak->mdia);
  return 0;
}

int quicktime_trak_init_audio(quicktime_t *file, quicktime_trak_t *trak,
                              int channels, int sample_rate, int bits,
                              const char *compressor) {
  quicktime_mdia_init_audio(file, &trak->mdia, channels, sample_rate, bits,
                            compressor);
  quicktime_edts_init_table(&trak->edts);
  return 0;
}

int quicktime_trak_init_video(quicktime_t *file, quicktime_trak_t *trak,
                              int frame_w, int frame_h, float frame_rate,
                              const char *compressor) {
  quicktime_tkhd_init_video(file, &trak->tkhd, frame_w, frame_h);
  quicktime_mdia_init_video(file, &trak->mdia, frame_w, frame_h, frame_rate,
                            compressor);
  quicktime_edts_init_table(&trak->edts);
  return 0;
}

/* Deletes the contents of the parts but not the track struct itself, which quicktime_delete_trak
   frees afterwards. */
int quicktime_trak_delete(quicktime_trak_t *trak) {
  quicktime_mdia_delete(&trak->mdia);
  quicktime_edts_delete(&trak->edts);
  quicktime_tkhd_delete(&trak->tkhd);
  return 0;
}

void quicktime_trak_dump(quicktime_trak_t *trak) {
  printf(" track\n");
  quicktime_tkhd_dump(&trak->tkhd);
  quicktime_edts_dump(&trak->edts);
  quicktime_mdia_dump(&trak->mdia);
}

/* Appends the track and leaves the ids alone, whereas quicktime_add_track puts a new track first
   and renumbers them all. */
quicktime_trak_t *quicktime_add_trak(quicktime_t *file) {
  quicktime_moov_t *moov = &file->moov;
  if (moov->total_tracks < MAXTRACKS) {
    quicktime_trak_t *trak = calloc(1, sizeof(quicktime_trak_t));
    quicktime_trak_init(trak);
    moov->trak[moov->total_tracks++] = trak;
  }
  return moov->total_tracks ? moov->trak[moov->total_tracks - 1] : NULL;
}

int quicktime_delete_trak(quicktime_moov_t *moov) {
  if (moov->total_tracks) {
    /* Lowering the count first makes it the index of the last track. A map in vtracks or atracks
       that points to this track must not be used after the free. */
    quicktime_trak_t *trak = moov->trak[--moov->total_tracks];
    quicktime_trak_delete(trak);
    free(trak);
    moov->trak[moov->total_tracks] = NULL;
  }
  return 0;
}

int quicktime_read_trak(quicktime_t *file, quicktime_trak_t *trak,
                        quicktime_atom_t *trak_atom) {
  quicktime_atom_t leaf_atom;
  quicktime_minf_t *minf = &trak->mdia.minf;
  while (quicktime_position(file) < trak_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, trak_atom,
                                          "quicktime_read_trak");
    /* A result of 1 fails the whole track, while 2 just ends the loop, and what was read so far
       goes on to the check below. */
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "tkhd")) {
      quicktime_read_tkhd(file, &trak->tkhd);
      /* Moves to the end of the atom, however many bytes the header reader took. */
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "mdia")) {
      if (quicktime_read_mdia(file, &trak->mdia, &leaf_atom)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "edts")) {
      if (quicktime_read_edts(file, &trak->edts, &leaf_atom)) return 1;
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  /* Everything that reads an audio or video track starts from its first
   * sample description. */
  if ((minf->is_audio || minf->is_video) && minf->stbl.stsd.total_entries < 1) {
    fprintf(stderr,
            "quicktime_read_trak: %s track without a sample description\n",
            minf->is_video ? "video" : "audio");
    return 1;
  }
  return 0;
}

/* Sums count times duration over the time table, in units of the media's time scale: 300 frames of
   24 make 7200, which at 600 units a second is 12 seconds. */
int quicktime_trak_duration(quicktime_trak_t *trak, int64_t *duration,
                            int *time_scale) {
  quicktime_stts_t *stts = &trak->mdia.minf.stbl.stts;
  int64_t total = 0;
  int i;
  for (i = 0; i < stts->total_entries; i++)
    total += (int64_t)stts->table[i].count * stts->table[i].duration;
  *duration = total;
  *time_scale = trak->mdia.mdhd.time_scale;
  return 0;
}

/* Saturates instead of wrapping, so a total too large for an int does not turn negative. */
static int clamp_int(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return (int)value;
}

int quicktime_write_trak(quicktime_t *file, quicktime_trak_t *trak,
                         int moov_time_scale) {
  quicktime_atom_t atom;
  int64_t duration;
  int time_scale;

  /* The durations are worked out and stored before the atoms are written, because the calls below
     put them out. */
  quicktime_trak_duration(trak, &duration, &time_scale);
  trak->mdia.mdhd.duration = clamp_int(duration);
  trak->tkhd.duration = 0;
  /* Without a positive time scale the duration stays 0 and nothing is divided. Otherwise it is
     converted to the movie's units: 7200 at 600 is 12 seconds, or 12000 in a movie with 1000 units
     a second. */
  if (time_scale > 0) {
    double units = (double)duration / time_scale * moov_time_scale;
    /* The range is checked on the double, since converting one that does not fit an int is
       undefined in C. */
    trak->tkhd.duration = units >= INT32_MAX   ? INT32_MAX
                          : units <= INT32_MIN ? INT32_MIN
                                               : (int)units;
  }

  quicktime_atom_write_header(file, &atom, "trak");
  quicktime_write_tkhd(file, &trak->tkhd);
  quicktime_write_edts(file, &trak->edts, trak->tkhd.duration);
  quicktime_write_mdia(file, &trak->mdia);
  quicktime_atom_write_footer(file, &atom);
  return 0;
}

int quicktime_track_samples(quicktime_t *file, quicktime_trak_t *trak) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  int64_t total = 0;
  int i;

  if (file->wr) {
    /* In a movie being written the time table's count is itself filled from this result, so the
       total comes from the chunks: the samples ahead of the last chunk plus those the last stsc
       entry gives for it. Three chunks of 1000 make 2000 + 1000. */
    int64_t chunks = stbl->stco.total_entries;
    if (!chunks || !stbl->stsc.total_entries) return 0;
    total = quicktime_sample_of_chunk(trak, chunks) +
            stbl->stsc.table[stbl->stsc.total_entries - 1].samples;
  } else if (trak->mdia.minf.is_audio) {
    /* Each run's samples fit 64 bits, their sum need not: a damaged table
     * saturates it, which the clamp below takes as any total that large. */
    for (i = 0; i < stbl->stts.total_entries; i++) {
      int64_t run =
          (int64_t)stbl->stts.table[i].count * stbl->stts.table[i].duration;
      if (__builtin_add_overflow(total, run, &total)) {
        total = run < 0 ? INT64_MIN : INT64_MAX;
        break;
      }
    }
  } else if (trak->mdia.minf.is_video) {
    total = quicktime_stts_total_samples(file, &stbl->stts);
  }
  return clamp_int(total);
}

int quicktime_trak_fix_counts(quicktime_t *file, quicktime_trak_t *trak) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  int samples = quicktime_track_samples(file, trak);
  int i, kept = 0;
  if (!stbl->stts.vbr_table && stbl->stts.total_entries)
    stbl->stts.table[0].count = samples;
  /* Keyframes marked for frames that were never written (their encoder
   * failed) are dropped. */
  for (i = 0; i < stbl->stss.total_entries; i++)
    if (stbl->stss.table[i].sample >= 1 &&
        stbl->stss.table[i].sample <= samples)
      stbl->stss.table[kept++] = stbl->stss.table[i];
  /* The kept entries were packed to the front in their old order: with 10 samples, entries 1, 5
     and 12 become 1 and 5, and the count drops to 2. */
  stbl->stss.total_entries = kept;
  /* A track with no sample sizes listed gets a common size of 1 for all its samples. */
  if (!stbl->stsz.total_entries) {
    stbl->stsz.sample_size = 1;
    stbl->stsz.total_entries = samples;
    stbl->stsz.changes++;
  }
  return 0;
}

/* Adds to the chunk offsets in place, so a second call shifts them again; a negative offset moves
   them towards the start. */
int quicktime_trak_shift_offsets(quicktime_trak_t *trak, int64_t offset) {
  quicktime_stco_t *stco = &trak->mdia.minf.stbl.stco;
  int i;
  for (i = 0; i < stco->total_entries; i++) stco->table[i].offset += offset;
  return 0;
}

/* Points into the first sample description, which must exist. quicktime_read_trak turns away audio
   and video tracks that lack one. */
char *quicktime_compressor(quicktime_trak_t *trak) {
  return trak->mdia.minf.stbl.stsd.table[0].format;
}
