/* Media information ("minf"): the video or sound media header, the data
 * handler, the data references and the sample table. */
#include "movcore/quicktime.h"

/* Keeps the media-specific header, data handler, data references and sample table of one track
   together. Two flags, is_video and is_audio, record which kind of media it holds. They are set by
   the audio or video init, or by the header atom found while reading, and they select which header
   is written and printed. The defaults set here come first, since the later steps only ever raise
   the flags. */
void quicktime_minf_init(quicktime_minf_t *minf) {
  minf->is_video = 0;
  minf->is_audio = 0;
  quicktime_vmhd_init(&minf->vmhd);
  quicktime_smhd_init(&minf->smhd);
  quicktime_hdlr_init(&minf->hdlr);
  quicktime_dinf_init(&minf->dinf);
  quicktime_stbl_init(&minf->stbl);
}

void quicktime_minf_init_audio(quicktime_t *file, quicktime_minf_t *minf,
                               int channels, int sample_rate, int bits,
                               const char *compressor) {
  /* Only the flag is set for the sound header, which keeps the defaults from quicktime_minf_init.
     The video variant fills its header explicitly. */
  minf->is_audio = 1;
  quicktime_stbl_init_audio(file, &minf->stbl, channels, sample_rate, bits,
                            compressor);
  quicktime_hdlr_init_data(&minf->hdlr);
  quicktime_dinf_init_all(&minf->dinf);
}

void quicktime_minf_init_video(quicktime_t *file, quicktime_minf_t *minf,
                               int frame_w, int frame_h, int time_scale,
                               float frame_rate, const char *compressor) {
  minf->is_video = 1;
  quicktime_vmhd_init_video(file, &minf->vmhd, frame_w, frame_h, frame_rate);
  quicktime_stbl_init_video(file, &minf->stbl, frame_w, frame_h, time_scale,
                            frame_rate, compressor);
  /* This handler belongs to the media information and is separate from the one in the enclosing
     media atom. */
  quicktime_hdlr_init_data(&minf->hdlr);
  quicktime_dinf_init_all(&minf->dinf);
}

void quicktime_minf_delete(quicktime_minf_t *minf) {
  quicktime_vmhd_delete(&minf->vmhd);
  quicktime_smhd_delete(&minf->smhd);
  quicktime_dinf_delete(&minf->dinf);
  quicktime_stbl_delete(&minf->stbl);
  quicktime_hdlr_delete(&minf->hdlr);
}

int quicktime_read_minf(quicktime_t *file, quicktime_minf_t *minf,
                        quicktime_atom_t *parent_atom) {
  quicktime_atom_t leaf_atom;
  /* The loop ends at the parent's end. Unknown children are skipped, and missing ones leave the
     structure as it was. */
  while (quicktime_position(file) < parent_atom->end) {
    int child = quicktime_atom_read_child(file, &leaf_atom, parent_atom,
                                          "quicktime_read_minf");
    if (child == 1) return 1;
    if (child == 2) break;
    if (quicktime_atom_is(&leaf_atom, "vmhd")) {
      /* Finding this header is what marks the track as video; smhd does the same for audio.
         Neither flag is cleared here, so a file with both atoms sets both. */
      minf->is_video = 1;
      quicktime_read_vmhd(file, &minf->vmhd);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "smhd")) {
      minf->is_audio = 1;
      quicktime_read_smhd(file, &minf->smhd);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "hdlr")) {
      quicktime_read_hdlr(file, &minf->hdlr);
      quicktime_atom_skip(file, &leaf_atom);
    } else if (quicktime_atom_is(&leaf_atom, "dinf")) {
      if (quicktime_read_dinf(file, &minf->dinf, &leaf_atom)) return 1;
    } else if (quicktime_atom_is(&leaf_atom, "stbl")) {
      /* The sample table reader also receives minf, where the flags are already set if the vmhd or
         smhd atom came earlier in the file. */
      if (quicktime_read_stbl(file, minf, &minf->stbl, &leaf_atom)) return 1;
    } else {
      quicktime_atom_skip(file, &leaf_atom);
    }
  }
  return 0;
}

void quicktime_write_minf(quicktime_t *file, quicktime_minf_t *minf) {
  quicktime_atom_t atom;
  quicktime_atom_write_header(file, &atom, "minf");
  /* The media header goes out ahead of the sample table, so the flags are set by the time
     quicktime_read_minf reaches stbl in a file written here. With neither flag set, no media
     header is written. */
  if (minf->is_video) quicktime_write_vmhd(file, &minf->vmhd);
  if (minf->is_audio) quicktime_write_smhd(file, &minf->smhd);
  quicktime_write_hdlr(file, &minf->hdlr);
  quicktime_write_dinf(file, &minf->dinf);
  quicktime_write_stbl(file, minf, &minf->stbl);
  quicktime_atom_write_footer(file, &atom);
}

void quicktime_minf_dump(quicktime_minf_t *minf) {
  printf("   media info\n");
  printf("    is_audio %d\n", minf->is_audio);
  printf("    is_video %d\n", minf->is_video);
  /* A header is printed only if its flag is set, since the other one holds nothing but defaults. */
  if (minf->is_audio) quicktime_smhd_dump(&minf->smhd);
  if (minf->is_video) quicktime_vmhd_dump(&minf->vmhd);
  quicktime_hdlr_dump(&minf->hdlr);
  quicktime_dinf_dump(&minf->dinf);
  quicktime_stbl_dump(minf, &minf->stbl);
}
