/* File I/O of a movie: a logical 64-bit position over a stdio stream, a
 * read-ahead ring used while headers are parsed, a write-behind buffer used
 * while headers are written, and the integer, fixed-point and string
 * readers and writers every atom is built from. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* sync_file_range */
#endif
#include "movcore/quicktime.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* Media blocks this large skip the stream's buffer and go to the file in
 * one system call from the caller's memory. */
#define QUICKTIME_DIRECT_WRITE 0x10000
/* Write-through pushes media to the disk in steps of this size, and waits
 * for a step once this many later ones are on their way. */
#define QUICKTIME_FLUSH_STEP (16LL << 20)
#define QUICKTIME_FLUSH_AHEAD 4

/* ----- files ----- */

int quicktime_file_open(quicktime_t *file, const char *path, int rd, int wr) {
  const char *mode;
  int exists = 0;
  FILE *probe;

  if (!rd && !wr) {
    errno = EINVAL;
    perror("quicktime_file_open");
    return 1;
  }
  if ((probe = fopen(path, "rb"))) {
    exists = 1;
    fclose(probe);
  }
  if (rd && wr)
    mode = exists ? "rb+" : "wb+";
  else if (rd)
    mode = "rb";
  else
    mode = "wb";

  if (!(file->stream = fopen(path, mode))) {
    perror("quicktime_file_open");
    return 1;
  }
  file->stream_position = -1;
  if (rd && exists) file->file_length = quicktime_get_file_length(path);
  return 0;
}

/* Writes the buffered bytes where they belong: just before
 * presave_position. */
static int flush_presave(quicktime_t *file) {
  int failed = 0;
  if (file->presave_size <= 0 || !file->stream) {
    file->presave_size = 0;
    return 0;
  }
  file->stream_position = -1;
  file->stream_read = 0;
  if (fseeko(file->stream, file->presave_position - file->presave_size,
             SEEK_SET) ||
      fwrite(file->presave_buffer, 1, file->presave_size, file->stream) !=
          (size_t)file->presave_size)
    failed = file->write_error = 1;
  file->presave_size = 0;
  return failed;
}

int quicktime_file_close(quicktime_t *file) {
  if (!file->stream) return 0;
  flush_presave(file);
  /* A recording is on the disk when its file has closed. */
  if (file->write_through &&
      (fflush(file->stream) || fdatasync(fileno(file->stream))))
    file->write_error = 1;
  file->flush_ring_used = 0;
  if (fclose(file->stream)) file->write_error = 1;
  file->stream = NULL;
  file->stream_position = -1;
  return 0;
}

int64_t quicktime_get_file_length(const char *path) {
  struct stat status;
  if (stat(path, &status)) {
    perror("quicktime_get_file_length stat64:");
    return 0;
  }
  return status.st_size;
}

/* ----- positions ----- */

int64_t quicktime_position(quicktime_t *file) { return file->file_position; }
int64_t quicktime_byte_position(quicktime_t *file) {
  return file->file_position;
}
int64_t quicktime_ftell(quicktime_t *file) { return file->ftell_position; }

int quicktime_set_position(quicktime_t *file, int64_t position) {
  file->file_position = position;
  if (!file->use_presave) {
    quicktime_fseek(file, position);
    file->presave_position = position;
  }
  return 0;
}

/* A stream already at OFFSET after a read of ours stays where it is: reads
 * in order (one frame after another) then cost no system call for the
 * seek. */
int quicktime_fseek(quicktime_t *file, int64_t offset) {
  file->ftell_position = offset;
  if (offset < 0 || offset > file->file_length || !file->stream) return 1;
  if (offset == file->stream_position) return 0;
  if (fseeko(file->stream, offset, SEEK_SET)) {
    file->stream_position = -1;
    return 1;
  }
  file->stream_position = offset;
  file->stream_read = 0;
  return 0;
}

int quicktime_set_presave(quicktime_t *file, int on) {
  /* Only writers buffer: the megabyte is made when buffering first starts,
   * not for every file opened to be read. */
  if (on && !file->presave_buffer &&
      !(file->presave_buffer = calloc(1, QUICKTIME_PRESAVE)))
    on = 0;
  if (!on && file->use_presave) {
    flush_presave(file);
    file->file_position = file->presave_position;
    file->ftell_position = file->presave_position;
    if (file->file_length < file->presave_position)
      file->file_length = file->presave_position;
  }
  file->use_presave = on;
  return 0;
}

/* ----- reading ----- */

/* Moves a stream position on by N. Positions come from the file's tables:
 * one near the end of the range stays there instead of wrapping. */
static void advance(int64_t *position, int64_t n) {
  *position =
      *position > 0 && n > INT64_MAX - *position ? INT64_MAX : *position + n;
}

/* Reads SIZE bytes at the logical position straight from the stream. A
 * seek that is refused fails the read: the stream would be elsewhere. */
static int read_direct(quicktime_t *file, char *data, int64_t size) {
  size_t got = 0;
  int seek_failed = quicktime_fseek(file, file->file_position);
  if (!seek_failed && size > 0) got = fread(data, 1, size, file->stream);
  /* A short read leaves the stream at its end with the end-of-file flag
   * set, which only a seek clears. */
  if (!seek_failed) {
    file->stream_position =
        (int64_t)got == size ? file->file_position + size : -1;
    if (size > 0) file->stream_read = 1;
  }
  if ((int64_t)got < size) memset(data + got, 0, size - got);
  advance(&file->ftell_position, size);
  return !seek_failed && size > 0 && (int64_t)got == size;
}

/* Reads file bytes FROM..FROM+LEN into the ring at index INDEX; returns the
 * number of bytes that arrived. */
static int64_t ring_fill(quicktime_t *file, int64_t index, int64_t from,
                         int64_t len) {
  size_t got = 0;
  if (!quicktime_fseek(file, from) && len > 0) {
    got = fread(file->preload_buffer + index, 1, len, file->stream);
    file->stream_position = (int64_t)got == len ? from + len : -1;
    file->stream_read = 1;
  }
  advance(&file->ftell_position, len);
  return got;
}

static void ring_copy(quicktime_t *file, char *data, int64_t start,
                      int64_t size) {
  int64_t index =
      (file->preload_ptr + start - file->preload_start) % file->preload_size;
  while (size > 0) {
    int64_t piece = file->preload_size - index;
    if (piece > size) piece = size;
    memcpy(data, file->preload_buffer + index, piece);
    data += piece;
    size -= piece;
    index = 0;
  }
}

static int read_preload(quicktime_t *file, char *data, int64_t size) {
  int64_t start = file->file_position;
  int64_t end = start + size;
  int result = 1;

  if (start >= file->preload_start && start < file->preload_end &&
      end <= file->preload_end) {
    ring_copy(file, data, start, size);
    return 1;
  }
  if (file->preload_memory) {
    /* The window is all there is: nothing lies behind it in the file. */
    memset(data, 0, size);
    return 0;
  }

  if (start >= file->preload_start && end > file->preload_end &&
      end - file->preload_size < file->preload_end) {
    /* Extend the window, dropping bytes from its front as needed. */
    int64_t drop = end - file->preload_start - file->preload_size;
    if (drop > 0) {
      file->preload_start += drop;
      file->preload_ptr = (file->preload_ptr + drop) % file->preload_size;
      if (file->preload_end < file->preload_start)
        file->preload_end = file->preload_start;
    }
    while (file->preload_end < end) {
      int64_t index =
          (file->preload_ptr + file->preload_end - file->preload_start) %
          file->preload_size;
      int64_t piece = file->preload_size - index;
      int64_t got;
      if (piece > end - file->preload_end) piece = end - file->preload_end;
      got = ring_fill(file, index, file->preload_end, piece);
      file->preload_end += got;
      if (got < piece) break;
    }
  } else {
    /* Reload the window with exactly the bytes asked for. */
    int64_t got = ring_fill(file, 0, start, size);
    file->preload_ptr = 0;
    file->preload_start = start;
    file->preload_end = start + got;
  }

  if (file->preload_end < end || start < file->preload_start) {
    /* Part of the range could not be read; give back what arrived. */
    int64_t have = file->preload_end - start;
    if (start < file->preload_start || have < 0) have = 0;
    if (have > 0) ring_copy(file, data, start, have);
    memset(data + have, 0, size - have);
    result = 0;
  } else {
    ring_copy(file, data, start, size);
  }
  return result;
}

int quicktime_read_data(quicktime_t *file, char *data, int64_t size) {
  int result;
  if (size < 0) return 0;
  if (!file->preload_size) {
    result = read_direct(file, data, size);
  } else if (size > file->preload_size) {
    printf(
        "read data Size is larger than preload size. size=%llx "
        "preload_size=%llx\n",
        (unsigned long long)size, (unsigned long long)file->preload_size);
    if (file->preload_memory) {
      memset(data, 0, size);
      result = 0;
    } else {
      result = read_direct(file, data, size);
    }
  } else if (size == 0) {
    result = 1;
  } else {
    result = read_preload(file, data, size);
  }
  advance(&file->file_position, size);
  return result;
}

/* ----- writing ----- */

int quicktime_set_write_through(quicktime_t *file, int on) {
  file->write_through = on;
  file->flush_step = QUICKTIME_FLUSH_STEP;
  file->flush_start = file->flush_end = 0;
  file->flush_ring_used = 0;
  return 0;
}

/* Write-through after LEN bytes went to the file at OFFSET: once a step of
 * media written in a row is complete its writing to the disk starts, and
 * the oldest step still under way is waited for and dropped from the page
 * cache. So the dirty pages of a recording stay a few steps, written in
 * the background, and never pile up until the kernel stalls writers to
 * catch up. Whatever does not join a run (headers, a seek back) is left to
 * the kernel's own writeback. */
static void flush_behind(quicktime_t *file, int64_t offset, int64_t len) {
  int fd;
  int64_t *step;
  if (!file->write_through || !file->stream) return;
  fd = fileno(file->stream);
  /* Small writes through the stream between two blocks belong to the run:
   * the stream was emptied before the later block went out. */
  if (offset < file->flush_end || offset - file->flush_end > QUICKTIME_PRESAVE)
    file->flush_start = offset;
  file->flush_end = offset + len;
  if (file->flush_end - file->flush_start < file->flush_step) return;

  sync_file_range(fd, file->flush_start, file->flush_end - file->flush_start,
                  SYNC_FILE_RANGE_WRITE);
  if (file->flush_ring_used == QUICKTIME_FLUSH_AHEAD) {
    step = file->flush_ring[0];
    sync_file_range(fd, step[0], step[1] - step[0],
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                        SYNC_FILE_RANGE_WAIT_AFTER);
    posix_fadvise(fd, step[0], step[1] - step[0], POSIX_FADV_DONTNEED);
    memmove(file->flush_ring[0], file->flush_ring[1],
            sizeof(file->flush_ring[0]) * (QUICKTIME_FLUSH_AHEAD - 1));
    file->flush_ring_used--;
  }
  step = file->flush_ring[file->flush_ring_used++];
  step[0] = file->flush_start;
  step[1] = file->flush_end;
  file->flush_start = file->flush_end;
}

/* Writes SIZE bytes at the logical position with one system call from the
 * caller's memory, after what the stream still buffers; the bytes written. */
static int64_t write_direct(quicktime_t *file, const char *data, int64_t size) {
  int fd = fileno(file->stream);
  int64_t offset = file->file_position, done = 0;
  file->stream_position = -1;
  if (fflush(file->stream)) return 0;
  while (done < size) {
    ssize_t put = pwrite(fd, data + done, size - done, offset + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += put;
  }
  /* The stream's own position stayed where it was: the next use of the
   * stream seeks first. */
  file->ftell_position = -1;
  if (done > 0) flush_behind(file, offset, done);
  return done;
}

int quicktime_write_data(quicktime_t *file, const char *data, int size) {
  int writes = 0, failures = 0;

  if (size < 0 || !file->stream) {
    file->write_error = 1;
    return 0;
  }

  if (!file->use_presave) {
    size_t done = 0;
    writes = 1;
    if (size >= QUICKTIME_DIRECT_WRITE) {
      done = write_direct(file, data, size);
    } else {
      /* After a read the stream is positioned again before it writes. */
      int seek =
          file->ftell_position != file->file_position || file->stream_read;
      file->stream_position = -1;
      file->stream_read = 0;
      if (seek && fseeko(file->stream, file->file_position, SEEK_SET))
        failures = 1;
      else if (size > 0)
        done = fwrite(data, 1, size, file->stream);
    }
    if (done != (size_t)size || size == 0) failures = 1;
    if (done != (size_t)size) file->write_error = 1;
    file->file_position += size;
    if (size < QUICKTIME_DIRECT_WRITE)
      file->ftell_position = file->file_position;
    file->presave_position = file->file_position;
  } else {
    if (file->file_position != file->presave_position) {
      if (file->presave_size) {
        writes++;
        failures += flush_presave(file);
      }
      file->presave_position = file->file_position;
    }
    while (size > 0) {
      int64_t piece = QUICKTIME_PRESAVE - file->presave_size;
      if (piece > size) piece = size;
      memcpy(file->presave_buffer + file->presave_size, data, piece);
      data += piece;
      size -= piece;
      file->presave_size += piece;
      file->presave_position += piece;
      if (file->presave_size >= QUICKTIME_PRESAVE) {
        writes++;
        failures += flush_presave(file);
      }
    }
    file->file_position = file->presave_position;
    file->ftell_position = file->presave_position;
  }

  if (file->file_length < file->file_position)
    file->file_length = file->file_position;
  return !(writes > 0 && failures == writes);
}

/* ----- integer readers ----- */

static void read_bytes(quicktime_t *file, unsigned char *data, int size) {
  quicktime_read_data(file, (char *)data, size);
}

int quicktime_read_char(quicktime_t *file) {
  unsigned char c;
  read_bytes(file, &c, 1);
  return (signed char)c;
}

int quicktime_read_int16(quicktime_t *file) {
  unsigned char b[2];
  read_bytes(file, b, 2);
  return (b[0] << 8) | b[1];
}

int quicktime_read_int16_le(quicktime_t *file) {
  unsigned char b[2];
  read_bytes(file, b, 2);
  return (b[1] << 8) | b[0];
}

int quicktime_read_int24(quicktime_t *file) {
  unsigned char b[3];
  read_bytes(file, b, 3);
  return (b[0] << 16) | (b[1] << 8) | b[2];
}

uint32_t quicktime_read_uint32(quicktime_t *file) {
  unsigned char b[4];
  read_bytes(file, b, 4);
  return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) |
         ((uint32_t)b[2] << 8) | b[3];
}

int32_t quicktime_read_int32(quicktime_t *file) {
  return (int32_t)quicktime_read_uint32(file);
}

int32_t quicktime_read_int32_le(quicktime_t *file) {
  unsigned char b[4];
  read_bytes(file, b, 4);
  return (int32_t)(((uint32_t)b[3] << 24) | ((uint32_t)b[2] << 16) |
                   ((uint32_t)b[1] << 8) | b[0]);
}

int64_t quicktime_read_int64(quicktime_t *file) {
  unsigned char b[8];
  uint64_t value = 0;
  int i;
  read_bytes(file, b, 8);
  for (i = 0; i < 8; i++) value = (value << 8) | b[i];
  return (int64_t)value;
}

int64_t quicktime_read_int64_le(quicktime_t *file) {
  unsigned char b[8];
  uint64_t value = 0;
  int i;
  read_bytes(file, b, 8);
  for (i = 7; i >= 0; i--) value = (value << 8) | b[i];
  return (int64_t)value;
}

float quicktime_read_fixed16(quicktime_t *file) {
  unsigned char b[2];
  read_bytes(file, b, 2);
  return (float)b[0] + (float)b[1] / 256;
}

float quicktime_read_fixed32(quicktime_t *file) {
  unsigned char b[4];
  read_bytes(file, b, 4);
  return (float)((b[0] << 8) | b[1]) + (float)((b[2] << 8) | b[3]) / 65536;
}

int quicktime_read_char32(quicktime_t *file, char *string) {
  return quicktime_read_data(file, string, 4);
}

void quicktime_read_pascal(quicktime_t *file, char *data) {
  unsigned char len;
  read_bytes(file, &len, 1);
  quicktime_read_data(file, data, len);
  data[len] = 0;
}

/* ----- integer writers ----- */

static int write_bytes(quicktime_t *file, const unsigned char *data, int size) {
  return quicktime_write_data(file, (const char *)data, size);
}

int quicktime_write_char(quicktime_t *file, char x) {
  unsigned char c = (unsigned char)x;
  return write_bytes(file, &c, 1);
}

int quicktime_write_int16(quicktime_t *file, int number) {
  unsigned char b[2] = {(unsigned char)(number >> 8), (unsigned char)number};
  return write_bytes(file, b, 2);
}

int quicktime_write_int16_le(quicktime_t *file, int number) {
  unsigned char b[2] = {(unsigned char)number, (unsigned char)(number >> 8)};
  return write_bytes(file, b, 2);
}

int quicktime_write_int24(quicktime_t *file, int number) {
  unsigned char b[3] = {(unsigned char)(number >> 16),
                        (unsigned char)(number >> 8), (unsigned char)number};
  return write_bytes(file, b, 3);
}

int quicktime_write_int32(quicktime_t *file, int32_t value) {
  uint32_t v = (uint32_t)value;
  unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                        (unsigned char)(v >> 8), (unsigned char)v};
  return write_bytes(file, b, 4);
}

int quicktime_write_int32_le(quicktime_t *file, int32_t value) {
  uint32_t v = (uint32_t)value;
  unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8),
                        (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
  return write_bytes(file, b, 4);
}

int quicktime_write_int64(quicktime_t *file, int64_t value) {
  uint64_t v = (uint64_t)value;
  unsigned char b[8];
  int i;
  for (i = 7; i >= 0; i--, v >>= 8) b[i] = (unsigned char)v;
  return write_bytes(file, b, 8);
}

int quicktime_write_int64_le(quicktime_t *file, int64_t value) {
  uint64_t v = (uint64_t)value;
  unsigned char b[8];
  int i;
  for (i = 0; i < 8; i++, v >>= 8) b[i] = (unsigned char)v;
  return write_bytes(file, b, 8);
}

/* Truncates toward zero, saturating where an int cannot hold the value. */
static int float_to_int(double x) {
  if (x != x) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return (int)x;
}

int quicktime_write_fixed16(quicktime_t *file, float number) {
  int a = float_to_int(number);
  int b = float_to_int(((double)number - a) * 256);
  unsigned char data[2] = {(unsigned char)a, (unsigned char)b};
  return write_bytes(file, data, 2);
}

int quicktime_write_fixed32(quicktime_t *file, float number) {
  int a = float_to_int(number);
  int b = float_to_int(((double)number - a) * 65536);
  unsigned char data[4] = {(unsigned char)(a >> 8), (unsigned char)a,
                           (unsigned char)(b >> 8), (unsigned char)b};
  return write_bytes(file, data, 4);
}

int quicktime_write_char32(quicktime_t *file, const char *string) {
  return quicktime_write_data(file, string, 4);
}

int quicktime_write_pascal(quicktime_t *file, const char *data) {
  size_t length = strlen(data);
  unsigned char len = (unsigned char)(length % 256);
  int result = write_bytes(file, &len, 1);
  if (len) result = quicktime_write_data(file, data, len) && result;
  return result;
}

/* ----- small utilities ----- */

int quicktime_match_32(const void *input, const void *output) {
  return !memcmp(input, output, 4);
}

int quicktime_match_24(const void *input, const void *output) {
  return !memcmp(input, output, 3);
}

void quicktime_copy_char32(char *output, const char *input) {
  memcpy(output, input, 4);
}

int quicktime_quantize16(int number) {
  if (number > 0 && number % 16) return number + 16 - number % 16;
  return number;
}

int quicktime_quantize32(int number) {
  if (number > 0 && number % 32) return number + 32 - number % 32;
  return number;
}

uint32_t quicktime_current_time(void) {
  return (uint32_t)((uint64_t)time(NULL) + 2082844800u);
}

void quicktime_print_chars(const char *desc, const char *input, int len) {
  int i;
  printf("%s", desc);
  for (i = 0; i < len; i++) printf("%c", input[i]);
  printf("\n");
}

int64_t quicktime_add(int64_t a, int64_t b) { return a + b; }
int64_t quicktime_add3(int64_t a, int64_t b, int64_t c) { return a + b + c; }
int quicktime_copy(int x) { return x & 0xffff; }

int quicktime_clamp_duration(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return (int)value;
}
