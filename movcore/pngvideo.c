/* PNG video ("png "): every frame one PNG image, made and read by libpng
 * through memory buffers. A corrupt frame ends in libpng's error jump and
 * fails the call; an image whose size differs from the track's is refused
 * rather than decoded into rows sized for the track. */
#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/videoframe.h"

/* Holds one track's PNG state: the compressed bytes, a spare frame for conversion and the row
   tables handed to libpng. Decoding loads a file frame into the data buffer, from which libpng
   pulls through the read callback; encoding has libpng push into the same buffer through the write
   callback and then writes it to the file. The buffers stay allocated between calls and are freed
   with the codec. As both directions share them, a call must finish before the next one on the
   track starts. */
typedef struct {
  int compression_level;
  unsigned char *data;
  /* Bytes of the current image, which can be fewer than data_allocated when an earlier frame was
     larger. */
  int64_t data_used;
  int64_t data_allocated;
  int64_t read_position;
  /* Pixels in the PNG's own colour model, used when the caller's rows cannot serve libpng
     directly. */
  unsigned char *frame;
  int64_t frame_allocated;
  unsigned char **rows;
  int rows_allocated;
  /* The caller's row table, copied so libpng gets a table of its own. */
  unsigned char **out_rows;
  int out_rows_allocated;
  /* Set when the data buffer cannot grow and cleared at the start of each image. */
  int write_failed;
} quicktime_png_codec_t;

static void quicktime_png_read_buffer(png_structp png, png_bytep data,
                                      png_size_t length) {
  quicktime_png_codec_t *codec = png_get_io_ptr(png);
  /* Compares with what is left, so a truncated frame cannot make libpng read stale bytes further
     on. With 100 bytes used and the position at 96, a request for 8 exceeds the remaining 4 and
     fails. png_error does not return, so the copy is not reached. */
  if ((int64_t)length > codec->data_used - codec->read_position)
    png_error(png, "frame data ends early");
  memcpy(data, codec->data + codec->read_position, length);
  codec->read_position += length;
}

static void quicktime_png_write_buffer(png_structp png, png_bytep data,
                                       png_size_t length) {
  quicktime_png_codec_t *codec = png_get_io_ptr(png);
  /* Grows to the total needed, not by the chunk alone: 1000 bytes used and a chunk of 200 ask for
     1200. The buffer may move, so its address is taken from the codec again for the copy. */
  if (quicktime_grow_frame(&codec->data, &codec->data_allocated,
                           codec->data_used + (int64_t)length)) {
    /* Has to be set before png_error, which jumps away. */
    codec->write_failed = 1;
    png_error(png, "out of memory");
  }
  memcpy(codec->data + codec->data_used, data, length);
  codec->data_used += length;
}

/* Memory output has nothing to flush, yet a function must be given: with NULL libpng falls back to
   its stdio flush, which would treat the codec pointer as a FILE. */
static void quicktime_png_flush(png_structp png) {}

static void quicktime_png_warning(png_structp png, png_const_charp message) {}

static void quicktime_png_error(png_structp png, png_const_charp message) {
  fprintf(stderr, "quicktime_png: %s\n", message);
  /* libpng requires that an error handler not return. The jump lands at the setjmp of the encode
     or decode call in progress, which destroys the libpng structures and returns 1. */
  png_longjmp(png, 1);
}

/* Reads the PNG in the data buffer into ROWS of a WIDTH x HEIGHT frame with
 * ALPHA (R, G, B, A) or without it (R, G, B); 0 on success. */
static int png_decode_image(quicktime_png_codec_t *codec, unsigned char **rows,
                            int width, int height, int alpha) {
  png_structp png;
  png_infop info = NULL;
  volatile int result = 1;
  png_uint_32 png_width, png_height;
  int bit_depth, color_type;

  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, quicktime_png_error,
                               quicktime_png_warning);
  if (!png) return 1;
  info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, NULL, NULL);
    return 1;
  }
  /* Armed once both structures exist and before the first call that may raise an error. The two
     pointers do not change afterwards, so they still hold good values after a jump. */
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    return 1;
  }
  codec->read_position = 0;
  png_set_read_fn(png, codec, quicktime_png_read_buffer);
  png_read_info(png, info);
  png_get_IHDR(png, info, &png_width, &png_height, &bit_depth, &color_type,
               NULL, NULL, NULL);
  /* Checked before any pixel is written, because the row table has room for the track's size
     alone. A mismatch leaves result at 1 and goes to the common cleanup. */
  if (png_width != (png_uint_32)width || png_height != (png_uint_32)height) {
    fprintf(stderr,
            "quicktime_decode_png: a %ux%u image in a %dx%d track is "
            "refused\n",
            (unsigned)png_width, (unsigned)png_height, width, height);
  } else {
    /* Other PNG layouts are brought to the 8-bit RGB(A) rows asked for. */
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY ||
        color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    if (bit_depth < 8) png_set_packing(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (alpha) {
      /* Transparency given as a tRNS chunk becomes a real alpha channel first; the next call then
         adds opaque 0xff where the image has no alpha. */
      if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    } else {
      png_set_strip_alpha(png);
    }
    /* Lets png_read_image run all passes of an interlaced file. It must come before
       png_read_update_info, which fixes the transformations. */
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    /* The row size now reflects the transformations: a 640 pixel row must be 2560 bytes with alpha
       or 1920 without. Anything else would not match the caller's rows, so it takes the error
       jump. */
    if (png_get_rowbytes(png, info) != (png_size_t)width * (alpha ? 4 : 3))
      png_error(png, "unexpected row size");
    png_read_image(png, rows);
    png_read_end(png, NULL);
    result = 0;
  }
  png_destroy_read_struct(&png, &info, NULL);
  return result;
}

static int quicktime_decode_png(quicktime_t *file, unsigned char **rows,
                                int track) {
  quicktime_video_map_t *map = &file->vtracks[track];
  quicktime_png_codec_t *codec = map->codec->priv;
  /* Depth 24 means RGB and any other depth RGBA; the encoder applies the same rule. */
  int alpha = quicktime_video_depth(file, track) != 24;
  int model = alpha ? GX_RGBA8888 : GX_RGB888;
  int width, height, result;
  int64_t size;
  quicktime_window_t window;
  unsigned char **in_rows;

  if (quicktime_frame_dimensions(file, track, 4, &width, &height)) return 1;
  size = quicktime_frame_size(file, map->current_position, track);
  /* Moves to the frame's data, so it has to come before the read below. */
  quicktime_set_video_position(file, map->current_position, track);
  /* A frame cannot be longer than the file holding it. */
  if (size <= 0 || size > QUICKTIME_MAX_FRAME_BYTES ||
      size > file->file_length ||
      quicktime_grow_frame(&codec->data, &codec->data_allocated, size))
    return 1;
  if (!quicktime_read_data(file, (char *)codec->data, size)) return 1;
  /* Limits the read callback to this frame, even if the buffer is larger. */
  codec->data_used = size;

  window = quicktime_frame_window(file, width, height);
  /* With the same colour model and no cropping or scaling, libpng writes straight into the
     caller's rows and a copy is saved. */
  if (file->color_model == model &&
      quicktime_window_is_whole(&window, width, height)) {
    int i;
    if (codec->out_rows_allocated < height) {
      /* Held in a temporary because a failed realloc leaves the old table alive, and the codec
         must still own it to free it later. */
      unsigned char **table =
          realloc(codec->out_rows, sizeof(unsigned char *) * height);
      if (!table) return 1;
      codec->out_rows = table;
      codec->out_rows_allocated = height;
    }
    for (i = 0; i < height; i++) codec->out_rows[i] = rows[i];
    return png_decode_image(codec, codec->out_rows, width, height, alpha);
  }

  /* Otherwise the whole image is decoded into the codec's frame, and quicktime_deliver_frame
     brings the wanted window to the caller's rows. */
  if (quicktime_grow_frame(&codec->frame, &codec->frame_allocated,
                           cmodel_calculate_datasize(width, height, -1, model)))
    return 1;
  in_rows =
      quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                           height, (int64_t)width * (alpha ? 4 : 3), 0);
  if (!in_rows) return 1;
  result = png_decode_image(codec, in_rows, width, height, alpha);
  quicktime_deliver_frame(file, rows, in_rows, &window, model, width);
  return result;
}

/* Compresses ROWS into the data buffer; 0 on success. */
static int png_encode_image(quicktime_png_codec_t *codec, unsigned char **rows,
                            int width, int height, int alpha) {
  png_structp png;
  png_infop info;

  /* Starts the output over, so the new image overwrites the previous one while the allocation is
     reused. */
  codec->data_used = 0;
  codec->read_position = 0;
  codec->write_failed = 0;
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL,
                                quicktime_png_error, quicktime_png_warning);
  if (!png) return 1;
  info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, NULL);
    return 1;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 1;
  }
  png_set_write_fn(png, codec, quicktime_png_write_buffer, quicktime_png_flush);
  png_set_compression_level(png, codec->compression_level);
  /* Always 8 bits a channel without interlacing, matching the row layout prepared by the caller. */
  png_set_IHDR(png, info, width, height, 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return codec->write_failed;
}

static int quicktime_encode_png(quicktime_t *file, unsigned char **rows,
                                int track) {
  quicktime_png_codec_t *codec = file->vtracks[track].codec->priv;
  int alpha = quicktime_video_depth(file, track) != 24;
  int model = alpha ? GX_RGBA8888 : GX_RGB888;
  int width, height;

  if (quicktime_frame_dimensions(file, track, 4, &width, &height)) return 1;
  if (file->color_model != model) {
    /* Rows of another model are converted to the image's first. */
    unsigned char **image_rows;
    if (quicktime_grow_frame(
            &codec->frame, &codec->frame_allocated,
            cmodel_calculate_datasize(width, height, -1, model)))
      return 1;
    image_rows =
        quicktime_frame_rows(&codec->rows, &codec->rows_allocated, codec->frame,
                             height, (int64_t)width * (alpha ? 4 : 3), 0);
    if (!image_rows) return 1;
    /* Source and destination sizes are equal, so this changes the colour model and does not scale. */
    cmodel_transfer(image_rows, rows, NULL, NULL, NULL, rows[0],
                    quicktime_plane(rows, 1, file->color_model),
                    quicktime_plane(rows, 2, file->color_model), 0, 0, width,
                    height, 0, 0, width, height, file->color_model, model, 0,
                    width, width);
    /* Redirects the local pointer; the caller's table and pixels stay as they were. */
    rows = image_rows;
  }
  /* The image is complete in memory before anything goes to the file, so a failed compression
     writes no partial frame. */
  if (png_encode_image(codec, rows, width, height, alpha)) return 1;
  return quicktime_write_video_frame(file, track, codec->data,
                                     codec->data_used);
}

static int quicktime_png_reads_colormodel(quicktime_t *file, int colormodel,
                                          int track) {
  return colormodel == GX_BGR8888 || colormodel == GX_RGB888;
}

static int quicktime_png_set_parameter(quicktime_t *file, int track,
                                       const char *key, const void *value) {
  quicktime_png_codec_t *codec = file->vtracks[track].codec->priv;
  if (!strcasecmp(key, "compression_level")) {
    int level = *(const int *)value;
    /* Limited to zlib's range of 0 to 9: -3 becomes 0 and 12 becomes 9. Other keys are ignored,
       also with a return of 0. */
    codec->compression_level = level < 0 ? 0 : level > 9 ? 9 : level;
  }
  return 0;
}

void quicktime_set_png(quicktime_t *file, int level) {
  int i;
  for (i = 0; i < file->total_vtracks; i++) {
    quicktime_codec_t *codec = file->vtracks[i].codec;
    /* The compressor must be checked before the private data is used, since another codec's would
       be a different structure. */
    if (codec && codec->priv &&
        quicktime_match_32(quicktime_video_compressor(file, i), "png "))
      quicktime_png_set_parameter(file, i, "compression_level", &level);
  }
}

static int quicktime_delete_png(quicktime_video_map_t *vtrack) {
  quicktime_png_codec_t *codec = vtrack->codec->priv;
  if (codec) {
    free(codec->data);
    free(codec->frame);
    free(codec->rows);
    /* Frees the table alone; the rows it points to belong to the caller. */
    free(codec->out_rows);
    free(codec);
  }
  /* Cleared so that a second delete finds nothing to free. */
  vtrack->codec->priv = NULL;
  return 0;
}

void *quicktime_init_codec_png(quicktime_video_map_t *vtrack) {
  static const quicktime_vcodec_setup_t setup = {
      .fourcc = "png ",
      .title = "PNG",
      .desc = "Lossless RGB compression",
      .delete_vcodec = quicktime_delete_png,
      .decode_video = quicktime_decode_png,
      .encode_video = quicktime_encode_png,
      .reads_colormodel = quicktime_png_reads_colormodel,
      .set_parameter = quicktime_png_set_parameter};
  /* Zeroed memory means null buffers with sizes of 0, the state from which the first frame grows
     them and which the delete function can free. */
  quicktime_png_codec_t *priv = calloc(1, sizeof(quicktime_png_codec_t));
  /* 9 is the strongest and slowest compression, used until a parameter changes it. */
  if (priv) priv->compression_level = 9;
  return quicktime_video_setup(vtrack, &setup, priv);
}
