/* File layer of the MPEG stream library. */
#define _FILE_OFFSET_BITS 64
#include "mpegstream/pgstfs.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Marks the buffer invalid so that the first read refills it. */
#define PGST_NO_BUFFER (-65535)

/* Opens nothing: the record starts zeroed and closed, and pgstio_open_file must follow before any
   read. The longest path taken has PGST_PATH_MAX - 1 characters, which leaves room for its
   terminator. */
pgst_fs_t *pgst_new_fs(const char *path) {
  if (!path || strlen(path) >= PGST_PATH_MAX) return NULL;
  pgst_fs_t *fs = (pgst_fs_t *)calloc(1, sizeof(pgst_fs_t));
  if (!fs) return NULL;
  /* Zero from calloc is a valid descriptor, which pgst_delete_fs would close. */
  fs->fd = -1;
  fs->buffer_position = PGST_NO_BUFFER;
  strcpy(fs->path, path);
  return fs;
}

int pgst_delete_fs(pgst_fs_t *fs) {
  if (!fs) return 0;
  if (fs->fd >= 0) close(fs->fd);
  free(fs->buffer);
  free(fs);
  return 0;
}

/* Only the path is copied. The destination keeps its own descriptor, buffer and size, so it must
   be opened again to read the new file. */
int pgst_copy_fs(pgst_fs_t *dst, pgst_fs_t *src) {
  strcpy(dst->path, src->path);
  dst->current_byte = 0;
  return 0;
}

int64_t pgstio_path_total_bytes(const char *path) {
  struct stat st;
  if (stat(path, &st)) return 0;
  return (int64_t)st.st_size;
}

int64_t pgstio_get_total_bytes(pgst_fs_t *fs) {
  fs->total_bytes = pgstio_path_total_bytes(fs->path);
  return fs->total_bytes;
}

int pgstio_open_file(pgst_fs_t *fs) {
  if (fs->fd >= 0) pgstio_close_file(fs);
  fs->fd = open(fs->path, O_RDONLY | O_CLOEXEC);
  if (fs->fd < 0) {
    perror("pgstio_open_file");
    return 1;
  }
  struct stat st;
  /* An empty file is refused like one that cannot be examined, so a successful open leaves
     total_bytes at 1 or more. */
  if (fstat(fs->fd, &st) || st.st_size <= 0) {
    close(fs->fd);
    fs->fd = -1;
    return 1;
  }
  fs->total_bytes = (int64_t)st.st_size;
  fs->current_byte = 0;
  /* With this position and a size of 0, pgstio_sync finds byte 0 outside the buffer and refills
     forward. The allocation itself is kept for reuse. */
  fs->buffer_position = PGST_NO_BUFFER;
  fs->buffer_offset = 0;
  fs->buffer_size = 0;
  return 0;
}

int pgstio_close_file(pgst_fs_t *fs) {
  if (fs->fd >= 0) close(fs->fd);
  fs->fd = -1;
  return 0;
}

/* The position is stored even when 1 is returned. The end itself, position == total_bytes, is
   accepted, and the buffer is left for the next read to bring in line. */
int pgstio_seek(pgst_fs_t *fs, int64_t position) {
  fs->current_byte = position;
  return position < 0 || position > fs->total_bytes;
}

int pgstio_seek_relative(pgst_fs_t *fs, int64_t amount) {
  return pgstio_seek(fs, fs->current_byte + amount);
}

int64_t pgstio_tell_gcc(pgst_fs_t *fs) { return fs->current_byte; }

int64_t pgstio_read_at(pgst_fs_t *fs, unsigned char *dst, int64_t count,
                       int64_t offset) {
  if (fs->fd < 0 || offset < 0) return 0;
  int64_t done = 0;
  while (done < count) {
    /* pread may return fewer bytes than asked, so the loop goes on until the count is met, the
       file ends or an error other than an interruption occurs. */
    ssize_t n = pread(fs->fd, dst + done, (size_t)(count - done),
                      (off_t)(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

void pgstio_read_head(pgst_fs_t *fs, unsigned char *dst, int64_t count) {
  memset(dst, 0, (size_t)count);
  int64_t n = count < fs->total_bytes ? count : fs->total_bytes;
  if (n > 0) pgstio_read_at(fs, dst, n, 0);
  fs->current_byte = count;
}

/* Grows the buffer to what the file needs: the whole file when it is
 * smaller than a backward step, else the full size. Kept bytes stay. */
static int reserve_buffer(pgst_fs_t *fs) {
  int64_t want =
      fs->total_bytes < PGST_BACK_STEP ? fs->total_bytes : PGST_BUFFER_SIZE;
  if (want < 1) want = 1;
  if (want <= fs->buffer_allocated) return 0;
  unsigned char *b = (unsigned char *)realloc(fs->buffer, (size_t)want);
  if (!b) return 1;
  fs->buffer = b;
  fs->buffer_allocated = want;
  return 0;
}

/* Returns 1 only when memory runs out. A read that fails or starts at the end returns 0 with
   buffer_size 0, so callers test buffer_offset against buffer_size. */
int pgstio_read_buffer(pgst_fs_t *fs) {
  int64_t cur = fs->current_byte;
  if (reserve_buffer(fs)) {
    /* without memory nothing is read: the bytes read as the end */
    fs->buffer_position = cur;
    fs->buffer_offset = 0;
    fs->buffer_size = 0;
    return 1;
  }
  if (cur < fs->buffer_position &&
      cur >= fs->buffer_position - PGST_BACK_STEP && fs->buffer_size >= 0) {
    /* Walking backward: keep the front of the old buffer that is still
     * wanted and read only the bytes before it. */
    int64_t start = cur - PGST_BACK_STEP;
    /* With a full 1 MiB buffer at 2,000,000 and cur 1,999,999, start is 1,475,711 and overlap
       524,287: those bytes move to the back and 524,289 are read before them. */
    int64_t size = fs->buffer_size <= PGST_BACK_STEP - 1
                       ? fs->buffer_size + PGST_BACK_STEP
                       : PGST_BUFFER_SIZE;
    /* Near the start of the file the window is cut at byte 0 and shortened by the same amount, so
       its end stays put. */
    if (start < 0) {
      size += start;
      start = 0;
    }
    int64_t overlap = start + size - fs->buffer_position;
    int64_t to_read = size;
    if (size > fs->buffer_allocated) {
      /* a file grown past its buffer: the forward refill below */
    } else if (overlap > 0) {
      to_read = size - overlap;
      memmove(fs->buffer + to_read, fs->buffer, (size_t)overlap);
    }
    /* The memmove may already have shifted the old bytes, so after a short read the buffer no
       longer matches buffer_position and must be refilled whole. */
    if (size <= fs->buffer_allocated &&
        pgstio_read_at(fs, fs->buffer, to_read, start) == to_read) {
      fs->buffer_position = start;
      fs->buffer_size = size;
      fs->buffer_offset = cur - start;
      return 0;
    }
    /* The file changed under us: fall back to a plain forward refill. */
  }
  fs->buffer_position = cur;
  fs->buffer_offset = 0;
  fs->buffer_size = pgstio_read_at(fs, fs->buffer, fs->buffer_allocated, cur);
  return 0;
}

/* On a return of 1 the bytes before the end have already been copied and current_byte has moved
   past them. */
int pgstio_read_data(unsigned char *dst, int64_t count, pgst_fs_t *fs) {
  int64_t done = 0;
  while (done < count) {
    pgstio_sync(fs);
    int empty =
        !(fs->buffer_offset >= 0 && fs->buffer_offset < fs->buffer_size);
    if (empty) return 1;
    int64_t n = count - done;
    if (n > PGST_BUFFER_SIZE) n = PGST_BUFFER_SIZE;
    if (n > fs->buffer_size - fs->buffer_offset)
      n = fs->buffer_size - fs->buffer_offset;
    memcpy(dst + done, fs->buffer + fs->buffer_offset, (size_t)n);
    fs->buffer_offset += n;
    fs->current_byte += n;
    done += n;
  }
  return 0;
}

void pgstio_read_padded(unsigned char *dst, int64_t count, pgst_fs_t *fs) {
  int64_t done = 0;
  while (done < count) {
    pgstio_sync(fs);
    int64_t n = 0;
    /* A negative position fails this test too and yields zeros until it reaches 0. */
    if (fs->buffer_offset >= 0 && fs->buffer_offset < fs->buffer_size) {
      n = fs->buffer_size - fs->buffer_offset;
      if (n > count - done) n = count - done;
      memcpy(dst + done, fs->buffer + fs->buffer_offset, (size_t)n);
    } else {
      n = 1;
      dst[done] = 0;
    }
    fs->buffer_offset += n;
    fs->current_byte += n;
    done += n;
  }
}

/* Positions the buffer on current_byte; 0 when no byte can be read there
 * (the end, or a read that fails, where pgstio_read_char gives zeros). */
static int buffer_at_current(pgst_fs_t *fs) {
  if (fs->current_byte >= fs->total_bytes) return 0;
  pgstio_sync(fs);
  return fs->buffer_offset >= 0 && fs->buffer_offset < fs->buffer_size;
}

void pgstio_skip_to_prefix(pgst_fs_t *fs) {
  if (fs->current_byte >= fs->total_bytes) return;
  while (buffer_at_current(fs)) {
    const unsigned char *b = fs->buffer;
    int64_t end = fs->buffer_size;
    for (int64_t i = fs->buffer_offset; i + 2 < end;) {
      /* Searches for the 01 two bytes after a candidate start, then checks the zeros before it.
         For 00 00 00 01 at i = 0 it finds index 3, so k = 1. */
      const unsigned char *one =
          (const unsigned char *)memchr(b + i + 2, 1, (size_t)(end - i - 2));
      if (!one) break;
      int64_t k = one - b - 2;
      if (!b[k] && !b[k + 1]) {
        fs->current_byte = fs->buffer_position + k;
        return;
      }
      i = k + 1;
    }
    /* none lies wholly in the buffer: its last two bytes may begin one
     * that the next refill completes */
    if (fs->buffer_position + end >= fs->total_bytes) break;
    /* Stepping back two bytes keeps a prefix split across the refill whole, but never goes behind
       the current offset. */
    int64_t next = end - 2 > fs->buffer_offset ? end - 2 : fs->buffer_offset;
    fs->current_byte = fs->buffer_position + next;
    /* Called directly because this position still lies inside the old buffer, where pgstio_sync
       would not refill. */
    pgstio_read_buffer(fs);
  }
  fs->current_byte = fs->total_bytes;
}

int pgstio_skip_past_byte(pgst_fs_t *fs, unsigned value) {
  if (fs->current_byte >= fs->total_bytes) {
    fs->current_byte++;
    return 1;
  }
  while (buffer_at_current(fs)) {
    const unsigned char *b = fs->buffer + fs->buffer_offset;
    const unsigned char *found = (const unsigned char *)memchr(
        b, (int)value, (size_t)(fs->buffer_size - fs->buffer_offset));
    if (found) {
      fs->current_byte += found - b + 1;
      /* A match in the file's last byte returns 1, since no data follows it:
         pgstdemux_read_transport then starts no packet. */
      return fs->current_byte >= fs->total_bytes;
    }
    fs->current_byte += fs->buffer_size - fs->buffer_offset;
  }
  fs->current_byte = fs->total_bytes;
  return 1;
}

void pgstio_joinpath(char *out, const char *dir, const char *name) {
  snprintf(out, PGST_PATH_MAX, "%s/%s", dir, name);
}

/* Without a slash OUT is left untouched, so the caller must have set it. "/a/b" gives "/a", and
   "/b" gives an empty string. */
void pgstio_get_directory(char *out, const char *path) {
  const char *slash = strrchr(path, '/');
  if (!slash) return;
  size_t n = (size_t)(slash - path);
  memmove(out, path, n);
  out[n] = 0;
}

void pgstio_get_filename(char *out, const char *path) {
  const char *slash = strrchr(path, '/');
  memmove(out, slash ? slash + 1 : path, strlen(slash ? slash + 1 : path) + 1);
}

/* A relative path is put behind the working directory as it stands; "." and ".." are not resolved. */
void pgstio_complete_path(char *out, const char *path) {
  if (path[0] == '/') {
    memmove(out, path, strlen(path) + 1);
    return;
  }
  char cwd[PGST_PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) cwd[0] = 0;
  /* Both parts are cut to fit the record's path field. */
  size_t a = strlen(cwd), b = strlen(path);
  if (a > PGST_PATH_MAX - 2) a = PGST_PATH_MAX - 2;
  /* The two parts together hold at most PGST_PATH_MAX - 2 characters, leaving one for the slash
     and one for the terminator. */
  if (b > PGST_PATH_MAX - 2 - a) b = PGST_PATH_MAX - 2 - a;
  /* The path moves first, since OUT may be the same memory and the directory would overwrite it. */
  memmove(out + a + 1, path, b);
  memcpy(out, cwd, a);
  out[a] = '/';
  out[a + 1 + b] = 0;
}
