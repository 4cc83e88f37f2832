/* The built-in MPEG-4 video encoder's entry: one call creates, feeds and
 * destroys encoder instances named by the caller's integer handles. Frames
 * go in as planar 4:2:0 (Y, then Cb, then Cr, rows packed) and come out as
 * simple-profile VOPs, the VO and VOL headers opening the first frame. */
#ifndef MOVCORE_MPEG4ENC_ENCORE_H
#define MOVCORE_MPEG4ENC_ENCORE_H

#ifdef __cplusplus
extern "C" {
#endif

#define ENCORE_CREATE 0x8000
#define ENCORE_DESTROY 0x10000

/* Given at create. Width and height are multiples of 16. */
typedef struct {
  int width;
  int height;
  float framerate;
  int bitrate;            /* bits per second */
  int rc_period;          /* frames of the long-term rate average */
  int rc_reaction_period; /* frames of the short-term rate average */
  int rc_reaction_ratio;  /* quantizer step divisor when it is high */
  int max_key_interval;   /* an I-VOP at least this often */
  int max_quantizer;
  int min_quantizer;
  int search_range; /* pixels, 1 to 1024 */
} encore_param;

/* Given at every encode. The output buffer must hold
 * encore_max_frame_bytes(width, height) bytes; the encoder never writes
 * past that. */
typedef struct {
  void *image;
  void *bitstream;
  int length;    /* out: bytes written */
  int quantizer; /* above 0: this frame's quantizer; else rate control */
} encore_frame;

typedef struct {
  int is_key_frame;
} encore_result;

/* Always 0. An encode for an unknown handle writes nothing (length 0). */
int encore(int handle, int flags, void *record, encore_result *result);

/* The largest coded frame of that size, headers included. */
long encore_max_frame_bytes(int width, int height);

/* The reconstruction of the last coded frame of HANDLE (what a decoder
 * shows), as planar 4:2:0 into YUV; 1 for an unknown handle. */
int encore_get_reconstruction(int handle, unsigned char *yuv);

void encore_set_global(void);

/* Bounds of the rate-controlled quantizer of the instance encoding last. */
extern int min_quantizer;
extern int max_quantizer;

#ifdef __cplusplus
}
#endif

#endif
