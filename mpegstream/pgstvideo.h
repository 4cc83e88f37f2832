/* MPEG-1 and MPEG-2 video decoder of a video track: the decoder object and
 * its frame reads, the header parser, the slice decoder threads, block
 * decoding with the inverse transform, motion compensation and the frame
 * output in the library's colour models. */
#ifndef PGST_PGSTVIDEO_H
#define PGST_PGSTVIDEO_H

#include <pthread.h>
#include <semaphore.h>
#include <stddef.h>
#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Slices and slice decoder threads one decoder keeps. */
#define PGST_MAX_SLICES 256
#define PGST_MAX_CPUS 256
/* Spare rows below every plane of a frame buffer. */
#define PGST_PLANE_SPARE 48

/* Picture coding types. */
enum { PGST_I_TYPE = 1, PGST_P_TYPE = 2, PGST_B_TYPE = 3, PGST_D_TYPE = 4 };
/* Picture structures. */
enum { PGST_TOP_FIELD = 1, PGST_BOTTOM_FIELD = 2, PGST_FRAME_PICTURE = 3 };
/* Macroblock type bits. */
enum {
  PGST_MB_INTRA = 1,
  PGST_MB_PATTERN = 2,
  PGST_MB_BACKWARD = 4,
  PGST_MB_FORWARD = 8,
  PGST_MB_QUANT = 16,
  PGST_MB_WEIGHT = 32,
  PGST_MB_CLASS4 = 64
};
/* Motion types; 2 is frame motion in frame pictures and 16x8 in fields. */
enum {
  PGST_MC_FIELD = 1,
  PGST_MC_FRAME = 2,
  PGST_MC_16X8 = 2,
  PGST_MC_DMV = 3
};
/* Scalable modes (the stream's value plus one). */
enum {
  PGST_SC_NONE = 0,
  PGST_SC_DP = 1,
  PGST_SC_SPAT = 2,
  PGST_SC_SNR = 3,
  PGST_SC_TEMP = 4
};

/* Library colour models. */
enum {
  PGST_BGR888 = 0,
  PGST_BGRA8888 = 1,
  PGST_RGB565 = 2,
  PGST_RGB888 = 3,
  PGST_RGBA8888 = 4,
  PGST_RGBA16161616 = 5,
  PGST_EXPANDED_BGR888 = 7,
  PGST_EXPANDED_BGRA8888 = 8,
  PGST_EXPANDED_RGB888 = 9,
  PGST_EXPANDED_RGBA8888 = 10,
  PGST_EXPANDED_RGB565 = 11,
  PGST_YUV420P = 12,
  PGST_YUV422P = 13
};

/* The bytes of one slice, from its start code to the next start code. */
typedef struct {
  unsigned char *bytes;
  int32_t filled;
  int32_t capacity;
  int32_t read_pos;
  uint64_t bit_word; /* unread bits, the next one in the top bit */
  int32_t bits_left; /* valid bits in bit_word */
  /* The macroblocks the slice may reach, first_mb up to end_mb: on the
   * slice threads a slice stops before the first macroblock of the next
   * one, so that no two threads write the same macroblock, and sets
   * left_at to the macroblock where it left that range (-1 while it keeps
   * to it). Macroblocks before write_from are decoded but not written:
   * they were written by an earlier decode of the slice. */
  int32_t first_mb;
  int32_t end_mb;
  int32_t write_from;
  int32_t left_at;
} pgst_slice_buffer_t;

/* One slice decoder and the state of the slice it decodes. The first
 * decoder of a video decoder is the caller's; each further one has a
 * thread of its own. */
typedef struct {
  pgstvideo_t *video;
  pgst_slice_buffer_t *slice;
  int32_t syntax_error;
  int32_t stop;
  int32_t quantiser_scale;
  int32_t priority_breakpoint;
  int32_t dc_pred[3];
  int16_t blocks[12][64];
  /* per block: 1 when a coefficient other than the DC one was read */
  int32_t block_ac[12];
  /* the slice is read by the plain code readers (pgst_set_plain(1)) */
  int32_t plain_vlc;
  /* Quantiser step times weight by scan position, and the coefficient at
   * each position, for the fast reader: one set each for intra and
   * non-intra, luminance and chrominance blocks, with the quantiser,
   * matrix and scan they were made from. */
  struct {
    const int32_t *matrix;
    const unsigned char *scan;
    int32_t q;
    int32_t step[64];
    uint8_t coefficient[64]; /* right after step: one pointer reaches both */
  } steps[4];
  pthread_t thread;
  int32_t running;
} pgst_slice_decoder_t;

/* In slices_ready: every slice of the picture is collected. */
#define PGST_SLICES_FINAL 0x80000000u

struct pgstvideo_s {
  pgst_t *file;
  pgst_vtrack_t *track;
  pgst_bits_t *vstream;
  int32_t decoder_ready;

  /* output request */
  unsigned char **output_rows;
  int32_t in_x, in_y, in_w, in_h, out_w, out_h;
  int32_t row_span;
  int32_t *column_table;
  int32_t *row_table;
  int32_t color_model;
  int32_t yuv_request;
  unsigned char *y_out, *u_out, *v_out;

  /* slice machinery */
  pgst_slice_decoder_t *slice_decoders[PGST_MAX_CPUS];
  int32_t slice_decoder_count;
  pgst_slice_buffer_t *slice_buffers[PGST_MAX_SLICES];
  int32_t slices_in_picture;
  int32_t slice_buffer_count;
  /* Handing out the slices of a picture: the caller publishes each slice
   * as soon as it is collected, and every decoder takes the next one by a
   * ticket. Both words carry the picture's serial number in their top 32
   * bits, so that a ticket drawn as a picture ends is known to be void. */
  uint64_t slice_tickets; /* serial << 32 | the next slice to take */
  uint64_t slices_ready;  /* serial << 32 | slices collected | FINAL */
  int32_t slices_done;    /* slices of the picture decoded */
  uint32_t picture_serial;
  pthread_mutex_t slice_lock;
  pthread_cond_t picture_cond; /* decoder threads wait here for a picture */
  pthread_cond_t done_cond;    /* the caller waits here for its last slice */
  int32_t idle_decoders;       /* threads waiting on picture_cond */
  int32_t caller_waiting;      /* the caller waits on done_cond */

  /* position */
  int32_t total_frames;
  int64_t pending_byte;
  int32_t pending_frame;
  int32_t next_frame;
  int32_t last_frame_read;
  /* an anchor picture was decoded and has not been output yet */
  int32_t anchor_pending;

  /* GOP state */
  int32_t seen_sequence_header;
  int32_t bitrate;
  int32_t gop_hour, gop_minute, gop_second, gop_frame;
  int32_t has_gop_headers;
  int32_t gop_first_frame;
  int32_t gop_last_frame;

  /* frame memory: three buffers, and plane triples Y, Cb, Cr */
  unsigned char *frame_buffer[3];
  /* length of each frame buffer's own mapping, 0 when it is heap memory */
  size_t frame_mapped[3];
  unsigned char *forward_ref[3];
  unsigned char *backward_ref[3];
  unsigned char *bframe_buf[3];
  unsigned char *current_frame[3];
  unsigned char *output_src[3];
  /* the planes of the picture being decoded before the bottom-field shift */
  unsigned char *current_base[3];
  const unsigned char *scan_zigzag;
  const unsigned char *scan_alternate;

  /* sizes */
  int32_t horizontal_size, vertical_size;
  int32_t mb_width, mb_height;
  int32_t coded_width, coded_height;
  int32_t chroma_format;
  int32_t chroma_width, chroma_height;
  /* the chroma format the frame memory was made for; a later header can
   * change chroma_format before the next picture gets new frame memory */
  int32_t frame_chroma_format;
  int32_t blocks_per_macroblock;

  /* sequence header and extensions */
  int32_t mpeg2;
  int32_t frame_rate_code;
  int32_t aspect_ratio_code;
  double frame_rate;
  int32_t prog_seq;
  int32_t scalable_mode;
  int32_t matrix_coefficients;
  int32_t llw, llh, hm, hn, vm, vn;
  int32_t intra_matrix[64];
  int32_t non_intra_matrix[64];
  int32_t chroma_intra_matrix[64];
  int32_t chroma_non_intra_matrix[64];

  /* picture header and extensions */
  int32_t pict_type;
  int32_t full_pel_forward_vector, full_pel_backward_vector;
  int32_t forward_r_size, backward_r_size;
  int32_t h_forward_r_size, v_forward_r_size;
  int32_t h_backward_r_size, v_backward_r_size;
  int32_t intra_dc_precision;
  int32_t pict_struct;
  int32_t top_field_first;
  int32_t frame_pred_frame_dct;
  int32_t concealment_motion_vectors;
  int32_t q_scale_type;
  int32_t intra_vlc_format;
  int32_t alternate_scan;
  int32_t repeatfirst;
  int32_t prog_frame;
  int32_t field_sequence;
  int32_t has_spatial_extension;
  int32_t stwc_table_index;
  int32_t lltempref, llx0, lly0, llprog_frame, llfieldsel;

  int32_t repeat_count;
  int32_t current_repeat;
  int32_t second_field;
  int32_t skip_bframes;
  /* anchor pictures decoded since the last jump of a frame seek, counted
   * from its first I picture (2 means both references are trustworthy) */
  int32_t anchors_since_jump;

  /* colour conversion tables, shared by every decoder */
  const int32_t *cr_to_red;
  const int32_t *cr_to_green;
  const int32_t *cb_to_green;
  const int32_t *cb_to_blue;

  /* subtitle overlay copies */
  unsigned char *subtitle_frame[3];
};

/* Exported tables. */
extern const unsigned char pgst_zig_zag_scan_nommx[64];
extern const unsigned char pgst_alternate_scan_nommx[64];
extern const unsigned char pgst_default_intra_quantizer_matrix[64];
extern const unsigned char pgst_non_linear_mquant_table[32];
extern const double pgst_frame_rate_table[16];
extern unsigned char pgst_luma_expand[256];

/* Object and frame interface */
pgstvideo_t *pgstvideo_new(pgst_t *file, pgst_vtrack_t *track);
pgstvideo_t *pgstvideo_allocate_struct(pgst_t *file, pgst_vtrack_t *track);
int pgstvideo_initdecoder(pgstvideo_t *video);
int pgstvideo_delete(pgstvideo_t *video);
int pgstvideo_read_frame(pgstvideo_t *video, unsigned char **output_rows,
                         int in_x, int in_y, int in_w, int in_h, int out_w,
                         int out_h, int color_model);
int pgstvideo_read_yuvframe(pgstvideo_t *video, char *y_output, char *u_output,
                            char *v_output, int in_x, int in_y, int in_w,
                            int in_h);
int pgstvideo_read_yuvframe_ptr(pgstvideo_t *video, char **y_output,
                                char **u_output, char **v_output);
int pgstvideo_read_frame_backend(pgstvideo_t *video, int skip_bframes);
int pgstvideo_get_firstframe(pgstvideo_t *video);
int pgstvideo_getpicture(pgstvideo_t *video, int framenum);
int32_t *pgstvideo_get_scaletable(int input_size, int output_size);
int pgstvideo_colormodel(pgstvideo_t *video);
/* Copies the picture being decoded over the other reference frame when it
 * is the backward one, else the forward frame over the backward one. */
int pgstvideo_match_refframes(pgstvideo_t *video);
int pgstvideo_set_cpus(pgstvideo_t *video, int cpus);
int pgstvideo_set_mmx(pgstvideo_t *video, int use_mmx);
int pgstvideo_init_scantables(pgstvideo_t *video);
int pgstvideo_read_raw(pgstvideo_t *video, unsigned char *output, int32_t *size,
                       int32_t max_size);
int pgstvideo_dump(pgstvideo_t *video);
int pgst_mmx_test(void);
void *memcpy_fast(void *dst, const void *src, int64_t len);
int64_t pgstvideo_memory_usage(pgstvideo_t *video);
/* 1 when the track's data is used up: no packet left and no byte unread. */
int pgstvideo_data_end(pgstvideo_t *video);

/* Seeking requests and start code searches */
int pgstvideo_seek(pgstvideo_t *video);
int pgstvideo_seek_frame(pgstvideo_t *video, int64_t frame);
int pgstvideo_seek_byte(pgstvideo_t *video, int64_t byte);
int pgstvideo_drop_frames(pgstvideo_t *video, int64_t frames);
int pgstvideo_previous_frame(pgstvideo_t *video);
int pgst_rewind_video(pgstvideo_t *video);
int pgstvideo_next_code(pgst_bits_t *stream, uint32_t code);
int pgstvideo_prev_code(pgst_demuxer_t *demuxer, uint32_t code);
void pgstvideo_toc_error(void);

/* Headers and extensions */
uint32_t pgstbits_next_startcode(pgst_bits_t *stream);
int pgstvideo_get_header(pgstvideo_t *video, int first_read);
int pgstvideo_getseqhdr(pgstvideo_t *video);
int pgstvideo_getgophdr(pgstvideo_t *video);
int pgstvideo_getpicturehdr(pgstvideo_t *video);
int pgstvideo_ext_user_data(pgstvideo_t *video);
int pgstvideo_sequence_extension(pgstvideo_t *video);
int pgstvideo_sequence_display_extension(pgstvideo_t *video);
int pgstvideo_quant_matrix_extension(pgstvideo_t *video);
int pgstvideo_sequence_scalable_extension(pgstvideo_t *video);
int pgstvideo_picture_display_extension(pgstvideo_t *video);
int pgstvideo_picture_coding_extension(pgstvideo_t *video);
int pgstvideo_picture_spatial_scalable_extension(pgstvideo_t *video);
int pgstvideo_picture_temporal_scalable_extension(pgstvideo_t *video);

/* Slices and macroblocks */
int pgstvideo_allocate_decoders(pgstvideo_t *video);
int pgst_new_slice_decoder(pgstvideo_t *video, pgst_slice_decoder_t *decoder);
int pgst_delete_slice_decoder(pgst_slice_decoder_t *decoder);
int pgst_new_slice_buffer(pgst_slice_buffer_t *buffer);
int pgst_expand_slice_buffer(pgst_slice_buffer_t *buffer);
int pgst_delete_slice_buffer(pgst_slice_buffer_t *buffer);
int pgstvideo_get_macroblocks(pgstvideo_t *video);
int pgst_decode_slice(pgst_slice_decoder_t *decoder);
int pgstvideo_clearblock(pgst_slice_decoder_t *decoder, int first, int count);

/* Blocks and the inverse transform */
void pgstvideo_idct_conversion(int16_t *block);
/* Transforms BLOCK and stores it (INTRA, offset by 128) or adds it to the
 * prediction at DST, rows STRIDE apart, clipped to 0..255; BLOCK is left
 * transformed or untouched. */
void pgstvideo_idct_put(int16_t *block, unsigned char *dst, int stride,
                        int intra);
/* The same for a block whose transform is VALUE everywhere. */
void pgstvideo_flat_put(int value, unsigned char *dst, int stride, int intra);
/* Half-sample prediction of a W (8 or 16) by H block from S into D: rows LX2
 * apart, the row below a row LX on; XH and YH the half-sample offsets; AVG
 * averages with what D holds. */
void pgstvideo_predict_block(const unsigned char *s, unsigned char *d, int lx,
                             int lx2, int w, int h, int xh, int yh, int avg);

/* Output */
int pgstvideo_init_output(void);
int pgstvideo_present_frame(pgstvideo_t *video);
int pgstvideo_ditherframe(pgstvideo_t *video, unsigned char *y,
                          unsigned char *u, unsigned char *v,
                          unsigned char **output_rows);
int pgstvideo_dithertop(pgstvideo_t *video, unsigned char *y, unsigned char *u,
                        unsigned char *v);
int pgstvideo_ditherframe444(pgstvideo_t *video);
int pgstvideo_dithertop444(pgstvideo_t *video);
int pgstvideo_ditherbot(pgstvideo_t *video);
int pgstvideo_ditherbot444(pgstvideo_t *video);
int pgstvideo_display_second_field(pgstvideo_t *video);

#ifdef __cplusplus
}
#endif

#endif
