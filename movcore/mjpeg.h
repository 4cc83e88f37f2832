/* Motion JPEG engine: frames of one or two JPEG fields coded through
 * libjpeg's raw-data interface, one worker thread per field. */
#ifndef MOVCORE_MJPEG_H
#define MOVCORE_MJPEG_H

#include <pthread.h>
#include <semaphore.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <jpeglib.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The most lines one iMCU row of any component spans (vertical factor 4). */
#define MJPEG_MCU_ROWS 32

typedef struct mjpeg_s mjpeg_t;

typedef struct {
  struct jpeg_error_mgr pub;
  jmp_buf setjmp_buffer;
} mjpeg_error_mgr;

/* One worker: compresses or decompresses one field of each frame. */
typedef struct {
  mjpeg_t *mjpeg;
  int instance;
  unsigned char *output_buffer;
  int output_size;
  int output_allocated;
  struct jpeg_decompress_struct jpeg_decompress;
  struct jpeg_compress_struct jpeg_compress;
  mjpeg_error_mgr jpeg_error;
  pthread_t tid;
  /* The thread runs: it is started the first time a field is handed to
   * it, so an engine coding on the caller's thread alone starts none. */
  int started;
  sem_t input_lock;  /* job posted */
  sem_t output_lock; /* job done */
  int done;
  unsigned char **rows[3];
  unsigned char **mcu_rows[3];
  int field_h;
  int coded_field_h;
  int is_decompressor;
  /* Lines of the frame this job covers: the field height, or the whole
   * frame when a two-field engine decodes a one-field frame. */
  int job_coded_h;
  /* Set when this worker's last field failed. */
  int error;
} mjpeg_compressor_t;

struct mjpeg_s {
  int output_w, output_h;
  int coded_w, coded_h;
  int fields;
  int quality;
  int use_float;
  int cpus;
  int color_model;
  int jpeg_color_model;
  int greyscale;
  int error; /* some field of the last decompressed frame failed */
  mjpeg_compressor_t *compressors[2];
  mjpeg_compressor_t *decompressors[2];

  unsigned char *temp_data;
  unsigned char **temp_rows[3];
  /* The colour model the temporary planes are laid out for. */
  int temp_color_model;

  unsigned char **row_pointers;
  unsigned char *y_argument, *u_argument, *v_argument;

  unsigned char *output_data;
  int output_size;
  int output_allocated;
  int output_field2;

  unsigned char *input_data;
  int input_size;
  int input_field2;
  /* Fields held by the frame being decompressed (1 or the engine's). */
  int input_fields;

  int deinterlace;
  int rowspan;
  pthread_mutex_t decompress_init;
};

mjpeg_t *mjpeg_new(int w, int h, int fields);
void mjpeg_delete(mjpeg_t *mjpeg);

/* 0 when the frame is in the output buffer (field 0, then field 1); 1 when
 * libjpeg refused a field (its message is printed) or memory ran out, and
 * the output buffer then holds nothing. */
int mjpeg_compress(mjpeg_t *mjpeg, unsigned char **row_pointers,
                   unsigned char *y_plane, unsigned char *u_plane,
                   unsigned char *v_plane, int color_model, int cpus);
/* 0 when the frame decoded; 1 when there was no data or a field had a JPEG
 * error (the engine's error flag tells; the frame then holds whatever the
 * planes held). A two-field engine given a frame without a usable
 * second-field offset decodes it as one field of the frame's height. */
int mjpeg_decompress(mjpeg_t *mjpeg, unsigned char *buffer, int buffer_len,
                     int input_field2, unsigned char **row_pointers,
                     unsigned char *y_plane, unsigned char *u_plane,
                     unsigned char *v_plane, int color_model, int cpus);

unsigned char *mjpeg_output_buffer(mjpeg_t *mjpeg);
int mjpeg_output_size(mjpeg_t *mjpeg);
int mjpeg_output_allocated(mjpeg_t *mjpeg);
int mjpeg_output_field2(mjpeg_t *mjpeg);
void mjpeg_set_output_size(mjpeg_t *mjpeg, int output_size);
void mjpeg_set_quality(mjpeg_t *mjpeg, int quality);
void mjpeg_set_float(mjpeg_t *mjpeg, int use_float);
void mjpeg_set_cpus(mjpeg_t *mjpeg, int cpus);
void mjpeg_set_rowspan(mjpeg_t *mjpeg, int rowspan);
void mjpeg_set_deinterlace(mjpeg_t *mjpeg, int value);
int mjpeg_get_fields(mjpeg_t *mjpeg);

/* Offsets of the second field of a stored frame. */
int mjpeg_get_field2(unsigned char *buffer, int buffer_size);
int mjpeg_get_quicktime_field2(unsigned char *buffer, int buffer_size);
int mjpeg_get_avi_field2(unsigned char *buffer, int buffer_size,
                         int *field_dominance);
void mjpeg_video_size(unsigned char *data, int data_size, int *w, int *h);
/* Scans from *position for a marker pair; 0 with *position past the code
 * when CODE was found, 1 when no pair is left. */
int mjpeg_find_marker(unsigned char *buffer, int *offset, int buffer_size,
                      int marker_type);

void mjpeg_insert_avi_markers(unsigned char **buffer, int *buffer_size,
                              int *buffer_allocated, int fields,
                              int *field2_offset);
void mjpeg_insert_quicktime_markers(unsigned char **buffer, int *buffer_size,
                                    int *buffer_allocated, int fields,
                                    int *field2_offset);
void insert_lml33_markers(unsigned char **buffer, int field2_offset,
                          int *buffer_size, int *buffer_allocated);

mjpeg_compressor_t *mjpeg_new_compressor(mjpeg_t *mjpeg, int instance);
mjpeg_compressor_t *mjpeg_new_decompressor(mjpeg_t *mjpeg, int instance);
void mjpeg_delete_compressor(mjpeg_compressor_t *engine);
void mjpeg_delete_decompressor(mjpeg_compressor_t *engine);
void *mjpeg_compress_loop(void *engine);
void *mjpeg_decompress_loop(void *engine);

void jpeg_buffer_dest(j_compress_ptr cinfo, mjpeg_compressor_t *engine);
void jpeg_buffer_src(j_decompress_ptr cinfo, unsigned char *buffer, int bytes);

/* The typical Huffman tables as one DHT segment (marker included). */
extern const unsigned char mjpeg_std_huffman[420];

#ifdef __cplusplus
}
#endif

#endif
