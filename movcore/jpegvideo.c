/* JPEG photo and Motion JPEG video: each frame is one JPEG image ("jpeg",
 * "MJPG") or two, one per field ("mjpa"), coded by the Motion JPEG engine.
 * Two-field frames carry APP1 "mjpg" markers in QuickTime movies and AVI1
 * APP0 markers in AVI files. */
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "colormodels/colormodels.h"
#include "movcore/codecsetup.h"
#include "movcore/mjpeg.h"
#include "movcore/quicktime.h"

/* Decodes and encodes video frames through one engine per track, which is created at the first
   frame and kept in the codec's private state. Decoding loads a whole stored frame, locates its
   second field if there is one, and decompresses either straight into the caller's rows or, for
   cropping, scaling or a shifted origin, through a full-size intermediate picture. Encoding
   compresses a frame, adds field markers to two-field frames and writes the result as a chunk of
   its own. The init functions differ just in the fourcc, which selects one or two fields. */
typedef struct {
  unsigned char *buffer;
  int buffer_allocated;
  int buffer_size;
  mjpeg_t *mjpeg;
  int jpeg_type;
  unsigned char *temp_video;
  int initialized;
  int quality;
  int use_float;
} quicktime_jpeg_codec_t;

static int delete_codec(quicktime_video_map_t *vtrack) {
  quicktime_jpeg_codec_t *codec = vtrack->codec->priv;
  /* The engine exists only once a frame has been decoded or encoded; a track closed before that
     has none to delete. */
  if (codec->mjpeg) mjpeg_delete(codec->mjpeg);
  free(codec->buffer);
  free(codec->temp_video);
  free(codec);
  vtrack->codec->priv = NULL;
  return 0;
}

/* Runs its body once per track. The engine takes its size from the track header here, so the
   dimensions must be settled before the first frame; a later change does not reach it. */
static void initialize(quicktime_video_map_t *vtrack) {
  quicktime_jpeg_codec_t *codec = vtrack->codec->priv;
  quicktime_trak_t *trak = vtrack->track;
  if (codec->initialized) return;
  /* Type 0 asks for one field per frame, type 1 for two. */
  codec->mjpeg = mjpeg_new((int)trak->tkhd.track_width,
                           (int)trak->tkhd.track_height, 1 + codec->jpeg_type);
  /* Fills in the field layout only where the sample description states none, so values already
     present are kept. */
  if (codec->jpeg_type == 1 && trak->mdia.minf.stbl.stsd.total_entries &&
      !trak->mdia.minf.stbl.stsd.table[0].fields) {
    trak->mdia.minf.stbl.stsd.table[0].fields = 2;
    trak->mdia.minf.stbl.stsd.table[0].field_dominance = 1;
  }
  codec->initialized = 1;
}

static int decode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *vtrack = &file->vtracks[track];
  quicktime_jpeg_codec_t *codec = vtrack->codec->priv;
  quicktime_trak_t *trak = vtrack->track;
  mjpeg_t *mjpeg;
  int track_w = (int)trak->tkhd.track_width;
  int track_h = (int)trak->tkhd.track_height;
  long size;
  int field2_offset = 0;

  initialize(vtrack);
  mjpeg = codec->mjpeg;
  mjpeg_set_cpus(mjpeg, file->cpus);
  /* Set anew for each frame, because the scaling path below resets the engine's row span to 0. */
  mjpeg_set_rowspan(mjpeg, file->row_span > 0 ? file->row_span : 0);

  quicktime_set_video_position(file, vtrack->current_position, track);
  /* The upper limit keeps the size within an int, which the casts further down depend on. A file
     length of 0 or less skips the comparison with it. */
  size = quicktime_frame_size(file, vtrack->current_position, track);
  /* A stored size is trusted only as far as the file reaches. */
  if (size <= 0 || size > INT32_MAX - 256 ||
      (file->file_length > 0 && size > file->file_length))
    return 1;
  /* The buffer grows and never shrinks, so later frames of the same or a smaller size reuse it.
     The realloc result is held apart: on failure the codec still owns the old buffer and frees it
     on deletion. */
  if (codec->buffer_allocated < size) {
    unsigned char *grown = realloc(codec->buffer, size);
    if (!grown) return 1;
    codec->buffer = grown;
    codec->buffer_allocated = (int)size;
  }
  codec->buffer_size = (int)size;
  if (!quicktime_read_data(file, (char *)codec->buffer, size)) return 1;

  /* For single-field frames the offset stays 0. */
  if (mjpeg_get_fields(mjpeg) == 2) {
    if (file->use_avi) {
      int dominance;
      field2_offset =
          mjpeg_get_avi_field2(codec->buffer, (int)size, &dominance);
    } else {
      /* The marker's offset counts only if it falls inside the frame. With a size of 1000, offsets
         of 0 or 1000 are both rejected and the data itself is searched for the second field. */
      field2_offset = mjpeg_get_quicktime_field2(codec->buffer, (int)size);
      if (field2_offset <= 0 || field2_offset >= size) {
        printf("decode: FYI field2_offset=0\n");
        field2_offset = mjpeg_get_field2(codec->buffer, (int)size);
      }
    }
  }

  /* The direct path needs the full picture at its own size: a 640x480 track read as 640x480 from
     origin 0,0 qualifies, while output at 320x240 takes the other branch. */
  if (file->in_x == 0 && file->in_y == 0 && file->in_w == track_w &&
      file->in_h == track_h && file->out_w == file->in_w &&
      file->out_h == file->in_h) {
    /* Only planar models hand their planes in the first three rows; a
     * packed frame may hold fewer rows than that. */
    int planar = cmodel_is_planar(file->color_model);
    return mjpeg_decompress(
        mjpeg, codec->buffer, (int)size, field2_offset, row_pointers,
        planar ? row_pointers[0] : NULL, planar ? row_pointers[1] : NULL,
        planar ? row_pointers[2] : NULL, file->color_model, file->cpus);
  } else {
    int result;
    int pixel = cmodel_calculate_pixelsize(GX_YUV888);
    /* The row table lasts for this call, whereas the picture it points into stays with the codec
       for later frames. */
    unsigned char **rows = malloc(sizeof(unsigned char *) * track_h);
    int i;
    if (!rows) return 1;
    if (!codec->temp_video)
      codec->temp_video = malloc((size_t)track_w * track_h * pixel);
    for (i = 0; i < track_h; i++)
      rows[i] = codec->temp_video + (size_t)i * track_w * pixel;
    /* The intermediate rows are packed at the track's width, so the caller's row span must not
       apply to them. */
    mjpeg_set_rowspan(mjpeg, 0);
    result =
        mjpeg_decompress(mjpeg, codec->buffer, (int)size, field2_offset, rows,
                         rows[0], rows[1], rows[2], GX_YUV888, file->cpus);
    /* Crops, scales and converts the colour model in one pass. The source stride is the track's
       width, the destination stride the output width. */
    cmodel_transfer(row_pointers, rows, row_pointers[0], row_pointers[1],
                    row_pointers[2], 0, 0, 0, file->in_x, file->in_y,
                    file->in_w, file->in_h, 0, 0, file->out_w, file->out_h,
                    GX_YUV888, file->color_model, 0, track_w, file->out_w);
    free(rows);
    return result;
  }
}

static int encode(quicktime_t *file, unsigned char **row_pointers, int track) {
  quicktime_video_map_t *vtrack = &file->vtracks[track];
  quicktime_jpeg_codec_t *codec = vtrack->codec->priv;
  quicktime_trak_t *trak = vtrack->track;
  quicktime_atom_t chunk_atom;
  mjpeg_t *mjpeg;
  int ok;

  /* Quality and the float setting reach the engine only when this call creates it, so they have to
     be chosen before the first frame is handled. */
  if (!codec->initialized) {
    initialize(vtrack);
    mjpeg_set_quality(codec->mjpeg, codec->quality);
    mjpeg_set_float(codec->mjpeg, codec->use_float);
  }
  mjpeg = codec->mjpeg;
  mjpeg_set_cpus(mjpeg, file->cpus);
  /* A frame libjpeg could not compress is not written. */
  if (mjpeg_compress(mjpeg, row_pointers, row_pointers[0], row_pointers[1],
                     row_pointers[2], file->color_model, file->cpus))
    return 1;
  /* The markers go into the finished output and can change its address and size, so the write
     below asks the engine for both only afterwards. */
  if (codec->jpeg_type == 1) {
    int field2_offset;
    if (file->use_avi)
      mjpeg_insert_avi_markers(&mjpeg->output_data, &mjpeg->output_size,
                               &mjpeg->output_allocated, 2, &field2_offset);
    else
      mjpeg_insert_quicktime_markers(&mjpeg->output_data, &mjpeg->output_size,
                                     &mjpeg->output_allocated, 2,
                                     &field2_offset);
  }

  quicktime_write_chunk_header(file, trak, &chunk_atom);
  ok = quicktime_write_data(file, (char *)mjpeg_output_buffer(mjpeg),
                            mjpeg_output_size(mjpeg));
  /* The footer records one frame under the current chunk number, so the counter moves on only
     after it. Both steps happen even if the write failed; the return value reports that. */
  quicktime_write_chunk_footer(file, trak, vtrack->current_chunk, &chunk_atom,
                               1);
  vtrack->current_chunk++;
  return !ok;
}

/* Two-field tracks accept the same models as single-field ones, apart from GX_YUV420P. */
static int reads_colormodel(quicktime_t *file, int colormodel, int track) {
  quicktime_jpeg_codec_t *codec = file->vtracks[track].codec->priv;
  if (codec->jpeg_type == 1)
    return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
           colormodel == GX_YUV422 || colormodel == GX_YUV422P;
  return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
         colormodel == GX_YUV422P || colormodel == GX_YUV420P ||
         colormodel == GX_YUV422;
}

static int writes_colormodel(quicktime_t *file, int colormodel, int track) {
  quicktime_jpeg_codec_t *codec = file->vtracks[track].codec->priv;
  /* The planar model depends on the field layout: 4:2:2 for two fields, 4:2:0 for one. */
  return colormodel == GX_YUV888 || colormodel == GX_RGB888 ||
         colormodel == (codec->jpeg_type == 1 ? GX_YUV422P : GX_YUV420P);
}

/* The value must point to an int. Unknown keys are ignored and also return 0. */
static int set_parameter(quicktime_t *file, int track, const char *key,
                         const void *value) {
  quicktime_jpeg_codec_t *codec = file->vtracks[track].codec->priv;
  if (!strcasecmp(key, "jpeg_quality"))
    codec->quality = *(const int *)value;
  else if (!strcasecmp(key, "jpeg_usefloat"))
    codec->use_float = *(const int *)value;
  return 0;
}

static void *init_codec(quicktime_video_map_t *vtrack, const char *fourcc) {
  /* Only "mjpa" selects two fields; "jpeg" and "MJPG" behave alike and share a title. */
  int jpeg_type = quicktime_match_32(fourcc, "mjpa") ? 1 : 0;
  quicktime_vcodec_setup_t setup = {
      .fourcc = fourcc,
      .title = jpeg_type ? "Motion JPEG A" : "JPEG Photo",
      .delete_vcodec = delete_codec,
      .decode_video = decode,
      .encode_video = encode,
      .reads_colormodel = reads_colormodel,
      .writes_colormodel = writes_colormodel,
      .set_parameter = set_parameter};
  /* Zeroed memory matters: initialize, the buffer growth and delete_codec all read null pointers
     and zero flags as "not made yet". */
  quicktime_jpeg_codec_t *codec = calloc(1, sizeof(quicktime_jpeg_codec_t));
  if (!codec) return NULL;
  codec->jpeg_type = jpeg_type;
  codec->quality = 80;
  codec->use_float = 0;
  return quicktime_video_setup(vtrack, &setup, codec);
}

void *quicktime_init_codec_jpeg(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "jpeg");
}

void *quicktime_init_codec_mjpa(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "mjpa");
}

void *quicktime_init_codec_mjpg(quicktime_video_map_t *vtrack) {
  return init_codec(vtrack, "MJPG");
}

void quicktime_set_jpeg(quicktime_t *file, int quality, int use_float) {
  int i;
  for (i = 0; i < file->total_vtracks; i++) {
    const char *compressor = quicktime_video_compressor(file, i);
    quicktime_codec_t *base = file->vtracks[i].codec;
    quicktime_jpeg_codec_t *codec;
    /* Comparing the delete callback proves that the track belongs to this codec, so that its
       private pointer can be used as this file's type. */
    if (!compressor || !base || base->delete_vcodec != delete_codec) continue;
    if (!quicktime_match_32(compressor, "jpeg") &&
        !quicktime_match_32(compressor, "mjpa") &&
        !quicktime_match_32(compressor, "RTJ0"))
      continue;
    codec = base->priv;
    /* Stored only; encode hands the values to the engine when it creates it. */
    codec->quality = quality;
    codec->use_float = use_float;
  }
}
