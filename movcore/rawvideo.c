/* Uncompressed RGB video ("raw "): 3 bytes a pixel at depth 24, 4 with
 * alpha first otherwise. AVI files store uncompressed RGB as B, G, R rows,
 * bottom-up unless the stream says otherwise; the AVI reader marks such
 * tracks in their sample description and the decoder follows it. */
#include <stdlib.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/videoframe.h"

/* Per-track state, allocated zeroed at codec set-up. The frame buffer and the row pointer array
   are kept from one frame to the next and grown on demand, each with its allocated size beside it.
   Both belong to this struct until quicktime_delete_raw frees them. */
typedef struct {
  unsigned char *frame;
  int64_t frame_allocated;
  unsigned char **rows;
  int rows_allocated;
} quicktime_raw_codec_t;

static quicktime_raw_codec_t *raw_codec(quicktime_t *file, int track) {
  return file->vtracks[track].codec->priv;
}

/* Gives NULL for a track without sample descriptions. Decoding then takes the frame as plain
   top-down RGB or ARGB. */
static quicktime_stsd_table_t *raw_description(quicktime_t *file, int track) {
  quicktime_stsd_t *stsd = &file->vtracks[track].track->mdia.minf.stbl.stsd;
  return stsd->total_entries ? &stsd->table[0] : NULL;
}

/* Tells whether the caller's rows form one unbroken block, so that a frame can be read or written
   with a single call on rows[0]. At width 640 and 3 bytes a pixel each row must start 1920 bytes
   after the one before. Padded or bottom-up rows fail the test; a height of 1 passes. */
int quicktime_raw_rows_consecutive(unsigned char **rows, int width, int height,
                                   int bytes_per_pixel) {
  int64_t stride = (int64_t)width * bytes_per_pixel;
  int i;
  for (i = 1; i < height; i++)
    if (rows[i] - rows[i - 1] != stride) return 0;
  return 1;
}

/* The stored colour model of a decoded frame. */
static int raw_stored_model(quicktime_stsd_table_t *desc, int depth) {
  if (desc && desc->avi_bgr) return depth == 24 ? GX_BGR888 : GX_BGR8888;
  return depth == 24 ? GX_RGB888 : GX_ARGB8888;
}

/* Takes one of two paths: straight into the caller's rows when nothing needs changing, or through
   the codec's frame buffer and quicktime_deliver_frame when colour model, row order, window or row
   layout differ. */
static int quicktime_decode_raw(quicktime_t *file, unsigned char **rows,
                                int track) {
  quicktime_raw_codec_t *codec = raw_codec(file, track);
  quicktime_stsd_table_t *desc = raw_description(file, track);
  int depth = quicktime_video_depth(file, track);
  int model = raw_stored_model(desc, depth);
  int bottom_up = desc && desc->bottom_up;
  int pixel = cmodel_calculate_pixelsize(model);
  int width, height, result;
  int64_t size;
  quicktime_window_t window;
  unsigned char **in_rows;

  if (quicktime_frame_dimensions(file, track, pixel, &width, &height)) return 1;
  /* Rows are counted without padding: 320 by 240 at 3 bytes gives 230400 bytes. */
  size = (int64_t)width * height * pixel;
  window = quicktime_frame_window(file, width, height);
  /* All four conditions are needed, because the direct read fills width * height * pixel bytes
     from rows[0] with no conversion, flipping or cropping. */
  if (file->color_model == model && !bottom_up &&
      quicktime_window_is_whole(&window, width, height) &&
      quicktime_raw_rows_consecutive(rows, width, height, pixel))
    return quicktime_read_video_frame(file, track, rows[0], size);

  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                           cmodel_calculate_datasize(width, height, -1, model)))
    return 1;
  result = quicktime_read_video_frame(file, track, codec->frame, size);
  /* The row pointers carry the bottom-up order, so the frame data itself need not be flipped
     before delivery. */
  in_rows =
      quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                           height, (int64_t)width * pixel, bottom_up);
  if (!in_rows) return 1;
  quicktime_deliver_frame(file, rows, in_rows, &window, model, width);
  return result;
}

/* Writes RGB888, or ARGB8888 at depth 32, whatever the caller's model. Unlike decoding, it does
   not look at the sample description, so rows go out top-down with red before blue. */
static int quicktime_encode_raw(quicktime_t *file, unsigned char **rows,
                                int track) {
  quicktime_raw_codec_t *codec = raw_codec(file, track);
  int model =
      quicktime_video_depth(file, track) == 32 ? GX_ARGB8888 : GX_RGB888;
  int pixel = cmodel_calculate_pixelsize(model);
  int width, height;
  int64_t size;
  unsigned char **out_rows;

  if (quicktime_frame_dimensions(file, track, pixel, &width, &height)) return 1;
  size = (int64_t)width * height * pixel;
  /* Rows that already match the stored form are written from the caller's memory without a copy. */
  if (file->color_model == model &&
      quicktime_raw_rows_consecutive(rows, width, height, pixel))
    return quicktime_write_video_frame(file, track, rows[0], size);

  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                           cmodel_calculate_datasize(width, height, -1, model)))
    return 1;
  out_rows =
      quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                           height, (int64_t)width * pixel, 0);
  if (!out_rows) return 1;
  /* Source and destination have the same size here, so this converts the colour model without
     scaling. The plane arguments serve callers whose frames are planar. */
  cmodel_transfer(out_rows, rows, NULL, NULL, NULL, rows[0],
                  quicktime_plane(rows, 1, file->color_model),
                  quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                  height, 0, 0, width, height, file->color_model, model, 0,
                  width, width);
  return quicktime_write_video_frame(file, track, codec->frame, size);
}

static int quicktime_raw_reads_colormodel(quicktime_t *file, int colormodel,
                                          int track) {
  return colormodel == GX_BGR8888 || colormodel == GX_RGB888;
}

/* Clearing priv after the frees keeps a second call from freeing the buffers again. */
static int quicktime_delete_raw(quicktime_video_map_t *vtrack) {
  quicktime_raw_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->frame);
    free(codec->rows);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_raw(quicktime_video_map_t *vtrack) {
  static const quicktime_vcodec_setup_t setup = {
      .fourcc = "raw ",
      .title = "RGB uncompressed",
      .delete_vcodec = quicktime_delete_raw,
      .decode_video = quicktime_decode_raw,
      .encode_video = quicktime_encode_raw,
      .reads_colormodel = quicktime_raw_reads_colormodel};
  /* The zeroed struct starts with no buffers and sizes of 0, so the first frame that takes the
     buffered path allocates them. */
  return quicktime_video_setup(vtrack, &setup,
                               calloc(1, sizeof(quicktime_raw_codec_t)));
}
