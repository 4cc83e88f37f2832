/* Component Y'CbCr video stored uncompressed, one frame a chunk: 4:4:4 at
 * 8 bits (v308), with alpha (v408) and at 10 bits (v410); packed 4:2:2
 * with signed (yuv2) or unsigned (2vuy) chroma; packed 4:2:0 blocks
 * (yuv4); planar 4:2:0 (yv12). Stored frames are read into rooms sized
 * from the track, never past them, and odd sizes are cut or padded so
 * that no conversion reads or writes outside a frame. */
#include <stdlib.h>
#include <string.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/videoframe.h"

/* Moves uncompressed frames between a track and the caller's rows, reordering bytes or converting
   colours on the way. Each format registers its callbacks and a zeroed private state, whose frame
   buffer is sized anew on each call from the track's dimensions. Decoding reads the stored frame
   into that buffer, brings it into a known colour model and passes on the part the caller asked
   for; encoding goes the other way. Where the layouts already agree, yuv2 and yv12 skip the buffer
   and use the caller's memory directly. */
static quicktime_codec_t *track_codec(quicktime_t *file, int track) {
  return file->vtracks[track].codec;
}

/* ----- 4:4:4 at 8 and 10 bits ----- */

typedef struct {
  unsigned char *frame;
  int64_t frame_allocated;
  /* Pointers into frame, one a row; they are set again on each call because growing the frame may
     move it. */
  unsigned char **rows;
  int rows_allocated;
} quicktime_v4xx_codec_t;

/* Bytes a pixel and stored colour model of each 4:4:4 code. */
static void v4xx_layout(quicktime_t *file, int track, int *pixel, int *model) {
  const char *fourcc = track_codec(file, track)->fourcc;
  if (quicktime_match_32(fourcc, "v308")) {
    *pixel = 3;
    *model = GX_VYU888;
  } else if (quicktime_match_32(fourcc, "v408")) {
    *pixel = 4;
    *model = GX_UYVA8888;
  } else {
    *pixel = 4;
    *model = GX_YUV101010;
  }
}

/* v410 files keep Cb in bits 2-11, Y in 12-21 and Cr in 22-31 of each
 * little-endian word, as every other reader of the format expects; the
 * 10-bit colour model has Y on top. Converts a frame of words either way. */
static void v410_swap(unsigned char *data, int64_t pixels, int to_stored) {
  int64_t i;
  for (i = 0; i < pixels; i++, data += 4) {
    /* Put together from single bytes, so the result does not depend on the byte order of the
       machine. The cast keeps the top byte from being shifted into the sign bit of an int. */
    uint32_t word =
        data[0] | (data[1] << 8) | (data[2] << 16) | ((uint32_t)data[3] << 24);
    /* With Y = 1, Cb = 2 and Cr = 3 the model word is 0x0040200C and the stored word 0x00C01008.
       The three fields rotate rather than swap, so the way back is a different move and to_stored
       has to be right. The two lowest bits come out as zero. */
    uint32_t top = word >> 22, middle = (word >> 12) & 0x3ff,
             low = (word >> 2) & 0x3ff;
    /* Model: Y top, Cb middle, Cr low. Stored: Cr top, Y middle, Cb low. */
    if (to_stored)
      word = (low << 22) | (top << 12) | (middle << 2);
    else
      word = (middle << 22) | (low << 12) | (top << 2);
    data[0] = (unsigned char)word;
    data[1] = (unsigned char)(word >> 8);
    data[2] = (unsigned char)(word >> 16);
    data[3] = (unsigned char)(word >> 24);
  }
}

static int v4xx_prepare(quicktime_t *file, int track, int *width, int *height,
                        int *pixel, int *model) {
  /* Has to succeed before frame or rows are used. It returns 1 when the dimensions are refused or
     memory runs out; quicktime_frame_rows reports success instead, hence the negation. */
  quicktime_v4xx_codec_t *codec = track_codec(file, track)->priv;
  v4xx_layout(file, track, pixel, model);
  if (quicktime_frame_dimensions(file, track, *pixel, width, height)) return 1;
  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                           (int64_t)*width * *height * *pixel))
    return 1;
  return !quicktime_frame_rows(&codec->rows, &codec->rows_allocated,
                               codec->frame, *height, (int64_t)*width * *pixel,
                               0);
}

static int v4xx_decode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_v4xx_codec_t *codec = track_codec(file, track)->priv;
  int width, height, pixel, model, result;
  quicktime_window_t window;

  if (v4xx_prepare(file, track, &width, &height, &pixel, &model)) return 1;
  /* A failed read does not stop the delivery: the buffer is still converted and handed over, and
     the caller learns of it from the result. */
  result = quicktime_read_video_frame(file, track, codec->frame,
                                      (int64_t)width * height * pixel);
  /* The swap has to come before the delivery, which takes the words in the order of the colour
     model. */
  if (model == GX_YUV101010)
    v410_swap(codec->frame, (int64_t)width * height, 0);
  window = quicktime_frame_window(file, width, height);
  quicktime_deliver_frame(file, rows, codec->rows, &window, model, width);
  return result;
}

static int v4xx_encode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_v4xx_codec_t *codec = track_codec(file, track)->priv;
  int width, height, pixel, model;

  if (v4xx_prepare(file, track, &width, &height, &pixel, &model)) return 1;
  /* Converts the full frame into the codec's own buffer, so the caller's rows stay as they were
     when the v410 words are reordered below. */
  cmodel_transfer(codec->rows, rows, NULL, NULL, NULL, rows[0],
                  quicktime_plane(rows, 1, file->color_model),
                  quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                  height, 0, 0, width, height, file->color_model, model, 0,
                  width, width);
  if (model == GX_YUV101010)
    v410_swap(codec->frame, (int64_t)width * height, 1);
  return quicktime_write_video_frame(file, track, codec->frame,
                                     (int64_t)width * height * pixel);
}

/* Reading takes the models that writing takes and four more. */
static int v4xx_reads_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == 2 || colormodel == 3 || colormodel == 5 ||
         colormodel == 6 || (colormodel >= 9 && colormodel <= 16);
}

static int v4xx_writes_colormodel(quicktime_t *file, int colormodel,
                                  int track) {
  return colormodel >= 9 && colormodel <= 16;
}

/* The private state can be NULL if its allocation failed at set-up, so it is tested before its
   buffers are freed. */
static int v4xx_delete(quicktime_video_map_t *vtrack) {
  quicktime_v4xx_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->frame);
    free(codec->rows);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

/* The code given here is what v4xx_layout later looks at to choose the pixel size, so a new format
   needs a branch there too. */
static void *v4xx_init(quicktime_video_map_t *vtrack, const char *fourcc,
                       const char *title) {
  quicktime_vcodec_setup_t setup = {
      .fourcc = fourcc,
      .title = title,
      .delete_vcodec = v4xx_delete,
      .decode_video = v4xx_decode,
      .encode_video = v4xx_encode,
      .reads_colormodel = v4xx_reads_colormodel,
      .writes_colormodel = v4xx_writes_colormodel};
  return quicktime_video_setup(vtrack, &setup,
                               calloc(1, sizeof(quicktime_v4xx_codec_t)));
}

void *quicktime_init_codec_v308(quicktime_video_map_t *vtrack) {
  return v4xx_init(vtrack, "v308", "Component Y'CbCr 8-bit 4:4:4");
}

void *quicktime_init_codec_v408(quicktime_video_map_t *vtrack) {
  return v4xx_init(vtrack, "v408", "Component Y'CbCrA 8-bit 4:4:4:4");
}

void *quicktime_init_codec_v410(quicktime_video_map_t *vtrack) {
  return v4xx_init(vtrack, "v410", "Component Y'CbCr 10-bit 4:4:4");
}

/* ----- packed 4:2:2 ----- */

typedef struct {
  unsigned char *frame;
  int64_t frame_allocated;
  unsigned char **rows;
  int rows_allocated;
  /* Chooses what yuv2_rework does: nonzero swaps byte pairs, zero flips the sign of the chroma. */
  int is_2vuy;
} quicktime_yuv2_codec_t;

/* Four-pixel groups a stored row holds: enough for every pixel of the
 * frame's row, the last group padded. */
static int yuv2_groups(int width) { return (width + 3) / 4; }

/* Turns stored groups into GX_YUV422 order (Y0, U, Y1, V, unsigned) in
 * place, or back: both reorders are their own inverse. */
static void yuv2_rework(unsigned char *data, int64_t bytes, int is_2vuy) {
  int64_t i;
  /* Works on two pixels at a time, and leaves alone a tail shorter than 4 bytes. */
  for (i = 0; i + 4 <= bytes; i += 4) {
    unsigned char *group = data + i, swap;
    if (is_2vuy) {
      /* Stored as U, Y0, V, Y1; swapping within each pair gives Y0, U, Y1, V. */
      swap = group[0];
      group[0] = group[1];
      group[1] = swap;
      swap = group[2];
      group[2] = group[3];
      group[3] = swap;
    } else {
      /* Flipping the top bit moves between signed and unsigned chroma: a signed 0 becomes 128 and
         -128 becomes 0. */
      group[1] ^= 0x80;
      group[3] ^= 0x80;
    }
  }
}

static int yuv2_decode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_yuv2_codec_t *codec = track_codec(file, track)->priv;
  int width, height, result, groups;
  int64_t line, size;
  quicktime_window_t window;

  if (quicktime_frame_dimensions(file, track, 4, &width, &height)) return 1;
  groups = yuv2_groups(width);
  /* Eight bytes a group, as each pixel takes two. */
  line = (int64_t)groups * 8;
  size = line * height;
  window = quicktime_frame_window(file, width, height);

  /* Straight into the caller's frame when its rows are the stored rows. */
  if (file->color_model == GX_YUV422 && line == (int64_t)width * 2 &&
      quicktime_window_is_whole(&window, width, height) &&
      quicktime_raw_rows_consecutive(rows, width, height, 2)) {
    /* The rows can only match if the width is a multiple of 4: 8 pixels make 16 bytes either way,
       but 6 pixels are stored as 16 bytes against 12 in the caller's row. Reading such padded rows
       here would shift each row and run past the end of the caller's frame. */
    result = quicktime_read_video_frame(file, track, rows[0], size);
    yuv2_rework(rows[0], size, codec->is_2vuy);
    return result;
  }

  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated, size) ||
      !quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                            height, line, 0))
    return 1;
  result = quicktime_read_video_frame(file, track, codec->frame, size);
  yuv2_rework(codec->frame, size, codec->is_2vuy);
  /* The row width passed is that of the padded row, groups * 4, so that the step from row to row
     fits the buffer; the window still keeps the padding out of the picture. */
  quicktime_deliver_frame(file, rows, codec->rows, &window, GX_YUV422,
                          groups * 4);
  return result;
}

static int yuv2_encode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_yuv2_codec_t *codec = track_codec(file, track)->priv;
  int width, height, groups, i;
  int64_t line, size;

  if (quicktime_frame_dimensions(file, track, 4, &width, &height)) return 1;
  groups = yuv2_groups(width);
  line = (int64_t)groups * 8;
  size = line * height;
  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated, size) ||
      !quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                            height, line, 0))
    return 1;

  if (file->color_model == GX_YUV422) {
    /* The caller's rows hold the whole pixel pairs of the frame; the
     * stored row's last group repeats the last pair. */
    int64_t have = (int64_t)(width / 2) * 4;
    for (i = 0; i < height; i++) {
      unsigned char *out = codec->rows[i];
      int64_t x;
      /* Copied rather than written straight from the caller's rows, because yuv2_rework changes
         the bytes in place. */
      memcpy(out, rows[i], have);
      /* With a width of 6, have is 12 and line is 16, so bytes 8 to 11 are repeated at 12 to 15. */
      for (x = have; x < line; x += 4) {
        /* A frame one pixel wide has no whole pair to repeat, so it gets zero luma with neutral
           chroma of 128. */
        if (have >= 4)
          memcpy(out + x, out + have - 4, 4);
        else
          memcpy(out + x, "\0\x80\0\x80", 4);
      }
    }
  } else {
    cmodel_transfer(codec->rows, rows, NULL, NULL, NULL, rows[0],
                    quicktime_plane(rows, 1, file->color_model),
                    quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                    height, 0, 0, width, height, file->color_model, GX_YUV422,
                    0, width, groups * 4);
  }
  /* Both branches leave the buffer in GX_YUV422 order, so one call brings either into the stored
     order. */
  yuv2_rework(codec->frame, size, codec->is_2vuy);
  return quicktime_write_video_frame(file, track, codec->frame, size);
}

/* Serves as the test for reading and for writing alike. */
static int yuv2_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
         colormodel == GX_YUV422 || colormodel == GX_YUV422P;
}

static int yuv2_delete(quicktime_video_map_t *vtrack) {
  quicktime_yuv2_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->frame);
    free(codec->rows);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

static void *yuv2_init(quicktime_video_map_t *vtrack, const char *fourcc,
                       const char *title, int is_2vuy) {
  quicktime_vcodec_setup_t setup = {.fourcc = fourcc,
                                    .title = title,
                                    .desc = "YUV 4:2:2",
                                    .delete_vcodec = yuv2_delete,
                                    .decode_video = yuv2_decode,
                                    .encode_video = yuv2_encode,
                                    .reads_colormodel = yuv2_colormodel,
                                    .writes_colormodel = yuv2_colormodel};
  /* If this allocation fails the flag is skipped and the NULL goes on to quicktime_video_setup. */
  quicktime_yuv2_codec_t *priv = calloc(1, sizeof(quicktime_yuv2_codec_t));
  if (priv) priv->is_2vuy = is_2vuy;
  return quicktime_video_setup(vtrack, &setup, priv);
}

void *quicktime_init_codec_yuv2(quicktime_video_map_t *vtrack) {
  return yuv2_init(vtrack, "yuv2", "Component Y'CbCr 8-bit 4:2:2 (yuv2)", 0);
}

void *quicktime_init_codec_2vuy(quicktime_video_map_t *vtrack) {
  return yuv2_init(vtrack, "2vuy", "Component Y'CbCr 8-bit 4:2:2 (2vuy)", 1);
}

/* ----- packed 4:2:0 blocks ----- */

typedef struct {
  /* 16.16 contributions of R, G and B to Y, Cb and Cr. */
  int32_t rtoy[256], gtoy[256], btoy[256];
  /* Cb and Cr are signed around 0 here, without the usual offset of 128. */
  int32_t rtou[256], gtou[256], btou[256];
  int32_t rtov[256], gtov[256], btov[256];
  /* Cr and Cb (-128..127) back to R, G and B, through the middles. */
  int32_t vtor_tab[256], vtog_tab[256], utog_tab[256], utob_tab[256];
  /* Point at element 128 of the tables above, so that they can be indexed with -128 to 127
     directly. They refer into this same struct, so a copy of it would still use the tables of the
     original. */
  int32_t *vtor, *vtog, *utog, *utob;
  unsigned char *frame;
  int64_t frame_allocated;
  int initialized;
} quicktime_yuv4_codec_t;

static void yuv4_tables(quicktime_yuv4_codec_t *codec) {
  int i;
  for (i = 0; i < 256; i++) {
    /* Each factor is a weight times 65536, for example 0.299 * 65536 = 19595.264. The products are
       cut to whole numbers once here, so that converting a pixel takes only additions and a
       division. */
    codec->rtoy[i] = (int32_t)(i * 19595.264);
    codec->gtoy[i] = (int32_t)(i * 38469.632);
    codec->btoy[i] = (int32_t)(i * 7471.104);
    codec->rtou[i] = (int32_t)(i * -11055.9232);
    codec->gtou[i] = (int32_t)(i * -21757.952);
    codec->btou[i] = (int32_t)(i * 32768.0);
    codec->rtov[i] = (int32_t)(i * 32768.0);
    codec->gtov[i] = (int32_t)(i * -27439.9232);
    codec->btov[i] = (int32_t)(i * -5328.0768);
  }
  /* Must be set before the loop below, which writes the tables through these pointers. */
  codec->vtor = codec->vtor_tab + 128;
  codec->vtog = codec->vtog_tab + 128;
  codec->utog = codec->utog_tab + 128;
  codec->utob = codec->utob_tab + 128;
  for (i = -128; i < 128; i++) {
    codec->vtor[i] = (int32_t)(i * 91881.472);
    codec->vtog[i] = (int32_t)(i * -46799.2576);
    codec->utog[i] = (int32_t)(i * -22550.9376);
    codec->utob[i] = (int32_t)(i * 116129.792);
  }
  codec->initialized = 1;
}

static int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

/* Block-row bytes and block rows of a frame; 1 when it is refused. */
static int yuv4_prepare(quicktime_t *file, int track, int *width, int *height,
                        int64_t *row_bytes, int *block_rows) {
  /* The tables are built on the first frame and kept until the codec is deleted. A block is 6
     bytes for 2 by 2 pixels, so an odd width adds 3 bytes to fill its last block: 5 pixels take 15
     + 3 = 18 bytes, or 3 blocks. An odd height rounds up to a full block row. */
  quicktime_yuv4_codec_t *codec = track_codec(file, track)->priv;
  if (!codec->initialized) yuv4_tables(codec);
  if (quicktime_frame_dimensions(file, track, 3, width, height)) return 1;
  *row_bytes = (int64_t)*width * 3 + (*width % 2 ? 3 : 0);
  *block_rows = (*height + 1) / 2;
  return quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                              *row_bytes * *block_rows);
}

/* Reads the caller's rows as three bytes a pixel in the order R, G, B, without looking at the
   file's colour model. */
static int yuv4_encode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_yuv4_codec_t *codec = track_codec(file, track)->priv;
  int width, height, block_rows, i, x;
  int64_t row_bytes;

  if (yuv4_prepare(file, track, &width, &height, &row_bytes, &block_rows))
    return 1;
  for (i = 0; i < block_rows; i++) {
    unsigned char *top = rows[2 * i];
    /* The last row of an odd height is paired with itself, and an odd last column likewise through
       right, so no pixel outside the frame is read. */
    unsigned char *bottom = 2 * i + 1 < height ? rows[2 * i + 1] : top;
    unsigned char *out = codec->frame + i * row_bytes;
    for (x = 0; x < width; x += 2) {
      int right = x + 1 < width ? x + 1 : x;
      const unsigned char *pixels[4] = {top + x * 3, top + right * 3,
                                        bottom + x * 3, bottom + right * 3};
      int y[4], u = 0, v = 0, p;
      for (p = 0; p < 4; p++) {
        const unsigned char *rgb = pixels[p];
        /* A pure red of 255 gives 4996792 / 65536, so Y = 76. */
        y[p] = clamp(
            (codec->rtoy[rgb[0]] + codec->gtoy[rgb[1]] + codec->btoy[rgb[2]]) /
                65536,
            0, 255);
        u += codec->rtou[rgb[0]] + codec->gtou[rgb[1]] + codec->btou[rgb[2]];
        v += codec->rtov[rgb[0]] + codec->gtov[rgb[1]] + codec->btov[rgb[2]];
      }
      /* u and v are sums over four pixels, so dividing by 4 * 65536 = 262144 both averages them
         and removes the scale. Four pixels of pure red give u = -43 and v = 127. */
      out[0] = (unsigned char)(signed char)clamp(u / 262144, -128, 127);
      out[1] = (unsigned char)(signed char)clamp(v / 262144, -128, 127);
      out[2] = (unsigned char)y[0];
      out[3] = (unsigned char)y[1];
      out[4] = (unsigned char)y[2];
      out[5] = (unsigned char)y[3];
      out += 6;
    }
  }
  return quicktime_write_video_frame(file, track, codec->frame,
                                     row_bytes * block_rows);
}

/* Here u and v have to lie in -128 to 127, as they index the tables directly. For y = 76, u = -43
   and v = 127 the result is 254, 0, 0: blue comes out as -1 before the clamp, so without it the
   byte would wrap to 255. */
static void yuv4_put(quicktime_yuv4_codec_t *codec, unsigned char *out, int y,
                     int u, int v) {
  int64_t luma = (int64_t)y * 65536;
  out[0] = (unsigned char)clamp((int)((luma + codec->vtor[v]) >> 16), 0, 255);
  out[1] = (unsigned char)clamp(
      (int)((luma + codec->utog[u] + codec->vtog[v]) >> 16), 0, 255);
  out[2] = (unsigned char)clamp((int)((luma + codec->utob[u]) >> 16), 0, 255);
}

static int yuv4_decode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_yuv4_codec_t *codec = track_codec(file, track)->priv;
  int width, height, block_rows, i, x, result;
  int64_t row_bytes;

  if (file->color_model != GX_RGB888) {
    /* For any model but GX_RGB888 the file is only positioned at the frame; the rows are left
       untouched and the call returns 0. */
    quicktime_set_video_position(file, file->vtracks[track].current_position,
                                 track);
    return 0;
  }
  if (yuv4_prepare(file, track, &width, &height, &row_bytes, &block_rows))
    return 1;
  result = quicktime_read_video_frame(file, track, codec->frame,
                                      row_bytes * block_rows);
  for (i = 0; i < block_rows; i++) {
    unsigned char *top = rows[2 * i];
    /* With an odd height both lines of the last block go to the same row, and the second one
       stays. */
    unsigned char *bottom = 2 * i + 1 < height ? rows[2 * i + 1] : top;
    const unsigned char *in = codec->frame + i * row_bytes;
    for (x = 0; x < width; x += 2, in += 6) {
      /* The casts bring back the sign; as plain bytes, values above 127 would index past the end
         of the tables. */
      int u = (signed char)in[0], v = (signed char)in[1];
      yuv4_put(codec, top + x * 3, in[2], u, v);
      /* The right half of the last block is padding when the width is odd, and writing it would
         run past the row. */
      if (x + 1 < width) yuv4_put(codec, top + (x + 1) * 3, in[3], u, v);
      yuv4_put(codec, bottom + x * 3, in[4], u, v);
      if (x + 1 < width) yuv4_put(codec, bottom + (x + 1) * 3, in[5], u, v);
    }
  }
  return result;
}

static int yuv4_reads_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_RGB888;
}

static int yuv4_delete(quicktime_video_map_t *vtrack) {
  quicktime_yuv4_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->frame);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_yuv4(quicktime_video_map_t *vtrack) {
  static const quicktime_vcodec_setup_t setup = {
      .fourcc = "yuv4",
      .title = "YUV 4:2:0 packed",
      .desc = "YUV 4:2:0 packed (Not standardized)",
      .delete_vcodec = yuv4_delete,
      .decode_video = yuv4_decode,
      .encode_video = yuv4_encode,
      .reads_colormodel = yuv4_reads_colormodel};
  /* The zeroed state matters beyond the buffers: initialized = 0 is what makes yuv4_prepare build
     the tables on first use. */
  return quicktime_video_setup(vtrack, &setup,
                               calloc(1, sizeof(quicktime_yuv4_codec_t)));
}

/* ----- planar 4:2:0 ----- */

typedef struct {
  /* The three planes one after the other without gaps: Y, then two planes of a quarter of its
     size. */
  unsigned char *frame;
  int64_t frame_allocated;
} quicktime_yv12_codec_t;

/* The stored planes cover the even part of the frame: an odd last row or
 * column is not stored. */
static int yv12_prepare(quicktime_t *file, int track, int *width, int *height,
                        int *coded_w, int *coded_h) {
  quicktime_yv12_codec_t *codec = track_codec(file, track)->priv;
  /* A frame of 5 by 3 is stored as 4 by 2, taking 8 + 2 + 2 = 12 bytes. A width or height of 1
     leaves nothing to store and is refused. */
  if (quicktime_frame_dimensions(file, track, 2, width, height)) return 1;
  *coded_w = *width / 2 * 2;
  *coded_h = *height / 2 * 2;
  if (!*coded_w || !*coded_h) return 1;
  return quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                              (int64_t)*coded_w * *coded_h * 3 / 2);
}

static int yv12_encode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_yv12_codec_t *codec = track_codec(file, track)->priv;
  int width, height, coded_w, coded_h;
  int64_t y_size, c_size;
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_atom_t chunk_atom;
  int ok = 1;

  if (yv12_prepare(file, track, &width, &height, &coded_w, &coded_h)) return 1;
  y_size = (int64_t)coded_w * coded_h;
  c_size = y_size / 4;
  /* The caller's planes can be written as they are only if the model matches and nothing has to be
     cut off; otherwise the even part is converted into the buffer first. */
  if (file->color_model != GX_YUV420P || coded_w != width ||
      coded_h != height) {
    unsigned char *frame = codec->frame;
    /* The input step is the full width and the output step coded_w, so an odd last column is
       passed over in each row. */
    cmodel_transfer(NULL, rows, frame, frame + y_size, frame + y_size + c_size,
                    rows[0], quicktime_plane(rows, 1, file->color_model),
                    quicktime_plane(rows, 2, file->color_model), 0, 0, coded_w,
                    coded_h, 0, 0, coded_w, coded_h, file->color_model,
                    GX_YUV420P, 0, width, coded_w);
    return quicktime_write_video_frame(file, track, frame, y_size + 2 * c_size);
  }
  quicktime_write_chunk_header(file, map->track, &chunk_atom);
  /* Three writes within one chunk, in the same plane order as the buffer. The first failure skips
     the rest, but the footer is written and the chunk counted all the same. */
  ok = quicktime_write_data(file, (const char *)rows[0], (int)y_size) &&
       quicktime_write_data(file, (const char *)rows[1], (int)c_size) &&
       quicktime_write_data(file, (const char *)rows[2], (int)c_size);
  quicktime_write_chunk_footer(file, map->track, map->current_chunk,
                               &chunk_atom, 1);
  map->current_chunk++;
  return !ok;
}

static int yv12_decode(quicktime_t *file, unsigned char **rows, int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_yv12_codec_t *codec = track_codec(file, track)->priv;
  int width, height, coded_w, coded_h, result;
  int64_t y_size, c_size;
  quicktime_window_t window;
  unsigned char *frame;

  if (yv12_prepare(file, track, &width, &height, &coded_w, &coded_h)) return 1;
  y_size = (int64_t)coded_w * coded_h;
  c_size = y_size / 4;
  frame = codec->frame;
  window = quicktime_frame_window(file, width, height);
  /* The stored size is compared as well, because a frame shorter than the three planes would make
     the direct reads run on into whatever follows it in the file. Such a frame takes the buffered
     way below. */
  if (file->color_model == GX_YUV420P && coded_w == width &&
      coded_h == height && quicktime_window_is_whole(&window, width, height) &&
      quicktime_frame_size(file, map->current_position, track) >=
          y_size + 2 * c_size) {
    /* The planes go straight into the caller's. */
    quicktime_set_video_position(file, map->current_position, track);
    return !(quicktime_read_data(file, (char *)rows[0], y_size) &&
             quicktime_read_data(file, (char *)rows[1], c_size) &&
             quicktime_read_data(file, (char *)rows[2], c_size));
  }
  result = quicktime_read_video_frame(file, track, frame, y_size + 2 * c_size);
  /* Worked out again for the stored size, so that the transfer does not reach for an odd last row
     or column the buffer does not have. */
  window = quicktime_frame_window(file, coded_w, coded_h);
  /* Runs even after a failed read, whose error is returned only afterwards. */
  cmodel_transfer(
      rows, NULL, rows[0], quicktime_plane(rows, 1, file->color_model),
      quicktime_plane(rows, 2, file->color_model), frame, frame + y_size,
      frame + y_size + c_size, window.in_x, window.in_y, window.in_w,
      window.in_h, 0, 0, window.out_w, window.out_h, GX_YUV420P,
      file->color_model, 0, coded_w, window.out_w);
  return result;
}

/* GX_YUV420P is the one model here that can be read without conversion. */
static int yv12_reads_colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
         colormodel == GX_YUV420P;
}

static int yv12_delete(quicktime_video_map_t *vtrack) {
  quicktime_yv12_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->frame);
    free(codec);
  }
  vtrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_yv12(quicktime_video_map_t *vtrack) {
  static const quicktime_vcodec_setup_t setup = {
      .fourcc = "yv12",
      .title = "YUV 4:2:0 Planar",
      .delete_vcodec = yv12_delete,
      .decode_video = yv12_decode,
      .encode_video = yv12_encode,
      .reads_colormodel = yv12_reads_colormodel};
  return quicktime_video_setup(vtrack, &setup,
                               calloc(1, sizeof(quicktime_yv12_codec_t)));
}
