/* Video headers: start code search, sequence, group-of-pictures and picture
 * headers, and the extensions that follow them. */
#include <stdio.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstvideo.h"

/* The codes include the 00 00 01 prefix, so they compare directly with the 32 bits
   pgstbits_next_startcode returns. */
#define PICTURE_START_CODE 0x100
#define SLICE_MIN_START 0x101
#define SLICE_MAX_START 0x1AF
#define USER_START_CODE 0x1B2
#define SEQUENCE_HEADER_CODE 0x1B3
#define EXT_START_CODE 0x1B5
#define SEQUENCE_END_CODE 0x1B7
#define GOP_START_CODE 0x1B8

/* Indexed by scan position and giving row * 8 + column: entry 2 is 8, the first coefficient of the
   second row. read_matrix also relies on it to place the matrix bytes. */
const unsigned char pgst_zig_zag_scan_nommx[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const unsigned char pgst_alternate_scan_nommx[64] = {
    0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
    41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
    51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
    53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

/* Kept in natural order, so pgstvideo_getseqhdr copies it entry by entry without going through the
   scan. */
const unsigned char pgst_default_intra_quantizer_matrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

/* Indexed by a 5-bit code. The steps widen from 1 to 2, 4 and 8 after entries 8, 16 and 24: code 9
   gives 10, code 17 gives 28 and code 31 gives 112. */
const unsigned char pgst_non_linear_mquant_table[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

/* Sixteen entries cover every value of the 4-bit code, so the lookup needs no range check. Codes
   0, 14 and 15 yield a rate of 0, which a division by the rate has to allow for. */
const double pgst_frame_rate_table[16] = {0,
                                          24000.0 / 1001,
                                          24,
                                          25,
                                          30000.0 / 1001,
                                          30,
                                          50,
                                          60000.0 / 1001,
                                          60,
                                          1,
                                          5,
                                          10,
                                          12,
                                          15,
                                          0,
                                          0};

static inline uint32_t getbits(pgstvideo_t *v, int n) {
  return pgstbits_getbits(v->vstream, n);
}

/* With three bytes unread that start no code, moves the window over the
 * bytes of the current packet that cannot start one, to the state taking
 * them a byte at a time would leave: the window on the first code's three
 * bytes, or on the packet's last three. 1 when it moved. */
static int skip_to_candidate(pgst_bits_t *stream) {
  pgst_demuxer_t *d = stream->demuxer;
  /* The shortcut works on the packet buffer directly, so it declines when input_ptr is set, when
     the window does not hold exactly 24 unread bits or when no packet byte is left. The caller
     then moves on by one byte through the ordinary reader. */
  if (stream->input_ptr || stream->bit_number != 24 || d->data_position < 0 ||
      d->data_position >= d->data_size)
    return 0;
  const unsigned char *buf = d->data_buffer;
  int32_t p = d->data_position, size = d->data_size, k = size - 1;
  /* The last two unread bytes can be the zeros of a code whose 1 is the first byte of the packet
     remainder. The oldest of the three matters no more, as the caller has already seen that the
     three form no prefix. */
  unsigned b1 = (stream->bfr >> 8) & 0xFF, b2 = stream->bfr & 0xFF;
  /* the code's last byte is a 1 behind two zeros, the unread bytes before
   * the packet's position included */
  for (int32_t at = p; at < size;) {
    const unsigned char *one =
        (const unsigned char *)memchr(buf + at, 1, (size_t)(size - at));
    if (!one) break;
    int32_t i = (int32_t)(one - buf);
    /* For i == p both preceding bytes come from the window (b2, then b1); for i == p + 1 only the
       second one does, and it is b2. With 00 00 in b1 and b2 and buf[p] equal to 1, the code is
       found at i == p. */
    unsigned before1 = i - 1 >= p ? buf[i - 1] : b2;
    unsigned before2 = i - 2 >= p ? buf[i - 2] : (i - 2 == p - 1 ? b2 : b1);
    if (!before1 && !before2) {
      k = i;
      break;
    }
    /* This 1 ends no prefix, so the search resumes just behind it; k stays on the last packet byte
       unless a real prefix turns up. */
    at = i + 1;
  }
  /* bytes p..k are loaded and as many taken: the window keeps three */
  int32_t loaded = k - p + 1;
  /* bfr holds four bytes, so after a long jump only the last four are shifted in; older ones would
     be pushed out anyway. */
  for (int32_t i = loaded > 4 ? k - 3 : p; i <= k; i++)
    stream->bfr = (stream->bfr << 8) | buf[i];
  /* bit_number stays at 24 because as many bytes are taken as loaded; only the count of bits held
     grows, up to the 32 the word has room for. */
  stream->bfr_size =
      stream->bfr_size + 8 * loaded > 32 ? 32 : stream->bfr_size + 8 * loaded;
  d->data_position = k + 1;
  d->next_char = buf[k];
  /* k is never below p, so at least one byte was consumed and the caller's loop makes progress. */
  return 1;
}

/* Returns the whole 32-bit code without consuming it, or 0xFFFFFFFF when none is left. A caller
   that accepts the code has to read its 32 bits, or the next search returns the same one.
   Alignment and scanning also step over whatever a header parser left unread. */
uint32_t pgstbits_next_startcode(pgst_bits_t *stream) {
  pgstbits_byte_align(stream);
  pgst_demuxer_t *d = stream->demuxer;
  for (;;) {
    /* with fewer than three bytes held and nothing left to load, there is
     * no start code */
    if (stream->bit_number < 24 && (pgstdemux_eof(d) || d->error_flag) &&
        d->data_position >= d->data_size)
      return 0xFFFFFFFFu;
    if (pgstbits_showbits(stream, 24) == 1) {
      /* The prefix is there but its fourth byte can't be loaded any more, so the truncated code
         counts as end of data. */
      if (stream->bit_number < 32 && pgstdemux_eof(d) &&
          d->data_position >= d->data_size)
        return 0xFFFFFFFFu;
      return pgstbits_showbits(stream, 32);
    }
    if (skip_to_candidate(stream)) continue;
    /* Drops one byte the slow way. This carries the search across a packet boundary, and brings a
       window of 32 unread bits down to the 24 that skip_to_candidate needs. */
    pgstbits_getbits(stream, 8);
  }
}

/* Reads 64 bytes in zig-zag order into a matrix in natural order. */
static void read_matrix(pgstvideo_t *v, int32_t *matrix) {
  /* The third byte read, i == 2, lands at index 8. The zig-zag order applies here even when the
     pictures use the alternate scan. */
  for (int i = 0; i < 64; i++)
    matrix[pgst_zig_zag_scan_nommx[i]] = (int32_t)getbits(v, 8);
}

/* Only the low 12 bits of each size are here; pgstvideo_sequence_extension adds the upper two.
   Every sequence header sets all four matrices anew, so matrices from an earlier quant matrix
   extension do not outlive it. */
int pgstvideo_getseqhdr(pgstvideo_t *v) {
  v->horizontal_size = (int32_t)getbits(v, 12);
  v->vertical_size = (int32_t)getbits(v, 12);
  v->aspect_ratio_code = (int32_t)getbits(v, 4);
  v->frame_rate_code = (int32_t)getbits(v, 4);
  v->bitrate = (int32_t)getbits(v, 18);
  getbits(v, 1);  /* marker */
  getbits(v, 10); /* vbv buffer size */
  getbits(v, 1);  /* constrained parameters */
  v->frame_rate = pgst_frame_rate_table[v->frame_rate_code];
  if (getbits(v, 1)) {
    read_matrix(v, v->intra_matrix);
  } else {
    for (int i = 0; i < 64; i++)
      v->intra_matrix[i] = pgst_default_intra_quantizer_matrix[i];
  }
  if (getbits(v, 1)) {
    read_matrix(v, v->non_intra_matrix);
  } else {
    for (int i = 0; i < 64; i++) v->non_intra_matrix[i] = 16;
  }
  /* Chrominance starts out with the luminance matrices, so this has to follow both loads above. */
  memcpy(v->chroma_intra_matrix, v->intra_matrix, sizeof(v->intra_matrix));
  memcpy(v->chroma_non_intra_matrix, v->non_intra_matrix,
         sizeof(v->non_intra_matrix));
  return 0;
}

int pgstvideo_getgophdr(pgstvideo_t *v) {
  v->has_gop_headers = 1;
  getbits(v, 1); /* drop frame */
  v->gop_hour = (int32_t)getbits(v, 5);
  v->gop_minute = (int32_t)getbits(v, 6);
  getbits(v, 1);
  v->gop_second = (int32_t)getbits(v, 6);
  v->gop_frame = (int32_t)getbits(v, 6);
  getbits(v, 1); /* closed gop */
  getbits(v, 1); /* broken link */
  return v->vstream->demuxer->error_flag;
}

int pgstvideo_getpicturehdr(pgstvideo_t *v) {
  /* Cleared for each picture, so that it is set only when a spatial scalable extension follows
     this very header. */
  v->has_spatial_extension = 0;
  getbits(v, 10); /* temporal reference */
  v->pict_type = (int32_t)getbits(v, 3);
  getbits(v, 16); /* vbv delay */
  if (v->pict_type == PGST_P_TYPE || v->pict_type == PGST_B_TYPE) {
    v->full_pel_forward_vector = (int32_t)getbits(v, 1);
    v->forward_r_size = (int32_t)getbits(v, 3) - 1;
  }
  if (v->pict_type == PGST_B_TYPE) {
    v->full_pel_backward_vector = (int32_t)getbits(v, 1);
    v->backward_r_size = (int32_t)getbits(v, 3) - 1;
  }
  while (getbits(v, 1) && !pgstvideo_data_end(v)) getbits(v, 8);
  return 0;
}

int pgstvideo_sequence_extension(pgstvideo_t *v) {
  v->mpeg2 = 1;
  /* Resets the mode, which a sequence scalable extension coming after this one can then set. */
  v->scalable_mode = PGST_SC_NONE;
  getbits(v, 8); /* profile and level */
  v->prog_seq = (int32_t)getbits(v, 1);
  v->chroma_format = (int32_t)getbits(v, 2);
  int h_ext = (int32_t)getbits(v, 2);
  int v_ext = (int32_t)getbits(v, 2);
  getbits(v, 12); /* bit rate extension */
  getbits(v, 1);
  getbits(v, 8); /* vbv buffer size extension */
  getbits(v, 1); /* low delay */
  getbits(v, 2);
  getbits(v, 5); /* frame rate extension */
  /* The mask keeps the header's 12 bits, so a repeated extension replaces the upper bits instead
     of piling up. Low bits of 904 with an extension of 1 give 904 + 4096 = 5000. */
  v->horizontal_size = (v->horizontal_size & 0xFFF) | (h_ext << 12);
  v->vertical_size = (v->vertical_size & 0xFFF) | (v_ext << 12);
  return 0;
}

int pgstvideo_sequence_display_extension(pgstvideo_t *v) {
  getbits(v, 3); /* video format */
  if (getbits(v, 1)) {
    getbits(v, 8);
    getbits(v, 8);
    v->matrix_coefficients = (int32_t)getbits(v, 8);
  }
  getbits(v, 14);
  getbits(v, 1);
  getbits(v, 14);
  return 0;
}

int pgstvideo_quant_matrix_extension(pgstvideo_t *v) {
  if (getbits(v, 1)) {
    read_matrix(v, v->intra_matrix);
    memcpy(v->chroma_intra_matrix, v->intra_matrix, sizeof(v->intra_matrix));
  }
  if (getbits(v, 1)) {
    read_matrix(v, v->non_intra_matrix);
    memcpy(v->chroma_non_intra_matrix, v->non_intra_matrix,
           sizeof(v->non_intra_matrix));
  }
  /* Must come after the luminance loads, which overwrite the chrominance matrices with copies. A
     matrix that is not sent keeps its value. */
  if (getbits(v, 1)) read_matrix(v, v->chroma_intra_matrix);
  if (getbits(v, 1)) read_matrix(v, v->chroma_non_intra_matrix);
  return 0;
}

int pgstvideo_sequence_scalable_extension(pgstvideo_t *v) {
  /* The added one lines the 2-bit value up with the PGST_SC_ constants and keeps 0 for a stream
     without this extension. */
  v->scalable_mode = (int32_t)getbits(v, 2) + 1;
  getbits(v, 4); /* layer id */
  if (v->scalable_mode == PGST_SC_SPAT) {
    v->llw = (int32_t)getbits(v, 14);
    getbits(v, 1);
    v->llh = (int32_t)getbits(v, 14);
    v->hm = (int32_t)getbits(v, 5);
    v->hn = (int32_t)getbits(v, 5);
    v->vm = (int32_t)getbits(v, 5);
    v->vn = (int32_t)getbits(v, 5);
  }
  if (v->scalable_mode == PGST_SC_TEMP)
    fprintf(stderr,
            "pgstvideo_sequence_scalable_extension: temporal scalability not "
            "implemented\n");
  return 0;
}

int pgstvideo_picture_display_extension(pgstvideo_t *v) {
  int n;
  /* The count depends on pict_struct and repeatfirst, which pgstvideo_picture_coding_extension
     sets. The offsets themselves are read and dropped. */
  if (v->prog_seq || v->pict_struct != PGST_FRAME_PICTURE)
    n = 1;
  else
    n = v->repeatfirst ? 3 : 2;
  for (int i = 0; i < n; i++) {
    getbits(v, 16);
    getbits(v, 1);
    getbits(v, 16);
    getbits(v, 1);
  }
  return 0;
}

int pgstvideo_picture_coding_extension(pgstvideo_t *v) {
  v->h_forward_r_size = (int32_t)getbits(v, 4) - 1;
  v->v_forward_r_size = (int32_t)getbits(v, 4) - 1;
  v->h_backward_r_size = (int32_t)getbits(v, 4) - 1;
  v->v_backward_r_size = (int32_t)getbits(v, 4) - 1;
  v->intra_dc_precision = (int32_t)getbits(v, 2);
  v->pict_struct = (int32_t)getbits(v, 2);
  v->top_field_first = (int32_t)getbits(v, 1);
  v->frame_pred_frame_dct = (int32_t)getbits(v, 1);
  v->concealment_motion_vectors = (int32_t)getbits(v, 1);
  v->q_scale_type = (int32_t)getbits(v, 1);
  v->intra_vlc_format = (int32_t)getbits(v, 1);
  v->alternate_scan = (int32_t)getbits(v, 1);
  v->repeatfirst = (int32_t)getbits(v, 1);
  getbits(v, 1); /* chroma 420 type */
  v->prog_frame = (int32_t)getbits(v, 1);

  /* Counts in hundredths of a frame, on top of the remainder that pgstvideo_get_header carried
     over. A remainder of 50 and a progressive frame with repeatfirst give 50 + 100 + 50 = 200, so
     two half-frame repeats add up to one whole extra frame. */
  if (v->repeat_count > 100)
    v->repeat_count = 100;
  else
    v->repeat_count += 100;
  v->current_repeat = 0;
  if (v->repeatfirst) {
    if (v->prog_seq)
      v->repeat_count += v->top_field_first ? 200 : 100;
    else if (v->prog_frame)
      v->repeat_count += 50;
  }

  if (getbits(v, 1)) { /* composite display */
    getbits(v, 1);
    v->field_sequence = (int32_t)getbits(v, 3);
    getbits(v, 1);
    getbits(v, 7);
    getbits(v, 8);
  }
  return 0;
}

int pgstvideo_picture_spatial_scalable_extension(pgstvideo_t *v) {
  v->has_spatial_extension = 1;
  v->lltempref = (int32_t)getbits(v, 10);
  getbits(v, 1);
  v->llx0 = (int32_t)getbits(v, 15);
  /* Sign-extends the 15-bit offset: 0x7FFF becomes -1 and 0x4000 becomes -16384. */
  if (v->llx0 > 0x3FFF) v->llx0 -= 0x8000;
  getbits(v, 1);
  v->lly0 = (int32_t)getbits(v, 15);
  if (v->lly0 > 0x3FFF) v->lly0 -= 0x8000;
  v->stwc_table_index = (int32_t)getbits(v, 2);
  v->llprog_frame = (int32_t)getbits(v, 1);
  v->llfieldsel = (int32_t)getbits(v, 1);
  return 0;
}

int pgstvideo_picture_temporal_scalable_extension(pgstvideo_t *v) {
  fprintf(stderr,
          "pgstvideo_picture_temporal_scalable_extension: temporal scalability "
          "not supported\n");
  return 0;
}

/* Consumes extensions and user data until another code turns up, and leaves that code unread for
   the caller. */
int pgstvideo_ext_user_data(pgstvideo_t *v) {
  for (;;) {
    uint32_t code = pgstbits_next_startcode(v->vstream);
    if ((code != EXT_START_CODE && code != USER_START_CODE) ||
        pgstvideo_data_end(v))
      break;
    getbits(v, 32);
    /* User data has no parser; the next search runs over its bytes. */
    if (code != EXT_START_CODE) continue;
    int id = (int)getbits(v, 4);
    switch (id) {
      case 1:
        pgstvideo_sequence_extension(v);
        break;
      case 2:
        pgstvideo_sequence_display_extension(v);
        break;
      case 3:
        pgstvideo_quant_matrix_extension(v);
        break;
      case 5:
        pgstvideo_sequence_scalable_extension(v);
        break;
      case 7:
        pgstvideo_picture_display_extension(v);
        break;
      case 8:
        pgstvideo_picture_coding_extension(v);
        break;
      case 9:
        pgstvideo_picture_spatial_scalable_extension(v);
        break;
      case 10:
        pgstvideo_picture_temporal_scalable_extension(v);
        break;
      default:
        fprintf(
            stderr,
            "pgstvideo_ext_user_data: reserved extension start code ID %d\n",
            id);
        break;
    }
  }
  return 0;
}

/* Returns 0 with a picture ready to decode and 1 at the end of the data. On success the stream
   stands at the code behind the picture's headers and extensions, which has not been consumed. */
int pgstvideo_get_header(pgstvideo_t *v, int first_read) {
  if (first_read) {
    v->repeat_count = 0;
    v->current_repeat = 0;
  } else {
    int left = v->repeat_count - v->current_repeat;
    /* A whole frame of the current picture is still owed, so no header is read and the picture
       state stays as it is. With a count of 200 and current_repeat at 100 this returns at once;
       with 150 and 100, the 50 left is carried into the next picture. */
    if (left >= 100) return 0;
    v->repeat_count = left < 0 ? 0 : left;
  }
  for (;;) {
    uint32_t code = pgstbits_next_startcode(v->vstream);
    if (code == 0xFFFFFFFFu || pgstvideo_data_end(v)) return 1;
    getbits(v, 32);
    switch (code) {
      case SEQUENCE_END_CODE:
        break;
      case SEQUENCE_HEADER_CODE:
        v->seen_sequence_header = 1;
        pgstvideo_getseqhdr(v);
        pgstvideo_ext_user_data(v);
        break;
      case GOP_START_CODE:
        pgstvideo_getgophdr(v);
        pgstvideo_ext_user_data(v);
        break;
      case PICTURE_START_CODE:
        pgstvideo_getpicturehdr(v);
        pgstvideo_ext_user_data(v);
        /* Pictures ahead of the first sequence header are parsed but passed over, since the frame
           size and matrices come from that header. */
        if (v->seen_sequence_header) return 0;
        break;
      default:
        break;
    }
  }
}
