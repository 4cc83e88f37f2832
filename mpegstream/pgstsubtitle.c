/* Decoding DVD subpicture units into small Y, U, V and alpha images and
 * blending them over the decoded frames of the video decoder. */
#include <stdlib.h>
#include <string.h>

#include "mpegstream/libpgst.h"
#include "mpegstream/pgststrack.h"

/* Largest side of a subtitle's area. */
#define AREA_MAX 2048

/* Turns queued subpicture units into pictures on the video output, once per decoded frame.
   pgst_decode_subtitle walks the shown track's queue and has decompress_subtitle parse each unit
   the first time it is met: the control sequences give area, colours and times, then the
   run-length pixels fill four planes that are reduced to two colours. Units with time left are
   blended over a private copy of the frame, and their stop value counts down until they are
   popped. The active flag on a unit marks that it was already decoded. */
static int limit(int x, int lo, int hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

/* Reads the control sequences; 1 when a command's arguments run past the
 * unit. */
static int read_controls(pgst_subtitle_t *s, int *bottom_offset) {
  const unsigned char *d = s->data;
  int size = s->size;
  /* Bytes 2 and 3 hold the offset of the first control sequence. Each sequence starts with a
     two-byte delay and the two-byte offset of the next one, hence the four bytes required by the
     loop. */
  int at = d[2] << 8 | d[3];
  while (at >= 0 && size - at >= 4) {
    int delay = d[at] << 8 | d[at + 1];
    int next = d[at + 2] << 8 | d[at + 3];
    int i = at + 4;
    while (i < size && d[i] != 0xFF) {
      int command = d[i++];
      static const int arguments[7] = {0, 0, 0, 2, 2, 6, 4};
      /* Commands from 7 up are taken to have no arguments, so the loop steps over just their own
         byte. */
      int n = command < 7 ? arguments[command] : 0;
      if (i + n > size) return 1;
      const unsigned char *a = d + i;
      switch (command) {
        case 0x00:
          s->forced = 1;
          break;
        case 0x01:
          /* The delay belongs to the whole sequence; if several sequences carry this command, the
             last one read wins. */
          s->start = delay;
          break;
        case 0x02:
          s->stop = delay;
          break;
        case 0x03:
          s->palette[0] = a[0] >> 4;
          s->palette[1] = a[0] & 15;
          s->palette[2] = a[1] >> 4;
          s->palette[3] = a[1] & 15;
          break;
        case 0x04:
          s->alpha[0] = 0;
          s->alpha[1] = 64;
          s->alpha[2] = 128;
          s->alpha[3] = 255;
          break;
        case 0x05:
          /* Coordinates are packed as 12-bit pairs, and the ends become exclusive by adding 1.
             Bytes 00 02 CF 00 21 DF give x1 = 0, x2 = 2 * 256 + 207 + 1 = 720, y1 = 2 and y2 = 256
             + 223 + 1 = 480, so width and height are 720 and 480. */
          s->x1 = a[0] * 16 + (a[1] >> 4);
          s->x2 = (a[1] & 15) * 256 + a[2] + 1;
          s->y1 = a[3] * 16 + (a[4] >> 4);
          s->y2 = (a[4] & 15) * 256 + a[5] + 1;
          /* The lower bound of 1 covers ends that lie before their starts; the upper bound limits
             the size of the planes allocated from these values. */
          s->width = limit(s->x2 - s->x1, 1, AREA_MAX);
          s->height = limit(s->y2 - s->y1 + 2, 1, AREA_MAX);
          s->x1 = s->x1 > AREA_MAX ? AREA_MAX : s->x1;
          s->x2 = s->x2 > AREA_MAX ? AREA_MAX : s->x2;
          s->y1 = s->y1 > AREA_MAX ? AREA_MAX : s->y1;
          s->y2 = s->y2 > AREA_MAX ? AREA_MAX : s->y2;
          break;
        case 0x06:
          *bottom_offset = a[2] << 8 | a[3];
          break;
        default:
          break;
      }
      i += n;
    }
    /* the chain must move forward: a sequence pointing at itself or back
     * ends it */
    if (next <= at || next >= size) break;
    at = next;
  }
  return 0;
}

typedef struct {
  const unsigned char *data;
  int64_t nibble; /* position in nibbles */
  int64_t end;    /* nibbles of the unit */
} nibbles_t;

/* Takes the high half of a byte first, so 0x3A yields 3 and then 10. Past the end it yields 0
   without advancing, which lets a code cut short finish. */
static int next_nibble(nibbles_t *n) {
  if (n->nibble >= n->end) return 0;
  int byte = n->data[n->nibble >> 1];
  int v = n->nibble & 1 ? byte & 15 : byte >> 4;
  n->nibble++;
  return v;
}

static void rgb_of(const unsigned char *yuv, double *r, double *g, double *b) {
  double y = yuv[0], u = yuv[1], v = yuv[2];
  *r = y + 1.402 * v;
  *g = y - 0.34414 * u - 0.71414 * v;
  *b = y + 1.772 * u;
}

/* Hue in degrees from 0 up to 360, or -1 for greys, which have none. For 200, 100, 150 the red
   branch gives 60 * -50 / 100 = -30, returned as 330. */
static double hue(double r, double g, double b) {
  double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  if (mx == 0 || mx - mn == 0) return -1;
  double h;
  if (mx == r)
    h = 60 * (g - b) / (mx - mn);
  else if (mx == g)
    h = 60 * ((b - r) / (mx - mn) + 2);
  else
    h = 60 * ((r - g) / (mx - mn) + 4);
  return h < 0 ? h + 360 : h;
}

/* Reduces the image to two colours, split at the middle of the weighted
 * hues of its visible pixels. */
static void two_colours(pgst_subtitle_t *s) {
  size_t n = (size_t)s->width * (size_t)(s->height + 1);
  double lo = 360, hi = 0;
  /* The first pass only finds the range, the second recolours. Visible hues of 120 and 240 at
     alpha 255 give a threshold of 180, so the first turns black and the second white. With a
     single hue nothing exceeds the threshold and all visible pixels turn black. */
  for (int pass = 0; pass < 2; pass++) {
    double threshold = (lo + hi) * 0.5;
    for (size_t i = 0; i < n; i++) {
      /* Transparent pixels neither influence the range nor get recoloured; this keeps the
         background see-through. */
      if (!s->image_a[i]) continue;
      unsigned char yuv[3] = {s->image_y[i], s->image_u[i], s->image_v[i]};
      double r, g, b;
      rgb_of(yuv, &r, &g, &b);
      double w = hue(r, g, b) * s->image_a[i] / 255;
      if (pass == 0) {
        if (w < lo) lo = w;
        if (w > hi) hi = w;
      } else {
        s->image_y[i] = w > threshold ? 255 : 0;
        s->image_u[i] = s->image_v[i] = 128;
        s->image_a[i] = 255;
      }
    }
  }
}

/* Returns 0 once the planes are filled and 1 for a unit that is too short, malformed or out of
   memory. The caller keeps ownership of the unit either way. */
int decompress_subtitle(pgst_t *file, pgst_subtitle_t *s) {
  if (!s->data || s->size < 4) return 1;
  /* Defaults come first because read_controls overwrites just the fields its commands mention. */
  for (int i = 0; i < 4; i++) {
    s->palette[i] = i;
    s->alpha[i] = 255;
  }
  s->x1 = 0, s->x2 = 720, s->y1 = 2, s->y2 = 575;
  s->width = 720, s->height = 575;
  s->start = 1897, s->stop = 175;
  int bottom_offset = 0;
  if (read_controls(s, &bottom_offset)) return 1;

  /* One row more than the height is allocated; two_colours and overlay_subtitle count on that
     extra row. */
  size_t plane = (size_t)s->width * (size_t)(s->height + 1);
  free(s->image_y), free(s->image_u), free(s->image_v), free(s->image_a);
  /* Zeroed alpha matters: pixels that no run reaches stay transparent. */
  s->image_y = (unsigned char *)calloc(plane, 1);
  s->image_u = (unsigned char *)calloc(plane, 1);
  s->image_v = (unsigned char *)calloc(plane, 1);
  s->image_a = (unsigned char *)calloc(plane, 1);
  if (!s->image_y || !s->image_u || !s->image_v || !s->image_a) return 1;

  /* the pixel data ends where the first control sequence begins */
  int control = s->data[2] << 8 | s->data[3];
  int pixel_end = control > 4 && control < s->size ? control : s->size;
  /* Positions count nibbles, so 8 skips the four header bytes. */
  nibbles_t n = {s->data, 8, 2 * (int64_t)pixel_end};
  int64_t bottom = 2 * (int64_t)bottom_offset;
  int reached_bottom = bottom <= 8;
  int line = 0, x = 0, first = 1;
  while (n.nibble < n.end && line <= s->height) {
    if (!reached_bottom && n.nibble >= bottom) {
      reached_bottom = 1;
      n.nibble = (n.nibble + 1) & ~1;
      line = 3;
      x = 0;
    }
    int code = next_nibble(&n);
    /* A code takes one to four nibbles, growing while its value is too small; the low two bits are
       the colour and the rest the run. D means 3 pixels of colour 1, and 1 2 means 4 pixels of
       colour 2. A final value of 0 to 3, such as 0 0 0 2, fills the line to its end. */
    if (code < 4) {
      code = code << 4 | next_nibble(&n);
      if (code < 16) {
        code = code << 4 | next_nibble(&n);
        if (code < 64) code = code << 4 | next_nibble(&n);
      }
    }
    int c = code & 3, run = code >> 2;
    if (code <= 3 || run > s->width - x) run = s->width - x;
    if (first) {
      s->alpha[c] = 0; /* the top-left colour is the background */
      first = 0;
    }
    if (line < s->height - 1) {
      const unsigned char *colour = file->palette + 4 * (s->palette[c] & 15);
      size_t at = (size_t)line * (size_t)s->width + (size_t)x;
      memset(s->image_y + at, colour[0], (size_t)run);
      memset(s->image_u + at, colour[1], (size_t)run);
      memset(s->image_v + at, colour[2], (size_t)run);
      memset(s->image_a + at, s->alpha[c], (size_t)run);
    }
    x += run;
    if (x >= s->width) {
      x = 0;
      /* Each line starts on a whole byte, so an odd position is rounded up: 13 becomes 14. */
      n.nibble = (n.nibble + 1) & ~1;
      line += 2;
      if (line >= s->height) line = line + 2 - s->height;
      if (line > s->height) break;
    }
  }
  two_colours(s);
  return 0;
}

void overlay_subtitle(pgstvideo_t *v, pgst_subtitle_t *s) {
  if (!s->image_y || !s->image_u || !s->image_v || !s->image_a) return;
  int w = v->coded_width, h = v->coded_height;
  for (int y = s->y1 < 0 ? 0 : s->y1; y < s->y2 && y < h; y++) {
    if (y - s->y1 > s->height) break;
    for (int x = s->x1 < 0 ? 0 : s->x1;
         x < s->x2 && x < w && x - s->x1 < s->width; x++) {
      size_t at = (size_t)(y - s->y1) * (size_t)s->width + (size_t)(x - s->x1);
      /* Alpha 0 keeps the frame's pixel and 255 replaces it. In between they mix: 100 under 255 at
         alpha 128 gives 45340 / 255 = 177. */
      int a = s->image_a[at];
      unsigned char *fy = v->output_src[0] + (size_t)y * w + x;
      *fy = (unsigned char)((*fy * (255 - a) + s->image_y[at] * a) / 255);
      /* Chroma is half size in both directions, so only pixels with even x and y write a chroma
         sample. */
      if (!(x & 1) && !(y & 1) && x / 2 < v->chroma_width &&
          y / 2 < v->chroma_height) {
        size_t c = (size_t)(y / 2) * (size_t)v->chroma_width + (size_t)(x / 2);
        unsigned char *fu = v->output_src[1] + c, *fv = v->output_src[2] + c;
        *fu = (unsigned char)((*fu * (255 - a) + s->image_u[at] * a) / 255);
        *fv = (unsigned char)((*fv * (255 - a) + s->image_v[at] * a) / 255);
      }
    }
  }
}

/* Points the output at copies of the decoded planes, so that the pictures
 * predicted from them stay untouched. */
static int copy_output(pgstvideo_t *v) {
  size_t sizes[3] = {(size_t)v->coded_width * (size_t)v->coded_height + 8,
                     (size_t)v->chroma_width * (size_t)v->chroma_height + 8,
                     (size_t)v->chroma_width * (size_t)v->chroma_height + 8};
  /* All three buffers are secured before any output pointer changes, so a failure leaves the
     output as it was. They stay on the decoder and are reused for later frames. */
  for (int i = 0; i < 3; i++) {
    if (!v->subtitle_frame[i])
      v->subtitle_frame[i] = (unsigned char *)malloc(sizes[i]);
    if (!v->subtitle_frame[i]) return 1;
  }
  for (int i = 0; i < 3; i++) {
    memcpy(v->subtitle_frame[i], v->output_src[i], sizes[i] - 8);
    v->output_src[i] = v->subtitle_frame[i];
  }
  return 0;
}

int pgst_decode_subtitle(pgstvideo_t *v) {
  pgst_t *file = v->file;
  int shown = file->subtitle_shown;
  for (int i = 0; i < file->total_stracks; i++)
    if (i != shown) pgst_pop_all_subtitles(file->strack[i]);
  if (shown < 0 || shown >= file->total_stracks || !v->output_src[0]) return 0;
  pgst_strack_t *track = file->strack[shown];
  int copied = 0;
  /* The amount taken from stop per frame: 4 at 25 frames a second, 3 at 29.97 after truncation. A
     stop of 175 at step 4 is drawn 44 times. */
  int step = v->frame_rate > 0 ? (int)(100 / v->frame_rate) : 4;
  for (int i = 0; i < track->total_subtitles;) {
    pgst_subtitle_t *s = track->subtitles[i];
    if (!s->active) {
      s->active = 1;
      /* A unit that fails to decode gets no time left, so the check below removes it. */
      if (decompress_subtitle(file, s)) s->stop = 0;
    }
    if (s->stop <= 0) {
      pgst_pop_subtitle(track, i, 1);
      /* The next unit has moved into place i, so the index must not advance. */
      continue;
    }
    /* One copy serves all units of the frame; copying again would make the buffers their own
       source. */
    if (!copied) {
      if (copy_output(v)) return 1;
      copied = 1;
    }
    overlay_subtitle(v, s);
    s->stop -= step;
    i++;
  }
  /* units whose time ran out this frame go after it */
  for (int i = 0; i < track->total_subtitles;) {
    if (track->subtitles[i]->active && track->subtitles[i]->stop <= 0)
      pgst_pop_subtitle(track, i, 1);
    else
      i++;
  }
  return 0;
}
