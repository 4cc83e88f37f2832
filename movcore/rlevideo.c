/* The QuickTime Animation run-length format ("rle "), decoded at 24 bits a
 * pixel into a picture kept from frame to frame. Runs and skips are cut
 * at the line's end and at the frame's last byte, so a broken frame never
 * writes outside the picture or reads past its data. */
#include <stdlib.h>
#include <string.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/videoframe.h"

typedef struct {
  unsigned char *work;
  int64_t work_allocated;
  unsigned char *picture;
  int64_t picture_allocated;
  unsigned char **rows;
  int rows_allocated;
} quicktime_rle_codec_t;

/* Decodes the lines of one frame of SIZE bytes at DATA into PICTURE. */
static void rle_decode_lines(const unsigned char *data, int64_t size,
                             unsigned char *picture, int width, int height) {
  const unsigned char *end = data + size;
  const unsigned char *in;
  int64_t line_bytes = (int64_t)width * 3;
  int first = 0, lines = height, line;

  if (size < 6) return;
  if (data[5] & 0x08) {
    if (size < 14) return;
    first = (data[6] << 8) | data[7];
    lines = (data[10] << 8) | data[11];
    in = data + 14;
  } else {
    in = data + 6;
  }

  for (line = first; line < first + lines && line < height && in < end;
       line++) {
    unsigned char *row = picture + line * line_bytes;
    int64_t x;
    /* A skip byte on the last byte leaves an empty line. */
    if (in + 1 >= end) break;
    x = (int64_t)*in++ - 1;
    while (in < end) {
      int code = (signed char)*in++;
      if (code == -1) break;
      if (code == 0) {
        if (in >= end) break;
        x += (int64_t)*in++ - 1;
      } else if (code < 0) {
        int count = -code, i;
        if (end - in < 3) {
          in = end;
          break;
        }
        for (i = 0; i < count; i++, x++)
          if (x >= 0 && x < width) memcpy(row + x * 3, in, 3);
        in += 3;
      } else {
        int i;
        for (i = 0; i < code && end - in >= 3; i++, x++, in += 3)
          if (x >= 0 && x < width) memcpy(row + x * 3, in, 3);
        if (i < code) in = end;
      }
    }
  }
}

static int quicktime_decode_rle(quicktime_t *file, unsigned char **rows,
                                int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_rle_codec_t *codec = map->codec->priv;
  int depth = quicktime_video_depth(file, track);
  int model = depth == 24 ? GX_RGB888 : GX_ARGB8888;
  int width, height, result = 0;
  int64_t size;
  quicktime_window_t window;
  unsigned char **in_rows;

  /* The picture has room for 4 bytes a pixel, so the alpha model of the
   * other depths converts from inside it too. */
  if (quicktime_frame_dimensions(file, track, 4, &width, &height)) return 1;
  size = quicktime_frame_size(file, map->current_position, track);
  quicktime_set_video_position(file, map->current_position, track);
  if (size <= 8) return 0;
  /* A frame cannot be longer than the file holding it. */
  if (size > QUICKTIME_MAX_FRAME_BYTES || size > file->file_length) return 1;
  if (quicktime_grow_frame(&codec->picture, &codec->picture_allocated,
                           (int64_t)width * height * 4) ||
      quicktime_grow_frame(&codec->work, &codec->work_allocated, size))
    return 1;
  if (!quicktime_read_data(file, (char *)codec->work, size)) return 1;

  if (depth == 24)
    rle_decode_lines(codec->work, size, codec->picture, width, height);
  else
    result = 1;

  window = quicktime_frame_window(file, width, height);
  in_rows =
      quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->picture,
                           height, (int64_t)width * (depth == 24 ? 3 : 4), 0);
  if (!in_rows) return 1;
  quicktime_deliver_frame(file, rows, in_rows, &window, model, width);
  return result;
}

static int quicktime_rle_reads_colormodel(quicktime_t *file, int colormodel,
                                          int track) {
  return colormodel == GX_RGB888;
}

static int quicktime_delete_rle(quicktime_video_map_t *vtrack) {
  quicktime_rle_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->work);
    free(codec->picture);
    free(codec->rows);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_rle(quicktime_video_map_t *vtrack) {
  /* Decoding only: encoding keeps the record's default. */
  static const quicktime_vcodec_setup_t setup = {
      .fourcc = "rle ",
      .title = "RLE",
      .desc = "Run length encoding",
      .delete_vcodec = quicktime_delete_rle,
      .decode_video = quicktime_decode_rle,
      .reads_colormodel = quicktime_rle_reads_colormodel};
  return quicktime_video_setup(vtrack, &setup,
                               calloc(1, sizeof(quicktime_rle_codec_t)));
}
