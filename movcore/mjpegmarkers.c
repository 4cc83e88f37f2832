/* Where the second field of a stored Motion JPEG frame starts, and the
 * field markers AVI files (an "AVI1" APP0 segment) and QuickTime Motion JPEG
 * A files (an APP1 segment tagged "mjpg") carry in front of each field. */
#include "movcore/mjpeg.h"

#include <stdlib.h>
#include <string.h>

#define M_SOF0 0xC0
#define M_DHT 0xC4
#define M_SOI 0xD8
#define M_EOI 0xD9
#define M_SOS 0xDA
#define M_DQT 0xDB
#define M_APP0 0xE0
#define M_APP1 0xE1

#define AVI_MARKER_SIZE 18
#define QT_MARKER_SIZE 44

static int read_be32(const unsigned char *p) {
  return (int)(((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) |
               ((uint32_t)p[2] << 8) | p[3]);
}

static int read_be16(const unsigned char *p) { return (p[0] << 8) | p[1]; }

static void write_be32(unsigned char *p, int value) {
  uint32_t v = (uint32_t)value;
  p[0] = v >> 24;
  p[1] = v >> 16;
  p[2] = v >> 8;
  p[3] = v;
}

int mjpeg_find_marker(unsigned char *buffer, int *offset, int buffer_size,
                      int marker_type) {
  while (*offset >= 0 && *offset + 1 < buffer_size) {
    /* The next 0xFF that has a byte after it; the bytes before it are no
     * marker. A frame's coded data is long, so this is a memchr, not a
     * look at every byte. */
    unsigned char *found =
        memchr(buffer + *offset, 0xFF, (size_t)(buffer_size - 1 - *offset));
    if (!found) {
      *offset = buffer_size - 1;
      break;
    }
    *offset = (int)(found - buffer);
    if (buffer[*offset + 1] != 0xFF) {
      int code = buffer[*offset + 1];
      *offset += 2;
      if (code == marker_type) return 0;
    } else {
      (*offset)++;
    }
  }
  return 1;
}

int mjpeg_get_field2(unsigned char *buffer, int buffer_size) {
  int offset = 0, first = -1;
  while (!mjpeg_find_marker(buffer, &offset, buffer_size, M_SOI)) {
    if (first >= 0) return offset - 2;
    first = offset - 2;
  }
  return first >= 0 ? first : 0;
}

int mjpeg_get_quicktime_field2(unsigned char *buffer, int buffer_size) {
  int offset = 0;
  if (mjpeg_find_marker(buffer, &offset, buffer_size, M_APP1)) return 0;
  if (offset + 22 > buffer_size) return 0;
  return read_be32(buffer + offset + 18);
}

int mjpeg_get_avi_field2(unsigned char *buffer, int buffer_size,
                         int *field_dominance) {
  int offset = 0, segments = 0, field_size = 0;
  *field_dominance = 2;
  while (segments < 2 &&
         !mjpeg_find_marker(buffer, &offset, buffer_size, M_APP0)) {
    int polarity, size;
    if (offset + 16 > buffer_size || read_be16(buffer + offset) < 16) continue;
    polarity = buffer[offset + 6];
    size = read_be32(buffer + offset + 8);
    if (segments == 0) {
      *field_dominance = polarity == 1 ? 1 : 2;
      field_size = size;
    }
    segments++;
  }
  /* The stored size is only taken when the second field can start there. */
  if (field_size > 0 && field_size < buffer_size) return field_size;
  return mjpeg_get_field2(buffer, buffer_size);
}

void mjpeg_video_size(unsigned char *data, int data_size, int *w, int *h) {
  int offset = 0;
  *w = 0;
  *h = 0;
  if (mjpeg_find_marker(data, &offset, data_size, M_SOF0)) return;
  if (offset + 7 > data_size) return;
  *h = read_be16(data + offset + 3);
  *w = read_be16(data + offset + 5);
}

/* Opens GAP bytes at POSITION (at most the end), growing the buffer when
 * needed; returns where the gap is. */
static int mjpeg_insert_gap(unsigned char **buffer, int *size, int *allocated,
                            int position, int gap) {
  if (position < 0 || position > *size) position = *size;
  if (*allocated - *size < gap) {
    *allocated += gap;
    *buffer = realloc(*buffer, *allocated);
  }
  memmove(*buffer + position + gap, *buffer + position, *size - position);
  *size += gap;
  return position;
}

static void write_avi_marker(unsigned char *p, int polarity, int size) {
  p[0] = 0xFF;
  p[1] = M_APP0;
  p[2] = 0;
  p[3] = 16;
  memcpy(p + 4, "AVI1", 4);
  p[8] = polarity;
  p[9] = 0;
  write_be32(p + 10, size);
  write_be32(p + 14, size);
}

void mjpeg_insert_avi_markers(unsigned char **buffer, int *buffer_size,
                              int *buffer_allocated, int fields,
                              int *field2_offset) {
  int offset = 0, p, at, original = *buffer_size;
  *field2_offset = -1;
  /* Markers go behind a start of image. */
  if (*buffer_size < 2) return;
  if (!mjpeg_find_marker(*buffer, &offset, *buffer_size, M_APP0) &&
      offset + 6 <= *buffer_size && !memcmp(*buffer + offset + 2, "AVI1", 4))
    return;
  p = mjpeg_get_field2(*buffer, *buffer_size);
  mjpeg_insert_gap(buffer, buffer_size, buffer_allocated, 2, AVI_MARKER_SIZE);
  write_avi_marker(*buffer + 2, 1, p + AVI_MARKER_SIZE);
  *field2_offset = p + AVI_MARKER_SIZE;
  at = mjpeg_insert_gap(buffer, buffer_size, buffer_allocated,
                        *field2_offset + 2, AVI_MARKER_SIZE);
  write_avi_marker(*buffer + at, 2, original - p + AVI_MARKER_SIZE);
}

/* The values of one field's Motion JPEG A marker, in their stored order. */
enum {
  QT_FIELD_SIZE,
  QT_PADDED_SIZE,
  QT_NEXT_OFFSET,
  QT_DQT_OFFSET,
  QT_DHT_OFFSET,
  QT_SOF_OFFSET,
  QT_SOS_OFFSET,
  QT_DATA_OFFSET,
  QT_VALUES
};

static void write_qt_marker(unsigned char *p, const int *values) {
  int i;
  p[0] = 0xFF;
  p[1] = M_APP1;
  p[2] = 0;
  p[3] = QT_MARKER_SIZE - 2;
  memset(p + 4, 0, 4);
  memcpy(p + 8, "mjpg", 4);
  for (i = 0; i < QT_VALUES; i++) write_be32(p + 12 + i * 4, values[i]);
}

/* Moves past the segment whose length field is at *offset. */
/* Steps over a marker segment. A segment length counts its own two bytes;
 * a shorter one is stepped over as two, and a segment cut by the end of the
 * data ends the scan, so the offset always moves forward. */
static void skip_segment(const unsigned char *buffer, int size, int *offset) {
  if (*offset + 2 <= size) {
    int length = read_be16(buffer + *offset);
    *offset += length >= 2 ? length : 2;
  } else {
    *offset = size;
  }
}

void mjpeg_insert_quicktime_markers(unsigned char **buffer, int *buffer_size,
                                    int *buffer_allocated, int fields,
                                    int *field2_offset) {
  int field[2][QT_VALUES];
  int start[2] = {0, 0};
  int current = 0, offset = 0, have_markers = 0, done = 0, i;
  unsigned char *data = *buffer;
  int size = *buffer_size;

  *field2_offset = -1;
  if (fields < 2 || size < 2) return;
  memset(field, 0, sizeof(field));

  while (!done && offset + 1 < size) {
    int at, code;
    if (data[offset] != 0xFF || data[offset + 1] == 0xFF) {
      offset++;
      continue;
    }
    at = offset;
    code = data[offset + 1];
    offset += 2;
    switch (code) {
      case M_DQT:
      case M_DHT:
      case M_SOF0: {
        int *slot = &field[current][code == M_DQT   ? QT_DQT_OFFSET
                                    : code == M_DHT ? QT_DHT_OFFSET
                                                    : QT_SOF_OFFSET];
        if (!*slot) *slot = at - start[current];
        skip_segment(data, size, &offset);
        break;
      }
      case M_SOS:
        field[current][QT_SOS_OFFSET] = at - start[current];
        skip_segment(data, size, &offset);
        field[current][QT_DATA_OFFSET] = offset - start[current];
        break;
      case M_SOI:
        if (current == 1) {
          start[1] = at;
          field[0][QT_NEXT_OFFSET] = at;
          field[0][QT_FIELD_SIZE] = at;
          field[0][QT_PADDED_SIZE] = at;
        }
        break;
      case M_EOI:
        if (current == 1) {
          field[1][QT_FIELD_SIZE] = offset - start[1];
          field[1][QT_PADDED_SIZE] = offset - start[1];
          field[1][QT_NEXT_OFFSET] = 0;
          done = 1;
        } else {
          current = 1;
        }
        break;
      case M_APP1:
        if (offset + 10 <= size && !memcmp(data + offset + 6, "mjpg", 4)) {
          have_markers = 1;
          done = 1;
        }
        break;
      default:
        break;
    }
  }
  if (have_markers) return;

  for (i = 0; i < 2; i++) {
    int j;
    for (j = 0; j < QT_VALUES; j++)
      if (!(i == 1 && j == QT_NEXT_OFFSET)) field[i][j] += QT_MARKER_SIZE;
  }
  *field2_offset = field[0][QT_NEXT_OFFSET];
  mjpeg_insert_gap(buffer, buffer_size, buffer_allocated, 2, QT_MARKER_SIZE);
  write_qt_marker(*buffer + 2, field[0]);
  i = mjpeg_insert_gap(buffer, buffer_size, buffer_allocated,
                       *field2_offset + 2, QT_MARKER_SIZE);
  write_qt_marker(*buffer + i, field[1]);
}

void insert_lml33_markers(unsigned char **buffer, int field2_offset,
                          int *buffer_size, int *buffer_allocated) {
  mjpeg_insert_gap(buffer, buffer_size, buffer_allocated, 2, QT_MARKER_SIZE);
}
