/* Motion JPEG engine. Each field of a frame is coded by a worker thread of
 * its own through libjpeg's raw-data interface (planar Y, Cb, Cr rows), so
 * the two fields of an interlaced frame are coded at once. The caller's
 * frame is converted into planes of the JPEG data's sampling unless it
 * already is in that form at the coded size, in which case libjpeg works on
 * the caller's planes directly. */
#include "movcore/mjpeg.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <jerror.h>

#include "colormodels/colormodels.h"

#define BUFFER_START 65536

static int round16(int x) { return (x + 15) & ~15; }
static int round32(int x) { return (x + 31) & ~31; }

/* ----- temporary planes ----- */

/* Lays the temporary planes out for MODEL. The buffer always holds three
 * full planes, so any model fits without reallocating. */
static void layout_temp_planes(mjpeg_t *mjpeg, int model) {
  int w = mjpeg->coded_w, h = mjpeg->coded_h, i;
  unsigned char *y = mjpeg->temp_data;
  for (i = 0; i < h; i++) mjpeg->temp_rows[0][i] = y + (size_t)i * w;
  if (model == GX_YUV420P) {
    unsigned char *u = y + (size_t)w * h;
    unsigned char *v = u + (size_t)(h / 2) * (w / 2);
    for (i = 0; i < h / 2; i++) {
      mjpeg->temp_rows[1][i] = u + (size_t)i * (w / 2);
      mjpeg->temp_rows[2][i] = v + (size_t)i * (w / 2);
    }
  } else if (model == GX_YUV422P) {
    for (i = 0; i < h; i++) {
      mjpeg->temp_rows[1][i] = y + (size_t)w * h + (size_t)i * w / 2;
      mjpeg->temp_rows[2][i] = y + (size_t)h * (w + w / 2) + (size_t)i * w / 2;
    }
  } else {
    for (i = 0; i < h; i++) {
      mjpeg->temp_rows[1][i] = y + (size_t)w * h + (size_t)i * w;
      mjpeg->temp_rows[2][i] = y + (size_t)2 * w * h + (size_t)i * w;
    }
  }
  mjpeg->temp_color_model = model;
}

static void allocate_temps(mjpeg_t *mjpeg) {
  size_t plane = (size_t)mjpeg->coded_w * mjpeg->coded_h;
  int i;
  if (mjpeg->temp_data) return;
  mjpeg->temp_data = malloc(plane * 3);
  for (i = 0; i < 3; i++)
    mjpeg->temp_rows[i] = malloc(sizeof(unsigned char *) * mjpeg->coded_h);
  layout_temp_planes(mjpeg, mjpeg->jpeg_color_model);
  if (mjpeg->greyscale) memset(mjpeg->temp_data + plane, 0x80, plane * 2);
}

static void delete_temps(mjpeg_t *mjpeg) {
  int i;
  free(mjpeg->temp_data);
  mjpeg->temp_data = NULL;
  for (i = 0; i < 3; i++) {
    free(mjpeg->temp_rows[i]);
    mjpeg->temp_rows[i] = NULL;
  }
}

/* ----- field rows ----- */

/* Whether libjpeg can work on the caller's planes without a copy. */
static int direct_planes(mjpeg_t *mjpeg, int model) {
  return mjpeg->color_model == model && mjpeg->output_w == mjpeg->coded_w &&
         mjpeg->output_h == mjpeg->coded_h &&
         (mjpeg->rowspan == 0 || mjpeg->rowspan == mjpeg->output_w);
}

/* Points the worker's row tables at the lines of its field, in the caller's
 * planes or in the temporary planes. FIELDS is how many fields the frame
 * being coded holds. */
static void mjpeg_set_field_rows(mjpeg_compressor_t *engine, int fields,
                                 int model) {
  mjpeg_t *mjpeg = engine->mjpeg;
  int direct = direct_planes(mjpeg, model);
  int chroma_h = model == GX_YUV420P ? mjpeg->coded_h / 2 : mjpeg->coded_h;
  int chroma_span = model == GX_YUV444P ? mjpeg->coded_w : mjpeg->coded_w / 2;
  int rows = engine->job_coded_h;
  int i, c;

  if (!engine->rows[0]) {
    for (c = 0; c < 3; c++)
      engine->rows[c] = calloc(mjpeg->coded_h, sizeof(unsigned char *));
  }
  for (c = 0; c < 3; c++) {
    int limit = c ? chroma_h : mjpeg->coded_h;
    int count = c && model == GX_YUV420P ? rows / 2 : rows;
    for (i = 0; i < count; i++) {
      int line = fields > 1 ? i * 2 + engine->instance : i;
      if (line > limit - 1) line = limit - 1;
      if (direct) {
        unsigned char *plane = c == 0   ? mjpeg->y_argument
                               : c == 1 ? mjpeg->u_argument
                                        : mjpeg->v_argument;
        int span = c ? chroma_span : mjpeg->output_w;
        engine->rows[c][i] = plane + (size_t)line * span;
      } else {
        engine->rows[c][i] = mjpeg->temp_rows[c][line];
      }
    }
  }
}

/* Hands libjpeg the rows of one iMCU row starting at SCANLINE: each
 * component's rows start at the scan line scaled by its vertical factor. */
static void mjpeg_get_mcu_rows(mjpeg_compressor_t *engine,
                               jpeg_component_info *comps, int components,
                               int max_v, int scanline) {
  int rows = engine->job_coded_h;
  int c, j;
  for (c = 0; c < components && c < 3; c++) {
    int v = comps[c].v_samp_factor;
    int start = scanline * v / max_v;
    int count = v * DCTSIZE;
    int limit = rows * v / max_v;
    if (count > MJPEG_MCU_ROWS) count = MJPEG_MCU_ROWS;
    if (limit < 1) limit = 1;
    for (j = 0; j < count; j++) {
      int row = start + j;
      if (row > limit - 1) row = limit - 1;
      engine->mcu_rows[c][j] = engine->rows[c][row];
    }
  }
}

static void allocate_mcu_rows(mjpeg_compressor_t *engine) {
  int c;
  for (c = 0; c < 3; c++)
    engine->mcu_rows[c] = calloc(MJPEG_MCU_ROWS, sizeof(unsigned char *));
}

/* ----- memory destination and source ----- */

/* The destination writes into a growable buffer given by its address, its
 * allocation and its used size: a worker's own buffer, or the engine's
 * frame buffer for the first field, which then needs no copy. */
typedef struct {
  struct jpeg_destination_mgr pub;
  JOCTET *buffer;
  mjpeg_compressor_t *engine;
  unsigned char **data;
  int *allocated;
  int *size;
} mjpeg_destination_mgr;

static void init_destination(j_compress_ptr cinfo) {
  mjpeg_destination_mgr *dest = (mjpeg_destination_mgr *)cinfo->dest;
  if (!*dest->data) {
    *dest->data = calloc(1, BUFFER_START);
    if (!*dest->data) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    *dest->allocated = BUFFER_START;
  }
  dest->buffer = *dest->data;
  dest->pub.next_output_byte = *dest->data;
  dest->pub.free_in_buffer = *dest->allocated;
}

static boolean empty_output_buffer(j_compress_ptr cinfo) {
  mjpeg_destination_mgr *dest = (mjpeg_destination_mgr *)cinfo->dest;
  int old = *dest->allocated;
  unsigned char *grown =
      old <= INT_MAX / 2 ? realloc(*dest->data, (size_t)old * 2) : NULL;
  if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  *dest->size = old;
  *dest->data = grown;
  *dest->allocated = old * 2;
  dest->buffer = grown;
  dest->pub.next_output_byte = grown + old;
  dest->pub.free_in_buffer = old;
  return TRUE;
}

static void term_destination(j_compress_ptr cinfo) {
  mjpeg_destination_mgr *dest = (mjpeg_destination_mgr *)cinfo->dest;
  *dest->size = *dest->allocated - (int)dest->pub.free_in_buffer;
}

static void buffer_dest(j_compress_ptr cinfo, mjpeg_compressor_t *engine,
                        unsigned char **data, int *allocated, int *size) {
  mjpeg_destination_mgr *dest;
  if (!cinfo->dest) {
    cinfo->dest = (*cinfo->mem->alloc_small)(
        (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(mjpeg_destination_mgr));
  }
  dest = (mjpeg_destination_mgr *)cinfo->dest;
  dest->pub.init_destination = init_destination;
  dest->pub.empty_output_buffer = empty_output_buffer;
  dest->pub.term_destination = term_destination;
  dest->engine = engine;
  dest->data = data;
  dest->allocated = allocated;
  dest->size = size;
}

void jpeg_buffer_dest(j_compress_ptr cinfo, mjpeg_compressor_t *engine) {
  buffer_dest(cinfo, engine, &engine->output_buffer, &engine->output_allocated,
              &engine->output_size);
}

typedef struct {
  struct jpeg_source_mgr pub;
  JOCTET *buffer;
  int bytes;
} mjpeg_source_mgr;

static void init_source(j_decompress_ptr cinfo) {}
static void term_source(j_decompress_ptr cinfo) {}

/* Reached only when libjpeg wants more than the field holds: an end of
 * image ends the field cleanly. */
static boolean fill_input_buffer(j_decompress_ptr cinfo) {
  static const JOCTET eoi[2] = {0xFF, JPEG_EOI};
  cinfo->src->next_input_byte = eoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

static void skip_input_data(j_decompress_ptr cinfo, long num_bytes) {
  struct jpeg_source_mgr *src = cinfo->src;
  if (num_bytes <= 0) return;
  if ((size_t)num_bytes > src->bytes_in_buffer) {
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
  } else {
    src->next_input_byte += num_bytes;
    src->bytes_in_buffer -= num_bytes;
  }
}

void jpeg_buffer_src(j_decompress_ptr cinfo, unsigned char *buffer, int bytes) {
  mjpeg_source_mgr *src;
  if (!cinfo->src) {
    cinfo->src = (*cinfo->mem->alloc_small)(
        (j_common_ptr)cinfo, JPOOL_PERMANENT, sizeof(mjpeg_source_mgr));
  }
  src = (mjpeg_source_mgr *)cinfo->src;
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  src->pub.bytes_in_buffer = bytes;
  src->pub.next_input_byte = buffer;
  src->buffer = buffer;
  src->bytes = bytes;
}

/* ----- typical Huffman tables ----- */

/* clang-format off */
const unsigned char mjpeg_std_huffman[420] = {
    0xFF, 0xC4, 0x01, 0xA2,
    /* luminance DC */
    0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x07, 0x08, 0x09, 0x0A, 0x0B,
    /* chrominance DC */
    0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x07, 0x08, 0x09, 0x0A, 0x0B,
    /* luminance AC */
    0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04,
    0x04, 0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05,
    0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
    0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1,
    0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19,
    0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38,
    0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84,
    0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA,
    0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4,
    0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,
    0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
    0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
    /* chrominance AC */
    0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04,
    0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05,
    0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
    0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52,
    0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1,
    0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53,
    0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67,
    0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82,
    0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95,
    0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8,
    0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2,
    0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5,
    0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
    0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
};
/* clang-format on */

/* Motion JPEG fields often leave the Huffman tables out and rely on these.
 * Tables the data did define are kept. */
static void mjpeg_install_std_huffman(j_decompress_ptr cinfo) {
  const unsigned char *p = mjpeg_std_huffman + 4;
  int left = (int)sizeof(mjpeg_std_huffman) - 4;
  while (left > 17) {
    int index = *p, count = 0, i;
    JHUFF_TBL **slot;
    for (i = 1; i <= 16; i++) count += p[i];
    if (count > 256 || count > left - 17 || (index & 0x0F) > 3) return;
    slot = index & 0x10 ? &cinfo->ac_huff_tbl_ptrs[index & 0x0F]
                        : &cinfo->dc_huff_tbl_ptrs[index & 0x0F];
    if (!*slot) {
      *slot = jpeg_alloc_huff_table((j_common_ptr)cinfo);
      memcpy((*slot)->bits, p, 17);
      (*slot)->bits[0] = 0;
      memset((*slot)->huffval, 0, sizeof((*slot)->huffval));
      memcpy((*slot)->huffval, p + 17, count);
    }
    p += 17 + count;
    left -= 17 + count;
  }
}

/* ----- workers ----- */

static void mjpeg_error_exit(j_common_ptr cinfo) {
  mjpeg_error_mgr *err = (mjpeg_error_mgr *)cinfo->err;
  (*cinfo->err->output_message)(cinfo);
  longjmp(err->setjmp_buffer, 1);
}

static void mjpeg_init_decompress(mjpeg_compressor_t *engine) {
  engine->jpeg_decompress.err = jpeg_std_error(&engine->jpeg_error.pub);
  engine->jpeg_error.pub.error_exit = mjpeg_error_exit;
  jpeg_create_decompress(&engine->jpeg_decompress);
  engine->jpeg_decompress.raw_data_out = TRUE;
  engine->jpeg_decompress.dct_method = JDCT_IFAST;
}

static mjpeg_compressor_t *new_worker(mjpeg_t *mjpeg, int instance) {
  mjpeg_compressor_t *engine = calloc(1, sizeof(mjpeg_compressor_t));
  engine->mjpeg = mjpeg;
  engine->instance = instance;
  engine->field_h = mjpeg->output_h / mjpeg->fields;
  engine->coded_field_h = round16(engine->field_h);
  engine->job_coded_h = engine->coded_field_h;
  allocate_mcu_rows(engine);
  sem_init(&engine->input_lock, 0, 0);
  sem_init(&engine->output_lock, 0, 0);
  return engine;
}

mjpeg_compressor_t *mjpeg_new_compressor(mjpeg_t *mjpeg, int instance) {
  mjpeg_compressor_t *engine = new_worker(mjpeg, instance);
  struct jpeg_compress_struct *cinfo = &engine->jpeg_compress;

  cinfo->err = jpeg_std_error(&engine->jpeg_error.pub);
  jpeg_create_compress(cinfo);
  cinfo->image_width = mjpeg->output_w;
  cinfo->image_height = engine->field_h;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, mjpeg->quality, 0);
  cinfo->dct_method = mjpeg->use_float ? JDCT_FLOAT : JDCT_IFAST;
  if (mjpeg->fields == 1) {
    cinfo->comp_info[0].h_samp_factor = 2;
    cinfo->comp_info[0].v_samp_factor = 2;
    mjpeg->jpeg_color_model = GX_YUV420P;
  } else {
    cinfo->comp_info[0].h_samp_factor = 2;
    cinfo->comp_info[0].v_samp_factor = 1;
    mjpeg->jpeg_color_model = GX_YUV422P;
  }
  cinfo->comp_info[1].h_samp_factor = 1;
  cinfo->comp_info[1].v_samp_factor = 1;
  cinfo->comp_info[2].h_samp_factor = 1;
  cinfo->comp_info[2].v_samp_factor = 1;

  /* From here on libjpeg is only called inside a field's job, which
   * catches its errors. */
  engine->jpeg_error.pub.error_exit = mjpeg_error_exit;

  allocate_temps(mjpeg);
  if (mjpeg->temp_color_model != mjpeg->jpeg_color_model)
    layout_temp_planes(mjpeg, mjpeg->jpeg_color_model);
  return engine;
}

mjpeg_compressor_t *mjpeg_new_decompressor(mjpeg_t *mjpeg, int instance) {
  mjpeg_compressor_t *engine = new_worker(mjpeg, instance);
  engine->is_decompressor = 1;
  mjpeg_init_decompress(engine);
  return engine;
}

static void delete_worker(mjpeg_compressor_t *engine) {
  int c;
  if (engine->started) {
    engine->done = 1;
    sem_post(&engine->input_lock);
    pthread_join(engine->tid, NULL);
  }
  sem_destroy(&engine->input_lock);
  sem_destroy(&engine->output_lock);
  if (engine->is_decompressor)
    jpeg_destroy_decompress(&engine->jpeg_decompress);
  else
    jpeg_destroy_compress(&engine->jpeg_compress);
  free(engine->output_buffer);
  for (c = 0; c < 3; c++) {
    free(engine->rows[c]);
    free(engine->mcu_rows[c]);
  }
  free(engine);
}

void mjpeg_delete_compressor(mjpeg_compressor_t *engine) {
  delete_worker(engine);
}
void mjpeg_delete_decompressor(mjpeg_compressor_t *engine) {
  delete_worker(engine);
}

/* A libjpeg error (an empty field, an image too large for JPEG, memory
 * running out) abandons the field and sets the worker's error flag. */
static void compress_field(mjpeg_compressor_t *engine) {
  mjpeg_t *mjpeg = engine->mjpeg;
  struct jpeg_compress_struct *cinfo = &engine->jpeg_compress;
  engine->error = 0;
  if (setjmp(engine->jpeg_error.setjmp_buffer)) {
    jpeg_abort_compress(cinfo);
    engine->error = 1;
    return;
  }
  engine->job_coded_h = engine->coded_field_h;
  mjpeg_set_field_rows(engine, mjpeg->fields, mjpeg->jpeg_color_model);
  engine->output_size = 0;
  if (engine->instance == 0) {
    /* The first field goes straight into the frame. */
    mjpeg->output_size = 0;
    buffer_dest(cinfo, engine, &mjpeg->output_data, &mjpeg->output_allocated,
                &mjpeg->output_size);
  } else {
    jpeg_buffer_dest(cinfo, engine);
  }
  cinfo->raw_data_in = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    mjpeg_get_mcu_rows(engine, cinfo->comp_info, cinfo->num_components,
                       cinfo->max_v_samp_factor, cinfo->next_scanline);
    jpeg_write_raw_data(cinfo, engine->mcu_rows, engine->coded_field_h);
  }
  jpeg_finish_compress(cinfo);
  if (engine->instance == 0) engine->output_size = mjpeg->output_size;
}

/* A signal handler running on the waiting thread (a profiler's or a
 * fuzzer's timer, the editor's own handlers) ends sem_wait early with EINTR,
 * even one installed to restart calls. The wait goes on then: returning
 * would let the caller read and reuse a field's planes and libjpeg state
 * while the worker still codes it, or let a worker run a job nobody handed
 * it. */
static void mjpeg_wait(sem_t *sem) {
  while (sem_wait(sem) != 0 && errno == EINTR) {
  }
}

static void *worker_loop(mjpeg_compressor_t *engine,
                         void (*job)(mjpeg_compressor_t *)) {
  for (;;) {
    mjpeg_wait(&engine->input_lock);
    if (engine->done) {
      sem_post(&engine->output_lock);
      break;
    }
    job(engine);
    sem_post(&engine->output_lock);
  }
  return NULL;
}

void *mjpeg_compress_loop(void *arg) {
  return worker_loop((mjpeg_compressor_t *)arg, compress_field);
}

/* The planar model of decoded JPEG data, from the ratio of the luma to the
 * chroma sampling factors (the factors alone differ between writers: 4:2:2
 * comes as luma 2x1 with chroma 1x1, or luma 2x2 with chroma 1x2). -1 for a
 * sampling the planes cannot hold. */
static int jpeg_cmodel(int components, const int *h, const int *v) {
  int rh, rv;
  if (components == 1) return GX_YUV444P;
  if (components != 3) return -1;
  if (h[1] != h[2] || v[1] != v[2] || h[1] <= 0 || v[1] <= 0) return -1;
  if (h[0] % h[1] || v[0] % v[1]) return -1;
  rh = h[0] / h[1];
  rv = v[0] / v[1];
  if (rh == 2 && rv == 2) return GX_YUV420P;
  if (rh == 2 && rv == 1) return GX_YUV422P;
  if (rh == 1 && rv == 1) return GX_YUV444P;
  return -1;
}

static void decompress_field(mjpeg_compressor_t *engine) {
  mjpeg_t *mjpeg = engine->mjpeg;
  struct jpeg_decompress_struct *dinfo = &engine->jpeg_decompress;
  unsigned char *volatile data = mjpeg->input_data;
  volatile int size = mjpeg->input_size;
  int fields = mjpeg->input_fields;
  int h[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  int model, c;

  if (fields > 1 && engine->instance == 0) {
    size = mjpeg->input_field2;
  } else {
    data += mjpeg->input_field2 * engine->instance;
    size -= mjpeg->input_field2 * engine->instance;
  }
  engine->job_coded_h = fields > 1 ? engine->coded_field_h : mjpeg->coded_h;

  engine->error = 0;
  if (setjmp(engine->jpeg_error.setjmp_buffer)) {
    jpeg_destroy_decompress(dinfo);
    mjpeg_init_decompress(engine);
    engine->error = 1;
    return;
  }

  jpeg_buffer_src(dinfo, data, size);
  jpeg_read_header(dinfo, TRUE);
  if (!dinfo->dc_huff_tbl_ptrs[0] && !dinfo->dc_huff_tbl_ptrs[1] &&
      !dinfo->ac_huff_tbl_ptrs[0] && !dinfo->ac_huff_tbl_ptrs[1])
    mjpeg_install_std_huffman(dinfo);
  dinfo->raw_data_out = TRUE;
  dinfo->dct_method = JDCT_IFAST;

  for (c = 0; c < dinfo->num_components && c < 3; c++) {
    h[c] = dinfo->comp_info[c].h_samp_factor;
    v[c] = dinfo->comp_info[c].v_samp_factor;
  }
  model = jpeg_cmodel(dinfo->num_components, h, v);
  /* The planes and row tables are as wide as the coded width: a wider
   * image, or a sampling they cannot hold, is refused. */
  if (model < 0 || dinfo->image_width > (JDIMENSION)mjpeg->coded_w) {
    fprintf(stderr, "mjpeg_decompress_field: unsupported %dx%d JPEG\n",
            dinfo->image_width, dinfo->image_height);
    jpeg_abort_decompress(dinfo);
    engine->error = 1;
    return;
  }

  pthread_mutex_lock(&mjpeg->decompress_init);
  if (dinfo->jpeg_color_space == JCS_GRAYSCALE) mjpeg->greyscale = 1;
  if (mjpeg->temp_data && mjpeg->temp_color_model != model) {
    /* The other field of the frame has another sampling. */
    pthread_mutex_unlock(&mjpeg->decompress_init);
    fprintf(stderr, "mjpeg_decompress_field: fields differ in sampling\n");
    jpeg_abort_decompress(dinfo);
    engine->error = 1;
    return;
  }
  if (mjpeg->jpeg_color_model != model) mjpeg->jpeg_color_model = model;
  allocate_temps(mjpeg);
  pthread_mutex_unlock(&mjpeg->decompress_init);

  jpeg_start_decompress(dinfo);
  mjpeg_set_field_rows(engine, fields, model);
  while (dinfo->output_scanline < dinfo->output_height) {
    mjpeg_get_mcu_rows(engine, dinfo->comp_info, dinfo->num_components,
                       dinfo->max_v_samp_factor, dinfo->output_scanline);
    jpeg_read_raw_data(dinfo, engine->mcu_rows, engine->job_coded_h);
  }
  jpeg_finish_decompress(dinfo);

  if (dinfo->num_components == 1) {
    /* Neutral chroma for a greyscale field. */
    int i, chroma_w = model == GX_YUV444P ? mjpeg->coded_w : mjpeg->coded_w / 2;
    int rows =
        model == GX_YUV420P ? engine->job_coded_h / 2 : engine->job_coded_h;
    for (c = 1; c < 3; c++)
      for (i = 0; i < rows; i++) memset(engine->rows[c][i], 0x80, chroma_w);
  }
}

void *mjpeg_decompress_loop(void *arg) {
  return worker_loop((mjpeg_compressor_t *)arg, decompress_field);
}

/* Runs the field jobs of one frame. With several processors the workers
 * code all fields but the last while the calling thread codes the last;
 * otherwise the calling thread codes them one after another, which saves
 * waking a worker for work that cannot overlap. */
static void run_jobs(mjpeg_compressor_t **workers, int count, int parallel,
                     void (*job)(mjpeg_compressor_t *)) {
  int i;
  if (count < 1) return;
  if (!parallel || count == 1) {
    for (i = 0; i < count; i++) job(workers[i]);
    return;
  }
  for (i = 0; i < count - 1; i++) {
    mjpeg_compressor_t *engine = workers[i];
    if (!engine->started)
      engine->started = !pthread_create(
          &engine->tid, NULL,
          engine->is_decompressor ? mjpeg_decompress_loop : mjpeg_compress_loop,
          engine);
    if (engine->started) sem_post(&engine->input_lock);
  }
  job(workers[count - 1]);
  /* A worker whose thread could not start codes its field here. */
  for (i = 0; i < count - 1; i++) {
    if (workers[i]->started)
      mjpeg_wait(&workers[i]->output_lock);
    else
      job(workers[i]);
  }
}

/* ----- the engine ----- */

mjpeg_t *mjpeg_new(int w, int h, int fields) {
  mjpeg_t *mjpeg = calloc(1, sizeof(mjpeg_t));
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  mjpeg->output_w = w;
  mjpeg->output_h = h;
  mjpeg->fields = fields > 1 ? 2 : 1;
  mjpeg->coded_w = round16(w);
  mjpeg->coded_h = mjpeg->fields > 1 ? round32(h) : round16(h);
  mjpeg->quality = 80;
  mjpeg->use_float = 0;
  mjpeg->cpus = 1;
  mjpeg->color_model = GX_RGB888;
  mjpeg->jpeg_color_model = GX_YUV420P;
  mjpeg->temp_color_model = -1;
  pthread_mutex_init(&mjpeg->decompress_init, NULL);
  return mjpeg;
}

void mjpeg_delete(mjpeg_t *mjpeg) {
  int i;
  if (!mjpeg) return;
  for (i = 0; i < mjpeg->fields; i++) {
    if (mjpeg->compressors[i]) mjpeg_delete_compressor(mjpeg->compressors[i]);
    if (mjpeg->decompressors[i])
      mjpeg_delete_decompressor(mjpeg->decompressors[i]);
  }
  delete_temps(mjpeg);
  free(mjpeg->output_data);
  pthread_mutex_destroy(&mjpeg->decompress_init);
  free(mjpeg);
}

/* Makes room for LENGTH more bytes behind the used part, with 256 to
 * spare; 1 when memory ran out (the buffer is then as it was). */
static int mjpeg_reserve_output(unsigned char **buffer, int *size,
                                int *allocated, int length) {
  if (!*buffer) {
    *buffer = calloc(1, BUFFER_START);
    if (!*buffer) return 1;
    *size = 0;
    *allocated = BUFFER_START;
  }
  if (*size + length + 255 >= *allocated) {
    unsigned char *grown = realloc(*buffer, (size_t)*size + length + 256);
    if (!grown) return 1;
    *buffer = grown;
    *allocated = *size + length + 256;
  }
  return 0;
}

static int mjpeg_append_output(unsigned char **buffer, int *size,
                               int *allocated, unsigned char *data,
                               int length) {
  if (mjpeg_reserve_output(buffer, size, allocated, length)) return 1;
  memcpy(*buffer + *size, data, length);
  *size += length;
  return 0;
}

int mjpeg_compress(mjpeg_t *mjpeg, unsigned char **row_pointers,
                   unsigned char *y_plane, unsigned char *u_plane,
                   unsigned char *v_plane, int color_model, int cpus) {
  int i, run_fields;
  mjpeg_compressor_t *engine;

  mjpeg->color_model = color_model;
  mjpeg->cpus = cpus;
  mjpeg->output_size = 0;
  for (i = 0; i < mjpeg->fields; i++)
    if (!mjpeg->compressors[i])
      mjpeg->compressors[i] = mjpeg_new_compressor(mjpeg, i);

  mjpeg->row_pointers = row_pointers;
  mjpeg->y_argument = y_plane;
  mjpeg->u_argument = u_plane;
  mjpeg->v_argument = v_plane;
  if (!direct_planes(mjpeg, mjpeg->jpeg_color_model)) {
    cmodel_transfer(0, row_pointers, mjpeg->temp_rows[0][0],
                    mjpeg->temp_rows[1][0], mjpeg->temp_rows[2][0], y_plane,
                    u_plane, v_plane, 0, 0, mjpeg->output_w, mjpeg->output_h, 0,
                    0, mjpeg->output_w, mjpeg->output_h, color_model,
                    mjpeg->jpeg_color_model, 0, mjpeg->output_w,
                    mjpeg->coded_w);
  }

  /* Field 0 lands in output_data itself; later fields follow it. */
  run_fields = mjpeg->deinterlace ? 1 : mjpeg->fields;
  run_jobs(mjpeg->compressors, run_fields, mjpeg->cpus >= 2, compress_field);
  for (i = 0; i < run_fields; i++)
    if (mjpeg->compressors[i]->error) goto fail;
  mjpeg->output_field2 = mjpeg->output_size;
  for (i = 1; i < run_fields; i++) {
    engine = mjpeg->compressors[i];
    if (mjpeg_append_output(&mjpeg->output_data, &mjpeg->output_size,
                            &mjpeg->output_allocated, engine->output_buffer,
                            engine->output_size))
      goto fail;
  }
  if (run_fields < mjpeg->fields) {
    /* The frame carries its only field twice. */
    int length = mjpeg->output_field2;
    if (mjpeg_reserve_output(&mjpeg->output_data, &mjpeg->output_size,
                             &mjpeg->output_allocated, length))
      goto fail;
    memcpy(mjpeg->output_data + length, mjpeg->output_data, length);
    mjpeg->output_size += length;
  }
  if (mjpeg_reserve_output(&mjpeg->output_data, &mjpeg->output_size,
                           &mjpeg->output_allocated, 0))
    goto fail;
  return 0;

fail:
  /* No partial frame is left for the caller to store. */
  mjpeg->output_size = 0;
  mjpeg->output_field2 = 0;
  return 1;
}

/* The planar model the first field's header announces, or -1. */
static int peek_cmodel(const unsigned char *data, int size) {
  int i = 0;
  while (i + 3 < size) {
    int code, length;
    if (data[i] != 0xFF || data[i + 1] == 0xFF || data[i + 1] == 0) {
      i++;
      continue;
    }
    code = data[i + 1];
    if (code == 0xD8 || (code >= 0xD0 && code <= 0xD7) || code == 0x01) {
      i += 2;
      continue;
    }
    if (code == 0xD9 || code == 0xDA) return -1;
    length = (data[i + 2] << 8) | data[i + 3];
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 &&
        code != 0xCC) {
      int n, c, h[3] = {0, 0, 0}, v[3] = {0, 0, 0};
      if (i + 10 > size) return -1;
      n = data[i + 9];
      for (c = 0; c < n && c < 3; c++) {
        int at = i + 10 + c * 3 + 1;
        if (at >= size) return -1;
        h[c] = data[at] >> 4;
        v[c] = data[at] & 15;
      }
      return jpeg_cmodel(n, h, v);
    }
    i += 2 + length;
  }
  return -1;
}

int mjpeg_decompress(mjpeg_t *mjpeg, unsigned char *buffer, int buffer_len,
                     int input_field2, unsigned char **row_pointers,
                     unsigned char *y_plane, unsigned char *u_plane,
                     unsigned char *v_plane, int color_model, int cpus) {
  int i, fields, model;

  if (buffer_len <= 0 || !buffer) return 1;
  /* The second field has to start inside the frame; a frame without a
   * usable offset holds one field of the whole frame's height. */
  fields = mjpeg->fields;
  if (fields > 1 && (input_field2 <= 0 || input_field2 >= buffer_len)) {
    fields = 1;
    input_field2 = 0;
  }
  if (fields == 1) input_field2 = 0;

  for (i = 0; i < fields; i++)
    if (!mjpeg->decompressors[i])
      mjpeg->decompressors[i] = mjpeg_new_decompressor(mjpeg, i);

  /* Frames whose sampling changes lay the planes out anew while no worker
   * runs. */
  model = peek_cmodel(buffer, fields > 1 ? input_field2 : buffer_len);
  if (model >= 0 && mjpeg->temp_data && model != mjpeg->temp_color_model)
    layout_temp_planes(mjpeg, model);

  mjpeg->color_model = color_model;
  mjpeg->cpus = cpus;
  mjpeg->input_data = buffer;
  mjpeg->input_size = buffer_len;
  mjpeg->input_field2 = input_field2;
  mjpeg->input_fields = fields;
  mjpeg->error = 0;
  mjpeg->row_pointers = row_pointers;
  mjpeg->y_argument = y_plane;
  mjpeg->u_argument = u_plane;
  mjpeg->v_argument = v_plane;

  /* The first frame's first field allocates the temporary planes alone. */
  if (!mjpeg->temp_data) {
    decompress_field(mjpeg->decompressors[0]);
    run_jobs(mjpeg->decompressors + 1, fields - 1, mjpeg->cpus >= 2,
             decompress_field);
  } else {
    run_jobs(mjpeg->decompressors, fields, mjpeg->cpus >= 2, decompress_field);
  }

  for (i = 0; i < fields; i++)
    if (mjpeg->decompressors[i]->error) mjpeg->error = 1;
  if (mjpeg->temp_data && !direct_planes(mjpeg, mjpeg->jpeg_color_model)) {
    int span = mjpeg->rowspan ? mjpeg->rowspan : mjpeg->output_w;
    cmodel_transfer(
        row_pointers, 0, y_plane, u_plane, v_plane, mjpeg->temp_rows[0][0],
        mjpeg->temp_rows[1][0], mjpeg->temp_rows[2][0], 0, 0, mjpeg->output_w,
        mjpeg->output_h, 0, 0, mjpeg->output_w, mjpeg->output_h,
        mjpeg->jpeg_color_model, color_model, 0, mjpeg->coded_w, span);
  }
  return mjpeg->error ? 1 : 0;
}

/* ----- accessors ----- */

unsigned char *mjpeg_output_buffer(mjpeg_t *mjpeg) {
  return mjpeg->output_data;
}
int mjpeg_output_size(mjpeg_t *mjpeg) { return mjpeg->output_size; }
int mjpeg_output_allocated(mjpeg_t *mjpeg) { return mjpeg->output_allocated; }
int mjpeg_output_field2(mjpeg_t *mjpeg) { return mjpeg->output_field2; }
void mjpeg_set_output_size(mjpeg_t *mjpeg, int output_size) {
  mjpeg->output_size = output_size;
}
void mjpeg_set_quality(mjpeg_t *mjpeg, int quality) {
  mjpeg->quality = quality;
}
void mjpeg_set_float(mjpeg_t *mjpeg, int use_float) {
  mjpeg->use_float = use_float;
}
void mjpeg_set_cpus(mjpeg_t *mjpeg, int cpus) { mjpeg->cpus = cpus; }
void mjpeg_set_rowspan(mjpeg_t *mjpeg, int rowspan) {
  mjpeg->rowspan = rowspan;
}
void mjpeg_set_deinterlace(mjpeg_t *mjpeg, int value) {
  mjpeg->deinterlace = value;
}
int mjpeg_get_fields(mjpeg_t *mjpeg) { return mjpeg->fields; }
