/* Bit reader of the decoders: takes bytes from a demultiplexer's payload or
 * from memory into a 32-bit window, and can walk the payload backward. */
#ifndef PGST_PGSTBITS_H
#define PGST_PGSTBITS_H

#include <stdint.h>

#include "mpegstream/pgstdemux.h"
#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

struct pgst_bits_s {
  uint32_t bfr;       /* the last bytes loaded, the newest in the low byte */
  int32_t bit_number; /* unread bits of bfr, counted from the low end */
  int32_t bfr_size;   /* valid bits in bfr */
  pgst_t *file;
  pgst_demuxer_t *demuxer;
  unsigned char *input_ptr; /* when set, bytes come from memory */
};

pgst_bits_t *pgstbits_new_stream(pgst_t *file, pgst_demuxer_t *demuxer);
int pgstbits_delete_stream(pgst_bits_t *stream);
int pgstbits_use_ptr(pgst_bits_t *stream, unsigned char *buffer);
int pgstbits_use_demuxer(pgst_bits_t *stream);
int pgstbits_reset(pgst_bits_t *stream);
int pgstbits_byte_align(pgst_bits_t *stream);
int pgstbits_getbitoffset(pgst_bits_t *stream);
int pgstbits_refill(pgst_bits_t *stream);
int pgstbits_refill_backwards(pgst_bits_t *stream);
int pgstbits_start_reverse(pgst_bits_t *stream);
int pgstbits_start_forward(pgst_bits_t *stream);
int pgstbits_read_buffer(pgst_bits_t *stream, unsigned char *buffer, int bytes);
int pgstbits_seek_byte(pgst_bits_t *stream, int64_t position);
int pgstbits_open_title(pgst_bits_t *stream, int title);
int64_t pgstbits_tell(pgst_bits_t *stream);
int pgstbits_eof(pgst_bits_t *stream);

/* The next byte of the stream: from memory, from the current packet in
 * place, or through a packet fetch. */
static inline unsigned int pgstbits_next_byte(pgst_bits_t *stream) {
  if (stream->input_ptr) return *stream->input_ptr++;
  pgst_demuxer_t *d = stream->demuxer;
  if (d->data_position < d->data_size) {
    d->next_char = d->data_buffer[d->data_position++];
    return d->next_char;
  }
  return pgstdemux_read_char_packet(d);
}

/* Takes N bits (1 to 32). */
static inline uint32_t pgstbits_getbits(pgst_bits_t *stream, int n) {
  while (stream->bit_number < n) {
    stream->bfr = (stream->bfr << 8) | pgstbits_next_byte(stream);
    stream->bit_number += 8;
    stream->bfr_size += 8;
    if (stream->bfr_size > 32) stream->bfr_size = 32;
  }
  stream->bit_number -= n;
  uint64_t window = stream->bfr;
  return (uint32_t)((window >> stream->bit_number) & ((1ull << n) - 1));
}

/* Like pgstbits_getbits without consuming the bits. */
static inline uint32_t pgstbits_showbits(pgst_bits_t *stream, int n) {
  while (stream->bit_number < n) {
    stream->bfr = (stream->bfr << 8) | pgstbits_next_byte(stream);
    stream->bit_number += 8;
    stream->bfr_size += 8;
    if (stream->bfr_size > 32) stream->bfr_size = 32;
  }
  uint64_t window = stream->bfr;
  return (uint32_t)((window >> (stream->bit_number - n)) & ((1ull << n) - 1));
}

#ifdef __cplusplus
}
#endif

#endif
