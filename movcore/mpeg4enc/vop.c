/* Planes and VOPs of the MPEG-4 encoder: allocation, field accessors,
 * whole-plane arithmetic, the repeated border of the reference picture and
 * the half-pel interpolation of its luminance. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "movcore/mpeg4enc/mpeg4enc.h"

void *emalloc(size_t size) { return malloc(size); }
void *ecalloc(size_t count, size_t size) { return calloc(count, size); }
void *erealloc(void *p, size_t size) { return realloc(p, size); }

static size_t sample_size(int type) {
  switch (type) {
    case IMAGE_SHORT:
      return 2;
    case IMAGE_FLOAT:
      return 4;
    case IMAGE_UCHAR:
      return 1;
  }
  return 0;
}

/* Planes this large get a mapping of their own, whose pages the kernel
 * hands out zeroed when they are first touched: the planes a flow never
 * uses then cost neither the zeroing nor the memory. From the heap, whose
 * memory an encoder's planes reuse from the last one, they would be
 * cleared in full at every allocation. */
#define OWN_MAPPING_BYTES ((size_t)128 * 1024)

static void *zeroed_samples(size_t bytes, size_t *mapped) {
  void *p;
  *mapped = 0;
  if (bytes < OWN_MAPPING_BYTES) return ecalloc(1, bytes);
  p = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
           0);
  if (p == MAP_FAILED) return NULL;
  *mapped = bytes;
  return p;
}

/* The processor's large page, for AllocLargePages. */
#define LARGE_PAGE ((size_t)2 << 20)

void *AllocLargePages(size_t bytes, size_t *mapped) {
  size_t rounded = (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1), head, tail;
  uint8_t *p, *start;
  *mapped = 0;
  /* A page more than asked for, so that the mapping can start at a large
   * page's boundary whatever the system gives. */
  p = mmap(NULL, rounded + LARGE_PAGE, PROT_READ | PROT_WRITE,
           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return ecalloc(1, bytes);
  start = (uint8_t *)(((uintptr_t)p + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1));
  head = (size_t)(start - p);
  tail = LARGE_PAGE - head;
  if (head) munmap(p, head);
  if (tail) munmap(start + rounded, tail);
#ifdef MADV_HUGEPAGE
  madvise(start, rounded, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  /* All of it is written soon: its pages made now in one call, small ones
   * too where the system gives no large ones, instead of a fault each. */
  madvise(start, rounded, MADV_POPULATE_WRITE);
#endif
  *mapped = rounded;
  return start;
}

void FreeLargePages(void *p, size_t mapped) {
  if (mapped)
    munmap(p, mapped);
  else
    free(p);
}

Image *AllocImage(unsigned int width, unsigned int height, int type) {
  Image *image = ecalloc(1, sizeof(Image));
  size_t size = sample_size(type);
  if (!image) return NULL;
  image->version = 1;
  image->width = width;
  image->height = height;
  image->upper_odd = 0;
  image->grid = 's';
  image->type = type;
  if (size) {
    image->holder = ecalloc(1, sizeof(void *));
    /* One spare sample keeps an empty plane a valid allocation. */
    image->samples =
        zeroed_samples(((size_t)width * height + 1) * size, &image->mapped);
    if (image->holder) *image->holder = image->samples;
  }
  return image;
}

int FreeImage(Image *image) {
  if (!image) return 0;
  if (!sample_size(image->type)) return image->type;
  FreeLargePages(image->samples, image->mapped);
  free(image->holder);
  free(image);
  return 0;
}

Vop *AllocVop(unsigned int width, unsigned int height) {
  Vop *vop = SallocVop();
  if (!vop) return NULL;
  vop->width = (int)width;
  vop->height = (int)height;
  vop->y_chan = AllocImage(width, height, IMAGE_SHORT);
  vop->u_chan = AllocImage(width / 2, height / 2, IMAGE_SHORT);
  vop->v_chan = AllocImage(width / 2, height / 2, IMAGE_SHORT);
  if (!vop->y_chan || !vop->u_chan || !vop->v_chan || !vop->y_chan->samples ||
      !vop->u_chan->samples || !vop->v_chan->samples) {
    FreeVop(vop);
    return NULL;
  }
  return vop;
}

void FreeVop(Vop *vop) {
  if (!vop) return;
  FreeImage(vop->y_chan);
  FreeImage(vop->u_chan);
  FreeImage(vop->v_chan);
  SfreeVop(vop);
}

Vop *SallocVop(void) { return ecalloc(1, sizeof(Vop)); }
void SfreeVop(Vop *vop) { free(vop); }

unsigned int GetImageSize(Image *image) { return image->width * image->height; }
unsigned int GetImageSizeX(Image *image) { return image->width; }
unsigned int GetImageSizeY(Image *image) { return image->height; }
int GetImageVersion(Image *image) { return image->version; }
int GetImageType(Image *image) { return image->type; }

void *GetImageData(Image *image) {
  if (!sample_size(image->type)) {
    printf("Image type >>%d<< not supported\n", image->type);
    return NULL;
  }
  return *image->holder;
}

#define VOP_ACCESSORS(Name, field)                        \
  int GetVop##Name(const Vop *vop) { return vop->field; } \
  void PutVop##Name(int value, Vop *vop) { vop->field = value; }
VOP_ACCESSORS(PredictionType, prediction_type)
VOP_ACCESSORS(ModTimeBase, mod_time_base)
VOP_ACCESSORS(RoundingType, rounding_type)
VOP_ACCESSORS(Width, width)
VOP_ACCESSORS(Height, height)
VOP_ACCESSORS(HorSpatRef, hor_spat_ref)
VOP_ACCESSORS(VerSpatRef, ver_spat_ref)
VOP_ACCESSORS(IntraDCVlcThr, intra_dc_vlc_thr)
VOP_ACCESSORS(Quantizer, quantizer)
VOP_ACCESSORS(IntraQuantizer, intra_quantizer)
VOP_ACCESSORS(TimeIncrementResolution, time_increment_resolution)
VOP_ACCESSORS(IntraACDCPredDisable, intra_acdc_pred_disable)
VOP_ACCESSORS(SearchRangeFor, sr_for)
VOP_ACCESSORS(FCodeFor, fcode_for)
VOP_ACCESSORS(QuantPrecision, quant_precision)
VOP_ACCESSORS(BitsPerPixel, bits_per_pixel)
#undef VOP_ACCESSORS

/* The time increment is kept as a float and handed out truncated. */
int GetVopTimeInc(const Vop *vop) { return (int)vop->time_inc; }
void PutVopTimeInc(int value, Vop *vop) { vop->time_inc = (float)value; }

Image *GetVopY(const Vop *vop) { return vop->y_chan; }
Image *GetVopU(const Vop *vop) { return vop->u_chan; }
Image *GetVopV(const Vop *vop) { return vop->v_chan; }

/* A VOP owns its planes: a replaced plane is freed. */
void PutVopY(Image *image, Vop *vop) {
  if (vop->y_chan != image) FreeImage(vop->y_chan);
  vop->y_chan = image;
}
void PutVopU(Image *image, Vop *vop) {
  if (vop->u_chan != image) FreeImage(vop->u_chan);
  vop->u_chan = image;
}
void PutVopV(Image *image, Vop *vop) {
  if (vop->v_chan != image) FreeImage(vop->v_chan);
  vop->v_chan = image;
}

int GetVopNot8Bit(const Vop *vop) { return vop->bits_per_pixel != 8; }
int GetVopMidGrey(const Vop *vop) { return 1 << (vop->bits_per_pixel - 1); }
int GetVopBrightWhite(const Vop *vop) { return (1 << vop->bits_per_pixel) - 1; }

void CopyVopNonImageField(const Vop *from, Vop *to) {
  to->prediction_type = from->prediction_type;
}

int GetVolConfigModTimeBase(const VolConfig *config, int i) {
  return config->modulo_time_base[i ? 1 : 0];
}

void PutVolConfigModTimeBase(int value, VolConfig *config) {
  config->modulo_time_base[0] = config->modulo_time_base[1];
  config->modulo_time_base[1] = value;
}

/* ----- whole planes ----- */

void CopyImageI(Image *from, Image *to) {
  memcpy(to->samples, from->samples,
         (size_t)from->width * from->height * sizeof(int16_t));
}

void CopyImageF(Image *from, Image *to) {
  memcpy(to->samples, from->samples,
         (size_t)from->width * from->height * sizeof(float));
}

void CopyImage(Image *from, Image *to) {
  if (to->type == IMAGE_SHORT)
    CopyImageI(from, to);
  else if (to->type == IMAGE_FLOAT)
    CopyImageF(from, to);
}

void SubImageI(Image *a, Image *b, Image *result) {
  const int16_t *pa = a->samples, *pb = b->samples;
  int16_t *out = result->samples;
  size_t i, n = (size_t)result->width * result->height;
  for (i = 0; i < n; i++) out[i] = (int16_t)(pa[i] - pb[i]);
}

void SubImageF(Image *a, Image *b, Image *result) {
  const float *pa = a->samples, *pb = b->samples;
  float *out = result->samples;
  size_t i, n = (size_t)result->width * result->height;
  for (i = 0; i < n; i++) out[i] = pa[i] - pb[i];
}

void SubImage(Image *a, Image *b, Image *result) {
  if (a->type == IMAGE_SHORT)
    SubImageI(a, b, result);
  else if (a->type == IMAGE_FLOAT)
    SubImageF(a, b, result);
}

void SetConstantImageI(Image *image, int16_t value) {
  int16_t *p = image->samples;
  size_t i, n = (size_t)image->width * image->height;
  if (!value) {
    memset(p, 0, n * sizeof(int16_t));
    return;
  }
  for (i = 0; i < n; i++) p[i] = value;
}

void SetConstantImageF(Image *image, float value) {
  float *p = image->samples;
  size_t i, n = (size_t)image->width * image->height;
  for (i = 0; i < n; i++) p[i] = value;
}

void SetConstantImage(Image *image, float value) {
  if (image->type == IMAGE_SHORT)
    SetConstantImageI(image, (int16_t)value);
  else if (image->type == IMAGE_FLOAT)
    SetConstantImageF(image, value);
}

/* Repeats the edge of the inner picture over a border of PAD samples. */
void ImageRepetitivePadding(Image *image, int pad) {
  int w = (int)image->width, h = (int)image->height, x, y;
  int16_t *p = image->samples;
  if (w <= 2 * pad || h <= 2 * pad) return;
  for (y = pad; y < h - pad; y++) {
    int16_t *row = p + (size_t)y * w;
    for (x = 0; x < pad; x++) row[x] = row[pad];
    for (x = w - pad; x < w; x++) row[x] = row[w - pad - 1];
  }
  for (y = 0; y < pad; y++)
    memcpy(p + (size_t)y * w, p + (size_t)pad * w, w * sizeof(int16_t));
  for (y = h - pad; y < h; y++)
    memcpy(p + (size_t)y * w, p + (size_t)(h - pad - 1) * w,
           w * sizeof(int16_t));
}

/* ImageRepetitivePadding on a W x H plane of bytes. */
void BytePlanesToVop(const uint8_t *bytes, Vop *vop) {
  int k;
  for (k = 0; k < 3; k++) {
    Image *image = k == 0 ? vop->y_chan : k == 1 ? vop->u_chan : vop->v_chan;
    int16_t *out = image->samples;
    size_t i, n = (size_t)image->width * image->height;
    for (i = 0; i < n; i++) out[i] = bytes[i];
    bytes += n;
  }
}

/* N copies of V at P: the borders are a few words wide, which stores of
 * eight bytes fill without a call. */
static inline void fill_border(uint8_t *p, uint8_t v, int n) {
  uint64_t word = v * 0x0101010101010101ull;
  int i;
  for (i = 0; i + 8 <= n; i += 8) memcpy(p + i, &word, 8);
  for (; i < n; i++) p[i] = v;
}

/* BytePlaneRepetitivePadding, inlined for each border width it is given,
 * so that the stores of a row's borders are unrolled. */
static inline __attribute__((always_inline)) void pad_bytes(uint8_t *p, int w,
                                                            int h, int pad) {
  int y;
  for (y = pad; y < h - pad; y++) {
    uint8_t *row = p + (size_t)y * w;
    fill_border(row, row[pad], pad);
    fill_border(row + w - pad, row[w - pad - 1], pad);
  }
  for (y = 0; y < pad; y++)
    memcpy(p + (size_t)y * w, p + (size_t)pad * w, (size_t)w);
  for (y = h - pad; y < h; y++)
    memcpy(p + (size_t)y * w, p + (size_t)(h - pad - 1) * w, (size_t)w);
}

void BytePlaneRepetitivePadding(uint8_t *p, int w, int h, int pad) {
  if (w <= 2 * pad || h <= 2 * pad) return;
  /* The luminance's border and the chrominance's. */
  if (pad == 16)
    pad_bytes(p, w, h, 16);
  else if (pad == 8)
    pad_bytes(p, w, h, 8);
  else
    pad_bytes(p, w, h, pad);
}

/* The half-pel picture of IN, twice its size, with rounding type R. */
void InterpolateImage(Image *in, Image *out, int r) {
  int w = (int)in->width, h = (int)in->height, x, y;
  const int16_t *src = in->samples;
  int16_t *dst = out->samples;
  int ow = 2 * w;
  if (!w || !h) return;
  for (y = 0; y < h - 1; y++) {
    const int16_t *row = src + (size_t)y * w, *below = row + w;
    int16_t *o0 = dst + (size_t)2 * y * ow, *o1 = o0 + ow;
    for (x = 0; x < w - 1; x++) {
      int a = row[x], b = row[x + 1], c = below[x], d = below[x + 1];
      o0[2 * x] = (int16_t)a;
      o0[2 * x + 1] = (int16_t)((a + b + 1 - r) >> 1);
      o1[2 * x] = (int16_t)((a + c + 1 - r) >> 1);
      o1[2 * x + 1] = (int16_t)((a + b + c + d + 2 - r) >> 2);
    }
    o0[ow - 2] = o0[ow - 1] = row[w - 1];
    o1[ow - 2] = o1[ow - 1] =
        (int16_t)((row[w - 1] + below[w - 1] + 1 - r) >> 1);
  }
  {
    const int16_t *row = src + (size_t)(h - 1) * w;
    int16_t *o0 = dst + (size_t)(2 * h - 2) * ow, *o1 = o0 + ow;
    for (x = 0; x < w - 1; x++) {
      int a = row[x], b = row[x + 1];
      o0[2 * x] = o1[2 * x] = (int16_t)a;
      o0[2 * x + 1] = o1[2 * x + 1] = (int16_t)((a + b + 1 - r) >> 1);
    }
    o0[ow - 2] = o0[ow - 1] = o1[ow - 2] = o1[ow - 1] = row[w - 1];
  }
}

long double compute_MAD(Vop *vop) {
  Image *image = vop->y_chan;
  size_t i, n = (size_t)image->width * image->height;
  long double sum = 0, mean, dev = 0;
  if (!n) return 0;
  if (image->type == IMAGE_SHORT) {
    const int16_t *p = image->samples;
    for (i = 0; i < n; i++) sum += p[i];
    mean = sum / n;
    for (i = 0; i < n; i++) dev += fabsl(p[i] - mean);
    return dev / n;
  }
  if (image->type == IMAGE_FLOAT) {
    const float *p = image->samples;
    for (i = 0; i < n; i++) dev += fabsl((long double)p[i]);
    return dev / n;
  }
  return 0;
}

/* ----- defaults ----- */

void init_vop(Vop *vop) {
  vop->quant_precision = 5;
  vop->bits_per_pixel = 8;
  vop->time_increment_resolution = 30000;
  vop->intra_acdc_pred_disable = 0;
  vop->intra_dc_vlc_thr = 0;
  vop->sr_for = 512;
  vop->fcode_for = get_fcode(512);
  vop->hor_spat_ref = 0;
  vop->ver_spat_ref = 0;
  vop->y_chan->type = vop->u_chan->type = vop->v_chan->type = IMAGE_SHORT;
}

void init_vol_config(VolConfig *config) {
  config->frame_rate = 30.0f;
  config->M = 1;
  config->frame_skip = 1;
  config->quantizer = 8;
  config->intra_quantizer = 8;
  config->modulo_time_base[0] = config->modulo_time_base[1] = 0;
  config->bit_rate = 800000;
}

int get_fcode(int search_range) {
  int fcode = 1, range = 16;
  while (fcode <= 7) {
    if (search_range <= range) return fcode;
    fcode++;
    range *= 2;
  }
  return -1;
}

int YUV2YUV(int width, int height, const unsigned char *source, int16_t *y,
            int16_t *u, int16_t *v) {
  size_t i, n = (size_t)width * height, q = n / 4;
  for (i = 0; i < n; i++) y[i] = source[i];
  source += n;
  for (i = 0; i < q; i++) u[i] = source[i];
  source += q;
  for (i = 0; i < q; i++) v[i] = source[i];
  return 0;
}
