/* The encoder's bit writer and the visual object, VO, VOL and VOP headers. The
 * writer fills bytes from the most significant bit and stores a byte only when
 * it is complete; it never stores past the capacity it was given. */
#include <math.h>
#include <stdio.h>

#include "movcore/mpeg4enc/mpeg4enc.h"

void Bitstream_Init(Bitstream *bs, unsigned char *buffer, long capacity) {
  bs->out = buffer;
  bs->capacity = capacity;
  bs->bytes = 0;
  bs->pending = 0;
  bs->free_bits = 8;
  bs->overflow = 0;
}

void Bitstream_PutBits(Bitstream *bs, int n, uint32_t value) {
  Bitstream_PutBitsInline(bs, n, value);
}

long Bitstream_Close(Bitstream *bs) {
  if (bs->free_bits != 8)
    Bitstream_PutBits(bs, bs->free_bits, (1u << bs->free_bits) - 1);
  return bs->bytes;
}

int Bitstream_NextStartCode(Bitstream *bs) {
  int free_bits = bs->free_bits;
  Bitstream_PutBits(bs, 1, 0);
  if (bs->free_bits != 8)
    Bitstream_PutBits(bs, bs->free_bits, (1u << bs->free_bits) - 1);
  return free_bits;
}

long Bitstream_GetLength(const Bitstream *bs) { return bs->bytes; }

/* Bits of the VOP time increment for a resolution, at least 1. */
static int time_increment_bits(int resolution) {
  int bits = (int)ceil(log((double)resolution) / log(2.0));
  return bits < 1 ? 1 : bits;
}

void PutVisualObjectHeader(Bitstream *bs) {
  Bitstream_PutBits(bs, 32, 0x000001B5); /* visual object */
  Bitstream_PutBits(bs, 1, 0);           /* no visual object identifier */
  Bitstream_PutBits(bs, 4, 1);           /* video */
  /* The pictures come from the colour models' conversion, which uses the
   * full 0-255 range: the signal type says so, or decoders stretch it. */
  Bitstream_PutBits(bs, 1, 1); /* video signal type */
  Bitstream_PutBits(bs, 3, 5); /* unspecified video format */
  Bitstream_PutBits(bs, 1, 1); /* full range */
  Bitstream_PutBits(bs, 1, 0); /* no colour description */
  Bitstream_NextStartCode(bs);
}

void PutVoVolHeader(Bitstream *bs, int width, int height,
                    int time_increment_resolution, float frame_rate) {
  int bits = time_increment_bits(time_increment_resolution);
  Bitstream_PutBits(bs, 32, 0x00000100); /* video object */
  Bitstream_PutBits(bs, 32, 0x00000120); /* video object layer */
  Bitstream_PutBits(bs, 1, 0);           /* random accessible VOL */
  Bitstream_PutBits(bs, 8, 1);           /* simple object */
  Bitstream_PutBits(bs, 1, 1);           /* is object layer identifier */
  Bitstream_PutBits(bs, 4, 2);           /* verid */
  Bitstream_PutBits(bs, 3, 1);           /* priority */
  Bitstream_PutBits(bs, 4, 1);           /* square pixels */
  Bitstream_PutBits(bs, 1, 0);           /* no VOL control parameters */
  Bitstream_PutBits(bs, 2, 0);           /* rectangular */
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, 16, (uint32_t)time_increment_resolution);
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, 1, 1); /* fixed VOP rate */
  Bitstream_PutBits(
      bs, bits,
      (uint32_t)(int)((double)time_increment_resolution / frame_rate + 0.1));
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, 13, (uint32_t)width);
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, 13, (uint32_t)height);
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, 1, 0); /* progressive */
  Bitstream_PutBits(bs, 1, 1); /* OBMC disabled */
  Bitstream_PutBits(bs, 2, 0); /* no sprites */
  Bitstream_PutBits(bs, 1, 0); /* 8-bit samples */
  Bitstream_PutBits(bs, 1, 0); /* H.263 quantisation */
  Bitstream_PutBits(bs, 1, 0); /* no quarter-pel */
  Bitstream_PutBits(bs, 1, 1); /* complexity estimation disabled */
  Bitstream_PutBits(bs, 1, 1); /* resync markers disabled */
  Bitstream_PutBits(bs, 1, 0); /* no data partitioning */
  Bitstream_PutBits(bs, 1, 0); /* no newpred */
  Bitstream_PutBits(bs, 1, 0); /* no reduced resolution */
  Bitstream_PutBits(bs, 1, 0); /* no scalability */
  Bitstream_NextStartCode(bs);
}

int BitstreamPutVopHeader(Bitstream *bs, Vop *vop, double time,
                          VolConfig *config) {
  int bits = time_increment_bits(vop->time_increment_resolution);
  int m = GetVolConfigModTimeBase(config, 1);
  /* The time is in milliseconds, in double precision so that hours of
   * frames still give exact increments. */
  long long n = (long long)time - 1000LL * m;
  int increment;
  Bitstream_PutBits(bs, 32, 0x000001B6);
  Bitstream_PutBits(bs, 2, (uint32_t)vop->prediction_type);
  /* One bit 1 for each whole second since the last time base. */
  while (n >= 1000) {
    Bitstream_PutBits(bs, 1, 1);
    printf("time modulo : 1\n");
    n -= 1000;
    m++;
  }
  Bitstream_PutBits(bs, 1, 0);
  PutVolConfigModTimeBase(m, config);
  increment =
      (int)(vop->time_increment_resolution * (time - 1000.0 * m) / 1000.0 +
            0.001);
  Bitstream_PutBits(bs, 1, 1);
  Bitstream_PutBits(bs, bits, (uint32_t)increment);
  Bitstream_PutBits(bs, 1, 1);
  if (!vop->width) {
    printf("Empty VOP at %.2f\n", time);
    Bitstream_PutBits(bs, 1, 0);
    Bitstream_NextStartCode(bs);
    return 0;
  }
  Bitstream_PutBits(bs, 1, 1); /* vop_coded */
  if (vop->prediction_type == 1)
    Bitstream_PutBits(bs, 1, (uint32_t)vop->rounding_type);
  Bitstream_PutBits(bs, 3, (uint32_t)vop->intra_dc_vlc_thr);
  Bitstream_PutBits(bs, vop->quant_precision,
                    (uint32_t)(vop->prediction_type == 0 ? vop->intra_quantizer
                                                         : vop->quantizer));
  if (vop->prediction_type == 1)
    Bitstream_PutBits(bs, 3, (uint32_t)vop->fcode_for);
  return 0;
}
