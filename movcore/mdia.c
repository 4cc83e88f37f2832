/* Media atom ("mdia"): media header, media handler, media information. */
#include "movcore/quicktime.h"

/* Combines the media header, the handler and the media information, passing each operation on to
   all three. A structure is first given defaults here, then either specialised for audio or video
   or filled from a file. Reading walks the child atoms in whatever order they come, while writing
   uses a fixed order. */
void quicktime_mdia_init(quicktime_mdia_t *mdia) {
  quicktime_mdhd_init(&mdia->mdhd);
  quicktime_hdlr_init(&mdia->hdlr);
  quicktime_minf_init(&mdia->minf);
}

void quicktime_mdia_init_audio(quicktime_t *file, quicktime_mdia_t *mdia,
                               int channels, int sample_rate, int bits,
                               const char *compressor) {
  quicktime_mdhd_init_audio(&mdia->mdhd, sample_rate);
  quicktime_minf_init_audio(file, &mdia->minf, channels, sample_rate, bits,
                            compressor);
  quicktime_hdlr_init_audio(&mdia->hdlr);
}

void quicktime_mdia_init_video(quicktime_t *file, quicktime_mdia_t *mdia,
                               int frame_w, int frame_h, float frame_rate,
                               const char *compressor) {
  /* The header has to be set up first, because the next call takes its time scale from it. */
  quicktime_mdhd_init_video(file, &mdia->mdhd, frame_rate);
  quicktime_minf_init_video(file, &mdia->minf, frame_w, frame_h,
                            mdia->mdhd.time_scale, frame_rate, compressor);
  quicktime_hdlr_init_video(&mdia->hdlr);
}

void quicktime_mdia_delete(quicktime_mdia_t *mdia) {
  quicktime_mdhd_delete(&mdia->mdhd);
  quicktime_hdlr_delete(&mdia->hdlr);
  quicktime_minf_delete(&mdia->minf);
}

int quicktime_read_mdia(quicktime_t *file, quicktime_mdia_t *mdia,
                        quicktime_atom_t *trak_atom) {
  quicktime_atom_t leaf_atom;
  /* Children may come in any order. A repeated one is read into the same structure again, and a
     missing one leaves the earlier values without causing an error. */
  while (quicktime_position(file) < trak_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, trak_atom,
                                          "quicktime_read_mdia");
    /* A result of 1 fails the whole read, while 2 just ends the loop and keeps what was read so
       far. */
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "mdhd")) {
      quicktime_read_mdhd(file, &mdia->mdhd);
      /* The skip moves on to the end of the atom even if the reader did not use all of its bytes. */
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "hdlr")) {
      quicktime_read_hdlr(file, &mdia->hdlr);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "minf")) {
      /* This child is a container with its own loop bounded by leaf_atom, so it needs no skip, and
         its failure is passed up. */
      if (quicktime_read_minf(file, &mdia->minf, &leaf_atom)) return 1;
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

void quicktime_write_mdia(quicktime_t *file, quicktime_mdia_t *mdia) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "mdia");
  quicktime_write_mdhd(file, &mdia->mdhd);
  quicktime_write_hdlr(file, &mdia->hdlr);
  quicktime_write_minf(file, &mdia->minf);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_mdia_dump(quicktime_mdia_t *mdia) {
  printf("  media\n");
  quicktime_mdhd_dump(&mdia->mdhd);
  quicktime_hdlr_dump(&mdia->hdlr);
  quicktime_minf_dump(&mdia->minf);
}
