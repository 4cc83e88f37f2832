/* File layer: every byte read from disk goes through a pgst_fs_t, which keeps
 * a 64-bit position and a 1 MiB buffer refilled forward, or backward in
 * steps of 512 KiB when the caller walks the file in reverse. A file smaller
 * than one backward step gets a buffer of its own size, made at the first
 * read. */
#ifndef PGST_PGSTFS_H
#define PGST_PGSTFS_H

#include <stdint.h>

#include "mpegstream/pgsttypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PGST_PATH_MAX 1024
/* Step of a backward refill. */
#define PGST_BACK_STEP 0x80000

struct pgst_fs_s {
  int fd; /* open descriptor, -1 when closed */
  char path[PGST_PATH_MAX];
  unsigned char *buffer;
  int64_t buffer_offset;    /* index in buffer of the byte at current_byte */
  int64_t buffer_size;      /* valid bytes in buffer */
  int64_t buffer_position;  /* file offset of buffer[0] */
  int64_t current_byte;     /* next byte to read */
  int64_t total_bytes;      /* file size when opened */
  int64_t buffer_allocated; /* bytes allocated for buffer */
};

/* Returns null when the path does not fit the record. */
pgst_fs_t *pgst_new_fs(const char *path);
int pgst_delete_fs(pgst_fs_t *fs);
int pgst_copy_fs(pgst_fs_t *dst, pgst_fs_t *src);
int pgstio_open_file(pgst_fs_t *fs);
int pgstio_close_file(pgst_fs_t *fs);
int64_t pgstio_get_total_bytes(pgst_fs_t *fs);
int64_t pgstio_path_total_bytes(const char *path);
int pgstio_seek(pgst_fs_t *fs, int64_t position);
int pgstio_seek_relative(pgst_fs_t *fs, int64_t amount);
int pgstio_read_data(unsigned char *dst, int64_t count, pgst_fs_t *fs);
int pgstio_read_buffer(pgst_fs_t *fs);
/* Reads up to COUNT bytes at OFFSET straight from the file, past the buffer,
 * which it leaves as it was; returns the number read (0 on error or at the
 * end). Errors are not told apart from the end of the file. */
int64_t pgstio_read_at(pgst_fs_t *fs, unsigned char *dst, int64_t count,
                       int64_t offset);
/* The first COUNT bytes of the open file as reads from its start give them,
 * zeros past its end, read without filling the buffer; current_byte is left
 * after them. For a type test that needs a few bytes of a file whose data
 * another reader goes on with. */
void pgstio_read_head(pgst_fs_t *fs, unsigned char *dst, int64_t count);
int64_t pgstio_tell_gcc(pgst_fs_t *fs);
void pgstio_joinpath(char *out, const char *dir, const char *name);
void pgstio_get_directory(char *out, const char *path);
void pgstio_get_filename(char *out, const char *path);
void pgstio_complete_path(char *out, const char *path);

/* Brings buffer_offset in line with current_byte and refills when the
 * position lies outside the buffer. */
static inline void pgstio_sync(pgst_fs_t *fs) {
  if (fs->buffer_position + fs->buffer_offset != fs->current_byte)
    fs->buffer_offset = fs->current_byte - fs->buffer_position;
  if (fs->current_byte < fs->buffer_position ||
      fs->current_byte >= fs->buffer_position + fs->buffer_size)
    pgstio_read_buffer(fs);
}

/* COUNT bytes as pgstio_read_char would give them one by one: bytes past
 * the end of the file read as 0. */
void pgstio_read_padded(unsigned char *dst, int64_t count, pgst_fs_t *fs);

/* Moves current_byte to the next position at or after it where the bytes
 * 00 00 01 begin, or to the end of the file when none is left; a position
 * already at or past the end stays. */
void pgstio_skip_to_prefix(pgst_fs_t *fs);

/* Reads up to and including the next byte equal to VALUE, as a loop of
 * pgstio_read_char would: 0 when it is found with data after it, else 1
 * with current_byte at the end of the file (one past where it stood when
 * it already was at or past the end). */
int pgstio_skip_past_byte(pgst_fs_t *fs, unsigned value);

/* One byte; past the end it returns 0 and still advances, so callers test
 * pgstio_eof first. */
static inline unsigned int pgstio_read_char(pgst_fs_t *fs) {
  pgstio_sync(fs);
  unsigned int c = 0;
  if (fs->buffer_offset >= 0 && fs->buffer_offset < fs->buffer_size)
    c = fs->buffer[fs->buffer_offset];
  fs->buffer_offset++;
  fs->current_byte++;
  return c;
}

static inline uint32_t pgstio_read_int16(pgst_fs_t *fs) {
  uint32_t a = pgstio_read_char(fs);
  return (a << 8) | pgstio_read_char(fs);
}

static inline uint32_t pgstio_read_int24(pgst_fs_t *fs) {
  uint32_t a = pgstio_read_int16(fs);
  return (a << 8) | pgstio_read_char(fs);
}

static inline uint32_t pgstio_read_int32(pgst_fs_t *fs) {
  uint32_t a = pgstio_read_int16(fs);
  return (a << 16) | pgstio_read_int16(fs);
}

/* The big-endian 32-bit number at P. */
static inline uint32_t pgstio_be32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 |
         p[3];
}

/* True when no byte is left at the current position. */
static inline int pgstio_eof(pgst_fs_t *fs) {
  pgstio_sync(fs);
  return !(fs->buffer_offset >= 0 && fs->buffer_offset < fs->buffer_size);
}

#ifdef __cplusplus
}
#endif

#endif
