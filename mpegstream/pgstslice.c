/* Slices of a picture: the caller's thread copies each slice into a slice
 * buffer and publishes it at once; the slice decoder threads, and the
 * caller once every slice is collected, take the published slices in
 * order by tickets and decode them down to pixels. With one slice decoder
 * the caller decodes each slice as soon as it is collected. */
#define _GNU_SOURCE
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgstslice.h"
#include "mpegstream/pgstvlc.h"

#define SLICE_MIN_START 0x101
#define SLICE_MAX_START 0x1AF

/* How long a thread looks for the next picture before it sleeps, and the
 * caller for its last slices: 200 microseconds, ten times what the caller
 * takes between two pictures when frames are read one after another, and
 * short enough not to hold processors from other work between frames
 * read at a playing rate. */
#define SPIN_NANOSECONDS 200000

/* Slice buffers and decoders are written all the time by the thread that
 * decodes with them, so each gets cache lines of its own. */
#define CACHE_LINE 64
static size_t own_lines(size_t size) {
  return (size + CACHE_LINE - 1) / CACHE_LINE * CACHE_LINE;
}

/* Slice buffers */

int pgst_new_slice_buffer(pgst_slice_buffer_t *b) {
  memset(b, 0, sizeof(*b));
  b->capacity = 1024;
  b->bytes = (unsigned char *)malloc((size_t)b->capacity);
  return b->bytes ? 0 : 1;
}

int pgst_expand_slice_buffer(pgst_slice_buffer_t *b) {
  if (b->capacity > INT32_MAX / 2) return 1;
  int32_t n = b->capacity * 2;
  unsigned char *bytes = (unsigned char *)malloc((size_t)n);
  if (!bytes) return 1;
  memcpy(bytes, b->bytes, (size_t)b->filled);
  free(b->bytes);
  b->bytes = bytes;
  b->capacity = n;
  return 0;
}

int pgst_delete_slice_buffer(pgst_slice_buffer_t *b) {
  free(b->bytes);
  return 0;
}

/* Slice decoder threads */

static inline void pause_once(void) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

/* A short wait in a loop that polls: pauses, then yields the processor
 * to whatever keeps the thread waiting. */
static inline void relax(int *spins) {
  if (++*spins < 1000)
    pause_once();
  else
    sched_yield();
}

static int64_t now_nanoseconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

/* Polls DONE until it gives non-zero or SPIN_NANOSECONDS have passed;
 * returns its last answer. */
static int spin_until(int (*done)(void *), void *arg) {
  int64_t start = 0;
  for (int spins = 0;; spins++) {
    if (done(arg)) return 1;
    pause_once();
    if ((spins & 63) == 63) {
      int64_t t = now_nanoseconds();
      if (!start)
        start = t;
      else if (t - start > SPIN_NANOSECONDS)
        return done(arg);
    }
  }
}

/* Takes published slices of the picture by tickets and decodes them, until
 * a ticket has no slice. Returns the serial number of the picture. */
static uint32_t take_slices(pgstvideo_t *v, pgst_slice_decoder_t *d) {
  for (;;) {
    uint64_t t = __atomic_fetch_add(&v->slice_tickets, 1, __ATOMIC_ACQ_REL);
    uint32_t serial = (uint32_t)(t >> 32), i = (uint32_t)t;
    int spins = 0;
    for (;;) {
      uint64_t r = __atomic_load_n(&v->slices_ready, __ATOMIC_ACQUIRE);
      /* the slices of a later picture: the ticket's picture is over */
      if ((uint32_t)(r >> 32) != serial) return serial;
      if (i < ((uint32_t)r & ~PGST_SLICES_FINAL)) break;
      if ((uint32_t)r & PGST_SLICES_FINAL) return serial;
      relax(&spins);
    }
    d->slice = v->slice_buffers[i];
    pgst_decode_slice(d);
    uint32_t done =
        (uint32_t)__atomic_add_fetch(&v->slices_done, 1, __ATOMIC_SEQ_CST);
    uint64_t r = __atomic_load_n(&v->slices_ready, __ATOMIC_SEQ_CST);
    if ((uint32_t)(r >> 32) == serial && ((uint32_t)r & PGST_SLICES_FINAL) &&
        done == ((uint32_t)r & ~PGST_SLICES_FINAL)) {
      pthread_mutex_lock(&v->slice_lock);
      if (v->caller_waiting) pthread_cond_signal(&v->done_cond);
      pthread_mutex_unlock(&v->slice_lock);
    }
  }
}

/* What a decoder thread waits for: a picture after SEEN, or the stop. */
typedef struct {
  pgst_slice_decoder_t *decoder;
  uint32_t seen;
} picture_wait_t;

static int picture_or_stop(void *arg) {
  picture_wait_t *w = (picture_wait_t *)arg;
  pgstvideo_t *v = w->decoder->video;
  return (uint32_t)(__atomic_load_n(&v->slice_tickets, __ATOMIC_ACQUIRE) >>
                    32) != w->seen ||
         __atomic_load_n(&w->decoder->stop, __ATOMIC_ACQUIRE);
}

static void *slice_loop(void *arg) {
  pgst_slice_decoder_t *d = (pgst_slice_decoder_t *)arg;
  pgstvideo_t *v = d->video;
  picture_wait_t w = {
      d,
      (uint32_t)(__atomic_load_n(&v->slice_tickets, __ATOMIC_ACQUIRE) >> 32)};
  for (;;) {
    if (!spin_until(picture_or_stop, &w)) {
      pthread_mutex_lock(&v->slice_lock);
      v->idle_decoders++;
      while (!picture_or_stop(&w))
        pthread_cond_wait(&v->picture_cond, &v->slice_lock);
      v->idle_decoders--;
      pthread_mutex_unlock(&v->slice_lock);
    }
    if (__atomic_load_n(&d->stop, __ATOMIC_ACQUIRE)) break;
    w.seen = take_slices(v, d);
  }
  return NULL;
}

/* Decoder 0 is the caller's; the others get a thread. */
static int new_slice_decoder(pgstvideo_t *video, pgst_slice_decoder_t *d,
                             int threaded) {
  memset(d, 0, sizeof(*d));
  d->video = video;
  if (!threaded) return 0;
  if (pthread_create(&d->thread, NULL, slice_loop, d) != 0) return 1;
  d->running = 1;
  return 0;
}

int pgst_new_slice_decoder(pgstvideo_t *video, pgst_slice_decoder_t *d) {
  return new_slice_decoder(video, d, 1);
}

int pgst_delete_slice_decoder(pgst_slice_decoder_t *d) {
  if (d->running) {
    pgstvideo_t *v = d->video;
    pthread_mutex_lock(&v->slice_lock);
    __atomic_store_n(&d->stop, 1, __ATOMIC_RELEASE);
    pthread_cond_broadcast(&v->picture_cond);
    pthread_mutex_unlock(&v->slice_lock);
    pthread_join(d->thread, NULL);
    d->running = 0;
  }
  return 0;
}

/* The processors this process may run on. More slice threads than that
   only wait on each other. */
static int usable_cpus(void) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (!sched_getaffinity(0, sizeof(set), &set)) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return PGST_MAX_CPUS;
}

int pgstvideo_allocate_decoders(pgstvideo_t *v) {
  int cpus = v->file->cpus;
  int usable = usable_cpus();
  if (cpus > usable) cpus = usable;
  if (cpus < 1) cpus = 1;
  if (cpus > PGST_MAX_CPUS) cpus = PGST_MAX_CPUS;
  if (v->slice_decoder_count == cpus) return 0;
  for (int i = 0; i < v->slice_decoder_count; i++) {
    pgst_delete_slice_decoder(v->slice_decoders[i]);
    free(v->slice_decoders[i]);
    v->slice_decoders[i] = NULL;
  }
  v->slice_decoder_count = 0;
  for (int i = 0; i < cpus; i++) {
    pgst_slice_decoder_t *d = (pgst_slice_decoder_t *)aligned_alloc(
        CACHE_LINE, own_lines(sizeof(pgst_slice_decoder_t)));
    if (!d) break;
    if (new_slice_decoder(v, d, i > 0)) {
      free(d);
      break;
    }
    v->slice_decoders[v->slice_decoder_count++] = d;
  }
  return v->slice_decoder_count ? 0 : 1;
}

/* Collecting the slices of a picture */

static int append_bytes(pgst_slice_buffer_t *b, const unsigned char *data,
                        int n) {
  while (b->capacity - b->filled < n)
    if (pgst_expand_slice_buffer(b)) return 1;
  memcpy(b->bytes + b->filled, data, (size_t)n);
  b->filled += n;
  return 0;
}

/* Leaves the start code prefix just copied in the bit reader, ahead of the
 * REST bits (a whole number of bytes) it still holds, and takes the prefix
 * off the slice. */
static void give_back_prefix(pgst_bits_t *bits, pgst_slice_buffer_t *b,
                             int rest) {
  b->filled -= 3;
  uint32_t low = rest ? bits->bfr & ((1u << rest) - 1) : 0;
  bits->bfr = (1u << rest) | low;
  bits->bit_number = 24 + rest;
  bits->bfr_size = 24 + rest;
}

/* Copies one slice, its start code first, up to the next start code. The
 * payload in the demultiplexer's buffer is searched in place for the next
 * 00 00 01 and copied in blocks. */
static int collect_slice(pgstvideo_t *v, pgst_slice_buffer_t *b) {
  pgst_bits_t *bits = v->vstream;
  pgst_demuxer_t *d = bits->demuxer;
  b->filled = 0;
  b->read_pos = 0;
  b->bits_left = 0;
  b->bit_word = 0;
  uint32_t code = pgstbits_getbits(bits, 32);
  unsigned char start[4] = {(unsigned char)(code >> 24),
                            (unsigned char)(code >> 16),
                            (unsigned char)(code >> 8), (unsigned char)code};
  if (append_bytes(b, start, 4)) return 1;
  int zeros = 0; /* zero bytes just before the next byte, up to 2 */
  int found = 0;
  /* bytes the bit reader already holds come first */
  while (bits->bit_number >= 8 && !found) {
    unsigned char c = (unsigned char)pgstbits_getbits(bits, 8);
    if (append_bytes(b, &c, 1)) return 1;
    if (c == 1 && zeros >= 2) found = 1;
    zeros = c == 0 ? (zeros < 2 ? zeros + 1 : 2) : 0;
  }
  if (found) {
    give_back_prefix(bits, b, bits->bit_number);
    found = 0;
  } else {
    bits->bit_number = 0;
  }
  while (!found && bits->bit_number == 0) {
    if (bits->input_ptr || d->data_position >= d->data_size) {
      if (!bits->input_ptr && pgstdemux_eof(d)) break;
      unsigned char c = (unsigned char)pgstbits_next_byte(bits);
      if (!bits->input_ptr && d->error_flag) break;
      if (append_bytes(b, &c, 1)) return 1;
      if (c == 1 && zeros >= 2) found = 1;
      zeros = c == 0 ? (zeros < 2 ? zeros + 1 : 2) : 0;
      continue;
    }
    const unsigned char *p = d->data_buffer + d->data_position;
    int n = d->data_size - d->data_position;
    int end = n; /* bytes to copy */
    for (int i = 0; i < n;) {
      const unsigned char *one =
          (const unsigned char *)memchr(p + i, 1, (size_t)(n - i));
      if (!one) break;
      int at = (int)(one - p);
      int before =
          at >= 2 ? (p[at - 1] == 0) + (p[at - 2] == 0 && p[at - 1] == 0)
                  : (at == 1 ? (p[0] == 0) + (p[0] == 0 && zeros >= 1) : zeros);
      if (before >= 2) {
        end = at + 1;
        found = 1;
        break;
      }
      i = at + 1;
    }
    if (!found) {
      /* the zero run at the end of the block carries over */
      int z = 0;
      while (z < 2 && z < n && p[n - 1 - z] == 0) z++;
      zeros = z == n ? (zeros + z > 2 ? 2 : zeros + z) : z;
    }
    if (append_bytes(b, p, end)) return 1;
    d->data_position += end;
  }
  if (found) give_back_prefix(bits, b, 0);
  if (append_bytes(b, (const unsigned char *)"\0\0\1\0", 4)) return 1;
  while (b->capacity - b->filled < 1)
    if (pgst_expand_slice_buffer(b)) return 1;
  return 0;
}

/* Opens the next picture to the decoder threads: a new serial number, no
 * slice collected yet, the tickets from 0. */
static uint32_t open_picture(pgstvideo_t *v) {
  uint32_t serial = ++v->picture_serial;
  __atomic_store_n(&v->slices_done, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&v->slices_ready, (uint64_t)serial << 32, __ATOMIC_RELEASE);
  __atomic_store_n(&v->slice_tickets, (uint64_t)serial << 32, __ATOMIC_RELEASE);
  pthread_mutex_lock(&v->slice_lock);
  if (v->idle_decoders) pthread_cond_broadcast(&v->picture_cond);
  pthread_mutex_unlock(&v->slice_lock);
  return serial;
}

/* Every published slice of the picture is decoded. */
static int all_decoded(void *arg) {
  pgstvideo_t *v = (pgstvideo_t *)arg;
  uint32_t published =
      (uint32_t)__atomic_load_n(&v->slices_ready, __ATOMIC_RELAXED) &
      ~PGST_SLICES_FINAL;
  return (uint32_t)__atomic_load_n(&v->slices_done, __ATOMIC_SEQ_CST) ==
         published;
}

/* Publishes the first COUNT slices of the picture to the threads. */
static void publish_slices(pgstvideo_t *v, uint32_t serial, int count) {
  __atomic_store_n(&v->slices_ready, (uint64_t)serial << 32 | (uint32_t)count,
                   __ATOMIC_RELEASE);
}

/* Takes slices alongside the threads once the first COUNT are published,
 * which are all the picture's threads get, then waits for the ones still
 * being decoded. */
static void finish_picture(pgstvideo_t *v, uint32_t serial, int count) {
  __atomic_store_n(&v->slices_ready,
                   (uint64_t)serial << 32 | PGST_SLICES_FINAL | (uint32_t)count,
                   __ATOMIC_SEQ_CST);
  take_slices(v, v->slice_decoders[0]);
  if (spin_until(all_decoded, v)) return;
  pthread_mutex_lock(&v->slice_lock);
  v->caller_waiting = 1;
  while (!all_decoded(v)) pthread_cond_wait(&v->done_cond, &v->slice_lock);
  v->caller_waiting = 0;
  pthread_mutex_unlock(&v->slice_lock);
}

static int first_macroblock(pgstvideo_t *v, pgst_slice_buffer_t *s);

/* Decodes the slices of the picture from slice FROM on in stream order on
 * the caller's thread, each over as many macroblocks as it codes, as one
 * slice decoder does; the first of them writes from macroblock RESUME on. */
static void decode_in_order(pgstvideo_t *v, int from, int resume) {
  for (int i = from; i < v->slices_in_picture; i++) {
    pgst_slice_buffer_t *b = v->slice_buffers[i];
    b->first_mb = 0;
    b->end_mb = INT32_MAX;
    b->write_from = i == from ? resume : 0;
    v->slice_decoders[0]->slice = b;
    pgst_decode_slice(v->slice_decoders[0]);
  }
}

/* Collects the slices of a picture and decodes them. On the threads each
 * slice is handed out once the next one's first macroblock is known, and
 * may write only the macroblocks up to it, so that the threads write
 * apart. A slice starting at or before an earlier one, or one running
 * past its range, only comes in a damaged stream: the threads get no
 * further slices, and once the ones they have are decoded the caller
 * decodes in stream order, later slices over earlier ones as with one
 * slice decoder, from the first slice that left its range (writing its
 * macroblocks from there on) or else from the first one the threads did
 * not get. (Macroblocks of the slices after one that left its range are
 * written twice: a macroblock coded as a difference without a
 * prediction, which only a damaged stream holds too, then adds to what
 * the threads left there.) */
int pgstvideo_get_macroblocks(pgstvideo_t *v) {
  const int threaded = v->slice_decoder_count > 1;
  uint32_t serial = threaded ? open_picture(v) : 0;
  /* the last slice with a first macroblock, its range still open */
  int open_slice = -1;
  int published = 0;
  int overlap = 0;
  v->slices_in_picture = 0;
  while (!pgstvideo_data_end(v) || v->vstream->bit_number >= 32) {
    uint32_t code = pgstbits_next_startcode(v->vstream);
    if (code < SLICE_MIN_START || code > SLICE_MAX_START) break;
    if (v->slices_in_picture >= PGST_MAX_SLICES) break;
    if (v->slice_buffer_count <= v->slices_in_picture) {
      pgst_slice_buffer_t *b = (pgst_slice_buffer_t *)aligned_alloc(
          CACHE_LINE, own_lines(sizeof(pgst_slice_buffer_t)));
      if (!b) break;
      if (pgst_new_slice_buffer(b)) {
        pgst_delete_slice_buffer(b);
        free(b);
        break;
      }
      v->slice_buffers[v->slice_buffer_count++] = b;
    }
    pgst_slice_buffer_t *b = v->slice_buffers[v->slices_in_picture];
    if (collect_slice(v, b)) break;
    int index = v->slices_in_picture++;
    if (threaded) {
      b->write_from = 0;
      b->left_at = -1;
      int first = first_macroblock(v, b);
      if (first < 0) {
        /* it codes no macroblock: any it writes is out of its range */
        b->first_mb = b->end_mb = 0;
      } else {
        b->first_mb = first;
        b->end_mb = INT32_MAX;
        if (open_slice >= 0) {
          pgst_slice_buffer_t *before = v->slice_buffers[open_slice];
          if (first <= before->first_mb)
            overlap = 1;
          else
            before->end_mb = first;
        }
        open_slice = index;
      }
      if (!overlap) {
        published = open_slice >= 0 ? open_slice : index + 1;
        publish_slices(v, serial, published);
      }
    } else {
      b->first_mb = b->write_from = 0;
      b->end_mb = INT32_MAX;
      v->slice_decoders[0]->slice = b;
      pgst_decode_slice(v->slice_decoders[0]);
    }
  }
  if (threaded) {
    if (!overlap) published = v->slices_in_picture;
    finish_picture(v, serial, published);
    int from = published, resume = 0;
    for (int i = 0; i < published; i++) {
      pgst_slice_buffer_t *b = v->slice_buffers[i];
      if (b->left_at >= 0) {
        /* it wrote every macroblock before the one where it left, unless
         * it left below its range at its first */
        from = i;
        resume = b->left_at >= b->first_mb ? b->left_at : 0;
        break;
      }
    }
    decode_in_order(v, from, resume);
  }
  return 0;
}

/* Macroblock layer */

static int quantiser_from_code(pgstvideo_t *v, int code) {
  if (!v->mpeg2) return code;
  return v->q_scale_type ? pgst_non_linear_mquant_table[code] : code * 2;
}

int pgstvideo_getslicehdr(pgst_slice_decoder_t *d, pgstvideo_t *v) {
  pgst_slice_buffer_t *s = d->slice;
  int extension =
      (v->mpeg2 && v->vertical_size > 2800) ? (int)pgst_slice_getbits(s, 3) : 0;
  if (v->scalable_mode == PGST_SC_DP)
    d->priority_breakpoint = (int32_t)pgst_slice_getbits(s, 7);
  d->quantiser_scale = quantiser_from_code(v, (int)pgst_slice_getbits(s, 5));
  if (pgst_slice_getbit(s)) {
    pgst_slice_getbits(s, 8); /* intra slice and reserved bits */
    while (pgst_slice_getbit(s) && !pgst_slice_exhausted(s))
      pgst_slice_getbits(s, 8);
  }
  return extension;
}

/* The macroblock address increment, or 0 on a syntax error. */
static int get_macroblock_address(pgst_slice_decoder_t *d) {
  pgst_slice_buffer_t *s = d->slice;
  int increment = 0;
  for (;;) {
    unsigned code = pgst_slice_showbits(s, 11);
    if (code >= 1024) {
      pgst_slice_flushbits(s, 1);
      return increment + 1;
    }
    if (code == 15) { /* stuffing */
      pgst_slice_flushbits(s, 11);
      if (pgst_slice_exhausted(s)) {
        d->syntax_error = 1;
        return 0;
      }
      continue;
    }
    if (code == 8) { /* escape */
      pgst_slice_flushbits(s, 11);
      increment += 33;
      continue;
    }
    if (code < 24) {
      d->syntax_error = 1;
      return 0;
    }
    const pgst_vlc_t *e =
        code >= 128 ? &pgst_MBAtab1[code >> 6] : &pgst_MBAtab2[code - 24];
    if (!e->len) {
      d->syntax_error = 1;
      return 0;
    }
    pgst_slice_flushbits(s, e->len);
    return increment + e->val;
  }
}

/* The macroblock a slice starts at, read from its header as
 * pgst_decode_slice reads it, or -1 when it codes none. */
static int first_macroblock(pgstvideo_t *v, pgst_slice_buffer_t *s) {
  pgst_slice_decoder_t d;
  d.slice = s;
  d.syntax_error = 0;
  s->read_pos = 0;
  s->bits_left = 0;
  s->bit_word = 0;
  uint32_t code = pgst_slice_getbits(s, 32);
  int vertical = (int)(code & 0xFF);
  int extension = pgstvideo_getslicehdr(&d, v);
  if (pgst_slice_exhausted(s) || pgst_slice_showbits(s, 23) == 0) return -1;
  int increment = get_macroblock_address(&d);
  if (d.syntax_error) return -1;
  const int field = v->pict_struct != PGST_FRAME_PICTURE;
  const int mb_total = v->mb_width * (field ? v->mb_height / 2 : v->mb_height);
  int pos = increment - 1 + v->mb_width * (vertical + 128 * extension - 1);
  return pos >= 0 && pos < mb_total ? pos : -1;
}

static int get_mb_type(pgst_slice_decoder_t *d, pgstvideo_t *v) {
  pgst_slice_buffer_t *s = d->slice;
  const pgst_vlc_t *e = NULL;
  if (v->scalable_mode == PGST_SC_SNR) {
    e = &pgst_SNRMBtab[pgst_slice_showbits(s, 3)];
  } else if (v->has_spatial_extension) {
    unsigned code;
    switch (v->pict_type) {
      case PGST_I_TYPE:
        e = &pgst_spIMBtab[pgst_slice_showbits(s, 4)];
        break;
      case PGST_P_TYPE:
        code = pgst_slice_showbits(s, 8);
        e = code >= 32 ? &pgst_spPMBtab0[code >> 4] : &pgst_spPMBtab1[code];
        break;
      case PGST_B_TYPE:
        code = pgst_slice_showbits(s, 9);
        e = code >= 64   ? &pgst_spBMBtab0[code >> 5]
            : code >= 16 ? &pgst_spBMBtab1[code >> 2]
                         : &pgst_spBMBtab2[code];
        break;
      default:
        break;
    }
  } else {
    switch (v->pict_type) {
      case PGST_I_TYPE:
        if (pgst_slice_getbit(s)) return PGST_MB_INTRA;
        if (pgst_slice_getbit(s)) return PGST_MB_QUANT | PGST_MB_INTRA;
        d->syntax_error = 1;
        return 0;
      case PGST_P_TYPE: {
        unsigned code = pgst_slice_showbits(s, 6);
        if (!d->plain_vlc)
          e = &pgst_pmb_table[code];
        else
          e = code >= 8 ? &pgst_PMBtab0[code >> 3] : &pgst_PMBtab1[code];
        break;
      }
      case PGST_B_TYPE: {
        unsigned code = pgst_slice_showbits(s, 6);
        if (!d->plain_vlc)
          e = &pgst_bmb_table[code];
        else
          e = code >= 8 ? &pgst_BMBtab0[code >> 2] : &pgst_BMBtab1[code];
        break;
      }
      case PGST_D_TYPE:
        if (pgst_slice_getbit(s)) return PGST_MB_INTRA;
        d->syntax_error = 1;
        return 0;
      default:
        break;
    }
  }
  if (!e || !e->len) {
    d->syntax_error = 1;
    return 0;
  }
  pgst_slice_flushbits(s, e->len);
  return e->val;
}

static void macroblock_modes(pgst_slice_decoder_t *d, pgstvideo_t *v,
                             pgst_mb_state_t *m) {
  pgst_slice_buffer_t *s = d->slice;
  int type = get_mb_type(d, v);
  if (d->syntax_error) return;
  m->mb_type = type;
  if ((type & PGST_MB_WEIGHT) && v->stwc_table_index)
    m->stwtype =
        pgst_stwc_table[v->stwc_table_index - 1][pgst_slice_getbits(s, 2)];
  else
    m->stwtype =
        (type & PGST_MB_WEIGHT) ? 4 : ((type & PGST_MB_CLASS4) ? 8 : 0);
  m->stwclass = pgst_stwc_class_table[m->stwtype];

  int frame = v->pict_struct == PGST_FRAME_PICTURE;
  if (type & (PGST_MB_FORWARD | PGST_MB_BACKWARD)) {
    if (frame)
      m->motion_type = v->frame_pred_frame_dct ? PGST_MC_FRAME
                                               : (int)pgst_slice_getbits(s, 2);
    else
      m->motion_type = (int)pgst_slice_getbits(s, 2);
  } else if ((type & PGST_MB_INTRA) && v->concealment_motion_vectors) {
    m->motion_type = frame ? PGST_MC_FRAME : PGST_MC_FIELD;
  } else {
    m->motion_type = 0;
  }
  if (frame)
    m->mv_count = (m->motion_type == PGST_MC_FIELD && m->stwclass < 2) ? 2 : 1;
  else
    m->mv_count = m->motion_type == PGST_MC_16X8 ? 2 : 1;
  m->mv_format = (frame && m->motion_type == PGST_MC_FRAME) ? PGST_MC_FRAME
                                                            : PGST_MC_FIELD;
  m->dmv = m->motion_type == PGST_MC_DMV;
  m->mvscale = m->mv_format == PGST_MC_FIELD && frame;
  m->dct_type = (frame && !v->frame_pred_frame_dct &&
                 (type & (PGST_MB_INTRA | PGST_MB_PATTERN)))
                    ? (int)pgst_slice_getbit(s)
                    : 0;
}

static int get_cbp(pgst_slice_decoder_t *d) {
  pgst_slice_buffer_t *s = d->slice;
  unsigned code = pgst_slice_showbits(s, 9);
  const pgst_vlc_t *e;
  if (!d->plain_vlc)
    e = &pgst_cbp_table[code];
  else if (code >= 128)
    e = &pgst_CBPtab0[code >> 4];
  else if (code >= 8)
    e = &pgst_CBPtab1[code >> 1];
  else
    e = &pgst_CBPtab2[code];
  if (code == 0 || !e->len) {
    d->syntax_error = 1;
    return 0;
  }
  pgst_slice_flushbits(s, e->len);
  return e->val;
}

static void add_block(pgst_slice_decoder_t *d, pgstvideo_t *v, int k, int bx,
                      int by, int dct_type, int intra) {
  const int field = v->pict_struct != PGST_FRAME_PICTURE;
  int W = v->coded_width, CW = v->chroma_width;
  unsigned char *dst;
  int stride;
  if (k < 4) {
    int x = 16 * bx + 8 * (k & 1);
    int row;
    if (field) {
      row = 16 * by + 8 * ((k >> 1) & 1);
      stride = 2 * W;
      dst = v->current_frame[0] + x + (ptrdiff_t)stride * row;
    } else if (dct_type) {
      row = 16 * by + ((k >> 1) & 1);
      stride = 2 * W;
      dst = v->current_frame[0] + x + (ptrdiff_t)W * row;
    } else {
      row = 16 * by + 8 * ((k >> 1) & 1);
      stride = W;
      dst = v->current_frame[0] + x + (ptrdiff_t)W * row;
    }
  } else {
    unsigned char *plane = v->current_frame[(k & 1) ? 2 : 1];
    int x = (v->chroma_format == 3 ? 16 * bx : 8 * bx) + ((k & 8) ? 8 : 0);
    int base = v->chroma_format == 1 ? 8 * by : 16 * by;
    if (field) {
      stride = 2 * CW;
      dst = plane + x + (ptrdiff_t)stride * (base + 8 * ((k >> 1) & 1));
    } else if (dct_type && v->chroma_format != 1) {
      stride = 2 * CW;
      dst = plane + x + (ptrdiff_t)CW * (base + ((k >> 1) & 1));
    } else {
      stride = CW;
      dst = plane + x + (ptrdiff_t)CW * (base + 8 * ((k >> 1) & 1));
    }
  }
  if (d->block_ac[k]) {
    pgstvideo_idct_put(d->blocks[k], dst, stride, intra);
  } else {
    /* the transform of a lone DC coefficient is flat: (8 DC + 32) >> 6 */
    int value = (d->blocks[k][0] + 4) >> 3;
    pgstvideo_flat_put(value, dst, stride, intra);
  }
}

static void reset_dc(pgst_slice_decoder_t *d) {
  d->dc_pred[0] = d->dc_pred[1] = d->dc_pred[2] = 0;
}

int pgst_decode_slice(pgst_slice_decoder_t *d) {
  pgstvideo_t *v = d->video;
  pgst_slice_buffer_t *s = d->slice;
  pgst_mb_state_t m;
  memset(&m, 0, sizeof(m));
  d->syntax_error = 0;
  s->left_at = -1;
  d->plain_vlc = pgst_plain_paths();
  /* the matrices may have changed since the last slice */
  for (int i = 0; i < 4; i++) d->steps[i].matrix = NULL;
  s->read_pos = 0;
  s->bits_left = 0;
  s->bit_word = 0;
  uint32_t code = pgst_slice_getbits(s, 32);
  int vertical = (int)(code & 0xFF);
  int extension = pgstvideo_getslicehdr(d, v);
  reset_dc(d);
  if (pgst_slice_exhausted(s)) return 0;

  const int field = v->pict_struct != PGST_FRAME_PICTURE;
  const int mb_total = v->mb_width * (field ? v->mb_height / 2 : v->mb_height);
  const int bpm = v->blocks_per_macroblock;
  const int current_parity = v->pict_struct == PGST_BOTTOM_FIELD;
  int mb = 0;
  int first = 1;

  for (;;) {
    if (pgst_slice_showbits(s, 23) == 0) return 0;
    int increment = get_macroblock_address(d);
    if (d->syntax_error) return 1;
    int target, pos;
    if (first) {
      target = increment - 1 + v->mb_width * (vertical + 128 * extension - 1);
      pos = target;
      first = 0;
    } else {
      target = mb + increment;
      pos = mb + 1;
    }
    for (; pos <= target; pos++) {
      if (pos < 0 || pos >= mb_total) return 1;
      if (pos < s->first_mb || pos >= s->end_mb) {
        s->left_at = pos;
        return 1;
      }
      const int write = pos >= s->write_from;
      int bx = pos % v->mb_width, by = pos / v->mb_width;
      if (pos < target) {
        /* a skipped macroblock: predicted, nothing coded */
        reset_dc(d);
        if (v->pict_type == PGST_P_TYPE) memset(m.PMV, 0, sizeof(m.PMV));
        m.motion_type = field ? PGST_MC_FIELD : PGST_MC_FRAME;
        if (field) m.mvfs[0][0] = m.mvfs[0][1] = current_parity;
        m.stwtype = v->pict_type == PGST_I_TYPE ? 8 : 0;
        m.mb_type &= ~PGST_MB_INTRA;
        if (v->pict_type != PGST_I_TYPE && write)
          pgstvideo_reconstruct(v, 16 * bx, 16 * by, &m);
        continue;
      }

      /* the coded macroblock */
      macroblock_modes(d, v, &m);
      if (d->syntax_error) return 1;
      if (m.mb_type & PGST_MB_QUANT)
        d->quantiser_scale =
            quantiser_from_code(v, (int)pgst_slice_getbits(s, 5));
      int concealment =
          (m.mb_type & PGST_MB_INTRA) && v->concealment_motion_vectors;
      if ((m.mb_type & PGST_MB_FORWARD) || concealment) {
        if (v->mpeg2)
          pgstvideo_motion_vectors(d, v, &m, 0, v->h_forward_r_size,
                                   v->v_forward_r_size);
        else
          pgstvideo_motion_vector(d, v, m.PMV[0][0], m.dmvector,
                                  v->forward_r_size, v->forward_r_size, 0, 0,
                                  v->full_pel_forward_vector);
      }
      if (d->syntax_error) return 1;
      if (m.mb_type & PGST_MB_BACKWARD) {
        if (v->mpeg2)
          pgstvideo_motion_vectors(d, v, &m, 1, v->h_backward_r_size,
                                   v->v_backward_r_size);
        else
          pgstvideo_motion_vector(d, v, m.PMV[0][1], m.dmvector,
                                  v->backward_r_size, v->backward_r_size, 0, 0,
                                  v->full_pel_backward_vector);
      }
      if (d->syntax_error) return 1;
      if (concealment) pgst_slice_flushbits(s, 1);

      int cbp;
      if (m.mb_type & PGST_MB_PATTERN) {
        cbp = get_cbp(d);
        if (v->chroma_format == 2)
          cbp = (cbp << 2) | (int)pgst_slice_getbits(s, 2);
        else if (v->chroma_format == 3)
          cbp = (cbp << 6) | (int)pgst_slice_getbits(s, 6);
      } else {
        cbp = (m.mb_type & PGST_MB_INTRA) ? (1 << bpm) - 1 : 0;
      }
      if (d->syntax_error) return 1;

      int intra = m.mb_type & PGST_MB_INTRA;
      pgstvideo_clearblock(d, 0, bpm);
      if (v->mpeg2) {
        if (intra)
          pgstvideo_getmpg2intrablocks(d, v, cbp, bpm);
        else
          pgstvideo_getmpg2interblocks(d, v, cbp, bpm);
        if (d->syntax_error) return 1;
      } else {
        for (int k = 0; k < bpm; k++) {
          if (!(cbp & (1 << (bpm - 1 - k)))) continue;
          if (intra)
            pgstvideo_getintrablock(d, v, k);
          else
            pgstvideo_getinterblock(d, v, k);
          if (d->syntax_error) return 1;
        }
      }
      if (v->pict_type == PGST_D_TYPE) pgst_slice_flushbits(s, 1);

      if (!intra) reset_dc(d);
      if (intra && !concealment) memset(m.PMV, 0, sizeof(m.PMV));
      if (v->pict_type == PGST_P_TYPE &&
          !(m.mb_type & (PGST_MB_FORWARD | PGST_MB_INTRA))) {
        m.PMV[0][0][0] = m.PMV[0][0][1] = m.PMV[1][0][0] = m.PMV[1][0][1] = 0;
        m.motion_type = field ? PGST_MC_FIELD : PGST_MC_FRAME;
        m.mvfs[0][0] = current_parity;
      }
      if (m.stwclass == 4) memset(m.PMV, 0, sizeof(m.PMV));

      if (!write) continue;
      if (!intra) pgstvideo_reconstruct(v, 16 * bx, 16 * by, &m);
      for (int k = 0; k < bpm; k++)
        if (cbp & (1 << (bpm - 1 - k)))
          add_block(d, v, k, bx, by, m.dct_type, intra);
    }
    mb = target;
    if (pgst_slice_exhausted(s)) return 0;
  }
}
