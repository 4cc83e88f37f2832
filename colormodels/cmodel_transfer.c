/* cmodel_transfer: the shared tables, the nearest-neighbour scaling tables and
 * the hand-over to the converter of the input model. */
#include "colormodels/cmodel_private.h"

#include <pthread.h>
#include <stdlib.h>

static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

/* The record is filled before it is published, and pthread_once orders the
 * filling before every later reader, so readers need no lock. */
static void create_tables(void) {
  cmodel_tables *tables = calloc(1, sizeof(cmodel_tables));
  if (!tables) return;
  cmodel_init_yuv(tables);
  __atomic_store_n(&yuv_table, tables, __ATOMIC_RELEASE);
}

/* The float ratio is what the tables have always been built from, so a
 * 720-to-352 scale picks column 44, not 45, for output 22. The product of an
 * int and a float is exact in double precision. */
void cmodel_fill_scale_table(int *table, int count, int start, int in_size, int out_size) {
  float ratio = (float)((double)in_size / (double)out_size);
  for (int k = 0; k < count; k++) table[k] = start + (int)((double)k * ratio);
}

void cmodel_transfer(unsigned char **out_rows, unsigned char **in_rows, unsigned char *out_y_plane,
                     unsigned char *out_u_plane, unsigned char *out_v_plane,
                     unsigned char *in_y_plane, unsigned char *in_u_plane,
                     unsigned char *in_v_plane, int in_x, int in_y, int in_w, int in_h, int out_x,
                     int out_y, int out_w, int out_h, int in_cmodel, int out_cmodel, int bg_color,
                     int in_rowspan, int out_rowspan) {
  int in_pixelsize = cmodel_calculate_pixelsize(in_cmodel);
  int out_pixelsize = cmodel_calculate_pixelsize(out_cmodel);
  int bg_r = (bg_color & 0xff0000) >> 16;
  int bg_g = (bg_color >> 8) & 0xff;
  int bg_b = bg_color & 0xff;

  pthread_once(&tables_once, create_tables);
  if (!yuv_table) return;
  if (out_w <= 0 || out_h <= 0) return;

  int scale = out_w != in_w || in_x != 0;

  /* Tables of pictures up to 4K come from the stack: a transfer a frame
   * then costs no allocation. */
  enum { STACK_ENTRIES = 4096 };
  int column_space[STACK_ENTRIES + 1], row_space[STACK_ENTRIES];
  int *column_table =
      out_w <= STACK_ENTRIES ? column_space : malloc(((size_t)out_w + 1) * sizeof(int));
  int *row_table = out_h <= STACK_ENTRIES ? row_space : malloc((size_t)out_h * sizeof(int));
  if (column_table && row_table) {
    cmodel_fill_scale_table(column_table, out_w, in_x, in_w, out_w);
    cmodel_fill_scale_table(row_table, out_h, in_y, in_h, out_h);
    cmodel_pair_lookup(in_cmodel)->converter(
        out_rows, in_rows, out_y_plane, out_u_plane, out_v_plane, in_y_plane, in_u_plane,
        in_v_plane, in_x, in_y, in_w, in_h, out_x, out_y, out_w, out_h, in_cmodel, out_cmodel,
        bg_color, in_rowspan, out_rowspan, scale, out_pixelsize, in_pixelsize, row_table,
        column_table, bg_r, bg_g, bg_b);
  }
  if (column_table != column_space) free(column_table);
  if (row_table != row_space) free(row_table);
}

/* The six converters. Each serves the inputs the pair table routes to it and
 * refuses everything else. */
#define CONVERTER(name)                        \
  void name(CMODEL_CONVERTER_PARAMS) {         \
    const cmodel_args args = CMODEL_ARGS_INIT; \
    cmodel_run_family(name, &args);            \
  }

CONVERTER(cmodel_default)
CONVERTER(cmodel_float)
CONVERTER(cmodel_yuv420p)
CONVERTER(cmodel_yuv422)
CONVERTER(cmodel_yuv444p)
CONVERTER(cmodel_yuv9p)
