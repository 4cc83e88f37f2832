// The picture container passed between decoders, effects, compositing,
// devices and the GUI: pixels in any colour model over owned or outside
// memory, or a grow-only buffer of compressed data, with a sequence number,
// the effect stacks of the current chain, a parameter table and the state
// of its OpenGL copy.
#ifndef BASE_VFRAME_H
#define BASE_VFRAME_H

#include <stddef.h>

#include "base/arraylist.h"

class GX_Hash;
class GX_PBuffer;
class GX_Texture;
struct png_struct_def;

// Largest compiled-in or theme image a frame decodes, per side and in
// pixels; anything larger is refused before memory is sized for it.
#define VFRAME_PNG_MAX_SIDE 16384
#define VFRAME_PNG_MAX_PIXELS (32 * 1024 * 1024)
// Largest metadata chunk and most ancillary chunks a PNG may carry.
#define VFRAME_PNG_CHUNK_MAX (8 * 1024 * 1024)
#define VFRAME_PNG_CHUNK_COUNT_MAX 256

// Effect stacks drop their bottom entry beyond this depth.
#define VFRAME_MAX_EFFECTS 256

class PngReadFunction {
 public:
  // libpng's read callback over the blob the frame is decoding.
  static void png_read_function(png_struct_def *png, unsigned char *buffer,
                                size_t length);
};

class VFrame {
 public:
  // A compressed frame without a buffer yet.
  VFrame();
  // Over DATA, or over new owned memory when DATA is null. A negative
  // bytes_per_line means w times the pixel size.
  VFrame(unsigned char *data, int w, int h, int color_model,
         long bytes_per_line);
  VFrame(unsigned char *data, long y_offset, long u_offset, long v_offset,
         int w, int h, int color_model, long bytes_per_line);
  VFrame(VFrame &frame);
  // Decodes a compiled-in image blob: a 4-byte big-endian length, then the
  // PNG file.
  VFrame(unsigned char *png_data);
  ~VFrame();

  int reset_parameters(int do_opengl);

  int get_w() { return w; }
  int get_h() { return h; }
  int get_w_fixed() { return w - 1; }
  int get_h_fixed() { return h - 1; }
  int get_color_model() { return color_model; }
  unsigned char **get_rows() { return rows; }
  unsigned char *get_data() { return data; }
  unsigned char *get_y() { return y; }
  unsigned char *get_u() { return u; }
  unsigned char *get_v() { return v; }
  int get_bytes_per_line() { return bytes_per_line; }
  int get_bytes_per_pixel() { return bytes_per_pixel; }
  // The pixel bytes, without the spare bytes at the end of an allocation.
  long get_data_size();
  long get_compressed_size() { return compressed_size; }
  long get_compressed_allocated() { return compressed_allocated; }
  int get_field2_offset() { return field2_offset; }
  int get_keyframe() { return is_keyframe; }
  long get_number() { return sequence_number; }
  long get_shm_offset() { return shm_offset; }
  int get_shared() { return shared; }
  GX_Hash *get_params() { return params; }

  int params_match(int w, int h, int color_model);
  int equals(VFrame *frame);
  int equivalent(VFrame *frame, int test_stacks);
  static int calculate_data_size(int w, int h, int bytes_per_line,
                                 int color_model);
  static int calculate_bytes_per_pixel(int color_model);

  void set_compressed_size(long size) { compressed_size = size; }
  void set_field2_offset(int value) { field2_offset = value; }
  void set_keyframe(int value) { is_keyframe = value; }
  void set_number(long number) { sequence_number = number; }
  void set_shm_offset(long offset) { shm_offset = offset; }

  // New geometry; texture, pbuffer, OpenGL state, stacks and parameters
  // survive.
  int reallocate(unsigned char *data, long y_offset, long u_offset,
                 long v_offset, int w, int h, int color_model,
                 long bytes_per_line);
  int allocate_data(unsigned char *data, long y_offset, long u_offset,
                    long v_offset, int w, int h, int color_model,
                    long bytes_per_line);
  void create_row_pointers();
  int clear_objects(int do_opengl);
  // Moves a frame over outside memory to other outside memory.
  void set_memory(unsigned char *data, long y_offset, long u_offset,
                  long v_offset);
  void set_compressed_memory(unsigned char *data, int data_size,
                             int data_allocated);
  // Grows the compressed buffer to at least SIZE bytes; never shrinks.
  int allocate_compressed_data(long size);

  // Black, with chroma at its offset in every YUV model.
  int clear_frame();
  // Pixels or compressed data of a frame in the same colour model, row by
  // row at each frame's own stride; 1, copying nothing, for another model.
  int copy_from(VFrame *frame);
  // Blends an RGBA frame onto this RGBA frame.
  void overlay(VFrame *frame, int out_x, int out_y);
  void flip_vert();
  void rotate90();
  void rotate270();
  static int get_scale_tables(int *column_table, int *row_table, int in_x1,
                              int in_y1, int in_x2, int in_y2, int out_x1,
                              int out_y1, int out_x2, int out_y2);
  // Replaces the frame by a decoded image blob. 8-bit RGB, RGBA and grey
  // with alpha are accepted; anything else, a damaged blob or one larger
  // than the bounds above leaves an empty frame and gives 1.
  int read_png(unsigned char *png_data);
  // The same for a blob from outside (a theme archive) of BLOB_SIZE bytes,
  // whose length field must lie within it.
  int read_png(unsigned char *png_data, long blob_size);

  // Where the picture lives; OpenGL operations run on the OpenGL thread
  // only. They belong to the toolkit (toolkit/vframeopengl.cpp), which owns
  // textures and pixel buffers and installs the release below.
  enum { RAM = 1, TEXTURE = 2, SCREEN = 3 };
  int get_opengl_state() { return opengl_state; }
  // Frees a cleared frame's texture and pixel buffer. Only frames the
  // toolkit has drawn with have them, and the toolkit sets this when it
  // loads.
  typedef void (*OpenGLRelease)(GX_Texture *texture, GX_PBuffer *pbuffer);
  static void set_opengl_release(OpenGLRelease release);
  void set_opengl_state(int value) { opengl_state = value; }
  int get_texture_id();
  int get_window_id();
  int get_texture_w();
  int get_texture_h();
  int get_texture_components();
  void bind_texture(int texture_unit);
  GX_PBuffer *get_pbuffer() { return pbuffer; }
  void create_pbuffer();
  void enable_opengl();
  void clear_pbuffer();
  void to_texture();
  void to_ram();
  void screen_to_texture(int x = -1, int y = -1, int w = -1, int h = -1);
  void draw_texture(float in_x1, float in_y1, float in_x2, float in_y2,
                    float out_x1, float out_y1, float out_x2, float out_y2,
                    int flip_y = 0);
  void draw_texture(int flip_y = 0);
  static void init_screen(int w, int h);
  void init_screen();
  // Joins fragment-shader sources (null-terminated list after the 0) into
  // one program whose main calls each source's main in turn.
  static unsigned int make_shader(int dummy, ...);
  static void dump_shader(int handle);

  void push_next_effect(const char *name);
  void pop_next_effect();
  char *get_next_effect(int number);
  void push_prev_effect(const char *name);
  void pop_prev_effect();
  char *get_prev_effect(int number);
  void clear_stacks();
  void copy_stacks(VFrame *frame);
  void copy_params(VFrame *frame);
  int equal_stacks(VFrame *frame);
  void dump_stacks();
  void dump_params();

  int field2_offset;
  int shared;
  long shm_offset;
  int bytes_per_line;
  int bytes_per_pixel;
  unsigned char *data;
  unsigned char **rows;
  int color_model;
  long compressed_allocated;
  long compressed_size;
  unsigned char *y, *u, *v;
  long y_offset, u_offset, v_offset;
  int w, h;
  unsigned char *png_data;
  long png_offset;
  long png_size;
  long sequence_number;
  int is_keyframe;
  GX_Texture *texture;
  GX_PBuffer *pbuffer;
  int opengl_state;
  ArrayList<char *> prev_effects;
  ArrayList<char *> next_effects;
  GX_Hash *params;

 private:
  void init_objects();
  int decode_png(unsigned char *blob, long blob_size);
  void copy_pixels_from(VFrame *frame);
};

#endif
