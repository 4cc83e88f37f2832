/* The encoder's entry: a list of instances keyed by the caller's handles,
 * each with its own pictures, bit writer and rate controller, and the
 * frame loop that opens the stream with the visual object, VO and VOL
 * headers, keeps the I-VOP cadence and alternates the rounding type of the
 * P-VOPs. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "movcore/mpeg4enc/encore.h"
#include "movcore/mpeg4enc/mpeg4enc.h"

int min_quantizer = 1;
int max_quantizer = 31;

typedef struct encore_instance {
  int handle;
  float frame_rate;
  int bitrate, rc_period, rc_reaction_period, rc_reaction_ratio;
  int max_key_interval;
  int width, height;
  int prev_rounding_type;
  int search_range, max_quantizer, min_quantizer;
  int64_t frame_count;
  int key_count;
  Vop *current, *reference, *prediction, *residual;
  /* The picture the one-pass flow rebuilds into while the search reads
   * the reference; the two change places after every frame. */
  Vop *spare;
  /* Their planes as bytes, kept by the one-pass flow for the search;
   * BYTES_VALID once the reference's copy holds its picture. The one-pass
   * flow rebuilds into the bytes alone: PLANES_VALID says whether the
   * reference's 16-bit planes hold its picture too. */
  uint8_t *reference8, *spare8;
  /* The memory of both, from AllocLargePages. */
  uint8_t *byte_planes;
  size_t bytes_mapped;
  int bytes_valid, planes_valid;
  VolConfig *settings;
  Bitstream bitstream;
  RateControl rate_control;
  struct encore_instance *next;
} encore_instance;

/* The list alone is shared between instances; the lock covers its links,
 * not the coding, so instances may code at the same time. */
static encore_instance *instances;
static pthread_mutex_t instances_lock = PTHREAD_MUTEX_INITIALIZER;

static encore_instance *find(int handle) {
  encore_instance *e;
  pthread_mutex_lock(&instances_lock);
  for (e = instances; e && e->handle != handle; e = e->next) {
  }
  pthread_mutex_unlock(&instances_lock);
  return e;
}

long encore_max_frame_bytes(int width, int height) {
  /* Per macroblock: the header, four vectors and six blocks of 64
   * fixed-length escapes with their DCs; then the stream and VOP headers
   * with room for the time base bits of very slow frame rates. */
  long macroblocks = (long)(width / 16) * (height / 16);
  return macroblocks * 1500 + 4096;
}

static void free_instance(encore_instance *e) {
  FreeVop(e->current);
  FreeVop(e->reference);
  FreeVop(e->prediction);
  FreeVop(e->residual);
  FreeVop(e->spare);
  if (e->byte_planes) FreeLargePages(e->byte_planes, e->bytes_mapped);
  free(e->settings);
  free(e);
}

static int valid(const encore_param *p) {
  return p->width > 0 && p->height > 0 && p->width % 16 == 0 &&
         p->height % 16 == 0 && p->width < 8192 && p->height < 8192 &&
         p->framerate >= 1.0f / 32 && p->framerate <= 1000 &&
         p->max_key_interval >= 1 && p->search_range >= 0 &&
         p->search_range <= 1024 && p->rc_period > 0 &&
         p->rc_reaction_period > 0 && p->rc_reaction_ratio > 0 &&
         p->bitrate > 0 && p->min_quantizer >= 1 && p->max_quantizer <= 31 &&
         p->min_quantizer <= p->max_quantizer;
}

static void create(int handle, const encore_param *p) {
  encore_instance *e, **tail;
  init_fdct_enc();
  init_idct_enc();
  if (!p || !valid(p)) {
    printf("encore: handle %d: unusable parameters, no encoder made.\n",
           handle);
    return;
  }
  e = calloc(1, sizeof(*e));
  if (!e) return;
  e->handle = handle;
  e->frame_rate = p->framerate;
  e->bitrate = p->bitrate;
  e->rc_period = p->rc_period;
  e->rc_reaction_period = p->rc_reaction_period;
  e->rc_reaction_ratio = p->rc_reaction_ratio;
  e->max_key_interval = p->max_key_interval;
  e->width = p->width;
  e->height = p->height;
  e->search_range = p->search_range;
  e->max_quantizer = p->max_quantizer;
  e->min_quantizer = p->min_quantizer;
  e->current = AllocVop(p->width, p->height);
  e->prediction = AllocVop(p->width, p->height);
  e->residual = AllocVop(p->width, p->height);
  e->reference = AllocVop(p->width + 32, p->height + 32);
  e->spare = AllocVop(p->width + 32, p->height + 32);
  {
    /* Each set of planes from a line of the cache. */
    size_t bytes = (BytePlanesSize(p->width, p->height) + 63) & ~(size_t)63;
    e->byte_planes = AllocLargePages(2 * bytes, &e->bytes_mapped);
    e->reference8 = e->byte_planes;
    e->spare8 = e->byte_planes ? e->byte_planes + bytes : NULL;
  }
  e->settings = calloc(1, sizeof(VolConfig));
  e->planes_valid = 1;
  if (!e->current || !e->prediction || !e->residual || !e->reference ||
      !e->spare || !e->reference8 || !e->spare8 || !e->settings) {
    free_instance(e);
    return;
  }
  init_vop(e->current);
  init_vop(e->prediction);
  init_vop(e->residual);
  init_vop(e->reference);
  init_vop(e->spare);
  e->reference->hor_spat_ref = e->reference->ver_spat_ref = -16;
  e->spare->hor_spat_ref = e->spare->ver_spat_ref = -16;
  /* The planes come zeroed from their allocation. */
  init_vol_config(e->settings);
  e->settings->frame_rate = p->framerate;
  e->settings->bit_rate = p->bitrate;
  RateCtlInit(&e->rate_control, 8.0, p->bitrate / (double)p->framerate,
              p->rc_period, p->rc_reaction_period, p->rc_reaction_ratio);
  e->rate_control.min_quantizer = p->min_quantizer;
  e->rate_control.max_quantizer = p->max_quantizer;

  pthread_mutex_lock(&instances_lock);
  for (tail = &instances; *tail; tail = &(*tail)->next) {
  }
  *tail = e;
  pthread_mutex_unlock(&instances_lock);
}

static void destroy(encore_instance *e) {
  encore_instance **link;
  pthread_mutex_lock(&instances_lock);
  for (link = &instances; *link && *link != e; link = &(*link)->next) {
  }
  if (*link) *link = e->next;
  pthread_mutex_unlock(&instances_lock);
  free_instance(e);
}

static void encode(encore_instance *e, encore_frame *frame,
                   encore_result *result) {
  Vop *vop = e->current;
  double time = 1000.0 * (double)e->frame_count / e->frame_rate;
  /* Kept for callers that read the bounds of the latest frame; the rate
   * controller uses the instance's own. */
  pthread_mutex_lock(&instances_lock);
  min_quantizer = e->min_quantizer;
  max_quantizer = e->max_quantizer;
  pthread_mutex_unlock(&instances_lock);
  vop->width = e->width;
  vop->height = e->height;
  vop->sr_for = e->search_range;
  vop->fcode_for = get_fcode(e->search_range);
  vop->rounding_type = 1 - e->prev_rounding_type;
  Bitstream_Init(&e->bitstream, frame->bitstream,
                 encore_max_frame_bytes(e->width, e->height));
  if (e->frame_count == 0) {
    PutVisualObjectHeader(&e->bitstream);
    PutVoVolHeader(&e->bitstream, e->width, e->height,
                   vop->time_increment_resolution, e->frame_rate);
  }
  vop->prediction_type = e->key_count % e->max_key_interval == 0 ? 0 : 1;
  if (mpeg4enc_plain() || mpeg4enc_two_pass()) {
    YUV2YUV(e->width, e->height, frame->image, vop->y_chan->samples,
            vop->u_chan->samples, vop->v_chan->samples);
    if (!e->planes_valid) BytePlanesToVop(e->reference8, e->reference);
    e->planes_valid = 1;
    VopCode(&e->bitstream, &e->rate_control, vop, e->reference, e->prediction,
            e->residual, 1, time, e->settings, frame->quantizer);
    e->bytes_valid = 0;
  } else {
    Vop *rebuilt = e->spare;
    uint8_t *rebuilt8 = e->spare8;
    /* With both pictures as bytes the coding reads no 16-bit plane of the
     * current one; without the reference's, the search of a P-VOP may. */
    if (!e->bytes_valid && vop->prediction_type == 1)
      YUV2YUV(e->width, e->height, frame->image, vop->y_chan->samples,
              vop->u_chan->samples, vop->v_chan->samples);
    VopCodeOnePass(
        &e->bitstream, &e->rate_control, vop, (const uint8_t *)frame->image,
        e->reference, e->bytes_valid ? e->reference8 : NULL, rebuilt, rebuilt8,
        e->prediction, e->residual, 1, time, e->settings, frame->quantizer);
    e->spare = e->reference;
    e->spare8 = e->reference8;
    e->reference = rebuilt;
    e->reference8 = rebuilt8;
    e->bytes_valid = 1;
    e->planes_valid = 0;
  }
  frame->length = (int)Bitstream_Close(&e->bitstream);
  RateCtlUpdate(&e->rate_control, frame->length * 8);
  e->frame_count++;
  e->key_count++;
  e->prev_rounding_type = vop->rounding_type;
  if (vop->prediction_type == 0) e->key_count = 1;
  if (result) result->is_key_frame = vop->prediction_type == 0;
}

int encore(int handle, int flags, void *record, encore_result *result) {
  encore_instance *e = find(handle);
  if (flags & ENCORE_CREATE) {
    /* A handle made twice keeps its first encoder. */
    if (!e) create(handle, record);
  } else if (flags & ENCORE_DESTROY) {
    if (e) destroy(e);
  } else if (record) {
    encore_frame *frame = record;
    if (e) {
      encode(e, frame, result);
    } else {
      frame->length = 0;
      if (result) result->is_key_frame = 0;
    }
  }
  return 0;
}

int encore_get_reconstruction(int handle, unsigned char *yuv) {
  encore_instance *e = find(handle);
  int plane;
  if (!e) return 1;
  if (!e->planes_valid) {
    for (plane = 0; plane < 3; plane++) {
      size_t line = plane ? (size_t)e->width / 2 + 16 : (size_t)e->width + 32;
      const uint8_t *s =
          e->reference8 + (plane == 0   ? 0
                           : plane == 1 ? BytePlanesU(e->width, e->height)
                                        : BytePlanesV(e->width, e->height));
      int border = plane ? 8 : 16, w = plane ? e->width / 2 : e->width;
      int h = plane ? e->height / 2 : e->height, y;
      for (y = 0; y < h; y++, yuv += w)
        memcpy(yuv, s + (size_t)(y + border) * line + border, (size_t)w);
    }
    return 0;
  }
  for (plane = 0; plane < 3; plane++) {
    const Image *image = plane == 0   ? e->reference->y_chan
                         : plane == 1 ? e->reference->u_chan
                                      : e->reference->v_chan;
    int border = plane ? 8 : 16, w = plane ? e->width / 2 : e->width;
    int h = plane ? e->height / 2 : e->height, x, y;
    const int16_t *s = image->samples;
    for (y = 0; y < h; y++)
      for (x = 0; x < w; x++) {
        int v = s[(size_t)(y + border) * image->width + x + border];
        *yuv++ = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  }
  return 0;
}

void encore_set_global(void) {}
