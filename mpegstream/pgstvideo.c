/* Video decoder object: creation and frame memory, the order in which
 * decoded pictures become output frames, and the three frame reads. */
#include "mpegstream/pgstvideo.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstcache.h"
#include "mpegstream/pgstvlc.h"

/* Largest picture side the decoder allocates frames for. */
#define MAX_PICTURE_SIDE 4096

int pgstvideo_data_end(pgstvideo_t *v) {
  pgst_demuxer_t *d = v->vstream->demuxer;
  return pgstdemux_eof(d) && d->data_position >= d->data_size;
}

int pgstvideo_init_scantables(pgstvideo_t *v) {
  v->scan_zigzag = pgst_zig_zag_scan_nommx;
  v->scan_alternate = pgst_alternate_scan_nommx;
  return 0;
}

int pgstvideo_set_mmx(pgstvideo_t *v, int use_mmx) {
  return pgstvideo_init_scantables(v);
}

pgstvideo_t *pgstvideo_allocate_struct(pgst_t *file, pgst_vtrack_t *track) {
  pgstvideo_t *v = (pgstvideo_t *)calloc(1, sizeof(pgstvideo_t));
  if (!v) return NULL;
  v->file = file;
  v->track = track;
  v->vstream = pgstbits_new_stream(file, track->demuxer);
  pthread_mutex_init(&v->slice_lock, NULL);
  pthread_cond_init(&v->picture_cond, NULL);
  pthread_cond_init(&v->done_cond, NULL);
  pgst_init_vlc_tables();
  pgstvideo_init_output();
  pgstvideo_init_scantables(v);
  v->next_frame = -1;
  v->last_frame_read = -1;
  v->pending_frame = -1;
  v->pending_byte = -1;
  v->chroma_format = 1;
  return v;
}

static void free_frame_memory(pgstvideo_t *v) {
  for (int i = 0; i < 3; i++) {
    if (v->frame_mapped[i])
      munmap(v->frame_buffer[i], v->frame_mapped[i]);
    else
      free(v->frame_buffer[i]);
    v->frame_buffer[i] = NULL;
    v->frame_mapped[i] = 0;
    free(v->subtitle_frame[i]);
    v->subtitle_frame[i] = NULL;
  }
  v->cr_to_red = v->cr_to_green = v->cb_to_green = v->cb_to_blue = NULL;
  memset(v->forward_ref, 0, sizeof(v->forward_ref));
  memset(v->backward_ref, 0, sizeof(v->backward_ref));
  memset(v->bframe_buf, 0, sizeof(v->bframe_buf));
  memset(v->current_frame, 0, sizeof(v->current_frame));
  memset(v->current_base, 0, sizeof(v->current_base));
  memset(v->output_src, 0, sizeof(v->output_src));
  v->decoder_ready = 0;
}

/* Geometry that follows from the headers read so far. */
typedef struct {
  int32_t mb_width, mb_height, coded_width, coded_height, chroma_width,
      chroma_height, chroma_format;
} geometry_t;

static void derive_geometry(const pgstvideo_t *v, geometry_t *g) {
  g->chroma_format =
      v->chroma_format >= 1 && v->chroma_format <= 3 ? v->chroma_format : 1;
  g->mb_width = (v->horizontal_size + 15) / 16;
  g->mb_height = (!v->mpeg2 || v->prog_seq)
                     ? (v->vertical_size + 15) / 16
                     : 2 * ((v->vertical_size + 31) / 32);
  g->coded_width = 16 * g->mb_width;
  g->coded_height = 16 * g->mb_height;
  g->chroma_width = g->chroma_format == 3 ? g->coded_width : 8 * g->mb_width;
  g->chroma_height =
      g->chroma_format == 1 ? g->coded_height / 2 : g->coded_height;
}

static int geometry_matches(const pgstvideo_t *v) {
  geometry_t g;
  derive_geometry(v, &g);
  /* the frame memory was made for frame_chroma_format: a sequence
   * extension that changes the format needs new memory as a size change
   * does */
  return g.mb_width == v->mb_width && g.mb_height == v->mb_height &&
         g.chroma_format == v->chroma_format &&
         g.chroma_format == v->frame_chroma_format;
}

/* Zeroed memory for one frame. Prediction reads rows a plane width apart
 * from three frames at once, which in small pages wants more address
 * translations than the processor keeps: large frames are mapped by
 * themselves and put in large pages where the system gives them. A fresh
 * mapping is zero already, and its pages are cleared by the system when
 * first touched, by whichever slice thread writes them, not at once here.
 * MAPPED is set to the mapping's length, 0 for heap memory. */
static unsigned char *frame_memory(size_t bytes, size_t *mapped) {
  const size_t large = (size_t)2 << 20;
  *mapped = 0;
  if (bytes < large) return (unsigned char *)calloc(1, bytes);
  size_t rounded = (bytes + large - 1) & ~(large - 1);
  void *p = mmap(NULL, rounded, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return (unsigned char *)calloc(1, bytes);
#ifdef MADV_HUGEPAGE
  madvise(p, rounded, MADV_HUGEPAGE);
#endif
  *mapped = rounded;
  return (unsigned char *)p;
}

/* The chroma terms of the RGB conversion in 16.16 fixed point, by sample
 * value: red from Cr, green from Cr and from Cb, blue from Cb. The same for
 * every decoder, so they are filled once and shared. */
static int32_t colour_tables[4][256];
static pthread_once_t colour_tables_once = PTHREAD_ONCE_INIT;

static void fill_colour_tables(void) {
  for (int s = 0; s < 256; s++) {
    colour_tables[0][s] = (int32_t)((s - 128) * 89849.856);
    colour_tables[1][s] = (int32_t)((s - 128) * -45744.128);
    colour_tables[2][s] = (int32_t)((s - 128) * -22020.096);
    colour_tables[3][s] = (int32_t)((s - 128) * 113508.352);
  }
}

int pgstvideo_initdecoder(pgstvideo_t *v) {
  free_frame_memory(v);
  if (!v->mpeg2) {
    v->prog_seq = 1;
    v->prog_frame = 1;
    v->pict_struct = PGST_FRAME_PICTURE;
    v->frame_pred_frame_dct = 1;
    v->chroma_format = 1;
    v->matrix_coefficients = 5;
  }
  if (v->horizontal_size <= 0 || v->vertical_size <= 0 ||
      v->horizontal_size > MAX_PICTURE_SIDE ||
      v->vertical_size > MAX_PICTURE_SIDE)
    return 1;
  geometry_t g;
  derive_geometry(v, &g);
  v->chroma_format = g.chroma_format;
  v->frame_chroma_format = g.chroma_format;
  v->mb_width = g.mb_width;
  v->mb_height = g.mb_height;
  v->coded_width = g.coded_width;
  v->coded_height = g.coded_height;
  v->chroma_width = g.chroma_width;
  v->chroma_height = g.chroma_height;
  v->blocks_per_macroblock =
      g.chroma_format == 1 ? 6 : (g.chroma_format == 2 ? 8 : 12);

  size_t luma =
      (size_t)v->coded_width * (size_t)(v->coded_height + PGST_PLANE_SPARE);
  size_t chroma =
      (size_t)v->chroma_width * (size_t)(v->chroma_height + PGST_PLANE_SPARE);
  for (int i = 0; i < 3; i++) {
    v->frame_buffer[i] = frame_memory(luma + 2 * chroma, &v->frame_mapped[i]);
    if (!v->frame_buffer[i]) {
      free_frame_memory(v);
      return 1;
    }
  }
  unsigned char **sets[3] = {v->backward_ref, v->forward_ref, v->bframe_buf};
  for (int i = 0; i < 3; i++) {
    sets[i][0] = v->frame_buffer[i];
    sets[i][2] = v->frame_buffer[i] + luma;          /* Cr */
    sets[i][1] = v->frame_buffer[i] + luma + chroma; /* Cb */
  }

  pthread_once(&colour_tables_once, fill_colour_tables);
  v->cr_to_red = colour_tables[0];
  v->cr_to_green = colour_tables[1];
  v->cb_to_green = colour_tables[2];
  v->cb_to_blue = colour_tables[3];
  v->anchor_pending = 0;
  v->decoder_ready = 1;
  return 0;
}

static void delete_struct(pgstvideo_t *v) {
  for (int i = 0; i < v->slice_decoder_count; i++) {
    pgst_delete_slice_decoder(v->slice_decoders[i]);
    free(v->slice_decoders[i]);
  }
  for (int i = 0; i < v->slice_buffer_count; i++) {
    pgst_delete_slice_buffer(v->slice_buffers[i]);
    free(v->slice_buffers[i]);
  }
  pgstbits_delete_stream(v->vstream);
  pthread_mutex_destroy(&v->slice_lock);
  pthread_cond_destroy(&v->picture_cond);
  pthread_cond_destroy(&v->done_cond);
  free(v->column_table);
  free(v->row_table);
  free(v);
}

int pgstvideo_delete(pgstvideo_t *v) {
  if (!v) return 0;
  free_frame_memory(v);
  delete_struct(v);
  return 0;
}

/* Frame counts of an elementary stream from the time codes of its first
 * and last groups of pictures. */
static void count_elementary_frames(pgstvideo_t *v) {
  pgst_vtrack_t *t = v->track;
  pgst_demuxer_t *d = t->demuxer;
  int rate = (int)(v->frame_rate + 0.5);
  pgst_rewind_video(v);
  if (pgstvideo_next_code(v->vstream, 0x1B8)) return;
  pgstbits_getbits(v->vstream, 32);
  pgstvideo_getgophdr(v);
  v->gop_first_frame =
      (v->gop_hour * 3600 + v->gop_minute * 60 + v->gop_second) * rate +
      v->gop_frame;

  pgstdemux_seek_byte(d, pgstdemux_movie_size(d));
  pgstdemux_start_reverse(d);
  int not_found = pgstvideo_prev_code(d, 0x1B8);
  /* forward reads go on from the unit read last: the demultiplexer turns
   * round by itself */
  pgstbits_reset(v->vstream);
  if (not_found) return;
  /* the demultiplexer stands on the code's first byte */
  pgstbits_getbits(v->vstream, 32);
  pgstvideo_getgophdr(v);
  int last = (v->gop_hour * 3600 + v->gop_minute * 60 + v->gop_second) * rate +
             v->gop_frame;
  /* the pictures of the last group: its first has the time code's number */
  int pictures = 0;
  pgstbits_byte_align(v->vstream);
  while (!pgstvideo_next_code(v->vstream, 0x100)) {
    pgstbits_getbits(v->vstream, 32);
    pictures++;
  }
  v->gop_last_frame = last + pictures - 1;
  if (v->gop_last_frame >= v->gop_first_frame)
    t->total_frames = v->gop_last_frame - v->gop_first_frame + 1;
}

pgstvideo_t *pgstvideo_new(pgst_t *file, pgst_vtrack_t *track) {
  pgstvideo_t *v = pgstvideo_allocate_struct(file, track);
  if (!v || !v->vstream) {
    if (v) delete_struct(v);
    return NULL;
  }
  if (!file->seekable) return v;
  pgst_rewind_video(v);
  /* a track that cannot be decoded is left at its start for raw reads */
  if (pgstvideo_get_header(v, 1) || pgstvideo_initdecoder(v)) {
    pgst_rewind_video(v);
    pgstbits_reset(v->vstream);
    return v;
  }
  track->width = v->horizontal_size;
  track->height = v->vertical_size;
  track->frame_rate = v->frame_rate;

  if (track->frame_offsets && track->total_frame_offsets > 0)
    track->total_frames = track->total_frame_offsets;
  else if (file->is_video_stream)
    count_elementary_frames(v);
  v->total_frames = track->total_frames;
  v->repeat_count = 0;
  pgst_rewind_video(v);
  pgstvideo_get_firstframe(v);
  return v;
}

int pgstvideo_get_firstframe(pgstvideo_t *v) {
  v->repeat_count = 0;
  v->current_repeat = 0;
  return pgstvideo_read_frame_backend(v, 0);
}

int pgstvideo_getpicture(pgstvideo_t *v, int framenum) {
  if (v->pict_struct == PGST_FRAME_PICTURE && v->second_field)
    v->second_field = 0;
  if (!v->mpeg2) {
    v->repeat_count = 0;
    v->current_repeat = 0;
  }
  /* a stream that changes its size gets new frame memory */
  if (!geometry_matches(v) && pgstvideo_initdecoder(v)) return 1;
  pgstvideo_allocate_decoders(v);

  int field_picture = v->pict_struct != PGST_FRAME_PICTURE;
  if (v->pict_type == PGST_B_TYPE) {
    memcpy(v->current_base, v->bframe_buf, sizeof(v->current_base));
  } else {
    if (!v->second_field && !v->current_repeat) {
      unsigned char *t[3];
      memcpy(t, v->forward_ref, sizeof(t));
      memcpy(v->forward_ref, v->backward_ref, sizeof(t));
      memcpy(v->backward_ref, t, sizeof(t));
      v->anchor_pending = 1;
    }
    memcpy(v->current_base, v->backward_ref, sizeof(v->current_base));
  }
  memcpy(v->current_frame, v->current_base, sizeof(v->current_frame));
  if (v->pict_struct == PGST_BOTTOM_FIELD) {
    v->current_frame[0] += v->coded_width;
    v->current_frame[1] += v->chroma_width;
    v->current_frame[2] += v->chroma_width;
  }

  int skip = v->current_repeat != 0 ||
             (v->skip_bframes > 0 && v->pict_type == PGST_B_TYPE &&
              v->repeat_count < 100 * v->skip_bframes + 100);
  if (!skip) pgstvideo_get_macroblocks(v);

  memset(v->output_src, 0, sizeof(v->output_src));
  if (framenum >= 0) {
    if (field_picture && !v->second_field) {
      pgstvideo_display_second_field(v);
    } else if (v->pict_type == PGST_B_TYPE) {
      memcpy(v->output_src, v->bframe_buf, sizeof(v->output_src));
    } else {
      memcpy(v->output_src, v->forward_ref, sizeof(v->output_src));
    }
  }
  if (v->mpeg2) v->current_repeat += 100;
  if (field_picture) v->second_field = !v->second_field;
  return 0;
}

int pgstvideo_read_frame_backend(pgstvideo_t *v, int skip_bframes) {
  if (!v->decoder_ready) return 1;
  memset(v->output_src, 0, sizeof(v->output_src));
  int result = 0;
  for (;;) {
    result = pgstvideo_get_header(v, 0);
    v->skip_bframes = skip_bframes;
    if (result) {
      /* end of data: the last anchor picture has not been shown yet */
      if (v->anchor_pending && v->next_frame >= 0 && !v->second_field) {
        memcpy(v->output_src, v->backward_ref, sizeof(v->output_src));
        v->anchor_pending = 0;
        result = 0;
      }
      break;
    }
    if (pgstvideo_getpicture(v, v->next_frame)) {
      result = 1;
      break;
    }
    /* a frame is complete after a frame picture or the second of two
     * fields, in either field order */
    if (v->pict_struct == PGST_FRAME_PICTURE || !v->second_field) break;
    if (pgstvideo_data_end(v) && v->vstream->bit_number < 32) break;
  }
  if (!result) {
    v->last_frame_read = v->next_frame;
    v->next_frame++;
  }
  return result;
}

int32_t *pgstvideo_get_scaletable(int input_size, int output_size) {
  if (output_size <= 0) return NULL;
  int32_t *t = (int32_t *)malloc(sizeof(int32_t) * (size_t)output_size);
  if (!t) return NULL;
  long double scale = (long double)input_size / output_size;
  for (int i = 0; i < output_size; i++) t[i] = (int32_t)(scale * i);
  return t;
}

/* Stores the request's rectangle and rebuilds the scale tables when it
 * changed. */
static void set_request(pgstvideo_t *v, int in_x, int in_y, int in_w, int in_h,
                        int out_w, int out_h) {
  if (v->in_x != in_x || v->in_y != in_y || v->in_w != in_w ||
      v->in_h != in_h || v->out_w != out_w || v->out_h != out_h) {
    free(v->column_table);
    free(v->row_table);
    v->column_table = v->row_table = NULL;
  }
  v->in_x = in_x;
  v->in_y = in_y;
  v->in_w = in_w;
  v->in_h = in_h;
  v->out_w = out_w;
  v->out_h = out_h;
  if (!v->column_table) v->column_table = pgstvideo_get_scaletable(in_w, out_w);
  if (!v->row_table) v->row_table = pgstvideo_get_scaletable(in_h, out_h);
}

/* The frame wanted by the next read. */
static int wanted_frame(pgstvideo_t *v) {
  return v->pending_frame >= 0 ? v->pending_frame : v->next_frame;
}

/* The wanted frame's planes from the track's cache; 1 when they are there.
 * The request then moves on by one frame. */
static int take_cached(pgstvideo_t *v, unsigned char *planes[3]) {
  int wanted = wanted_frame(v);
  if (!v->track->cache ||
      !pgst_cache_get_frame(v->track->cache, wanted, &planes[0], &planes[1],
                            &planes[2]))
    return 0;
  if (wanted == v->next_frame)
    v->next_frame = wanted + 1;
  else if (wanted == v->pending_frame)
    v->pending_frame = wanted + 1;
  return 1;
}

/* Delivers the wanted frame from the cache; 1 when it was there. */
static int read_cached(pgstvideo_t *v) {
  unsigned char *planes[3], *saved[3];
  if (!take_cached(v, planes)) return 0;
  memcpy(saved, v->output_src, sizeof(saved));
  memcpy(v->output_src, planes, sizeof(planes));
  pgstvideo_present_frame(v);
  memcpy(v->output_src, saved, sizeof(saved));
  return 1;
}

/* The second case of a read: the frame read last is wanted again. */
static int repeat_last(pgstvideo_t *v) {
  if (v->pending_frame >= 0 && v->last_frame_read >= 0 &&
      v->pending_frame == v->last_frame_read) {
    v->next_frame = v->pending_frame + 1;
    v->last_frame_read = v->pending_frame;
    v->pending_frame = -1;
    return 1;
  }
  return 0;
}

static int decode_next(pgstvideo_t *v) {
  int result = pgstvideo_seek(v);
  if (!result) result = pgstvideo_read_frame_backend(v, 0);
  if (!result && v->output_src[0]) pgst_decode_subtitle(v);
  return result;
}

int pgstvideo_read_frame(pgstvideo_t *v, unsigned char **output_rows, int in_x,
                         int in_y, int in_w, int in_h, int out_w, int out_h,
                         int color_model) {
  if (!v->decoder_ready) return 1;
  v->output_rows = output_rows;
  v->color_model = color_model;
  v->yuv_request = 0;
  set_request(v, in_x, in_y, in_w, in_h, out_w, out_h);
  if (read_cached(v)) return 0;
  int result = repeat_last(v) ? 0 : decode_next(v);
  if (!result && v->output_src[0]) pgstvideo_present_frame(v);
  return result;
}

int pgstvideo_read_yuvframe(pgstvideo_t *v, char *y_output, char *u_output,
                            char *v_output, int in_x, int in_y, int in_w,
                            int in_h) {
  if (!v->decoder_ready) return 1;
  v->y_out = (unsigned char *)y_output;
  v->u_out = (unsigned char *)u_output;
  v->v_out = (unsigned char *)v_output;
  v->in_x = in_x;
  v->in_y = in_y;
  v->in_w = in_w;
  v->in_h = in_h;
  v->yuv_request = 1;
  int result = 0;
  if (!read_cached(v)) {
    result = decode_next(v);
    if (!result && v->output_src[0]) pgstvideo_present_frame(v);
  }
  v->yuv_request = 0;
  v->pending_byte = -1;
  return result;
}

int pgstvideo_read_yuvframe_ptr(pgstvideo_t *v, char **y_output,
                                char **u_output, char **v_output) {
  *y_output = *u_output = *v_output = NULL;
  if (!v->decoder_ready) return 1;
  v->yuv_request = 1;
  int result = 0;
  unsigned char *planes[3];
  if (take_cached(v, planes)) {
    *y_output = (char *)planes[0];
    *u_output = (char *)planes[1];
    *v_output = (char *)planes[2];
  } else {
    result = repeat_last(v) ? 0 : decode_next(v);
    if (!result && v->output_src[0]) {
      *y_output = (char *)v->output_src[0];
      *u_output = (char *)v->output_src[1];
      *v_output = (char *)v->output_src[2];
    }
  }
  v->yuv_request = 0;
  v->pending_byte = -1;
  return result;
}

int pgstvideo_match_refframes(pgstvideo_t *v) {
  if (!v->decoder_ready) return 0;
  for (int i = 0; i < 3; i++) {
    size_t width = i == 0 ? (size_t)v->coded_width : (size_t)v->chroma_width;
    size_t rows =
        (i == 0 ? (size_t)v->coded_height : (size_t)v->chroma_height) + 32;
    if (v->current_base[i] == v->backward_ref[i])
      memcpy(v->forward_ref[i], v->current_base[i], width * rows);
    else
      memcpy(v->backward_ref[i], v->forward_ref[i], width * rows);
  }
  return 0;
}

int pgstvideo_colormodel(pgstvideo_t *v) {
  return v->chroma_format == 2 ? 13 : 12;
}

int pgstvideo_set_cpus(pgstvideo_t *v, int cpus) { return 0; }

int pgstvideo_read_raw(pgstvideo_t *v, unsigned char *output, int32_t *size,
                       int32_t max_size) {
  *size = 0;
  uint32_t window = 0xFFFFFFFFu;
  pgst_bits_t *bits = v->vstream;
  while (*size < max_size && !pgstvideo_data_end(v)) {
    unsigned c = pgstbits_getbits(bits, 8);
    output[(*size)++] = (unsigned char)c;
    window = (window << 8) | c;
    if (window == 0x000001B7u || window == 0x00000100u) break;
  }
  return pgstdemux_eof(bits->demuxer);
}

int pgstvideo_dump(pgstvideo_t *v) {
  printf("pgstvideo_dump 1\n");
  printf(" *** sequence extension 1\n");
  printf("prog_seq=%d\n", v->prog_seq);
  printf(" *** picture header 1\n");
  printf("pict_type=%d field_sequence=%d\n", v->pict_type, v->field_sequence);
  printf(" *** picture coding extension 1\n");
  printf("field_sequence=%d repeatfirst=%d prog_frame=%d pict_struct=%d\n",
         v->field_sequence, v->repeatfirst, v->prog_frame, v->pict_struct);
  return 0;
}

int pgst_mmx_test(void) {
  FILE *f = fopen("/proc/cpuinfo", "r");
  if (!f) {
    fprintf(stderr, "pgst_mmx_test: failed to open /proc/cpuinfo\n");
    return 0;
  }
  char line[4096];
  int result = 0;
  while (fgets(line, sizeof(line), f)) {
    if (strncasecmp(line, "flags", 5)) continue;
    result = strstr(line, "mmx") != NULL;
    break;
  }
  fclose(f);
  return result;
}

void *memcpy_fast(void *dst, const void *src, int64_t len) {
  return memcpy(dst, src, (size_t)len);
}

int64_t pgstvideo_memory_usage(pgstvideo_t *v) {
  return v->track->cache ? pgst_cache_usage(v->track->cache) : 0;
}
