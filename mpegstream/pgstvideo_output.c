/* Frame output: a cropped copy of the YUV planes into the caller's planes,
 * or RGB rows of one of the library's colour models scaled by picking
 * source pixels, in 16.16 fixed point. */
#include <pthread.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstvideo.h"

/* Indexed by a luma byte, this stretches contrast with a slope of 1.1644: 128 becomes 133, inputs
   up to 14 become 0 and inputs from 233 up become 255. It holds zeros until pgstvideo_init_output
   has run, so the expanded models need that call first. */
unsigned char pgst_luma_expand[256];

static void fill_luma_expand(void) {
  for (int i = 0; i < 256; i++) {
    /* The cast drops the fraction, so the added 0.5 rounds positive results to the nearest
       integer. The clamp has to come before the narrowing: input 235 gives 258, which would wrap
       to 2 as a byte. */
    int v = (int)(i * 1.1644 - 15.9885 + 0.5);
    pgst_luma_expand[i] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

/* The table never changes, so it is filled once: decoders made on other
 * threads may be converting with it. */
int pgstvideo_init_output(void) {
  /* The control object is static so that every call shares it; a caller arriving while another
     thread fills the table waits until the table is complete. */
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, fill_luma_expand);
  return 0;
}

int pgstvideo_ditherframe444(pgstvideo_t *v) { return 0; }
int pgstvideo_dithertop444(pgstvideo_t *v) { return 0; }
int pgstvideo_ditherbot(pgstvideo_t *v) { return 0; }
int pgstvideo_ditherbot444(pgstvideo_t *v) { return 0; }
int pgstvideo_display_second_field(pgstvideo_t *v) { return 0; }

/* Luma plus the chroma terms can leave the byte range at either end, and the STORE macros narrow
   or shift without checking, so each component passes through here first. */
static inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

/* One pixel of a model: R, G, B into OUT at pixel X. */
#define STORE_BGR888(out, x, r, g, b)    \
  do {                                   \
    unsigned char *o_ = (out) + 3 * (x); \
    o_[0] = (unsigned char)(b);          \
    o_[1] = (unsigned char)(g);          \
    o_[2] = (unsigned char)(r);          \
  } while (0)
#define STORE_BGRA8888(out, x, r, g, b)  \
  do {                                   \
    unsigned char *o_ = (out) + 4 * (x); \
    o_[0] = (unsigned char)(b);          \
    o_[1] = (unsigned char)(g);          \
    o_[2] = (unsigned char)(r);          \
    o_[3] = 0;                           \
  } while (0)
#define STORE_RGB888(out, x, r, g, b)    \
  do {                                   \
    unsigned char *o_ = (out) + 3 * (x); \
    o_[0] = (unsigned char)(r);          \
    o_[1] = (unsigned char)(g);          \
    o_[2] = (unsigned char)(b);          \
  } while (0)
#define STORE_RGBA8888(out, x, r, g, b)  \
  do {                                   \
    unsigned char *o_ = (out) + 4 * (x); \
    o_[0] = (unsigned char)(r);          \
    o_[1] = (unsigned char)(g);          \
    o_[2] = (unsigned char)(b);          \
    o_[3] = 0;                           \
  } while (0)
/* The components must already be 0 to 255, since blue is shifted without a mask. R 255, G 128, B
   64 give 0xF800 | 0x0400 | 0x0008 = 0xFC08. The word is in the machine's byte order, and memcpy
   lets the row start at an odd address. */
#define STORE_RGB565(out, x, r, g, b)                                   \
  do {                                                                  \
    uint16_t w_ =                                                       \
        (uint16_t)((((r)&0xF8) << 8) | (((g)&0xFC) << 3) | ((b) >> 3)); \
    memcpy((out) + 2 * (x), &w_, 2);                                    \
  } while (0)
/* The 8-bit components are widened but not scaled, so full white is 255 in each 16-bit word, not
   65535. */
#define STORE_RGBA16161616(out, x, r, g, b)                            \
  do {                                                                 \
    uint16_t w_[4] = {(uint16_t)(r), (uint16_t)(g), (uint16_t)(b), 0}; \
    memcpy((out) + 8 * (x), w_, 8);                                    \
  } while (0)

/* The rows of one model: Y from column c, chroma from column c / 2. With
 * ONE_TO_ONE the columns are the output's own. */
#define CONVERT_ROWS(STORE, EXPAND)                                            \
  for (int a = 0; a < v->out_h; a++) {                                         \
    int r = v->row_table[a] + v->in_y;                                         \
    if (r < 0) r = 0;                                                          \
    if (r >= v->coded_height) r = v->coded_height - 1;                         \
    int cr_row = v->frame_chroma_format == 1 ? r >> 1 : r;                     \
    const unsigned char *yr = y + (ptrdiff_t)v->coded_width * r + v->in_x;     \
    const unsigned char *ur =                                                  \
        u + (ptrdiff_t)v->chroma_width * cr_row + (v->in_x >> 1);              \
    const unsigned char *vr =                                                  \
        p + (ptrdiff_t)v->chroma_width * cr_row + (v->in_x >> 1);              \
    unsigned char *out = rows[a];                                              \
    for (int x = 0; x < width; x++) {                                          \
      int c = one_to_one ? x : columns[x];                                     \
      int yy = (EXPAND ? pgst_luma_expand[yr[c]] : yr[c]) * 65536;             \
      int cb = ur[c >> 1], crv = vr[c >> 1];                                   \
      int R = clamp255((yy + v->cr_to_red[crv]) >> 16);                        \
      int G = clamp255((yy + v->cr_to_green[crv] + v->cb_to_green[cb]) >> 16); \
      int B = clamp255((yy + v->cb_to_blue[cb]) >> 16);                        \
      STORE(out, x, R, G, B);                                                  \
    }                                                                          \
  }

/* U is the Cb plane and P the Cr plane. CONVERT_ROWS uses these parameters by name, so renaming
   one means changing the macro too. COLUMNS is read only without ONE_TO_ONE, and its entries must
   already lie inside the coded width, because only rows are clamped here. */
static void convert(pgstvideo_t *v, const unsigned char *y,
                    const unsigned char *u, const unsigned char *p,
                    unsigned char **rows, int one_to_one, int width,
                    const int32_t *columns) {
  switch (v->color_model) {
    case PGST_BGR888:
      CONVERT_ROWS(STORE_BGR888, 0) break;
    case PGST_BGRA8888:
      CONVERT_ROWS(STORE_BGRA8888, 0) break;
    case PGST_RGB565:
      CONVERT_ROWS(STORE_RGB565, 0) break;
    case PGST_RGB888:
      CONVERT_ROWS(STORE_RGB888, 0) break;
    case PGST_RGBA8888:
      CONVERT_ROWS(STORE_RGBA8888, 0) break;
    case PGST_RGBA16161616:
      CONVERT_ROWS(STORE_RGBA16161616, 0) break;
    /* From here on the macro's second argument is 1, which sends luma through pgst_luma_expand;
       the byte layouts are those of the plain models above. */
    case PGST_EXPANDED_BGR888:
      CONVERT_ROWS(STORE_BGR888, 1) break;
    case PGST_EXPANDED_BGRA8888:
      CONVERT_ROWS(STORE_BGRA8888, 1) break;
    case PGST_EXPANDED_RGB888:
      CONVERT_ROWS(STORE_RGB888, 1) break;
    case PGST_EXPANDED_RGBA8888:
      CONVERT_ROWS(STORE_RGBA8888, 1) break;
    case PGST_EXPANDED_RGB565:
      CONVERT_ROWS(STORE_RGB565, 1) break;
    default:
      break;
  }
}

/* Clamps the horizontal request, then lets convert write out_h rows. The result is 0 even when
   nothing was drawn, so it tells the caller nothing about the rows. */
int pgstvideo_ditherframe(pgstvideo_t *v, unsigned char *y, unsigned char *u,
                          unsigned char *p, unsigned char **rows) {
  if (!rows || !v->row_table || !v->column_table || v->out_h <= 0 ||
      v->out_w <= 0)
    return 0;
  if (v->color_model < 0 || v->color_model > PGST_EXPANDED_RGB565 ||
      v->color_model == 6)
    return 0;
  /* the request is held inside the picture: columns past its right edge
   * repeat the last one */
  int in_x = v->in_x < 0
                 ? 0
                 : (v->in_x >= v->coded_width ? v->coded_width - 1 : v->in_x);
  /* convert reads the crop's left edge from the decoder, so the clamped value is lent to it
     through v->in_x and the caller's value put back afterwards. A return added between the two
     would lose the request. */
  int saved_x = v->in_x;
  /* An even start keeps luma and chroma in step. Starting at 5, column 1 would be luma 6 with
     chroma 2 + 0 = 2, although luma 6 belongs to chroma 3. */
  v->in_x = in_x & ~1;
  int limit = v->coded_width - v->in_x;
  /* The column table is bypassed only when the output is as wide as the picture and that width
     fits to the right of in_x; rows still go through row_table. */
  int one_to_one =
      v->out_w == v->horizontal_size && v->horizontal_size <= limit;
  int width = one_to_one ? v->horizontal_size : v->out_w;
  int32_t *columns = v->column_table;
  for (int x = 0; !one_to_one && x < width; x++) {
    /* With coded_width 720 and in_x 700 the limit is 20, so column 25 becomes 19. The clamped
       values are stored in v->column_table itself and outlast this call. */
    if (columns[x] >= limit) columns[x] = limit - 1;
    if (columns[x] < 0) columns[x] = 0;
  }
  convert(v, y, u, p, rows, one_to_one, width, columns);
  v->in_x = saved_x;
  return 0;
}

int pgstvideo_dithertop(pgstvideo_t *v, unsigned char *y, unsigned char *u,
                        unsigned char *p) {
  return pgstvideo_ditherframe(v, y, u, p, v->output_rows);
}

/* Copies the request's crop of the planes into the caller's planes. */
static void copy_yuv(pgstvideo_t *v) {
  const unsigned char *y = v->output_src[0], *u = v->output_src[1],
                      *p = v->output_src[2];
  /* Number of luma rows that share one chroma row: 2 for 4:2:0, otherwise 1. */
  int e = v->frame_chroma_format == 1 ? 2 : 1;
  int span = v->row_span ? v->row_span : v->in_w;
  int in_x = v->in_x, in_y = v->in_y, in_w = v->in_w, in_h = v->in_h;
  /* the crop is held inside the planes */
  if (in_x < 0) in_x = 0;
  if (in_y < 0) in_y = 0;
  if (in_x > v->coded_width) in_x = v->coded_width;
  if (in_y > v->coded_height) in_y = v->coded_height;
  int copy_w = in_w < v->coded_width - in_x ? in_w : v->coded_width - in_x;
  if (in_h > v->coded_height - in_y) in_h = v->coded_height - in_y;
  /* A negative width would turn into a huge size_t in the memcpy calls below. */
  if (copy_w < 0 || in_h <= 0) return;

  /* Full-width rows with no gap between them lie in one block in source and destination alike, so
     each plane takes a single memcpy. A row_span of 0 takes the row loop even if in_w equals
     coded_width. */
  if (in_x == 0 && in_w >= v->coded_width && v->row_span == v->coded_width) {
    memcpy(v->y_out, y + (ptrdiff_t)v->coded_width * in_y,
           (size_t)v->coded_width * in_h);
    /* Halves round up here: in_y 5 over 2 rows gives 2.5 + 0.5, so chroma row 3. */
    int crow = (int)(in_y / (double)e + 0.5);
    int chroma_rows = (int)(in_h / (double)e + 0.5);
    if (crow + chroma_rows > v->chroma_height)
      chroma_rows = v->chroma_height - crow;
    if (chroma_rows > 0 && v->u_out)
      memcpy(v->u_out, u + (ptrdiff_t)v->chroma_width * crow,
             (size_t)v->chroma_width * chroma_rows);
    if (chroma_rows > 0 && v->v_out)
      memcpy(v->v_out, p + (ptrdiff_t)v->chroma_width * crow,
             (size_t)v->chroma_width * chroma_rows);
    return;
  }
  int chroma_copy = copy_w / 2;
  for (int i = 0; i < in_h; i++) {
    memcpy(v->y_out + (ptrdiff_t)i * span,
           y + (ptrdiff_t)v->coded_width * (in_y + i) + in_x, (size_t)copy_w);
    /* In 4:2:0 the even row of each output pair has already written the chroma row both share. */
    if (e == 2 && (i & 1)) continue;
    int crow = in_y / e + i / e;
    /* Luma rows may still follow when the chroma rows have run out, so the loop goes on. */
    if (crow >= v->chroma_height) continue;
    unsigned char *uo =
        v->u_out ? v->u_out + (ptrdiff_t)(span / 2) * (i / e) : NULL;
    unsigned char *vo =
        v->v_out ? v->v_out + (ptrdiff_t)(span / 2) * (i / e) : NULL;
    const unsigned char *us = u + (ptrdiff_t)v->chroma_width * crow + in_x / 2;
    const unsigned char *vs = p + (ptrdiff_t)v->chroma_width * crow + in_x / 2;
    if (uo) memcpy(uo, us, (size_t)chroma_copy);
    if (vo) memcpy(vo, vs, (size_t)chroma_copy);
    /* Chroma past the picture's own width is padding and is overwritten with neutral 128, after
       the copy that may have brought it in. With horizontal_size 704 and in_w 720, chroma columns
       352 to 359 are filled. */
    if (v->horizontal_size < in_w) {
      int from = v->horizontal_size / 2, to = in_w / 2;
      if (uo && to > from) memset(uo + from, 128, (size_t)(to - from));
      if (vo && to > from) memset(vo + from, 128, (size_t)(to - from));
    }
  }
}

/* A YUV request is served before the chroma format is looked at, so 4:4:4 frames can leave only as
   planes: the RGB path halves chroma columns and is skipped for them. */
int pgstvideo_present_frame(pgstvideo_t *v) {
  if (!v->output_src[0]) return 0;
  if (v->yuv_request) {
    if (v->y_out) copy_yuv(v);
    return 0;
  }
  if (v->frame_chroma_format == 3) return 0;
  if (v->prog_seq)
    pgstvideo_ditherframe(v, v->output_src[0], v->output_src[1],
                          v->output_src[2], v->output_rows);
  else
    pgstvideo_dithertop(v, v->output_src[0], v->output_src[1],
                        v->output_src[2]);
  return 0;
}
