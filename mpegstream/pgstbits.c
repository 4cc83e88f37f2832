/* Bit reader of the MPEG stream library. */
#include "mpegstream/pgstbits.h"

#include <stdlib.h>

#include "mpegstream/libpgst.h"

/* Reads bits from a memory buffer or a demuxer through the window bfr, which the inline getters in
   the header also drive. Bytes come from pgstbits_next_byte going forward and prev_byte going
   backward, and both test input_ptr first to choose the source. Calls that switch or reposition
   the source clear the counters, because bits still in the window belong to the old place. The
   stream borrows file, demuxer and buffer, and deleting it frees only the stream itself. */
pgst_bits_t *pgstbits_new_stream(pgst_t *file, pgst_demuxer_t *demuxer) {
  pgst_bits_t *s = (pgst_bits_t *)calloc(1, sizeof(pgst_bits_t));
  if (!s) return NULL;
  s->file = file;
  s->demuxer = demuxer;
  return s;
}

int pgstbits_delete_stream(pgst_bits_t *stream) {
  free(stream);
  return 0;
}

int pgstbits_use_ptr(pgst_bits_t *stream, unsigned char *buffer) {
  stream->bit_number = 0;
  stream->bfr_size = 0;
  stream->bfr = 0;
  stream->input_ptr = buffer;
  return 0;
}

int pgstbits_use_demuxer(pgst_bits_t *stream) {
  /* Only a switch away from memory clears the window; with the demuxer already in use, buffered
     bits survive the call. */
  if (stream->input_ptr) {
    stream->bit_number = 0;
    stream->bfr_size = 0;
    stream->bfr = 0;
    stream->input_ptr = NULL;
  }
  return 0;
}

int pgstbits_reset(pgst_bits_t *stream) {
  stream->bit_number = 0;
  stream->bfr_size = 0;
  return 0;
}

int pgstbits_byte_align(pgst_bits_t *stream) {
  stream->bit_number = (stream->bit_number + 7) & ~7;
  return 0;
}

int pgstbits_getbitoffset(pgst_bits_t *stream) {
  return stream->bit_number % 8;
}

int pgstbits_eof(pgst_bits_t *stream) { return pgstdemux_eof(stream->demuxer); }

int pgstbits_refill(pgst_bits_t *stream) {
  stream->bit_number = 32;
  stream->bfr_size = 32;
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v = (v << 8) | pgstbits_next_byte(stream);
  stream->bfr = v;
  return stream->demuxer ? pgstdemux_eof(stream->demuxer) : 0;
}

/* The byte before the current one; the current packet is used in place
 * until its start, then the previous packet is fetched. */
static unsigned int prev_byte(pgst_bits_t *stream) {
  if (stream->input_ptr) return *--stream->input_ptr;
  pgst_demuxer_t *d = stream->demuxer;
  if (d->data_position > 0 && d->data_position <= d->data_size) {
    d->data_position--;
    d->next_char = d->data_buffer[d->data_position];
    return d->next_char;
  }
  return pgstdemux_read_prev_char_packet(d);
}

int pgstbits_refill_backwards(pgst_bits_t *stream) {
  stream->bit_number = 0;
  stream->bfr_size = 32;
  uint32_t v = 0;
  /* The nearest byte is fetched first and goes lowest, so bfr ends up in stream order, as after
     pgstbits_refill. */
  for (int i = 0; i < 4; i++) v |= (uint32_t)prev_byte(stream) << (8 * i);
  stream->bfr = v;
  return stream->demuxer ? pgstdemux_eof(stream->demuxer) : 0;
}

int pgstbits_start_reverse(pgst_bits_t *stream) {
  /* Steps back over the buffered bytes: 32 valid bits move the source 4 bytes, and the next
     backward fetch returns what precedes the window. */
  for (int i = 0; i < stream->bfr_size; i += 8) prev_byte(stream);
  return 0;
}

int pgstbits_start_forward(pgst_bits_t *stream) {
  pgst_demuxer_t *d = stream->demuxer;
  /* With a negative position in the first title the window is dropped and a packet is fetched,
     instead of stepping over the buffered bytes. */
  if (!stream->input_ptr && d->current_title == 0 && d->total_titles > 0 &&
      d->titles[0]->fs->current_byte < 0) {
    stream->bfr = 0;
    stream->bit_number = 0;
    stream->bfr_size = 0;
    stream->input_ptr = NULL;
    pgstdemux_read_char_packet(d);
    return 0;
  }
  for (int i = 0; i < stream->bfr_size; i += 8) pgstbits_next_byte(stream);
  return 0;
}

int pgstbits_read_buffer(pgst_bits_t *stream, unsigned char *buffer,
                         int bytes) {
  /* Rounding up hands back a partly read byte whole: 12 unread bits return 2 bytes. The count has
     to be taken before bit_number is cleared. */
  int back = (stream->bit_number + 7) / 8;
  for (int i = 0; i < back; i++) prev_byte(stream);
  stream->bfr = 0;
  stream->bit_number = 0;
  stream->bfr_size = 0;
  return pgstdemux_read_data(stream->demuxer, buffer, bytes);
}

int pgstbits_seek_byte(pgst_bits_t *stream, int64_t position) {
  stream->bit_number = 0;
  stream->bfr_size = 0;
  return pgstdemux_seek_byte(stream->demuxer, position);
}

int pgstbits_open_title(pgst_bits_t *stream, int title) {
  stream->bit_number = 0;
  stream->bfr_size = 0;
  return pgstdemux_open_title(stream->demuxer, title);
}

int64_t pgstbits_tell(pgst_bits_t *stream) {
  return pgstdemux_tell_byte(stream->demuxer);
}
