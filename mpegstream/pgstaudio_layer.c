/* The MPEG audio layer decoder object: creation and reset, the frame header
 * with its ID3 tag skipping, and the layer II decoder. */
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstaudio_tables.h"

/* Finds and parses MPEG audio frame headers and decodes layer II frames to float samples. The
   header parser is fed a sliding window of bytes, skips ID3 tags and leaves the stream parameters
   in the layer object, from which the frame decoders take their tables and sizes, so it has to run
   on a frame before that frame is decoded. The synthesis history in the same object links
   successive frames and is cleared by a reset. */
pgst_layer_t *pgst_new_layer(void) {
  pgst_layer_t *l = (pgst_layer_t *)calloc(1, sizeof(pgst_layer_t));
  if (!l) return NULL;
  l->stream = pgstbits_new_stream(NULL, NULL);
  if (!l->stream) {
    free(l);
    return NULL;
  }
  l->synth_offset = 1;
  l->channels = -1;
  pgst_new_decode_tables(l);
  return l;
}

int pgst_delete_layer(pgst_layer_t *layer) {
  if (!layer) return 0;
  pgstbits_delete_stream(layer->stream);
  free(layer);
  return 0;
}

/* After a reset the next layer III frame just refills the reservoir and yields no samples, since
   its main data may reach back into dropped bytes. Layer and sample rate stay, so the header
   parser still insists on them. */
int pgst_layer_reset(pgst_layer_t *layer) {
  layer->skip_next = 1;
  layer->reservoir_size = 0;
  pgstaudio_reset_synths(layer);
  return 0;
}

/* Returns 0 for a plausible header and 1 otherwise; reads four bytes. */
int pgst_layer_check(const unsigned char *data) {
  uint32_t h = ((uint32_t)data[0] << 24) | ((uint32_t)data[1] << 16) |
               ((uint32_t)data[2] << 8) | data[3];
  if ((h & 0xFFE00000u) != 0xFFE00000u) return 1;
  int layer = (h >> 17) & 3, bitrate = (h >> 12) & 15;
  if (layer == 0) return 1;
  /* Index 0 is the free format, which gives no frame size, and 15 is invalid. */
  if (bitrate == 0 || bitrate == 15) return 1;
  if (((h >> 10) & 3) == 3) return 1;
  if ((h & (1u << 19)) && layer == 3 && (h & (1u << 16))) return 1;
  if (data[0] == 0xFF && (data[1] == 0xFE || data[1] == 0xED)) return 1;
  return 0;
}

/* Returns the frame size in bytes, or 0 when no usable frame starts here. Tag skipping counts
   calls, so the caller has to move the window on by one byte after each 0. */
int pgst_layer_header(pgst_layer_t *l, const unsigned char *data) {
  if (l->id3_state == 1) {
    /* the window sits on the size bytes at the 6th call after "ID3" */
    if (++l->id3_current == 6) {
      /* The size has 7 bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. */
      l->id3_size = ((data[0] & 0x7F) << 21) | ((data[1] & 0x7F) << 14) |
                    ((data[2] & 0x7F) << 7) | (data[3] & 0x7F);
      l->id3_state = 2;
      l->id3_current = 0;
    }
    return 0;
  }
  if (l->id3_state == 2) {
    /* The count starts at tag offset 6, and the tag ends at offset 10 + size. The last skipped
       call is at offset size + 9, so the next one sees the first byte after the tag. */
    if (++l->id3_current >= l->id3_size + 3) l->id3_state = 0;
    return 0;
  }
  if (data[0] == 0x49 && data[1] == 0x44 && data[2] == 0x33) {
    l->id3_state = 1;
    l->id3_current = 0;
    return 0;
  }
  if (pgst_layer_check(data)) return 0;
  uint32_t h = ((uint32_t)data[0] << 24) | ((uint32_t)data[1] << 16) |
               ((uint32_t)data[2] << 8) | data[3];
  int lsf, mpeg25;
  if (h & (1u << 20)) {
    lsf = (h & (1u << 19)) ? 0 : 1;
    mpeg25 = 0;
  } else {
    lsf = 1;
    mpeg25 = 1;
  }
  int layer = 4 - (int)((h >> 17) & 3);
  /* Layer and sampling frequency are fixed by the first header taken, which weeds out false syncs
     inside the data. Both tests come before any field is written. */
  if (l->layer && l->layer != layer) return 0;
  /* Rows 0 to 2 are MPEG-1, 3 to 5 MPEG-2 and 6 to 8 MPEG-2.5. */
  int freq = (int)((h >> 10) & 3) + (mpeg25 ? 6 : 3 * lsf);
  if (l->samplerate && l->sampling_frequency_code != freq) return 0;

  l->mode = (h >> 6) & 3;
  l->channels = l->mode == 3 ? 1 : 2;
  l->mpeg35 = mpeg25;
  l->layer = layer;
  l->lsf = lsf;
  l->sampling_frequency_code = freq;
  l->samplerate = pgst_freqs[freq];
  l->padding = (h >> 9) & 1;
  l->extension = (h >> 8) & 1;
  l->mode_ext = (h >> 4) & 3;
  /* The header bit is 0 when a CRC follows, hence the inversion. */
  l->error_protection = ((h >> 16) & 1) ^ 1;
  l->copyright = (h >> 3) & 1;
  l->original = (h >> 2) & 1;
  l->emphasis = h & 3;
  l->bitrate_index = (h >> 12) & 15;
  l->single = l->channels == 1 ? 3 : -1;
  if (!l->bitrate_index) return 0;

  int kbit = pgst_tabsel_123[lsf][layer - 1][l->bitrate_index];
  l->bitrate = kbit * 1000;
  l->prev_framesize = l->framesize - 4;
  switch (layer) {
    case 1:
      l->framesize = (kbit * 12000 / l->samplerate + l->padding) * 4;
      break;
    case 2:
      l->framesize = kbit * 144000 / l->samplerate + l->padding;
      break;
    default:
      /* At 128 kbit and 44100 Hz, 18432000 / 44100 gives 417 bytes, or 418 with padding. The shift
         halves the size for lsf streams, whose frames hold 576 samples instead of 1152. */
      l->framesize = kbit * 144000 / (l->samplerate << lsf) + l->padding;
      if (lsf)
        l->ssize = l->channels == 1 ? 9 : 17;
      else
        l->ssize = l->channels == 1 ? 17 : 32;
      /* The CRC counts as side information here; pgstaudio_dolayer3 copies it along and starts
         reading at bit 16. */
      if (l->error_protection) l->ssize += 2;
      break;
  }
  if (layer < 3 && l->bitrate < 64000) return 0;
  /* The frame decoders size their stack buffers by this limit. */
  if (l->framesize > PGST_AUDIO_FRAME_BUFFER) return 0;
  return l->framesize;
}

/* The most bits a layer II frame can ask for, whatever its size says:
 * allocations, selections and scale factors of 2 x 32 subbands and 12 x 3
 * codes of 16 bits per subband and channel. */
#define LAYER2_MAX_BYTES \
  ((2 * 32 * (4 + 2 + 18) + 12 * 3 * 2 * 32 * 16) / 8 + PGST_BITS_PAD)

static inline uint32_t take(struct pgst_bitbuf *b, int n) {
  return pgst_get_bits(b, n);
}

/* FRAME includes its four header bytes. OUTPUT needs room for 1152 samples per channel; without
   RENDER that count is returned and the synthesis history stays untouched. */
int pgstaudio_dolayer2(pgst_layer_t *l, const unsigned char *frame,
                       int frame_size, float **output, int render) {
  if (frame_size < 4 || frame_size > PGST_AUDIO_FRAME_BUFFER) return 0;
  if (!render) return 1152;
  /* a short or broken frame reads zeros past its end */
  unsigned char data[PGST_AUDIO_FRAME_BUFFER + LAYER2_MAX_BYTES];
  memcpy(data, frame + 4, (size_t)(frame_size - 4));
  memset(data + frame_size - 4, 0, LAYER2_MAX_BYTES);
  struct pgst_bitbuf b = {data, 0};
  /* The CRC is read past, not verified. */
  if (l->error_protection) take(&b, 16);
  const struct pgst_alloc_table *table = pgst_layer2_table(
      l->lsf, l->sampling_frequency_code, l->channels, l->bitrate_index);
  l->alloc = table;
  int sblimit = table->sblimit;
  int channels = l->channels == 1 || l->single == 3 ? 1 : 2;
  int stereo = l->channels == 2 ? 2 : 1;
  /* In joint stereo, mode_ext 0 to 3 puts the bound at subband 4, 8, 12 or 16. Otherwise no
     subband shares its codes. */
  int bound = l->mode == 1 ? 4 * (l->mode_ext + 1) : sblimit;
  if (bound > sblimit) bound = sblimit;
  l->II_sblimit = sblimit;
  l->jsbound = bound;

  uint8_t alloc[2][32] = {{0}}, scfsi[2][32] = {{0}}, scale[2][32][3] = {{{0}}};
  for (int sb = 0; sb < sblimit; sb++) {
    int nbal = table->nbal[sb];
    if (sb < bound) {
      for (int ch = 0; ch < stereo; ch++)
        alloc[ch][sb] = (uint8_t)take(&b, nbal);
    } else {
      alloc[0][sb] = alloc[1][sb] = (uint8_t)take(&b, nbal);
    }
  }
  /* Allocations, selections and scale factors follow one another in the stream, each for all
     subbands, so these loops cannot be merged. */
  for (int sb = 0; sb < sblimit; sb++)
    for (int ch = 0; ch < stereo; ch++)
      if (alloc[ch][sb]) scfsi[ch][sb] = (uint8_t)take(&b, 2);
  for (int sb = 0; sb < sblimit; sb++)
    for (int ch = 0; ch < stereo; ch++) {
      if (!alloc[ch][sb]) continue;
      uint8_t *s = scale[ch][sb];
      /* The selection tells which of the frame's three parts share a scale factor, and so how many
         are read. */
      switch (scfsi[ch][sb]) {
        case 0:
          s[0] = (uint8_t)take(&b, 6);
          s[1] = (uint8_t)take(&b, 6);
          s[2] = (uint8_t)take(&b, 6);
          break;
        case 1:
          s[0] = s[1] = (uint8_t)take(&b, 6);
          s[2] = (uint8_t)take(&b, 6);
          break;
        case 2:
          s[0] = s[1] = s[2] = (uint8_t)take(&b, 6);
          break;
        default:
          s[0] = (uint8_t)take(&b, 6);
          s[1] = s[2] = (uint8_t)take(&b, 6);
          break;
      }
    }
  memcpy(l->scfsi_buf, scfsi, sizeof(l->scfsi_buf));

  int pnt[2] = {0, 0}, samples = 0;
  for (int gr = 0; gr < 12; gr++) {
    /* Groups 0 to 3 take the first scale factor, 4 to 7 the second and 8 to 11 the third. */
    int part = gr >> 2;
    float fraction[2][3][32];
    /* Subbands without an allocation are skipped below and have to be silent. */
    memset(fraction, 0, sizeof(fraction));
    for (int sb = 0; sb < sblimit; sb++) {
      int codes_for = sb < bound ? stereo : 1;
      for (int ch = 0; ch < codes_for; ch++) {
        int a = alloc[ch][sb];
        if (!a) continue;
        /* A positive d is the number of steps of a grouped code, which packs three samples into
           one index. Otherwise d is the offset that centres each code: 4 bits with d = -7 would
           give -7 to 8. */
        struct pgst_al_entry q = table->quant[sb][a];
        int lev[3], grouped = q.d > 0;
        if (grouped) {
          int code = (int)take(&b, q.bits);
          const uint8_t *g = q.d == 3   ? pgst_grp_3tab[code & 31]
                             : q.d == 5 ? pgst_grp_5tab[code & 127]
                                        : pgst_grp_9tab[code & 1023];
          lev[0] = g[0];
          lev[1] = g[1];
          lev[2] = g[2];
        } else {
          for (int i = 0; i < 3; i++) lev[i] = (int)take(&b, q.bits) + q.d;
        }
        /* above the bound one set of codes serves both channels */
        int last = sb < bound ? ch : stereo - 1;
        for (int c = ch; c <= last; c++) {
          /* Even with shared codes each channel applies its own scale factor, which places the
             sound between them. */
          int sf = scale[c][sb][part];
          /* Grouped table entries are themselves rows of pgst_muls, not levels to multiply. */
          for (int i = 0; i < 3; i++)
            fraction[c][i][sb] = grouped
                                     ? pgst_muls[lev[i]][sf]
                                     : (float)lev[i] * pgst_muls[q.bits][sf];
        }
      }
    }
    /* Each group yields three time slots, fed to the synthesis in order because its history runs
       on from slot to slot: 12 * 3 * 32 = 1152 samples. */
    for (int i = 0; i < 3; i++) {
      if (render) {
        for (int ch = 0; ch < channels; ch++)
          pgstaudio_synth_stereo(l, fraction[ch][i], ch, output[ch], &pnt[ch]);
      }
      samples += 32;
    }
  }
  return samples;
}
