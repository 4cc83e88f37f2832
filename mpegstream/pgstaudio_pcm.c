/* DVD linear PCM frames as the demultiplexer rewrites them: a 20-byte
 * header (magic, sample rate, bits, channels, frame size in host order)
 * followed by the packet's samples. */
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

pgst_pcm_t *pgst_new_pcm(void) {
  return (pgst_pcm_t *)calloc(1, sizeof(pgst_pcm_t));
}

int pgst_delete_pcm(pgst_pcm_t *pcm) {
  free(pcm);
  return 0;
}

int pgst_pcm_check(const unsigned char *header) {
  return !(header[0] == 0x7F && header[1] == 0x7F && header[2] == 0x80 &&
           header[3] == 0x7F);
}

int pgst_pcm_header(pgst_pcm_t *pcm, const unsigned char *header) {
  if (pgst_pcm_check(header)) return 0;
  int32_t v[4];
  memcpy(v, header + 4, sizeof(v));
  /* a frame the frame buffer cannot hold, or parameters no DVD carries,
   * are not a frame */
  if (v[0] <= 0 || (v[1] != 16 && v[1] != 20 && v[1] != 24) || v[2] < 1 ||
      v[2] > 8 || v[3] < PGST_LPCM_HEADER || v[3] > PGST_AUDIO_FRAME_BUFFER)
    return 0;
  pcm->samplerate = v[0];
  pcm->bits = v[1];
  pcm->channels = v[2];
  pcm->framesize = v[3];
  return pcm->framesize;
}

/* Bytes of one sample group: a sample frame of 16 bits, or two sample
 * frames of 20 and 24 bits. 16-bit samples are interleaved by channel; a
 * 20 or 24-bit group holds the high 16 bits of its samples, then their low
 * bits: a nibble each for 20 bits, a byte each for 24. */
static int group_bytes(const pgst_pcm_t *pcm) {
  int ch = pcm->channels;
  return pcm->bits == 16 ? 2 * ch : pcm->bits == 20 ? 5 * ch : 6 * ch;
}

void pgst_pcm_reset(pgst_pcm_t *pcm) { pcm->carry_size = 0; }

static void convert_group(const pgst_pcm_t *pcm, const unsigned char *p,
                          float **output, int at) {
  int ch = pcm->channels;
  if (pcm->bits == 16) {
    for (int c = 0; c < ch; c++)
      output[c][at] =
          (float)(int16_t)((p[2 * c] << 8) | p[2 * c + 1]) / 32767.0f;
    return;
  }
  /* the 16-bit scale extended by the low bits, so that both depths agree */
  const float unit = 32767.0f * 256.0f;
  const unsigned char *low = p + 4 * ch;
  for (int k = 0; k < 2; k++)
    for (int c = 0; c < ch; c++) {
      int idx = k * ch + c;
      int32_t hi = (int16_t)((p[2 * idx] << 8) | p[2 * idx + 1]);
      int32_t lo;
      if (pcm->bits == 24) {
        lo = low[idx];
      } else {
        int byte = low[idx / 2];
        lo = (idx & 1 ? byte & 0x0F : byte >> 4) << 4;
      }
      output[c][at + k] = (float)(hi * 256 + lo) / unit;
    }
}

int pgstaudio_dopcm(pgst_pcm_t *pcm, const unsigned char *frame, int frame_size,
                    float **output, int render) {
  int ch = pcm->channels;
  if (ch <= 0 || ch > 8 || frame_size < PGST_LPCM_HEADER) return 0;
  int group = group_bytes(pcm), per_group = pcm->bits == 16 ? 1 : 2;
  if (pcm->carry_size >= group) pcm->carry_size = 0;
  const unsigned char *p = frame + PGST_LPCM_HEADER;
  int bytes = frame_size - PGST_LPCM_HEADER;
  int n = 0;
  if (pcm->carry_size > 0) {
    int need = group - pcm->carry_size;
    if (bytes < need) {
      memcpy(pcm->carry + pcm->carry_size, p, (size_t)bytes);
      pcm->carry_size += bytes;
      return 0;
    }
    memcpy(pcm->carry + pcm->carry_size, p, (size_t)need);
    if (render && output) convert_group(pcm, pcm->carry, output, 0);
    n += per_group;
    p += need;
    bytes -= need;
    pcm->carry_size = 0;
  }
  int groups = bytes / group;
  if (render && output)
    for (int g = 0; g < groups; g++)
      convert_group(pcm, p + g * group, output, n + g * per_group);
  n += groups * per_group;
  int rest = bytes - groups * group;
  memcpy(pcm->carry, p + groups * group, (size_t)rest);
  pcm->carry_size = rest;
  return n;
}
