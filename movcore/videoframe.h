/* What the uncompressed video codecs share: the checked frame size of a
 * track, frame buffers that only grow, row tables over them, the decoding
 * window kept inside the stored frame, and reading one stored frame into
 * a room of known size. */
#ifndef MOVCORE_VIDEOFRAME_H
#define MOVCORE_VIDEOFRAME_H

#include "colormodels/colormodels.h"
#include "movcore/quicktime.h"

/* A frame is refused when its buffer would pass this size (256 MiB, more
 * than an 8K picture with alpha needs). */
#define QUICKTIME_MAX_FRAME_BYTES ((int64_t)1 << 28)

/* The track's width and height; 1 when either is not positive or a frame
 * of BYTES_PER_PIXEL bytes per pixel would pass the size limit. */
int quicktime_frame_dimensions(quicktime_t *file, int track,
                               int bytes_per_pixel, int *width, int *height);

/* Grows *BUFFER to SIZE bytes (new bytes zero); 1 when it cannot. */
int quicktime_grow_frame(unsigned char **buffer, int64_t *allocated,
                         int64_t size);

/* Points ROWS[i] at row i of a frame starting at START, STRIDE bytes a row;
 * bottom-up frames get their rows in reverse. Grows the table as needed;
 * NULL when it cannot. */
unsigned char **quicktime_frame_rows(unsigned char ***rows, int *allocated,
                                     unsigned char *start, int height,
                                     int64_t stride, int bottom_up);

/* The handle's decoding window, cut to a WIDTH x HEIGHT frame so that a
 * conversion never reads outside it. */
typedef struct {
  int in_x, in_y, in_w, in_h, out_w, out_h;
} quicktime_window_t;
quicktime_window_t quicktime_frame_window(quicktime_t *file, int width,
                                          int height);
/* 1 when the window is the whole frame delivered at its own size. */
int quicktime_window_is_whole(const quicktime_window_t *window, int width,
                              int height);

/* Entry I of a row table as a plane start: only planar models have more
 * than one, and a short table of rows must not be read past its end. */
static inline unsigned char *quicktime_plane(unsigned char **rows, int i,
                                             int model) {
  return i == 0 || cmodel_is_planar(model) ? rows[i] : NULL;
}

/* Delivers the window of a packed frame (IN_ROWS, IN_MODEL, IN_SPAN pixels
 * a row) into the caller's ROWS in the handle's colour model. A frame in
 * the model asked for is copied here, nearest pixel first, since the
 * converters handle pairs of different models. */
void quicktime_deliver_frame(quicktime_t *file, unsigned char **rows,
                             unsigned char **in_rows,
                             const quicktime_window_t *window, int in_model,
                             int in_span);

/* Reads the track's current frame into ROOM bytes at DATA: a larger frame
 * is cut to the room, a shorter one leaves the rest zero. 0 when the whole
 * room was filled from the file, 1 otherwise. */
int quicktime_read_video_frame(quicktime_t *file, int track,
                               unsigned char *data, int64_t room);

/* Writes SIZE bytes as the track's next chunk of one frame; 0 on success. */
int quicktime_write_video_frame(quicktime_t *file, int track,
                                const unsigned char *data, int64_t size);

#endif
