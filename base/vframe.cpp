/*
 * Holds one video frame: a block of pixels, the pointers into it, two stacks of effect names and a
 * parameter table. allocate_data either borrows the caller's block (shared) or allocates one, and
 * create_row_pointers then sets y, u and v for three planar YUV models or one pointer per row for
 * the others. The pixel operations choose their path by color_model and rely on those pointers
 * matching w, h and bytes_per_line. A PNG is checked first, then sized through reallocate and
 * decoded straight into the rows. Stacks and parameters are separate from the pixels and survive a
 * reallocation.
 */
#include "base/vframe.h"

#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "base/gxhash.h"
#include "base/gxsignals.h"
#include "colormodels/colormodels.h"

// Set once by the toolkit when it loads; read wherever a frame is cleared.
static std::atomic<VFrame::OpenGLRelease> opengl_release{nullptr};

void VFrame::set_opengl_release(OpenGLRelease release) {
  opengl_release = release;
}

// Allocated with new[], to match the array_delete flag that reset_parameters sets on both stacks.
static char *copy_name(const char *name) {
  size_t len = strlen(name);
  char *result = new char[len + 1];
  memcpy(result, name, len + 1);
  return result;
}

// These are the models for which create_row_pointers sets y, u and v. GX_YUV444P is not among
// them: it gets row pointers, and its planes are located from data.
static int is_planar_yuv(int color_model) {
  return color_model == GX_YUV420P || color_model == GX_YUV422P ||
         color_model == GX_YUV411P;
}

// ---------------------------------------------------------------- life

void VFrame::init_objects() {
  // Created here and not in reset_parameters, which also runs on live frames and would lose the
  // existing table.
  params = new GX_Hash;
  png_data = 0;
  png_offset = 0;
  png_size = 0;
  bytes_per_pixel = 0;
  // The argument 1 also zeroes the OpenGL handles. They hold no value yet, and clear_objects would
  // later pass them to the release function.
  reset_parameters(1);
}

VFrame::VFrame() {
  init_objects();
  // Has to follow init_objects, which sets the model to 0.
  color_model = GX_COMPRESSED;
}

VFrame::VFrame(unsigned char *data, int w, int h, int color_model,
               long bytes_per_line) {
  init_objects();
  allocate_data(data, 0, 0, 0, w, h, color_model, bytes_per_line);
}

VFrame::VFrame(unsigned char *data, long y_offset, long u_offset, long v_offset,
               int w, int h, int color_model, long bytes_per_line) {
  init_objects();
  allocate_data(data, y_offset, u_offset, v_offset, w, h, color_model,
                bytes_per_line);
}

// The copy gets a block of its own even when the source borrows its memory. The zero offsets give
// it the default plane layout, which may differ from the source's, so planar pixels are then
// copied plane by plane.
VFrame::VFrame(VFrame &frame) {
  init_objects();
  allocate_data(0, 0, 0, 0, frame.w, frame.h, frame.color_model,
                frame.bytes_per_line);
  copy_pixels_from(&frame);
  copy_stacks(&frame);
}

VFrame::VFrame(unsigned char *png_data) {
  init_objects();
  read_png(png_data);
}

VFrame::~VFrame() {
  clear_objects(1);
  prev_effects.remove_all_objects();
  next_effects.remove_all_objects();
  delete params;
}

// Overwrites the fields without freeing anything, so a frame that owns a block must go through
// clear_objects first. bytes_per_pixel and the contents of the stacks are left alone.
int VFrame::reset_parameters(int do_opengl) {
  field2_offset = -1;
  shared = 0;
  shm_offset = 0;
  bytes_per_line = 0;
  data = 0;
  rows = 0;
  color_model = 0;
  compressed_allocated = 0;
  compressed_size = 0;
  w = 0;
  h = 0;
  y = u = v = 0;
  y_offset = u_offset = v_offset = 0;
  sequence_number = -1;
  is_keyframe = 0;
  // reallocate passes 0, so a frame keeps its texture and pbuffer when its pixel memory changes.
  if (do_opengl) {
    opengl_state = 1;
    texture = 0;
    pbuffer = 0;
  }
  prev_effects.array_delete = 1;
  next_effects.array_delete = 1;
  return 0;
}

// ---------------------------------------------------------------- queries

long VFrame::get_data_size() {
  return calculate_data_size(w, h, bytes_per_line, color_model) - 4;
}

int VFrame::params_match(int w, int h, int color_model) {
  return this->w == w && this->h == h && this->color_model == color_model;
}

int VFrame::equals(VFrame *frame) { return data == frame->data; }

int VFrame::equivalent(VFrame *frame, int test_stacks) {
  return color_model == frame->color_model && w == frame->w && h == frame->h &&
         bytes_per_line == frame->bytes_per_line &&
         (!test_stacks || equal_stacks(frame));
}

int VFrame::calculate_data_size(int w, int h, int bytes_per_line,
                                int color_model) {
  return cmodel_calculate_datasize(w, h, bytes_per_line, color_model);
}

int VFrame::calculate_bytes_per_pixel(int color_model) {
  return cmodel_calculate_pixelsize(color_model);
}

// ---------------------------------------------------------------- memory

int VFrame::reallocate(unsigned char *data, long y_offset, long u_offset,
                       long v_offset, int w, int h, int color_model,
                       long bytes_per_line) {
  // clear_objects needs the old data pointer and shared flag, so it runs before the reset; in the
  // other order an owned block would leak. The data argument must not be the frame's own block,
  // which is freed here.
  clear_objects(0);
  reset_parameters(0);
  allocate_data(data, y_offset, u_offset, v_offset, w, h, color_model,
                bytes_per_line);
  return 0;
}

int VFrame::allocate_data(unsigned char *data, long y_offset, long u_offset,
                          long v_offset, int w, int h, int color_model,
                          long bytes_per_line) {
  this->w = w;
  this->h = h;
  this->color_model = color_model;
  this->bytes_per_pixel = cmodel_calculate_pixelsize(color_model);
  this->y_offset = this->u_offset = this->v_offset = 0;

  long long stride = bytes_per_line;
  // A negative stride asks for rows without padding: 1920 pixels of 3 bytes give 5760. The product
  // is formed in 64 bits so that the range test below sees the true value.
  if (stride < 0) stride = (long long)w * bytes_per_pixel;
  // A stride beyond the int range cannot describe a frame.
  this->bytes_per_line = stride <= 0x7fffffff ? (int)stride : -1;

  if (data) {
    // The caller's block must be large enough for the frame and outlive its use here, since
    // clear_objects does not free shared memory.
    this->shared = 1;
    this->data = data;
    this->y_offset = y_offset;
    this->u_offset = u_offset;
    this->v_offset = v_offset;
  } else {
    this->shared = 0;
    int size = this->bytes_per_line < 0
                   ? -1
                   : cmodel_calculate_datasize(w, h, this->bytes_per_line,
                                               color_model);
    // Planar frames of odd width or height: decoders and converters give
    // chroma rows rounded up to whole samples, and the last of them reaches
    // up to a quarter of a luma row past the planes the model's size
    // counts. The frame keeps that much room after them, so such a row is
    // read and written inside the buffer; the size reported stays the
    // model's.
    if (size > 0 && cmodel_is_planar(color_model) && ((w | h) & 1))
      size += w / 4 + 2;
    // A size of 0 or less, including the -1 of a rejected stride, ends like exhausted memory: data
    // is null and no row pointers are made. The return value is 0 in that case too, so callers
    // have to look at data or rows.
    this->data = size > 0 ? new (std::nothrow) unsigned char[size] : 0;
    if (!this->data) {
      printf("VFrame::allocate_data %dx%d: memory exhausted.\n", w, h);
      return 0;
    }
  }

  create_row_pointers();
  return 0;
}

void VFrame::create_row_pointers() {
  if (!data) return;
  switch (color_model) {
    case GX_YUV420P:
    case GX_YUV411P:
    case GX_YUV422P: {
      // A V offset of 0 asks for the default layout.
      if (!v_offset) {
        // For 640x480 in GX_YUV420P area is 307200 and chroma 76800, so U starts at 307200 and V
        // at 384000. The cast keeps the product from being formed as an int.
        long area = (long)w * h;
        long chroma = color_model == GX_YUV422P ? area / 2 : area / 4;
        y_offset = 0;
        u_offset = area;
        v_offset = area + chroma;
      }
      y = data + y_offset;
      u = data + u_offset;
      v = data + v_offset;
      break;
    }

    default:
      // set_memory calls this on a live frame, so an earlier row table may exist and is replaced.
      delete[] rows;
      rows = 0;
      if (h < 0 || bytes_per_line < 0) break;
      // At least one entry, so that rows is non-null for a frame of height 0 and null only means
      // that there is no row table.
      rows = new unsigned char *[h > 0 ? h : 1];
      for (int i = 0; i < h; i++) rows[i] = data + (long)i * bytes_per_line;
      break;
  }
}

int VFrame::clear_objects(int do_opengl) {
  if (do_opengl) {
    // Read once, so the test and the call use the same function even if another is set in between.
    OpenGLRelease release = opengl_release;
    if ((texture || pbuffer) && release) release(texture, pbuffer);
    texture = 0;
    pbuffer = 0;
  }

  // Borrowed memory is left alone and data still points to it afterwards. The callers here
  // overwrite or reset the pointer next.
  if (!shared && data) {
    GX_Signals::unset_buffer(data);
    delete[] data;
    data = 0;
  }

  // The row table belongs to the frame even when the pixels are borrowed.
  delete[] rows;
  rows = 0;
  return 0;
}

void VFrame::set_memory(unsigned char *data, long y_offset, long u_offset,
                        long v_offset) {
  // The old pointer is overwritten without being freed, so the frame must not own a block at this
  // point. Size, model and stride stay as they were and must describe the new memory.
  shared = 1;
  this->data = data;
  this->y_offset = y_offset;
  this->u_offset = u_offset;
  this->v_offset = v_offset;
  y = data + y_offset;
  u = data + u_offset;
  v = data + v_offset;
  // For the planar models a v_offset of 0 makes this call replace the three pointers just set with
  // the default layout.
  create_row_pointers();
}

void VFrame::set_compressed_memory(unsigned char *data, int data_size,
                                   int data_allocated) {
  // Must come before shared is set to 1, or an owned block would be taken for borrowed and not
  // freed.
  clear_objects(0);
  shared = 1;
  this->data = data;
  compressed_allocated = data_allocated;
  compressed_size = data_size;
}

int VFrame::allocate_compressed_data(long size) {
  if (size <= 0) return 1;

  if (!data) {
    data = new unsigned char[size];
    shared = 0;
    compressed_allocated = size;
    compressed_size = 0;
    return 0;
  }

  // Grows only; a block that is large enough is kept. The old bytes move to the new block, up to
  // the old capacity rather than compressed_size. A borrowed block stays with its owner, and from
  // here on the frame owns its memory.
  if (compressed_allocated < size) {
    unsigned char *new_data = new unsigned char[size];
    if (compressed_allocated > 0) memcpy(new_data, data, compressed_allocated);
    if (!shared) {
      GX_Signals::unset_buffer(data);
      delete[] data;
    }
    data = new_data;
    shared = 0;
    compressed_allocated = size;
  }
  return 0;
}

// ---------------------------------------------------------------- pixels

// One pixel of black for each packed YUV model: luma 0 and chroma at its
// offset, so a cleared frame is black rather than green.
static const struct {
  int model;
  // Bytes in one pattern, which for GX_YUV422 covers two pixels.
  int size;
  int words;  // 1: the values are 16-bit words in host order
  uint16_t value[4];
} yuv_black[] = {
    {GX_YUV888, 3, 0, {0, 0x80, 0x80}},
    {GX_YUVA8888, 4, 0, {0, 0x80, 0x80, 0}},
    {GX_YUV161616, 6, 1, {0, 0x8000, 0x8000}},
    {GX_YUVA16161616, 8, 1, {0, 0x8000, 0x8000, 0}},
    // A pixel pair Y0 U Y1 V.
    {GX_YUV422, 4, 0, {0, 0x80, 0, 0x80}},
    {GX_VYU888, 3, 0, {0x80, 0, 0x80}},
    {GX_UYVA8888, 4, 0, {0x80, 0, 0x80, 0}},
    // The little-endian word with Y 0 and both 10-bit chroma at 512.
    {GX_YUV101010, 4, 0, {0x00, 0x08, 0x20, 0x00}},
};

int VFrame::clear_frame() {
  if (!data || color_model == GX_COMPRESSED) return 0;
  long area = (long)w * h;

  switch (color_model) {
    case GX_YUV420P:
    case GX_YUV411P:
      // Written through the plane pointers, since borrowed memory may place the planes at other
      // offsets than the default ones.
      memset(y, 0, area);
      memset(u, 0x80, area / 4);
      memset(v, 0x80, area / 4);
      return 0;
    case GX_YUV422P:
      memset(y, 0, area);
      memset(u, 0x80, area / 2);
      memset(v, 0x80, area / 2);
      return 0;
    case GX_YUV444P:
      // The three planes follow one another in data, each area bytes long, so one call covers both
      // chroma planes.
      memset(data, 0, area);
      memset(data + area, 0x80, area * 2);
      return 0;
  }

  for (const auto &black : yuv_black) {
    if (black.model != color_model) continue;
    unsigned char pattern[8];
    // Word models take two bytes per value: GX_YUV161616 has 6 / 2 = 3 values. memcpy keeps them
    // in host byte order.
    for (int i = 0; i < black.size / (black.words ? 2 : 1); i++) {
      if (black.words)
        memcpy(pattern + i * 2, &black.value[i], 2);
      else
        pattern[i] = (unsigned char)black.value[i];
    }
    // Only the pixels of a row are written here; padding up to bytes_per_line keeps its content.
    long row_bytes = (long)w * bytes_per_pixel;
    for (int i = 0; i < h; i++) {
      unsigned char *row = rows[i];
      for (long j = 0; j < row_bytes; j++) row[j] = pattern[j % black.size];
    }
    return 0;
  }

  // RGB models, alpha and masks are black at all-zero bytes. A YUV9P block
  // holds only its Y plane.
  memset(data, 0, (long)bytes_per_line * h);
  return 0;
}

static void copy_plane(unsigned char *out, long out_stride,
                       const unsigned char *in, long in_stride, long row_bytes,
                       long rows) {
  // A negative length would turn into a huge size_t in memcpy.
  if (row_bytes <= 0 || rows <= 0) return;
  // With both strides equal to the row length there are no gaps, and the plane can be copied in
  // one piece.
  if (row_bytes == out_stride && row_bytes == in_stride) {
    memcpy(out, in, row_bytes * rows);
    return;
  }
  for (long i = 0; i < rows; i++)
    memcpy(out + i * out_stride, in + i * in_stride, row_bytes);
}

// The pixels of a frame with the same model and geometry, into this frame.
void VFrame::copy_pixels_from(VFrame *frame) {
  if (!data || !frame->data) return;
  // The two frames may place their planes at different offsets, which one copy of the whole block
  // would not respect.
  if (is_planar_yuv(color_model)) {
    copy_from(frame);
    return;
  }
  // Equal strides allow a single copy, padding included.
  long size = (long)h * bytes_per_line;
  if (size > 0) memcpy(data, frame->data, size);
}

int VFrame::copy_from(VFrame *frame) {
  // Copies the top left area common to both frames and leaves the rest of this one as it was.
  // Returns 1 when the models differ or either frame has no pixels.
  if (frame->color_model != color_model) return 1;
  if (frame == this) return 0;

  if (color_model == GX_COMPRESSED) {
    // Cleared first, so that an empty source, for which allocate_compressed_data returns 1, leaves
    // this frame empty too. That counts as success.
    compressed_size = 0;
    if (allocate_compressed_data(frame->compressed_size)) return 0;
    memcpy(data, frame->data, frame->compressed_size);
    compressed_size = frame->compressed_size;
    return 0;
  }

  if (!data || !frame->data) return 1;
  long cw = w < frame->w ? w : frame->w;
  long ch = h < frame->h ? h : frame->h;

  switch (color_model) {
    case GX_YUV420P:
    case GX_YUV422P:
    case GX_YUV411P: {
      // Each plane's rows are as long as its width.
      int xshift = color_model == GX_YUV411P ? 2 : 1;
      // Chroma is half width and half height in GX_YUV420P, half width in GX_YUV422P and quarter
      // width in GX_YUV411P: for 640x480 that is 320x240, 320x480 and 160x480.
      long chroma_rows = color_model == GX_YUV420P ? ch / 2 : ch;
      copy_plane(y, w, frame->y, frame->w, cw, ch);
      copy_plane(u, w >> xshift, frame->u, frame->w >> xshift, cw >> xshift,
                 chroma_rows);
      copy_plane(v, w >> xshift, frame->v, frame->w >> xshift, cw >> xshift,
                 chroma_rows);
      return 0;
    }

    case GX_YUV444P: {
      // Each frame's planes are found with its own area, as the two sizes may differ.
      long area = (long)w * h, frame_area = (long)frame->w * frame->h;
      for (int plane = 0; plane < 3; plane++)
        copy_plane(data + plane * area, w, frame->data + plane * frame_area,
                   frame->w, cw, ch);
      return 0;
    }
  }

  long row_bytes = cw * bytes_per_pixel;
  // Bounded by both strides, so that no row copy runs into the next row.
  if (row_bytes > bytes_per_line) row_bytes = bytes_per_line;
  if (row_bytes > frame->bytes_per_line) row_bytes = frame->bytes_per_line;
  copy_plane(data, bytes_per_line, frame->data, frame->bytes_per_line,
             row_bytes, ch);
  return 0;
}

void VFrame::overlay(VFrame *frame, int out_x, int out_y) {
  if (color_model != GX_RGBA8888 || frame->color_model != GX_RGBA8888 ||
      !rows || !frame->rows)
    return;

  // The source columns and rows that land inside this frame.
  long long first_col = out_x < 0 ? -(long long)out_x : 0;
  // In a frame 100 wide, out_x 90 draws source columns 0 to 9, and out_x -5 starts at source
  // column 5. Without overlap the last value is not above the first and the loops do not run. 64
  // bits keep extreme offsets from overflowing.
  long long last_col = (long long)w - out_x;
  if (last_col > frame->w) last_col = frame->w;
  long long first_row = out_y < 0 ? -(long long)out_y : 0;
  long long last_row = (long long)h - out_y;
  if (last_row > frame->h) last_row = frame->h;

  for (long long i = first_row; i < last_row; i++) {
    const unsigned char *in = frame->rows[i];
    unsigned char *out = rows[i + out_y];
    for (long long j = first_col; j < last_col; j++) {
      const unsigned char *src = in + j * 4;
      unsigned char *dst = out + (j + out_x) * 4;
      int a = src[3];
      // Mixes by source alpha: 200 over 100 with alpha 51 gives (100 * 204 + 200 * 51) / 255 =
      // 120.
      dst[0] = (dst[0] * (255 - a) + src[0] * a) / 255;
      dst[1] = (dst[1] * (255 - a) + src[1] * a) / 255;
      dst[2] = (dst[2] * (255 - a) + src[2] * a) / 255;
      // The result keeps the larger alpha, so an overlay cannot make a pixel more transparent.
      if (a > dst[3]) dst[3] = a;
    }
  }
}

void VFrame::flip_vert() {
  if (!rows || bytes_per_line <= 0) return;
  unsigned char *temp = new unsigned char[bytes_per_line];
  // Swaps row contents from the outside in and leaves the row pointers in order. The middle row of
  // an odd height stays in place.
  for (int i = 0, j = h - 1; i < j; i++, j--) {
    memcpy(temp, rows[j], bytes_per_line);
    memcpy(rows[j], rows[i], bytes_per_line);
    memcpy(rows[i], temp, bytes_per_line);
  }
  delete[] temp;
}

// Rotates by a right angle into a new owned block; CLOCKWISE picks the
// direction.
static int rotate_frame(VFrame *frame, int clockwise) {
  // Models addressed through y, u and v have no row table and are refused here.
  if (!frame->rows) return 1;
  int old_w = frame->w, old_h = frame->h;
  int bpp = frame->bytes_per_pixel;
  int new_w = old_h, new_h = old_w;
  long long stride = (long long)new_w * bpp;
  int size = stride > 0x7fffffff
                 ? -1
                 : cmodel_calculate_datasize(new_w, new_h, (int)stride,
                                             frame->color_model);
  unsigned char *new_data =
      size > 0 ? new (std::nothrow) unsigned char[size] : 0;
  if (!new_data) {
    printf("VFrame::allocate_data %dx%d: memory exhausted.\n", new_w, new_h);
    return 1;
  }
  unsigned char **new_rows = new unsigned char *[new_h > 0 ? new_h : 1];
  for (int i = 0; i < new_h; i++) new_rows[i] = new_data + i * stride;

  for (int y = 0; y < old_h; y++) {
    const unsigned char *in = frame->rows[y];
    for (int x = 0; x < old_w; x++) {
      // In a frame 4 wide and 3 high the top left pixel goes to row 0, column 2 when turned
      // clockwise, and to row 3, column 0 the other way.
      unsigned char *out = clockwise ? new_rows[x] + (long)(old_h - 1 - y) * bpp
                                     : new_rows[old_w - 1 - x] + (long)y * bpp;
      memcpy(out, in + (long)x * bpp, bpp);
    }
  }

  // The old pixels have been read by now, and a failed pixel allocation has already returned with
  // the frame intact. The old block is freed while data and shared still describe it, and only
  // then are the new ones stored.
  frame->clear_objects(0);
  frame->data = new_data;
  frame->rows = new_rows;
  frame->shared = 0;
  frame->bytes_per_line = (int)stride;
  frame->w = new_w;
  frame->h = new_h;
  return 0;
}

void VFrame::rotate90() { rotate_frame(this, 1); }

void VFrame::rotate270() { rotate_frame(this, 0); }

int VFrame::get_scale_tables(int *column_table, int *row_table, int in_x1,
                             int in_y1, int in_x2, int in_y2, int out_x1,
                             int out_y1, int out_x2, int out_y2) {
  int out_w = out_x2 - out_x1, out_h = out_y2 - out_y1;
  double x_ratio = (double)(in_x2 - in_x1) / out_w;
  double y_ratio = (double)(in_y2 - in_y1) / out_h;
  // Maps each output column to the input column at or before it: 4 columns stretched to 8 give 0 0
  // 1 1 2 2 3 3. Columns count from in_x1, while rows below include in_y1. Each table needs one
  // entry per output column or row.
  for (int i = 0; i < out_w; i++) column_table[i] = (int)(i * x_ratio);
  for (int i = 0; i < out_h; i++) row_table[i] = in_y1 + (int)(i * y_ratio);
  return 0;
}

// ---------------------------------------------------------------- PNG

void PngReadFunction::png_read_function(png_struct_def *png,
                                        unsigned char *buffer, size_t length) {
  VFrame *frame = (VFrame *)png_get_io_ptr(png);
  long left = frame->png_size - frame->png_offset;
  // Copies what is left of the blob at most, and nothing when the offset has passed the end.
  size_t count = left < 0 ? 0 : (size_t)left < length ? (size_t)left : length;
  memcpy(buffer, frame->png_data + frame->png_offset, count);
  frame->png_offset += count;
  // Hand libpng no bytes it was not given: a short blob is an error.
  if (count < length) png_error(png, "image data ends early");
}

static void png_warning_silent(png_structp, png_const_charp) {}

static void png_error_report(png_structp png, png_const_charp message) {
  printf("VFrame::read_png: %s\n", message);
  // libpng requires that an error handler does not return. This jumps to the setjmp in decode_png,
  // which frees the structures.
  png_longjmp(png, 1);
}

// Only plain locals that are set before setjmp live here, so nothing is
// lost when libpng jumps back on an error.
int VFrame::decode_png(unsigned char *blob, long blob_size) {
  if (!blob || (blob_size >= 0 && blob_size < 4)) return 1;
  // The image follows a 4-byte length, high byte first: 0 0 1 0 means 256 bytes. A negative
  // blob_size means that the caller gives no size, and then only this prefix bounds the read.
  uint32_t length = ((uint32_t)blob[0] << 24) | ((uint32_t)blob[1] << 16) |
                    ((uint32_t)blob[2] << 8) | blob[3];
  // Sizes from 0 to 3 were refused above, so the subtraction cannot go below zero.
  if (blob_size >= 0 && length > (uint64_t)(blob_size - 4)) return 1;

  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, 0, png_error_report, png_warning_silent);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, 0, 0);
    return 1;
  }
  // Set before the reader is configured, so that errors from there on land here. A jump back
  // arrives with a nonzero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, 0);
    return 1;
  }

  png_data = blob + 4;
  png_size = length;
  png_offset = 0;
  png_set_read_fn(png, this, (png_rw_ptr)PngReadFunction::png_read_function);
  png_set_user_limits(png, VFRAME_PNG_MAX_SIDE, VFRAME_PNG_MAX_SIDE);
  // Metadata chunks are bounded whatever the library's build default. The
  // variable-length ones the decoder has no use for are skipped unread:
  // libpng sizes a text chunk's buffer by the length the file claims, with
  // no limit, so a short file could claim gigabytes. Image data is bounded
  // by the side and pixel limits above.
  png_set_chunk_malloc_max(png, VFRAME_PNG_CHUNK_MAX);
  png_set_chunk_cache_max(png, VFRAME_PNG_CHUNK_COUNT_MAX);
  static const png_byte ignored_chunks[] = {
      't',  'E', 'X',  't',  '\0', 'z',  'T', 'X',  't', '\0', 'i',  'T',
      'X',  't', '\0', 'i',  'C',  'C',  'P', '\0', 's', 'P',  'L',  'T',
      '\0', 'e', 'X',  'I',  'f',  '\0', 'p', 'C',  'A', 'L',  '\0', 's',
      'C',  'A', 'L',  '\0', 'h',  'I',  'S', 'T',  '\0'};
  // Each name takes five bytes, four letters and a terminator, hence the division. This has to
  // precede png_read_info, which already reads the chunks in front of the image data.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks,
                              (int)(sizeof(ignored_chunks) / 5));
  png_read_info(png, info);

  png_uint_32 width, height;
  int bit_depth, color_type, interlace;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace,
               0, 0);
  // The frame holds 8-bit RGB and RGBA; grey with alpha is widened to RGBA.
  if (bit_depth != 8 ||
      (color_type != PNG_COLOR_TYPE_RGB &&
       color_type != PNG_COLOR_TYPE_RGB_ALPHA &&
       color_type != PNG_COLOR_TYPE_GRAY_ALPHA) ||
      (uint64_t)width * height > VFRAME_PNG_MAX_PIXELS) {
    // Refused before reallocate, so an oversized header costs no pixel memory. The pixel count is
    // formed in 64 bits and cannot wrap.
    png_destroy_read_struct(&png, &info, 0);
    return 1;
  }
  if (interlace != PNG_INTERLACE_NONE) {
    // An interlaced image arrives in several passes over the same rows; with this set,
    // png_read_image carries them out.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
  }

  // Grey with alpha gets an RGBA frame from the start: libpng fills the first half of each row
  // with 2-byte pixels, and the loop below spreads them out.
  reallocate(0, 0, 0, 0, width, height,
             color_type == PNG_COLOR_TYPE_RGB ? GX_RGB888 : GX_RGBA8888, -1);
  // rows is null when the allocation failed. The second test makes sure that a decoded row fits
  // the frame's stride.
  if (!rows || png_get_rowbytes(png, info) > (size_t)bytes_per_line) {
    png_destroy_read_struct(&png, &info, 0);
    return 1;
  }
  png_read_image(png, rows);

  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    // Back to front, so no pixel is overwritten before it is read.
    for (int i = 0; i < h; i++) {
      unsigned char *row = rows[i];
      // With w = 2, pixel 1 moves from bytes 2-3 to 4-7 first, then pixel 0 from 0-1 to 0-3. Both
      // values are read before writing because source and target overlap at pixel 0.
      for (int j = w - 1; j >= 0; j--) {
        unsigned char grey = row[j * 2], alpha = row[j * 2 + 1];
        row[j * 4] = row[j * 4 + 1] = row[j * 4 + 2] = grey;
        row[j * 4 + 3] = alpha;
      }
    }
  }

  png_destroy_read_struct(&png, &info, 0);
  return 0;
}

int VFrame::read_png(unsigned char *png_data) { return read_png(png_data, -1); }

int VFrame::read_png(unsigned char *png_data, long blob_size) {
  int result = decode_png(png_data, blob_size);
  // The blob belongs to the caller, so the pointer is dropped on success and failure alike.
  this->png_data = 0;
  png_offset = 0;
  png_size = 0;
  if (result) {
    // Refused or damaged: an empty frame, never a half-decoded one.
    clear_objects(0);
    // This also drops the picture the frame held before the call, even if the blob was refused at
    // its first bytes.
    reset_parameters(0);
    color_model = GX_RGBA8888;
    // reset_parameters does not touch the pixel size, so it is set again to agree with the model.
    bytes_per_pixel = cmodel_calculate_pixelsize(color_model);
  }
  return result;
}

// ---------------------------------------------------------------- stacks

static void push_effect(ArrayList<char *> &stack, const char *name) {
  // Keep the nearest neighbours, which are the ones effects ask about.
  if (stack.total >= VFRAME_MAX_EFFECTS) stack.remove_object_number(0);
  // The stack stores its own copy, so the caller's string need not outlive the call. New names go
  // to the end, which makes entry 0 the oldest and the one dropped when the stack is full.
  stack.append(copy_name(name));
}

static char *get_effect(ArrayList<char *> &stack, int number) {
  static char empty[1] = "";
  if (!stack.total) return empty;
  // 0 is the name pushed last, and negative numbers count as 0. With three names, 1 gives the
  // middle one, and 5 runs past the bottom and gives the oldest. An empty stack yields the shared
  // empty string, which callers must not change or free.
  int index = stack.total - 1 - (number > 0 ? number : 0);
  return stack.values[index < 0 ? 0 : index];
}

void VFrame::push_next_effect(const char *name) {
  push_effect(next_effects, name);
}

void VFrame::pop_next_effect() {
  if (next_effects.total)
    next_effects.remove_object(next_effects.values[next_effects.total - 1]);
}

char *VFrame::get_next_effect(int number) {
  return get_effect(next_effects, number);
}

void VFrame::push_prev_effect(const char *name) {
  push_effect(prev_effects, name);
}

void VFrame::pop_prev_effect() {
  if (prev_effects.total)
    prev_effects.remove_object(prev_effects.values[prev_effects.total - 1]);
}

char *VFrame::get_prev_effect(int number) {
  return get_effect(prev_effects, number);
}

void VFrame::clear_stacks() {
  next_effects.remove_all_objects();
  prev_effects.remove_all_objects();
  // The table is replaced rather than emptied, so a params pointer taken earlier is no longer
  // valid.
  delete params;
  params = new GX_Hash;
}

void VFrame::copy_stacks(VFrame *frame) {
  // FRAME must be another frame: with this one, the names would be gone before they are copied.
  clear_stacks();
  for (int i = 0; i < frame->next_effects.total; i++)
    next_effects.append(copy_name(frame->next_effects.values[i]));
  for (int i = 0; i < frame->prev_effects.total; i++)
    prev_effects.append(copy_name(frame->prev_effects.values[i]));
  params->copy_from(frame->params);
}

void VFrame::copy_params(VFrame *frame) { params->copy_from(frame->params); }

static int stacks_differ(ArrayList<char *> &a, ArrayList<char *> &b) {
  // An empty stack matches any other. Otherwise the names are compared from the oldest up, over
  // the length of the shorter stack, so a stack that merely has more names on top does not differ.
  if (!a.total || !b.total) return 0;
  for (int i = 0; i < a.total && i < b.total; i++)
    if (strcmp(a.values[i], b.values[i])) return 1;
  return 0;
}

int VFrame::equal_stacks(VFrame *frame) {
  if (stacks_differ(next_effects, frame->next_effects)) return 0;
  if (stacks_differ(prev_effects, frame->prev_effects)) return 0;
  return params->equivalent(frame->params) ? 1 : 0;
}

void VFrame::dump_stacks() {
  printf("VFrame::dump_stacks\n");
  printf("\tnext_effects:\n");
  // Newest first, the order in which get_next_effect numbers them.
  for (int i = next_effects.total - 1; i >= 0; i--)
    printf("\t\t%s\n", next_effects.values[i]);
  printf("\tprev_effects:\n");
  for (int i = prev_effects.total - 1; i >= 0; i--)
    printf("\t\t%s\n", prev_effects.values[i]);
}

void VFrame::dump_params() { params->dump(); }
