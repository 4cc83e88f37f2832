/* Frame buffers, row tables, windows and whole-frame reads and writes of
 * the uncompressed video codecs. */
#include "movcore/videoframe.h"

#include "colormodels/colormodels.h"

#include <stdlib.h>
#include <string.h>

int quicktime_frame_dimensions(quicktime_t *file, int track,
                               int bytes_per_pixel, int *width, int *height) {
  *width = quicktime_video_width(file, track);
  *height = quicktime_video_height(file, track);
  /* The cast makes the product 64-bit: a 65536x65536 frame would overflow int before the
     comparison could refuse it. The width and height are stored even when 1 is returned. */
  if (*width <= 0 || *height <= 0 ||
      (int64_t)*width * *height * bytes_per_pixel > QUICKTIME_MAX_FRAME_BYTES) {
    fprintf(stderr, "quicktime_frame_dimensions: a %dx%d frame is refused\n",
            *width, *height);
    return 1;
  }
  return 0;
}

/* *ALLOCATED must be the true size of *BUFFER, zero for a null one, because clearing the new bytes
   starts there. */
int quicktime_grow_frame(unsigned char **buffer, int64_t *allocated,
                         int64_t size) {
  unsigned char *grown;
  if (size <= *allocated && *buffer) return 0;
  if (size <= 0 || size > QUICKTIME_MAX_FRAME_BYTES + 16) return 1;
  /* The result is kept apart until it is known to be good, so on failure the caller still owns the
     old buffer and its size still fits. */
  grown = realloc(*buffer, size);
  if (!grown) return 1;
  memset(grown + *allocated, 0, size - *allocated);
  *buffer = grown;
  *allocated = size;
  return 0;
}

/* With 3 rows of 100 bytes, bottom-up, row 0 points at START + 200 and row 2 at START. A table
   longer than HEIGHT keeps old pointers in its tail, so only the first HEIGHT entries count. */
unsigned char **quicktime_frame_rows(unsigned char ***rows, int *allocated,
                                     unsigned char *start, int height,
                                     int64_t stride, int bottom_up) {
  int i;
  if (height <= 0) return NULL;
  if (*allocated < height) {
    unsigned char **grown = realloc(*rows, sizeof(unsigned char *) * height);
    if (!grown) return NULL;
    *rows = grown;
    *allocated = height;
  }
  for (i = 0; i < height; i++)
    (*rows)[i] = start + stride * (bottom_up ? height - 1 - i : i);
  return *rows;
}

quicktime_window_t quicktime_frame_window(quicktime_t *file, int width,
                                          int height) {
  quicktime_window_t window;
  window.in_x = file->in_x < 0 ? 0 : file->in_x;
  window.in_y = file->in_y < 0 ? 0 : file->in_y;
  /* Keeps at least one column and one row inside the frame, which needs a WIDTH and HEIGHT above
     zero. */
  if (window.in_x >= width) window.in_x = width - 1;
  if (window.in_y >= height) window.in_y = height - 1;
  window.in_w = file->in_w;
  window.in_h = file->in_h;
  /* A width of zero or less means the rest of the frame. In a 640 wide frame, in_x 600 with in_w
     100 is cut to 40. */
  if (window.in_w <= 0 || window.in_w > width - window.in_x)
    window.in_w = width - window.in_x;
  if (window.in_h <= 0 || window.in_h > height - window.in_y)
    window.in_h = height - window.in_y;
  /* The output size defaults to the window as already cut. A size that was set is taken without a
     limit, so the caller's rows must have room for it. */
  window.out_w = file->out_w > 0 ? file->out_w : window.in_w;
  window.out_h = file->out_h > 0 ? file->out_h : window.in_h;
  return window;
}

int quicktime_window_is_whole(const quicktime_window_t *window, int width,
                              int height) {
  return window->in_x == 0 && window->in_y == 0 && window->in_w == width &&
         window->in_h == height && window->out_w == width &&
         window->out_h == height;
}

int quicktime_read_video_frame(quicktime_t *file, int track,
                               unsigned char *data, int64_t room) {
  quicktime_video_map_t *map = &file->vtracks[track];
  int64_t size = quicktime_frame_size(file, map->current_position, track);
  int64_t take;
  int ok = 1;

  quicktime_set_video_position(file, map->current_position, track);
  if (size < 0) size = 0;
  take = size < room ? size : room;
  if (take > 0) ok = quicktime_read_data(file, (char *)data, take);
  /* After a failed read the whole room is zeroed, so no partly read data is left in it. */
  if (!ok) take = 0;
  if (take < room) memset(data + take, 0, room - take);
  return ok && take == room ? 0 : 1;
}

int quicktime_write_video_frame(quicktime_t *file, int track,
                                const unsigned char *data, int64_t size) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_atom_t chunk_atom;
  int ok;

  if (size < 0 || size > INT32_MAX) return 1;
  quicktime_write_chunk_header(file, map->track, &chunk_atom);
  ok = quicktime_write_data(file, (const char *)data, (int)size);
  /* The footer is written even when the data failed, so the opened chunk is closed in any case. It
     needs the chunk number from before the increment. */
  quicktime_write_chunk_footer(file, map->track, map->current_chunk,
                               &chunk_atom, 1);
  map->current_chunk++;
  return !ok;
}

void quicktime_deliver_frame(quicktime_t *file, unsigned char **rows,
                             unsigned char **in_rows,
                             const quicktime_window_t *window, int in_model,
                             int in_span) {
  int pixel = cmodel_calculate_pixelsize(in_model);
  int x, y;
  /* The copy below moves whole pixels from a single row table, which a planar frame does not have.
     Planar models and GX_YUV422 therefore go to the converter even when both models match. */
  if (in_model != file->color_model || cmodel_is_planar(in_model) ||
      in_model == GX_YUV422) {
    cmodel_transfer(rows, in_rows, rows[0],
                    quicktime_plane(rows, 1, file->color_model),
                    quicktime_plane(rows, 2, file->color_model), NULL, NULL,
                    NULL, window->in_x, window->in_y, window->in_w,
                    window->in_h, 0, 0, window->out_w, window->out_h, in_model,
                    file->color_model, 0, in_span, window->out_w);
    return;
  }
  for (y = 0; y < window->out_h; y++) {
    /* Picks the source row by proportion: from 480 rows to 240, output row 1 takes row 2 of the
       window. The 64-bit product cannot overflow. */
    const unsigned char *in =
        in_rows[window->in_y + (int64_t)y * window->in_h / window->out_h];
    unsigned char *out = rows[y];
    /* With equal widths a row is copied in one go; the heights may still differ. */
    if (window->in_w == window->out_w) {
      memcpy(out, in + (int64_t)window->in_x * pixel,
             (size_t)window->out_w * pixel);
      continue;
    }
    /* Columns are picked like rows: widening 4 pixels to 8 takes columns 0, 0, 1, 1, 2, 2, 3, 3. */
    for (x = 0; x < window->out_w; x++)
      memcpy(out + (int64_t)x * pixel,
             in + (window->in_x + (int64_t)x * window->in_w / window->out_w) *
                      pixel,
             pixel);
  }
}
