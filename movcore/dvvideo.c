/* DV video under its four codes: each frame one DV frame of 120 000 bytes
 * (480 lines) or 144 000 bytes (576 lines), coded by libdv. Frames of the
 * caller's size and layout are coded in place; others go through a 720 x
 * 576 packed 4:2:2 frame. */
#include <pthread.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/dv.h"
#include "movcore/quicktime.h"

/* Reads and writes DV video frames for a track through a private record that init_codec creates
   and hangs on the track with its callbacks. Decoding reads a frame into the record's data buffer,
   has libdv parse its header, and then decodes either straight into the caller's rows or into a
   temporary 4:2:2 frame that is cropped, scaled and converted. Encoding takes the same two routes
   the other way and writes the result as one chunk. The libdv objects and buffers are made at
   first need. A changed parameter sets a flag, and a decode or encode call that finds it set
   replaces its existing libdv object. */
#define FRAME_DATA_SIZE 144008
#define TEMP_ROW_BYTES (DV_WIDTH * 2)

/* libdv's encoder and decoder set-up is not safe to run on two threads at
 * once. */
static pthread_mutex_t dv_create_lock = PTHREAD_MUTEX_INITIALIZER;

/* Maps parameter names to fields of the private record. set_parameter writes through an int
   pointer at the offset, so a field listed here has to be an int. */
static const struct {
  const char *key;
  size_t offset;
} parameters[] = {
    {"dv_decode_quality", offsetof(quicktime_dv_codec_t, decode_quality)},
    {"dv_anamorphic16x9", offsetof(quicktime_dv_codec_t, anamorphic16x9)},
    {"dv_vlc_encode_passes", offsetof(quicktime_dv_codec_t, vlc_encode_passes)},
    {"dv_clamp_luma", offsetof(quicktime_dv_codec_t, clamp_luma)},
    {"dv_clamp_chroma", offsetof(quicktime_dv_codec_t, clamp_chroma)},
    {"dv_add_ntsc_setup", offsetof(quicktime_dv_codec_t, add_ntsc_setup)},
    {"dv_rem_ntsc_setup", offsetof(quicktime_dv_codec_t, rem_ntsc_setup)},
};

/* The decoder and encoder exist only if a frame was decoded or encoded, hence the tests; the
   buffers may be NULL, which free accepts. */
static int delete_codec(quicktime_video_map_t *vtrack) {
  quicktime_dv_codec_t *codec = vtrack->codec->priv;
  if (codec->decoder) dv_decoder_free(codec->decoder);
  if (codec->encoder) dv_encoder_free(codec->encoder);
  free(codec->temp_frame);
  free(codec->temp_rows);
  free(codec->data);
  free(codec);
  vtrack->codec->priv = NULL;
  return 0;
}

/* The 720 x 576 packed 4:2:2 frame, black at first. */
static int make_temp_frame(quicktime_dv_codec_t *codec) {
  int i;
  if (codec->temp_frame) return 0;
  codec->temp_frame = malloc((size_t)TEMP_ROW_BYTES * DV_PAL_HEIGHT);
  codec->temp_rows = malloc(sizeof(unsigned char *) * DV_PAL_HEIGHT);
  /* Both blocks are kept or neither is. The test at the top looks at temp_frame alone, so a frame
     without its row table must not stay behind. */
  if (!codec->temp_frame || !codec->temp_rows) {
    free(codec->temp_frame);
    free(codec->temp_rows);
    codec->temp_frame = NULL;
    codec->temp_rows = NULL;
    return 1;
  }
  /* Each pair is one luma byte of 16 and one chroma byte of 128, which is video black. Encoding a
     picture smaller than the DV frame overwrites just its own part, so the initial black remains
     around it. */
  for (i = 0; i < TEMP_ROW_BYTES * DV_PAL_HEIGHT; i += 2) {
    codec->temp_frame[i] = 0x10;
    codec->temp_frame[i + 1] = 0x80;
  }
  for (i = 0; i < DV_PAL_HEIGHT; i++)
    codec->temp_rows[i] = codec->temp_frame + (size_t)i * TEMP_ROW_BYTES;
  return 0;
}

/* Whether ROWS lines of the caller lie one after the other, 720 pixels of
 * MODEL apart. */
static int rows_contiguous(unsigned char **rows, int count, int model) {
  /* libdv gets a base pointer and a pitch instead of a row table, so direct coding needs this
     exact spacing: 720 * 3 = 2160 bytes for GX_RGB888 and 720 * 2 = 1440 for GX_YUV422. Padded or
     bottom-up rows give 0 and take the temporary frame. */
  ptrdiff_t step = (ptrdiff_t)cmodel_calculate_pixelsize(model) * DV_WIDTH;
  int i;
  for (i = 1; i < count; i++)
    if (rows[i] - rows[i - 1] != step) return 0;
  return 1;
}

/* The frame buffer, made at the first frame: the codec registry makes
 * every codec to compare its code with a track's, so a codec made only to
 * be compared allocates nothing. 1 when memory runs out. */
static int frame_data(quicktime_dv_codec_t *codec) {
  if (!codec->data) codec->data = calloc(1, FRAME_DATA_SIZE);
  return codec->data == NULL;
}

static int decode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *vtrack = &file->vtracks[track];
  quicktime_dv_codec_t *codec = vtrack->codec->priv;
  quicktime_trak_t *trak = vtrack->track;
  int track_w = (int)trak->tkhd.track_width;
  int track_h = (int)trak->tkhd.track_height;
  int model = file->color_model;
  int pitches[3] = {0, 0, 0};
  int in_w, in_h, lines;
  long size;

  /* Reading starts at the file's current position, so the seek has to come before
     quicktime_read_data. */
  quicktime_set_video_position(file, vtrack->current_position, track);
  size = quicktime_frame_size(file, vtrack->current_position, track);
  /* The frame buffer holds one DV frame; anything larger is refused. */
  if (size <= 0 || size > FRAME_DATA_SIZE || frame_data(codec)) return 1;
  if (!quicktime_read_data(file, (char *)codec->data, size)) return 1;
  if (size < FRAME_DATA_SIZE)
    memset(codec->data + size, 0, FRAME_DATA_SIZE - size);

  /* The setup and clamp options are arguments of dv_decoder_new, so a change to them needs a new
     decoder. The quality is a plain field and is set again for each frame below. */
  if (codec->decoder && codec->parameters_changed) {
    dv_decoder_free(codec->decoder);
    codec->decoder = NULL;
  }
  if (!codec->decoder) {
    pthread_mutex_lock(&dv_create_lock);
    codec->decoder = dv_decoder_new(codec->add_ntsc_setup, codec->clamp_luma,
                                    codec->clamp_chroma);
    if (codec->decoder) {
      dv_set_error_log(codec->decoder, NULL);
      codec->decoder->prev_frame_decoded = 0;
    }
    codec->parameters_changed = 0;
    pthread_mutex_unlock(&dv_create_lock);
    if (!codec->decoder) return 0;
  }
  codec->decoder->quality = codec->decode_quality;
  /* The header must not claim more than was read: a 120 000-byte frame whose header says 144 000
     is refused. The parse also sets the height used from here on. */
  if (dv_parse_header(codec->decoder, codec->data) < 0 ||
      codec->decoder->frame_size > (size_t)size)
    return 1;
  lines = codec->decoder->height;

  /* Straight into the caller's rows only when the whole DV frame fits
   * them. */
  if ((model == GX_RGB888 || model == GX_YUV422) && file->in_x == 0 &&
      file->in_y == 0 && file->in_w == track_w && file->out_w == track_w &&
      file->in_h == track_h && file->out_h == track_h && track_w == DV_WIDTH &&
      track_h >= lines && rows_contiguous(row_pointers, file->out_h, model)) {
    /* The pitch follows the caller's model, and the colour space given to libdv has to match it:
       2160 bytes with RGB, 1440 with 4:2:2. */
    pitches[0] = DV_WIDTH * cmodel_calculate_pixelsize(model);
    dv_decode_full_frame(codec->decoder, codec->data,
                         model == GX_RGB888 ? e_dv_color_rgb : e_dv_color_yuv,
                         row_pointers, pitches);
    codec->decoder->prev_frame_decoded = 1;
    return 0;
  }

  /* This frame has room for 576 lines, so a 576-line DV frame in a 480-line track is decoded whole
     here and cut afterwards. */
  if (make_temp_frame(codec)) return 1;
  pitches[0] = TEMP_ROW_BYTES;
  dv_decode_full_frame(codec->decoder, codec->data, e_dv_color_yuv,
                       codec->temp_rows, pitches);
  codec->decoder->prev_frame_decoded = 1;
  /* The window is read from the DV frame's own rows only. */
  in_w = file->in_w;
  in_h = file->in_h;
  if (file->in_x + in_w > DV_WIDTH) in_w = DV_WIDTH - file->in_x;
  if (file->in_y + in_h > lines) in_h = lines - file->in_y;
  if (in_w <= 0 || in_h <= 0) return 1;
  cmodel_transfer(row_pointers, codec->temp_rows, row_pointers[0],
                  row_pointers[1], row_pointers[2], 0, 0, 0, file->in_x,
                  file->in_y, in_w, in_h, 0, 0, file->out_w, file->out_h,
                  GX_YUV422, model, 0, track_w, file->out_w);
  return 0;
}

static int encode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *vtrack = &file->vtracks[track];
  quicktime_dv_codec_t *codec = vtrack->codec->priv;
  quicktime_trak_t *trak = vtrack->track;
  int width = (int)trak->tkhd.track_width;
  int height = (int)trak->tkhd.track_height;
  int model = file->color_model;
  /* The height alone picks the format: 480 lines or fewer give a 120 000-byte frame, and 486
     already gives a 576-line frame of 144 000 bytes. */
  int pal = height > DV_NTSC_HEIGHT;
  int lines = pal ? DV_PAL_HEIGHT : DV_NTSC_HEIGHT;
  int bytes = pal ? DV_PAL_SIZE : DV_NTSC_SIZE;
  quicktime_atom_t chunk_atom;
  dv_color_space_t space = e_dv_color_yuv;
  unsigned char **input = row_pointers;
  int ok;

  /* As in decode, options passed at creation take effect through a new encoder. */
  if (codec->encoder && codec->parameters_changed) {
    dv_encoder_free(codec->encoder);
    codec->encoder = NULL;
  }
  if (!codec->encoder) {
    pthread_mutex_lock(&dv_create_lock);
    codec->encoder = dv_encoder_new(codec->rem_ntsc_setup, codec->clamp_luma,
                                    codec->clamp_chroma);
    codec->parameters_changed = 0;
    pthread_mutex_unlock(&dv_create_lock);
    if (!codec->encoder) return 0;
  }

  if ((model == GX_RGB888 || model == GX_YUV422) && height == lines &&
      width == DV_WIDTH && rows_contiguous(row_pointers, height, model)) {
    space = model == GX_RGB888 ? e_dv_color_rgb : e_dv_color_yuv;
  } else {
    /* A picture of another size is cropped or padded, not scaled. A width of 1920 keeps its left
       720 columns; a width of 640 fills 640 columns and leaves the rest of the temporary frame as
       it was. */
    int w = width < DV_WIDTH ? width : DV_WIDTH;
    int h = height < lines ? height : lines;
    if (make_temp_frame(codec)) return 1;
    cmodel_transfer(codec->temp_rows, row_pointers, 0, 0, 0, row_pointers[0],
                    row_pointers[1], row_pointers[2], 0, 0, w, h, 0, 0, w, h,
                    model, GX_YUV422, 0, width, DV_WIDTH);
    input = codec->temp_rows;
  }
  /* These are fields of the encoder and are set before each frame. isPAL decides how much libdv
     writes, so it has to agree with the byte count used for the chunk below. */
  codec->encoder->is16x9 = codec->anamorphic16x9;
  codec->encoder->vlc_encode_passes = codec->vlc_encode_passes;
  codec->encoder->static_qno = 0;
  codec->encoder->force_dct = DV_DCT_AUTO;
  codec->encoder->isPAL = pal;
  if (frame_data(codec)) return 1;
  dv_encode_full_frame(codec->encoder, input, space, codec->data);

  /* The header, data and footer go out in this order, and the footer needs the number of the
     current chunk, so the counter moves on afterwards. It moves on even when the data write fails,
     which the return value reports. */
  quicktime_write_chunk_header(file, trak, &chunk_atom);
  ok = quicktime_write_data(file, (char *)codec->data, bytes);
  quicktime_write_chunk_footer(file, trak, vtrack->current_chunk, &chunk_atom,
                               1);
  vtrack->current_chunk++;
  return !ok;
}

/* Serves for reading and writing alike. GX_YUV888 is accepted too, although it goes through the
   temporary frame. */
static int colormodel(quicktime_t *file, int colormodel, int track) {
  return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
         colormodel == GX_YUV422;
}

/* VALUE must point to an int. Names are compared without regard to case, and an unknown one is
   ignored with the same result of 0. */
static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_dv_codec_t *codec = file->vtracks[track].codec->priv;
  size_t i;
  for (i = 0; i < sizeof(parameters) / sizeof(parameters[0]); i++) {
    if (!strcasecmp(key, parameters[i].key)) {
      *(int *)((char *)codec + parameters[i].offset) = *(const int *)value;
      codec->parameters_changed = 1;
    }
  }
  return 0;
}

static void *init_codec(quicktime_video_map_t *vtrack, const char *fourcc) {
  quicktime_vcodec_setup_t setup = {.fourcc = fourcc,
                                    .title = "DV",
                                    .delete_vcodec = delete_codec,
                                    .decode_video = decode,
                                    .encode_video = encode,
                                    .reads_colormodel = colormodel,
                                    .writes_colormodel = colormodel,
                                    .set_parameter = set_parameter};
  /* The zeroed record leaves the clamp, setup and wide-screen options off and the libdv objects
     and buffers absent; the two settings below are the ones with other defaults. */
  quicktime_dv_codec_t *codec = calloc(1, sizeof(quicktime_dv_codec_t));
  if (!codec) return NULL;
  codec->decode_quality = DV_QUALITY_BEST;
  codec->vlc_encode_passes = 3;
  return quicktime_video_setup(vtrack, &setup, codec);
}

/* The code is padded with a space to the four characters a codec code has. */
void *quicktime_init_codec_dv(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "dvc ");
}

void *quicktime_init_codec_dvsd(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "dvsd");
}

void *quicktime_init_codec_dvcp(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "dvcp");
}

void *quicktime_init_codec_dv25(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "dv25");
}
