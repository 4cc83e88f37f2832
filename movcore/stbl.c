/* Sample table ("stbl"): the sample description and the five tables that
 * place every sample in the file. */
#include "movcore/quicktime.h"

#include <string.h>

/* Sets up, frees, prints, reads and writes a sample table by handing each part to the functions of
   its own table. A fresh table must pass through the plain init first; the video and audio forms
   then prepare rows for a track to be written, while reading fills the tables from child atoms in
   whatever order they come. The index beside the tables is only a cache for the sample lookups: it
   starts zeroed and is freed with the rest. Writing also changes memory, because the
   sample-to-chunk writer shortens its table in place. */
void quicktime_stbl_init(quicktime_stbl_t *stbl) {
  stbl->version = 0;
  stbl->flags = 0;
  /* Zero means no index yet: the first lookup that needs one finds valid unset and builds it, and
     clearing an unbuilt index only passes null to free. */
  memset(&stbl->index, 0, sizeof(stbl->index));
  quicktime_stsd_init(&stbl->stsd);
  quicktime_stts_init(&stbl->stts);
  quicktime_stss_init(&stbl->stss);
  quicktime_stsc_init(&stbl->stsc);
  quicktime_stsz_init(&stbl->stsz);
  quicktime_stco_init(&stbl->stco);
}

/* Makes no call for stss, which stays as the plain init left it. That init must come first, since
   stsc and stco allocate rows only while entries_allocated is 0. */
void quicktime_stbl_init_video(quicktime_t *file, quicktime_stbl_t *stbl,
                               int frame_w, int frame_h, int time_scale,
                               float frame_rate, const char *compressor) {
  quicktime_stsd_init_video(file, &stbl->stsd, frame_w, frame_h, frame_rate,
                            compressor);
  quicktime_stts_init_video(file, &stbl->stts, time_scale, frame_rate);
  quicktime_stsc_init_video(file, &stbl->stsc);
  quicktime_stsz_init_video(file, &stbl->stsz);
  quicktime_stco_init_common(file, &stbl->stco);
}

void quicktime_stbl_init_audio(quicktime_t *file, quicktime_stbl_t *stbl,
                               int channels, int sample_rate, int bits,
                               const char *compressor) {
  quicktime_stsd_init_audio(file, &stbl->stsd, channels, sample_rate, bits,
                            compressor);
  quicktime_stts_init_audio(file, &stbl->stts, sample_rate);
  quicktime_stsc_init_audio(file, &stbl->stsc, sample_rate);
  quicktime_stsz_init_audio(file, &stbl->stsz, channels, bits, compressor);
  quicktime_stco_init_common(file, &stbl->stco);
}

void quicktime_stbl_delete(quicktime_stbl_t *stbl) {
  quicktime_stsd_delete(&stbl->stsd);
  quicktime_stts_delete(&stbl->stts);
  quicktime_stss_delete(&stbl->stss);
  quicktime_stsc_delete(&stbl->stsc);
  quicktime_stsz_delete(&stbl->stsz);
  quicktime_stco_delete(&stbl->stco);
  /* The index remembers table addresses and counts, so it must not outlive them; the clear also
     resets valid. */
  quicktime_stbl_index_clear(&stbl->index);
}

void quicktime_stbl_dump(void *minf_ptr, quicktime_stbl_t *stbl) {
  printf("    sample table\n");
  quicktime_stsd_dump(minf_ptr, &stbl->stsd);
  quicktime_stts_dump(&stbl->stts);
  quicktime_stss_dump(&stbl->stss);
  quicktime_stsc_dump(&stbl->stsc);
  quicktime_stsz_dump(&stbl->stsz);
  quicktime_stco_dump(&stbl->stco);
}

int quicktime_read_stbl(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_stbl_t *stbl, quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;
  int failed = 0;
  while (!failed && quicktime_position(file) < parent_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, parent_atom,
                                          "quicktime_read_stbl");
    if (child == 1) return 1;
    /* Result 1 above fails the whole read, while 2 ends the loop with failed still 0 and keeps the
       tables read so far. */
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "stsd")) {
      failed = quicktime_read_stsd(file, minf, &stbl->stsd, &leaf_atom);
      /* A skip follows each reader, even a failed one, so the next child is not sought where the
         reader happened to stop. */
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "stts")) {
      failed = quicktime_read_stts(file, &stbl->stts, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "stss")) {
      failed = quicktime_read_stss(file, &stbl->stss, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "stsc")) {
      failed = quicktime_read_stsc(file, &stbl->stsc, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "stsz")) {
      failed = quicktime_read_stsz(file, &stbl->stsz, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "co64")) {
      /* Both offset atoms fill the same table. Each reader frees the old rows first, so if both
         are present the later one stays. */
      failed = quicktime_read_stco64(file, &stbl->stco, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "stco")) {
      failed = quicktime_read_stco(file, &stbl->stco, &leaf_atom);
      quicktime_atom_skip(file, &leaf_atom);
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return failed;
}

void quicktime_write_stbl(quicktime_t *file, quicktime_minf_t *minf,
                          quicktime_stbl_t *stbl) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "stbl");
  quicktime_write_stsd(file, minf, &stbl->stsd);
  quicktime_write_stts(file, &stbl->stts);
  quicktime_write_stss(file, &stbl->stss);
  if (stbl->stco.total_entries) {
    quicktime_write_stsc(file, &stbl->stsc);
  } else {
    /* A track whose encoder wrote nothing: a sample-to-chunk row without
     * any chunk makes readers refuse the whole movie. */
    quicktime_atom_t stsc;
    quicktime_atom_write_header(file, &stsc, "stsc");
    /* The first zero covers version and flags together, the second is a row count of 0. */
    quicktime_write_int32(file, 0);
    quicktime_write_int32(file, 0);
    quicktime_atom_write_footer(file, &stsc);
  }
  quicktime_write_stsz(file, &stbl->stsz);
  quicktime_write_stco(file, &stbl->stco);
  quicktime_atom_write_footer(file, &atom);
}
