/* Writing media: each chunk is bracketed by a header call that notes where
 * its data starts (and, in AVI files, opens a RIFF chunk) and a footer call
 * that enters it into the sample tables. */
#include "movcore/quicktime.h"

/* A segment of an AVI file is closed once it holds more than this. */
#define AVI_SEGMENT_LIMIT 0x40000000LL

int quicktime_write_chunk_header(quicktime_t *file, quicktime_trak_t *trak,
                                 quicktime_atom_t *chunk) {
  if (file->use_avi) {
    quicktime_riff_t *riff =
        file->total_riffs ? file->riff[file->total_riffs - 1] : NULL;
    char tag[5];
    if (riff &&
        quicktime_position(file) - riff->atom.start > AVI_SEGMENT_LIMIT &&
        file->total_riffs < MAX_RIFFS) {
      quicktime_finalize_riff(file, riff);
      quicktime_init_riff(file);
    }
    quicktime_avi_stream_tag(file, trak, tag);
    quicktime_atom_write_header(file, chunk, tag);
  } else {
    chunk->start = quicktime_position(file);
  }
  return 0;
}

void quicktime_write_chunk_footer(quicktime_t *file, quicktime_trak_t *trak,
                                  int64_t current_chunk,
                                  quicktime_atom_t *chunk, int samples) {
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  /* In AVI files the header writer records where the data starts. */
  int64_t offset = chunk->start;
  int size = (int)(quicktime_position(file) - offset);

  if (file->use_avi) {
    quicktime_atom_write_footer(file, chunk);
    if (file->total_riffs < 2)
      quicktime_update_idx1table(file, trak, offset, size);
    quicktime_update_ixtable(file, trak, offset, size);
  }
  if (offset + size > file->mdat.atom.size)
    file->mdat.atom.size = offset + size;

  quicktime_update_stco(&stbl->stco, current_chunk, offset);
  if (trak->mdia.minf.is_video)
    quicktime_update_stsz(&stbl->stsz, current_chunk - 1, size);
  quicktime_update_stsc(&stbl->stsc, current_chunk, samples);
}

int quicktime_write_vbr_frame(quicktime_t *file, int track, char *data,
                              int data_size, int samples) {
  quicktime_audio_map_t *atrack = &file->atracks[track];
  quicktime_trak_t *trak = atrack->track;
  quicktime_stbl_t *stbl = &trak->mdia.minf.stbl;
  quicktime_atom_t chunk_atom;
  int64_t offset, chunk;
  int written;

  quicktime_write_chunk_header(file, trak, &chunk_atom);
  offset = chunk_atom.start;
  written = quicktime_write_data(file, data, data_size);
  if (file->use_avi) {
    quicktime_atom_write_footer(file, &chunk_atom);
    if (file->total_riffs < 2)
      quicktime_update_idx1table(file, trak, offset, data_size);
    quicktime_update_ixtable(file, trak, offset, data_size);
  }
  if (offset + data_size > file->mdat.atom.size)
    file->mdat.atom.size = offset + data_size;

  quicktime_stts_append_audio(file, &stbl->stts, samples);
  chunk = quicktime_stts_total_samples(file, &stbl->stts);
  quicktime_update_stco(&stbl->stco, chunk, offset);
  quicktime_update_stsc(&stbl->stsc, chunk, 1);
  quicktime_update_stsz(&stbl->stsz, chunk - 1, data_size);
  return written ? 0 : 1;
}
