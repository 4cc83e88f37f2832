/* Variable-bit-rate sample buffer of an audio track: the compressed frames
 * read from the file and a ring of the samples decoded from them. Each
 * frame is one sample-table entry whose duration is its sample count. */
#include "movcore/quicktime.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The smallest ring made: a few frames. */
#define FIRST_RING 0x4000

/* Maps a sample index, which may be negative, to a slot from 0 to ring_size - 1. C's % keeps the
   sign of the dividend, so with a ring of 16384 the index -100 stays -100 and the addition makes
   it 16284. The ring size must not be zero, which is what the callers check first. */
static int wrap(const quicktime_vbr_t *vbr, int64_t index) {
  index %= vbr->ring_size;
  if (index < 0) index += vbr->ring_size;
  return (int)index;
}

/* Allocates only the table of channel pointers, all null; reserve() makes the rings themselves at
   the first store. A repeated call finds the table and leaves it alone. */
void quicktime_init_vbr(quicktime_vbr_t *vbr, int channels) {
  vbr->channels = channels;
  if (vbr->output_buffer || channels <= 0) return;
  vbr->output_buffer = calloc(channels, sizeof(double *));
  vbr->ring_size = 0;
}

/* Makes the rings hold the samples they hold and FRAMES more, up to
 * QUICKTIME_VBR_RING: a larger ring gets the held samples in order from
 * its start. 1 when memory runs out (the rings are then as they were). */
static int reserve(quicktime_vbr_t *vbr, int frames) {
  /* Added in 64 bits so that a large FRAMES cannot overflow. With 16000 samples held in a 16384
     ring and 1152 more coming, 17152 are wanted and the size doubles to 32768. */
  int64_t want = (int64_t)vbr->output_size + frames;
  int size = vbr->ring_size ? vbr->ring_size : FIRST_RING, i, j;
  double **grown;
  /* At the largest size the ring stays as it is, and further stores overwrite the oldest samples. */
  if (want <= vbr->ring_size || vbr->ring_size >= QUICKTIME_VBR_RING) return 0;
  while (size < want && size < QUICKTIME_VBR_RING) size *= 2;
  if (size > QUICKTIME_VBR_RING) size = QUICKTIME_VBR_RING;
  /* The new rings are complete before any old one is freed, so a failed allocation can be undone
     without losing samples. */
  grown = calloc(vbr->channels, sizeof(double *));
  if (!grown) return 1;
  for (i = 0; i < vbr->channels; i++) {
    grown[i] = calloc(size, sizeof(double));
    if (!grown[i]) {
      for (j = 0; j < i; j++) free(grown[j]);
      free(grown);
      return 1;
    }
    /* On the first call there is no ring to copy from, and wrap() would divide by zero. */
    if (vbr->ring_size)
      for (j = 0; j < vbr->output_size; j++)
        grown[i][j] = vbr->output_buffer[i][wrap(
            vbr, (int64_t)vbr->output_write - vbr->output_size + j)];
  }
  for (i = 0; i < vbr->channels; i++) free(vbr->output_buffer[i]);
  free(vbr->output_buffer);
  vbr->output_buffer = grown;
  /* The copy starts at slot 0, so the next sample goes right behind the held ones. */
  vbr->output_write = vbr->output_size == size ? 0 : vbr->output_size;
  vbr->ring_size = size;
  return 0;
}

/* Zeroing the whole structure leaves null pointers behind, so clearing twice frees nothing twice. */
void quicktime_clear_vbr(quicktime_vbr_t *vbr) {
  int i;
  if (vbr->output_buffer) {
    for (i = 0; i < vbr->channels; i++) free(vbr->output_buffer[i]);
    free(vbr->output_buffer);
  }
  free(vbr->input_buffer);
  memset(vbr, 0, sizeof(*vbr));
}

void quicktime_vbr_set_channels(quicktime_vbr_t *vbr, int channels) {
  vbr->channels = channels;
}

/* The number, counted from the start of the track, of the sample after the newest one held. The
   ring covers output_end - output_size up to, but not including, output_end. */
int64_t quicktime_vbr_end(quicktime_vbr_t *vbr) { return vbr->output_end; }

unsigned char *quicktime_vbr_input(quicktime_vbr_t *vbr) {
  return vbr->input_buffer;
}

int quicktime_vbr_input_size(quicktime_vbr_t *vbr) { return vbr->input_size; }

/* Appends the compressed bytes of next_frame to the input buffer. Returns 1 at the end of the
   track, for a refused frame, when memory runs out or when the read fails. */
int quicktime_read_vbr(quicktime_t *file, quicktime_audio_map_t *atrack) {
  quicktime_vbr_t *vbr = &atrack->vbr;
  quicktime_trak_t *trak = atrack->track;
  int64_t frames =
      quicktime_stts_total_samples(file, &trak->mdia.minf.stbl.stts);
  int64_t offset, size;
  int result;

  if (vbr->next_frame < 0 || vbr->next_frame >= frames) return 1;
  offset = quicktime_sample_to_offset(file, trak, vbr->next_frame);
  size = quicktime_sample_size(trak, vbr->next_frame);
  /* A frame size from the file sizes memory: refuse what cannot be one. */
  if (offset < 0 || size <= 0 || size > (1 << 24) ||
      vbr->input_size + size > (1 << 26)) {
    /* Steps over the refused frame, or the next call would stop at it again. */
    vbr->next_frame++;
    return 1;
  }
  if (vbr->input_size + size > vbr->input_allocated) {
    unsigned char *grown =
        realloc(vbr->input_buffer, (size_t)(vbr->input_size + size));
    if (!grown) return 1;
    vbr->input_buffer = grown;
    vbr->input_allocated = (int)(vbr->input_size + size);
  }
  quicktime_set_position(file, offset);
  result = !quicktime_read_data(
      file, (char *)vbr->input_buffer + vbr->input_size, size);
  vbr->input_size += (int)size;
  vbr->next_frame++;
  return result;
}

/* Drops the first BYTES of the input and moves the rest to the front, where the next frame is
   appended to it: of 1000 bytes, dropping 417 leaves 583. The allocation is kept for reuse. */
void quicktime_shift_vbr(quicktime_audio_map_t *atrack, int bytes) {
  quicktime_vbr_t *vbr = &atrack->vbr;
  if (bytes >= vbr->input_size) {
    vbr->input_size = 0;
    return;
  }
  if (bytes <= 0) return;
  memmove(vbr->input_buffer, vbr->input_buffer + bytes,
          vbr->input_size - bytes);
  vbr->input_size -= bytes;
}

/* Called once a store has written its samples. The end counts all of them, while the held size
   stops at the ring size because older samples were overwritten. */
static void stored(quicktime_vbr_t *vbr, int frames) {
  vbr->output_end += frames;
  vbr->output_size += frames;
  if (vbr->output_size > vbr->ring_size) vbr->output_size = vbr->ring_size;
}

/* FRAMES counts samples per channel, so VALUES holds FRAMES times the channel count, interleaved.
   When the rings cannot be made nothing is stored and output_end stays put. */
void quicktime_store_vbr_float(quicktime_audio_map_t *atrack,
                               const float *values, int frames) {
  quicktime_vbr_t *vbr = &atrack->vbr;
  int i, j;
  if (!vbr->output_buffer || frames <= 0 || reserve(vbr, frames)) return;
  for (i = 0; i < frames; i++) {
    for (j = 0; j < vbr->channels; j++)
      vbr->output_buffer[j][vbr->output_write] = *values++;
    if (++vbr->output_write >= vbr->ring_size) vbr->output_write = 0;
  }
  stored(vbr, frames);
}

/* Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5. */
void quicktime_store_vbr_int16(quicktime_audio_map_t *atrack,
                               const int16_t *values, int frames) {
  quicktime_vbr_t *vbr = &atrack->vbr;
  int i, j;
  if (!vbr->output_buffer || frames <= 0 || reserve(vbr, frames)) return;
  for (i = 0; i < frames; i++) {
    for (j = 0; j < vbr->channels; j++)
      vbr->output_buffer[j][vbr->output_write] = *values++ / 32768.0;
    if (++vbr->output_write >= vbr->ring_size) vbr->output_write = 0;
  }
  stored(vbr, frames);
}

void quicktime_copy_vbr_float(quicktime_vbr_t *vbr, int64_t start, int count,
                              float *output, int channel) {
  int index, i;
  if (!vbr->output_buffer || !vbr->ring_size || channel < 0 ||
      channel >= vbr->channels)
    return;
  /* output_write is the slot of sample output_end, so START lies output_end - start slots behind
     it. With slot 100, end 50100 and start 49900 this gives -100, which wrap() brings back into
     the ring. The range asked for is not checked against the samples held. */
  index = wrap(vbr, vbr->output_write - vbr->output_end + start);
  for (i = 0; i < count; i++) {
    output[i] = (float)vbr->output_buffer[channel][index];
    if (++index >= vbr->ring_size) index = 0;
  }
}

void quicktime_copy_vbr_int16(quicktime_vbr_t *vbr, int64_t start, int count,
                              int16_t *output, int channel) {
  int index, i;
  if (!vbr->output_buffer || !vbr->ring_size || channel < 0 ||
      channel >= vbr->channels)
    return;
  index = wrap(vbr, vbr->output_write - vbr->output_end + start);
  for (i = 0; i < count; i++) {
    double value = vbr->output_buffer[channel][index] * 32767;
    /* Limited to the 16-bit range: a decoder may overshoot full scale. */
    output[i] = value > 32767 ? 32767 : value < -32768 ? -32768 : (int)value;
    if (++index >= vbr->ring_size) index = 0;
  }
}

/* Prepares for decoding from the current position. Inside the held range nothing changes;
   elsewhere the ring is emptied and reading resumes at the frame found in the sample table. */
int quicktime_align_vbr(quicktime_audio_map_t *atrack, int samples) {
  quicktime_vbr_t *vbr = &atrack->vbr;
  int64_t p = atrack->current_position, start_time = p;

  if (samples > QUICKTIME_VBR_RING) {
    fprintf(stderr,
            "quicktime_align_vbr: can't decode more than %p samples at a "
            "time.\n",
            (void *)(intptr_t)QUICKTIME_VBR_RING);
    return 1;
  }
  /* A position equal to output_end counts as held, since it is simply the next sample to be
     decoded. */
  if (p >= vbr->output_end - vbr->output_size && p <= vbr->output_end) return 0;
  vbr->next_frame = quicktime_time_to_sample(
      &atrack->track->mdia.minf.stbl.stts, &start_time);
  /* output_write can stay where it is: the copies work out slots relative to it, so a run of
     samples may begin anywhere in the ring. */
  vbr->output_size = 0;
  vbr->output_end = start_time;
  return 0;
}
