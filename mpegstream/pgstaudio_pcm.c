/* DVD linear PCM frames as the demultiplexer rewrites them: a 20-byte
 * header (magic, sample rate, bits, channels, frame size in host order)
 * followed by the packet's samples. */
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"

pgst_pcm_t *pgst_new_pcm(void) { return (pgst_pcm_t *)calloc(1, sizeof(pgst_pcm_t)); }

int pgst_delete_pcm(pgst_pcm_t *pcm) {
  free(pcm);
  return 0;
}

int pgst_pcm_check(const unsigned char *header) {
  return !(header[0] == 0x7F && header[1] == 0x7F && header[2] == 0x80 && header[3] == 0x7F);
}

int pgst_pcm_header(pgst_pcm_t *pcm, const unsigned char *header) {
  if (pgst_pcm_check(header)) return 0;
  int32_t v[4];
  memcpy(v, header + 4, sizeof(v));
  /* a frame the frame buffer cannot hold, or parameters no DVD carries,
   * are not a frame */
  if (v[0] <= 0 || (v[1] != 16 && v[1] != 20 && v[1] != 24) || v[2] < 1 || v[2] > 8 ||
      v[3] < PGST_LPCM_HEADER || v[3] > PGST_AUDIO_FRAME_BUFFER)
    return 0;
  pcm->samplerate = v[0];
  pcm->bits = v[1];
  pcm->channels = v[2];
  pcm->framesize = v[3];
  return pcm->framesize;
}

/* Sample frames of a packet. 16-bit samples are interleaved by channel; 20
 * and 24-bit ones come in groups of two sample frames: the high 16 bits of
 * all the group's samples, then their low bits (a nibble each for 20 bits,
 * a byte each for 24). */
static int frame_count(const pgst_pcm_t *pcm, int bytes) {
  int ch = pcm->channels;
  if (pcm->bits == 16) return bytes / (2 * ch);
  int group = pcm->bits == 20 ? 5 * ch : 6 * ch;
  return bytes / group * 2;
}

int pgstaudio_dopcm(pgst_pcm_t *pcm, const unsigned char *frame, int frame_size, float **output,
                    int render) {
  int ch = pcm->channels;
  if (ch <= 0 || frame_size < PGST_LPCM_HEADER) return 0;
  const unsigned char *p = frame + PGST_LPCM_HEADER;
  int n = frame_count(pcm, frame_size - PGST_LPCM_HEADER);
  if (!render || !output) return n;
  if (pcm->bits == 16) {
    for (int i = 0; i < n; i++)
      for (int c = 0; c < ch; c++, p += 2)
        output[c][i] = (float)(int16_t)((p[0] << 8) | p[1]) / 32767.0f;
    return n;
  }
  /* 20 and 24 bits: full-scale 2^23 in a 24-bit frame of reference, divided
   * as the 16-bit samples are so that both scales agree */
  const float scale = 1.0f / (32767.0f * 256.0f);
  for (int i = 0; i < n; i += 2) {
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
        output[c][i + k] = (float)(hi * 256 + lo) * scale;
      }
    p += (pcm->bits == 24 ? 6 : 5) * ch;
  }
  return n;
}
