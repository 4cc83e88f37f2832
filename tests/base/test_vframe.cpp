// The frame buffer: layouts and ownership, the compressed buffer, picture
// operations, effect stacks and parameters, and decoding of image blobs.
#include "base/vframe.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/gxhash.h"
#include "colormodels/colormodels.h"
#include "tests/support/testsupport.h"
#include "toolkit/gxpbuffer.h"
#include "toolkit/gxtexture.h"

namespace {

// Fills the frame's pixel bytes with 1, 2, 3 ... so moves are traceable.
void number_bytes(VFrame &frame, long count) {
  // Writes through the block pointer and ignores the stride, so padding gets numbered too. Values
  // wrap after 255, but callers here number at most 64 bytes, which keeps every byte in a frame
  // distinct and nonzero.
  for (long i = 0; i < count; i++) frame.get_data()[i] = (unsigned char)(i + 1);
}

// Reads through the row pointers, so the frame must be of a model that has rows. COUNT may run
// past the picture width to take in padding, as the flip test does. The result is a copy and stays
// valid after the frame is changed or rotated.
std::vector<unsigned char> row_bytes(VFrame &frame, int row, int count) {
  return std::vector<unsigned char>(frame.get_rows()[row], frame.get_rows()[row] + count);
}

// A stride of -1 asks for tightly packed lines; any other value is taken as the line length. Thus
// 3 RGBA pixels need 12 bytes, but a stride of 16 gives 2 * 16 = 32 bytes of data. For a 4x4 4:2:0
// frame the Y plane takes 16 bytes, U starts at 16, V at 20, and the total is 24.
TEST(VFrameLayout, AllocationsFollowTheModel) {
  const struct {
    int w, h, model;
    long stride_in;
    int stride, data_size, has_rows;
    long u_offset, v_offset;  // planar models only
  } cases[] = {
      {4, 2, GX_RGB888, -1, 12, 24, 1, 0, 0},     {3, 2, GX_RGBA8888, 16, 16, 32, 1, 0, 0},
      {4, 4, GX_YUV420P, -1, 4, 24, 0, 16, 20},   {4, 4, GX_YUV411P, -1, 4, 24, 0, 16, 20},
      {4, 4, GX_YUV422P, -1, 4, 32, 0, 16, 24},   {4, 4, GX_YUV444P, -1, 4, 48, 1, 0, 0},
      {2, 3, GX_RGBA_FLOAT, -1, 32, 96, 1, 0, 0}, {5, 1, GX_YUV161616, -1, 30, 30, 1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " model " << c.model);
    VFrame frame(0, c.w, c.h, c.model, c.stride_in);
    ASSERT_NE(nullptr, frame.get_data());
    EXPECT_EQ(0, frame.get_shared());
    EXPECT_EQ(c.stride, frame.get_bytes_per_line());
    EXPECT_EQ(c.data_size, frame.get_data_size());
    // The static calculation includes 4 spare bytes after the picture that get_data_size leaves
    // out. Code that fills or allocates a block by hand must not mix up the two figures.
    EXPECT_EQ(c.data_size + 4, VFrame::calculate_data_size(c.w, c.h, c.stride, c.model));
    EXPECT_EQ(cmodel_calculate_pixelsize(c.model), frame.get_bytes_per_pixel());
    // A frame exposes either row pointers or plane pointers, not both. 4:4:4 planar falls on the
    // row side in this table: its planes are stored one after another, 3 * 16 = 48 bytes for 4x4,
    // yet get_y returns null.
    if (c.has_rows) {
      ASSERT_NE(nullptr, frame.get_rows());
      for (int i = 0; i < c.h; i++) EXPECT_EQ(frame.get_data() + i * c.stride, frame.get_rows()[i]);
      EXPECT_EQ(nullptr, frame.get_y());
    } else {
      EXPECT_EQ(nullptr, frame.get_rows());
      EXPECT_EQ(frame.get_data(), frame.get_y());
      EXPECT_EQ(frame.get_data() + c.u_offset, frame.get_u());
      EXPECT_EQ(frame.get_data() + c.v_offset, frame.get_v());
    }
    // Every byte of the pixels is writable (ASan checks the block).
    memset(frame.get_data(), 0, c.data_size + 4);
    // The fixed sizes are the last valid coordinates, one less than the width and height.
    EXPECT_EQ(c.w - 1, frame.get_w_fixed());
    EXPECT_EQ(c.h - 1, frame.get_h_fixed());
    EXPECT_EQ(1, frame.params_match(c.w, c.h, c.model));
    EXPECT_EQ(0, frame.params_match(c.w, c.h + 1, c.model));
  }
}

// A frame built without arguments is a compressed one with no buffer. The number and the second
// field offset use -1 for "not set", since 0 could be a real value for either.
TEST(VFrameLayout, FreshFramesStartReset) {
  VFrame compressed;
  EXPECT_EQ(GX_COMPRESSED, compressed.get_color_model());
  EXPECT_EQ(nullptr, compressed.get_data());
  EXPECT_EQ(0, compressed.get_w());
  EXPECT_EQ(-1, compressed.get_number());
  EXPECT_EQ(-1, compressed.get_field2_offset());
  EXPECT_EQ(0, compressed.get_keyframe());
  EXPECT_EQ(0, compressed.get_shm_offset());
  EXPECT_EQ(1, compressed.opengl_state);
  EXPECT_EQ(nullptr, compressed.texture);
  EXPECT_EQ(nullptr, compressed.pbuffer);
  ASSERT_NE(nullptr, compressed.get_params());
  EXPECT_EQ(0, compressed.get_params()->total);
  EXPECT_EQ(1, compressed.prev_effects.array_delete);
  EXPECT_EQ(1, compressed.next_effects.array_delete);

  compressed.set_number(12);
  compressed.set_keyframe(1);
  compressed.set_field2_offset(300);
  compressed.set_shm_offset(4096);
  // Setting the compressed size only records a number; no buffer has been allocated at this point.
  compressed.set_compressed_size(5);
  EXPECT_EQ(12, compressed.get_number());
  EXPECT_EQ(1, compressed.get_keyframe());
  EXPECT_EQ(300, compressed.get_field2_offset());
  EXPECT_EQ(4096, compressed.get_shm_offset());
  EXPECT_EQ(5, compressed.get_compressed_size());
}

TEST(VFrameLayout, OutsideMemoryIsNeverFreed) {
  // Memory from a vector: freeing it through the frame would be a bad free.
  std::vector<unsigned char> memory(4 * 4 * 2 + 64);
  {
    VFrame frame(memory.data(), 4, 4, GX_RGBA8888, -1);
    EXPECT_EQ(1, frame.get_shared());
    EXPECT_EQ(memory.data(), frame.get_data());
    // Four RGBA pixels fill 16 bytes, so with a default stride the second row starts 16 bytes into
    // the caller's memory.
    EXPECT_EQ(memory.data() + 16, frame.get_rows()[1]);
  }
  {
    // Planes placed by the caller.
    VFrame frame(memory.data(), 2, 10, 30, 4, 4, GX_YUV420P, -1);
    // The three numbers after the pointer are byte offsets of Y, U and V from the start of the
    // caller's memory, and they need not follow the default plane order or be contiguous.
    EXPECT_EQ(memory.data() + 2, frame.get_y());
    EXPECT_EQ(memory.data() + 10, frame.get_u());
    EXPECT_EQ(memory.data() + 30, frame.get_v());
    // Moving to the next outside buffer frees nothing either.
    frame.set_memory(memory.data() + 8, 0, 16, 20);
    // Offsets count from the new base: V lands at 8 + 20 = 28 bytes into the vector.
    EXPECT_EQ(memory.data() + 8, frame.get_y());
    EXPECT_EQ(memory.data() + 28, frame.get_v());
  }
  {
    // A V offset of 0 selects the default planes even with other offsets.
    VFrame frame(memory.data(), 5, 7, 0, 4, 4, GX_YUV420P, -1);
    EXPECT_EQ(memory.data(), frame.get_y());
    EXPECT_EQ(memory.data() + 16, frame.get_u());
    EXPECT_EQ(memory.data() + 20, frame.get_v());
  }
  {
    VFrame frame;
    // The size in use and the capacity are separate arguments: 10 bytes hold data out of 40 that
    // may be written.
    frame.set_compressed_memory(memory.data(), 10, 40);
    EXPECT_EQ(1, frame.get_shared());
    EXPECT_EQ(10, frame.get_compressed_size());
    EXPECT_EQ(40, frame.get_compressed_allocated());
  }
}

// Each case breaks the size calculation in its own way: a negative width; 100000 * 100000 * 4
// bytes, beyond a 32-bit count; a stride of 2^32, which becomes 0 if cut to 32 bits; and
// 0x40000000 pixels * 4 bytes, which is also exactly 2^32. A calculation in 32 bits could take the
// last two for tiny frames and allocate too little.
TEST(VFrameLayout, ImpossibleSizesLeaveNoMemory) {
  const struct {
    int w, h;
    long stride;
  } cases[] = {{-1, 4, -1}, {100000, 100000, -1}, {4, 4, 0x100000000L}, {0x40000000, 4, -1}};
  for (const auto &c : cases) {
    // The constructor itself reports the failure on stdout, so the capture has to begin before the
    // frame is built. The message is compared word for word, including the requested width and
    // height.
    testing::internal::CaptureStdout();
    VFrame frame(0, c.w, c.h, GX_RGBA8888, c.stride);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, frame.get_data()) << c.w << "x" << c.h;
    EXPECT_EQ(nullptr, frame.get_rows());
    char expect[128];
    snprintf(expect, sizeof(expect), "VFrame::allocate_data %dx%d: memory exhausted.\n", c.w, c.h);
    EXPECT_EQ(expect, out);
    // Operations on a frame without memory do nothing.
    frame.clear_frame();
    frame.flip_vert();
    frame.rotate90();
  }
}

// Reallocation replaces the picture memory and its layout but leaves whatever is attached to the
// frame. The frame number is the exception: it belongs to the old picture and goes back to -1.
TEST(VFrameLayout, ReallocateKeepsOpenGLStacksAndParams) {
  VFrame frame(0, 4, 4, GX_RGBA8888, -1);
  frame.texture = new GX_Texture(4, 4, GX_RGBA8888);
  frame.texture->texture_id = 3;
  frame.pbuffer = new GX_PBuffer(4, 4);
  frame.opengl_state = 2;
  frame.set_number(7);
  frame.push_prev_effect("Blur");
  char key[] = "K";
  frame.get_params()->update(key, 1);

  GX_Texture *texture = frame.texture;
  frame.reallocate(0, 0, 0, 0, 8, 2, GX_RGB888, -1);
  // The very same texture object must survive, although the picture changes from 4x4 RGBA to 8x2
  // RGB.
  EXPECT_EQ(texture, frame.texture);
  EXPECT_EQ(2, frame.opengl_state);
  EXPECT_EQ(-1, frame.get_number());
  EXPECT_STREQ("Blur", frame.get_prev_effect(0));
  EXPECT_EQ(1, frame.get_params()->get(key, 0));
  // Eight RGB pixels at 3 bytes each, tightly packed because the stride argument was -1.
  EXPECT_EQ(24, frame.get_bytes_per_line());
  EXPECT_EQ(0, frame.get_shared());
  // The frame deletes its texture and pbuffer with it (LeakSanitizer).
}

TEST(VFrameCompressed, BufferGrowsAndNeverShrinks) {
  VFrame frame;
  // Zero and negative requests are refused with 1 and leave the frame without a buffer; success is
  // 0.
  EXPECT_EQ(1, frame.allocate_compressed_data(0));
  EXPECT_EQ(1, frame.allocate_compressed_data(-5));
  EXPECT_EQ(nullptr, frame.get_data());

  EXPECT_EQ(0, frame.allocate_compressed_data(100));
  EXPECT_EQ(100, frame.get_compressed_allocated());
  // Allocating sets the capacity only. The caller records how much of it holds data with
  // set_compressed_size, as happens below.
  EXPECT_EQ(0, frame.get_compressed_size());
  for (int i = 0; i < 100; i++) frame.get_data()[i] = i;
  frame.set_compressed_size(100);
  unsigned char *first = frame.get_data();

  // A request that already fits succeeds without touching the buffer, so pointers taken earlier
  // stay valid. Only growth can move the data.
  EXPECT_EQ(0, frame.allocate_compressed_data(50));
  EXPECT_EQ(first, frame.get_data());
  EXPECT_EQ(100, frame.get_compressed_allocated());

  EXPECT_EQ(0, frame.allocate_compressed_data(200));
  EXPECT_EQ(200, frame.get_compressed_allocated());
  // Growth carries the old contents and their size over; just the capacity changes from 100 to
  // 200. Writing all 200 bytes at the end lets the address checker catch a block that is shorter
  // than reported.
  EXPECT_EQ(100, frame.get_compressed_size());
  for (int i = 0; i < 100; i++) ASSERT_EQ(i, frame.get_data()[i]);
  memset(frame.get_data(), 0, 200);
}

TEST(VFrameCompressed, GrowingOutsideMemoryTakesAnOwnedCopy) {
  std::vector<unsigned char> outside(10, 7);
  VFrame frame;
  frame.set_compressed_memory(outside.data(), 10, 10);
  // Asking for 20 bytes with a capacity of 10 forces a new block. The frame cannot resize memory
  // it does not own, so it copies the 10 bytes into a block of its own and stops being shared.
  // Byte 9 is the last one copied.
  EXPECT_EQ(0, frame.allocate_compressed_data(20));
  EXPECT_EQ(0, frame.get_shared());
  EXPECT_NE(outside.data(), frame.get_data());
  EXPECT_EQ(7, frame.get_data()[9]);

  VFrame copy;
  // The target has no buffer yet, so copying a compressed frame must also allocate one. Copying
  // from an empty frame afterwards leaves a size of 0 rather than the old 10.
  copy.copy_from(&frame);
  EXPECT_EQ(10, copy.get_compressed_size());
  EXPECT_EQ(0, memcmp(copy.get_data(), frame.get_data(), 10));

  VFrame empty;
  copy.copy_from(&empty);
  EXPECT_EQ(0, copy.get_compressed_size());
}

TEST(VFrameClear, BlackInEveryModel) {
  // Black is not all zeros in YUV: luma is 0 but chroma sits at its midpoint, 128 in 8 bits. The
  // 10-bit case packs three components in one 32-bit word: 512 << 12 is 0x200000 and 512 << 2 is
  // 0x800, which together are stored as 00 08 20 00 with the low byte first.
  const struct {
    int model, w;
    std::vector<unsigned char> pixels;  // the first pixels of row 0
    int keeps_padding;                  // written pixel by pixel, not as a whole block
  } cases[] = {
      {GX_YUVA8888, 2, {0, 128, 128, 0, 0, 128, 128, 0}, 1},
      {GX_YUV888, 2, {0, 128, 128, 0, 128, 128}, 1},
      {GX_YUV422, 3, {0, 128, 0, 128, 0, 128}, 1},
      {GX_VYU888, 1, {128, 0, 128}, 1},
      {GX_UYVA8888, 1, {128, 0, 128, 0}, 1},
      {GX_YUV101010, 1, {0x00, 0x08, 0x20, 0x00}, 1},
      {GX_RGBA8888, 2, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {GX_RGB888, 1, {0, 0, 0}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model);
    // Two rows with 5 bytes of padding each.
    int line = c.w * cmodel_calculate_pixelsize(c.model);
    VFrame frame(0, c.w, 2, c.model, line + 5);
    // A fill that no cleared value matches, so an untouched byte can be told from one that was
    // written.
    memset(frame.get_data(), 0xee, (line + 5) * 2);
    frame.clear_frame();
    for (int row = 0; row < 2; row++) {
      EXPECT_EQ(c.pixels, row_bytes(frame, row, c.pixels.size()));
      std::vector<unsigned char> padding(frame.get_rows()[row] + line,
                                         frame.get_rows()[row] + line + 5);
      // Where black is all zeros the whole block is cleared in one go and the padding becomes 0
      // with it. Models with nonzero chroma are written pixel by pixel and the 0xee stays.
      EXPECT_EQ(std::vector<unsigned char>(5, c.keeps_padding ? 0xee : 0), padding);
    }
  }

  // 16-bit chroma at its offset, in host order.
  VFrame wide(0, 1, 1, GX_YUVA16161616, -1);
  wide.clear_frame();
  uint16_t words[4];
  // The pixel is copied out into words instead of reading the byte buffer through a 16-bit
  // pointer, which would break the aliasing and alignment rules.
  memcpy(words, wide.get_data(), 8);
  EXPECT_EQ(0, words[0]);
  EXPECT_EQ(0x8000, words[1]);
  EXPECT_EQ(0x8000, words[2]);
  EXPECT_EQ(0, words[3]);
  VFrame wide3(0, 1, 1, GX_YUV161616, -1);
  wide3.clear_frame();
  // Only 6 bytes exist for a pixel without alpha, so words[3] still holds the earlier value and is
  // not looked at.
  memcpy(words, wide3.get_data(), 6);
  EXPECT_EQ(0x8000, words[2]);
}

TEST(VFrameClear, PlanarChromaAtItsOffset) {
  const struct {
    int model, w, h;
    // An 8x2 4:1:1 frame has 16 luma bytes, and a quarter of the width at full height for each
    // chroma plane: 2 * 2 = 4. A 4x4 4:2:2 frame halves the width only, giving 2 * 4 = 8.
    long luma, chroma;  // bytes of Y, and of each of U and V
  } cases[] = {
      {GX_YUV420P, 4, 4, 16, 4},
      {GX_YUV411P, 8, 2, 16, 4},
      {GX_YUV422P, 4, 4, 16, 8},
      {GX_YUV444P, 2, 2, 4, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model);
    VFrame frame(0, c.w, c.h, c.model, -1);
    // The fill covers the 4 spare bytes as well, so a clear that runs past the V plane shows up.
    long total = frame.get_data_size() + 4;
    memset(frame.get_data(), 0xee, total);
    frame.clear_frame();
    const unsigned char *p = frame.get_data();
    for (long i = 0; i < c.luma; i++) ASSERT_EQ(0, p[i]) << i;
    for (long i = c.luma; i < c.luma + 2 * c.chroma; i++) ASSERT_EQ(128, p[i]) << i;
    // The spare bytes after the planes are not part of the picture.
    for (long i = c.luma + 2 * c.chroma; i < total; i++) ASSERT_EQ(0xee, p[i]) << i;
  }
}

TEST(VFrameCopy, RowsMoveAtEachFramesStride) {
  // 4x4 RGBA into 2x2 RGBA: each destination row gets its own source row.
  VFrame big(0, 4, 4, GX_RGBA8888, -1);
  number_bytes(big, 64);
  VFrame small(0, 2, 2, GX_RGBA8888, -1);
  EXPECT_EQ(0, small.copy_from(&big));
  EXPECT_EQ(row_bytes(big, 0, 8), row_bytes(small, 0, 8));
  // The source stride is 16 and the destination stride 8. Row 1 must therefore hold values 17 to
  // 24; a flat copy of the first 16 bytes would put 9 to 16 there.
  EXPECT_EQ(row_bytes(big, 1, 8), row_bytes(small, 1, 8));

  // Into a padded frame: the padding is left alone.
  VFrame padded(0, 4, 4, GX_RGBA8888, 20);
  memset(padded.get_data(), 0xee, 80);
  padded.copy_from(&big);
  for (int row = 0; row < 4; row++) {
    EXPECT_EQ(row_bytes(big, row, 16), row_bytes(padded, row, 16));
    EXPECT_EQ(std::vector<unsigned char>(4, 0xee),
              std::vector<unsigned char>(padded.get_rows()[row] + 16, padded.get_rows()[row] + 20));
  }
  // And back out of it.
  VFrame plain(0, 4, 4, GX_RGBA8888, -1);
  plain.copy_from(&padded);
  // A round trip through a frame with a 20 byte stride must return the same 64 bytes, which shows
  // that the padding was skipped in both directions.
  EXPECT_EQ(0, memcmp(plain.get_data(), big.get_data(), 64));

  // A smaller source fills only its own area.
  VFrame target(0, 4, 4, GX_RGBA8888, -1);
  memset(target.get_data(), 0, 64);
  target.copy_from(&small);
  // Only 2x2 pixels are available, so the right half of the upper rows and the whole of the lower
  // rows must keep their zeros.
  EXPECT_EQ(row_bytes(big, 1, 8), row_bytes(target, 1, 8));
  EXPECT_EQ(std::vector<unsigned char>(8, 0),
            std::vector<unsigned char>(target.get_rows()[1] + 8, target.get_rows()[1] + 16));
  EXPECT_EQ(std::vector<unsigned char>(16, 0), row_bytes(target, 2, 16));
}

TEST(VFrameCopy, OtherModelsCopyNothing) {
  VFrame rgba(0, 2, 2, GX_RGBA8888, -1);
  number_bytes(rgba, 16);
  VFrame rgb(0, 2, 2, GX_RGB888, -1);
  memset(rgb.get_data(), 0, 12);
  // A different color model is refused with 1 and the destination stays as it was; copy_from does
  // not convert. The source is numbered from 1, so any byte that slipped through would be nonzero.
  EXPECT_EQ(1, rgb.copy_from(&rgba));
  EXPECT_EQ(std::vector<unsigned char>(6, 0), row_bytes(rgb, 0, 6));
}

TEST(VFrameCopy, PlanarPlanesRowByRow) {
  const int models[] = {GX_YUV420P, GX_YUV422P, GX_YUV411P};
  for (int model : models) {
    SCOPED_TRACE(testing::Message() << "model " << model);
    // Chroma subsampling of the model: 4:1:1 has one chroma column per 4 luma columns, the others
    // one per 2, and only 4:2:0 halves the rows. For 4:2:0 the 8x4 source therefore has chroma
    // lines of 4 bytes, and the 4x2 target a single chroma line of 2.
    int xdiv = model == GX_YUV411P ? 4 : 2;
    int ydiv = model == GX_YUV420P ? 2 : 1;
    VFrame big(0, 8, 4, model, -1);
    number_bytes(big, big.get_data_size());
    VFrame small(0, 4, 2, model, -1);
    memset(small.get_data(), 0, small.get_data_size());
    EXPECT_EQ(0, small.copy_from(&big));
    for (int row = 0; row < 2; row++)
      for (int col = 0; col < 4; col++)
        ASSERT_EQ(big.get_y()[row * 8 + col], small.get_y()[row * 4 + col]);
    for (int row = 0; row < 2 / ydiv; row++)
      for (int col = 0; col < 4 / xdiv; col++) {
        // Each frame is indexed with its own chroma stride, because a copy that used one stride
        // for both would take the second chroma row from the wrong place.
        ASSERT_EQ(big.get_u()[row * (8 / xdiv) + col], small.get_u()[row * (4 / xdiv) + col]);
        ASSERT_EQ(big.get_v()[row * (8 / xdiv) + col], small.get_v()[row * (4 / xdiv) + col]);
      }

    // The copy constructor reproduces all three planes.
    VFrame copy(big);
    EXPECT_EQ(0, memcmp(copy.get_data(), big.get_data(), big.get_data_size()));
    EXPECT_NE(copy.get_data(), big.get_data());
    // The two comparisons differ on purpose here: equals reports 0 for a copy in another block
    // even though its bytes are identical, while equivalent reports 1.
    EXPECT_EQ(0, copy.equals(&big));
    EXPECT_EQ(1, copy.equivalent(&big, 1));
  }
}

// The source borrows memory and has padded rows: 3 pixels take 12 bytes of a 20 byte stride. The
// copy keeps that stride but owns its block, and all 40 bytes match, padding included.
TEST(VFrameCopy, CopyConstructorTakesPixelsStacksAndParams) {
  std::vector<unsigned char> outside(2 * 20);
  VFrame source(outside.data(), 3, 2, GX_RGBA8888, 20);
  // Written after the frame was built; the frame reads the vector directly, so it sees these
  // values.
  for (int i = 0; i < 40; i++) outside[i] = i;
  source.push_next_effect("Next");
  source.push_prev_effect("Prev1");
  source.push_prev_effect("Prev2");
  char key[] = "K";
  source.get_params()->update(key, 5);

  VFrame copy(source);
  EXPECT_EQ(0, copy.get_shared());
  EXPECT_EQ(20, copy.get_bytes_per_line());
  EXPECT_EQ(0, memcmp(copy.get_data(), outside.data(), 40));
  EXPECT_STREQ("Next", copy.get_next_effect(0));
  // Index 0 is the entry pushed last, so the copy has to keep the push order and not reverse the
  // stack.
  EXPECT_STREQ("Prev2", copy.get_prev_effect(0));
  EXPECT_STREQ("Prev1", copy.get_prev_effect(1));
  EXPECT_EQ(5, copy.get_params()->get(key, 0));
  EXPECT_EQ(1, copy.equivalent(&source, 1));
}

// One RGBA pixel of each frame.
std::vector<int> pixel(VFrame &frame, int x, int y) {
  // Steps 4 bytes per pixel whatever the model, so it is only valid for RGBA frames.
  unsigned char *p = frame.get_rows()[y] + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(VFrameOverlay, BlendsByAlphaAndClips) {
  const struct {
    // Full source alpha replaces the pixel and sets the result's alpha to 255; zero alpha changes
    // nothing. In between, colors mix with integer division and the larger alpha, 200 here,
    // remains. With alpha 128 red becomes (10 * 127 + 200 * 128) / 255 = 26870 / 255 = 105.
    int src_alpha, dst_alpha;
    std::vector<int> expect;
  } cases[] = {
      {255, 10, {200, 100, 50, 255}},
      {0, 40, {10, 20, 30, 40}},
      {128,
       200,
       {(10 * 127 + 200 * 128) / 255, (20 * 127 + 100 * 128) / 255, (30 * 127 + 50 * 128) / 255,
        200}},
  };
  for (const auto &c : cases) {
    VFrame dst(0, 1, 1, GX_RGBA8888, -1);
    VFrame src(0, 1, 1, GX_RGBA8888, -1);
    unsigned char d[] = {10, 20, 30, (unsigned char)c.dst_alpha};
    unsigned char s[] = {200, 100, 50, (unsigned char)c.src_alpha};
    memcpy(dst.get_data(), d, 4);
    memcpy(src.get_data(), s, 4);
    dst.overlay(&src, 0, 0);
    EXPECT_EQ(c.expect, pixel(dst, 0, 0)) << "alpha " << c.src_alpha;
  }

  // A 2x2 opaque source half outside a 3x3 frame, at every corner.
  const struct { int x, y; } places[] = {{-1, -1}, {2, -1}, {-1, 2}, {2, 2}, {5, 0}, {-3, 0}};
  // At -1,-1 just the source's bottom-right pixel lands, on destination pixel 0,0. At 5,0 and -3,0
  // nothing overlaps and the destination must stay all zero.
  for (const auto &place : places) {
    VFrame dst(0, 3, 3, GX_RGBA8888, -1);
    memset(dst.get_data(), 0, 36);
    VFrame src(0, 2, 2, GX_RGBA8888, -1);
    memset(src.get_data(), 255, 16);
    dst.overlay(&src, place.x, place.y);
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 3; x++) {
        bool inside = x >= place.x && x < place.x + 2 && y >= place.y && y < place.y + 2;
        EXPECT_EQ(inside ? 255 : 0, pixel(dst, x, y)[0])
            << place.x << "," << place.y << " pixel " << x << "," << y;
      }
  }

  // Only RGBA frames blend.
  VFrame rgb(0, 1, 1, GX_RGB888, -1);
  memset(rgb.get_data(), 1, 3);
  VFrame src(0, 1, 1, GX_RGBA8888, -1);
  memset(src.get_data(), 255, 4);
  // The model is checked on both sides: first the destination is the frame without alpha, then the
  // source.
  rgb.overlay(&src, 0, 0);
  EXPECT_EQ(1, rgb.get_data()[0]);
  VFrame dst(0, 4, 4, GX_RGBA8888, -1);
  memset(dst.get_data(), 0, 64);
  VFrame narrow(0, 1, 1, GX_RGB888, -1);
  memset(narrow.get_data(), 255, 3);
  dst.overlay(&narrow, 0, 0);
  EXPECT_EQ(0, dst.get_data()[0]);
}

TEST(VFrameGeometry, FlipAndRotate) {
  VFrame frame(0, 2, 3, GX_RGB888, 8);  // padded rows
  number_bytes(frame, 24);
  std::vector<std::vector<unsigned char>> before;
  // Two RGB pixels take 6 bytes of each 8 byte row. Comparing all 8 shows that a flip moves whole
  // rows together with their padding; with three rows the middle one stays in place.
  for (int i = 0; i < 3; i++) before.push_back(row_bytes(frame, i, 8));
  frame.flip_vert();
  for (int i = 0; i < 3; i++) EXPECT_EQ(before[2 - i], row_bytes(frame, i, 8));

  // 2x1 RGBA P, Q: clockwise gives P over Q, counter-clockwise Q over P.
  for (int clockwise = 0; clockwise < 2; clockwise++) {
    std::vector<unsigned char> outside = {1, 2, 3, 4, 5, 6, 7, 8};
    VFrame pq(outside.data(), 2, 1, GX_RGBA8888, -1);
    if (clockwise)
      pq.rotate90();
    else
      pq.rotate270();
    // Rotation swaps the sides and allocates a new, tightly packed block owned by the frame.
    // Borrowed memory is therefore left unchanged, and pointers taken before the turn no longer
    // refer to the picture.
    EXPECT_EQ(1, pq.get_w());
    EXPECT_EQ(2, pq.get_h());
    EXPECT_EQ(4, pq.get_bytes_per_line());
    EXPECT_EQ(0, pq.get_shared());
    EXPECT_NE(outside.data(), pq.get_data());
    std::vector<int> p = {1, 2, 3, 4}, q = {5, 6, 7, 8};
    EXPECT_EQ(clockwise ? p : q, pixel(pq, 0, 0));
    EXPECT_EQ(clockwise ? q : p, pixel(pq, 0, 1));
    EXPECT_EQ(std::vector<unsigned char>({1, 2, 3, 4, 5, 6, 7, 8}), outside);
  }

  // A 3x2 frame with padding: four quarter turns give the picture back.
  VFrame turn(0, 3, 2, GX_RGB888, 12);
  number_bytes(turn, 24);
  std::vector<unsigned char> start;
  for (int i = 0; i < 2; i++) {
    // Only the 9 picture bytes of each row are kept, because the first turn drops the 3 bytes of
    // padding. That is also why the stride ends at 9 and not at the original 12.
    std::vector<unsigned char> r = row_bytes(turn, i, 9);
    start.insert(start.end(), r.begin(), r.end());
  }
  turn.rotate90();
  EXPECT_EQ(2, turn.get_w());
  EXPECT_EQ(3, turn.get_h());
  // Top-left after a clockwise turn is the old bottom-left pixel.
  EXPECT_EQ(std::vector<unsigned char>({13, 14, 15}), row_bytes(turn, 0, 3));
  turn.rotate90();
  // Two clockwise and two counter-clockwise turns cancel out, which checks both directions against
  // each other.
  turn.rotate270();
  turn.rotate270();
  std::vector<unsigned char> end;
  for (int i = 0; i < 2; i++) {
    std::vector<unsigned char> r = row_bytes(turn, i, 9);
    end.insert(end.end(), r.begin(), r.end());
  }
  EXPECT_EQ(start, end);
  EXPECT_EQ(9, turn.get_bytes_per_line());
}

// Entry i is the source position for output position i, rounded down. Source columns 10 to 18
// shrink to 4 entries in steps of 2. Columns are relative to the left edge and begin at 0, whereas
// rows include the top edge and begin at 20; callers must add the left edge themselves.
TEST(VFrameGeometry, ScaleTables) {
  int columns[4], rows[2];
  VFrame::get_scale_tables(columns, rows, 10, 20, 18, 24, 0, 0, 4, 2);
  EXPECT_EQ(std::vector<int>({0, 2, 4, 6}), std::vector<int>(columns, columns + 4));
  EXPECT_EQ(std::vector<int>({20, 22}), std::vector<int>(rows, rows + 2));
  int up[6], up_rows[3];
  VFrame::get_scale_tables(up, up_rows, 0, 0, 2, 1, 0, 0, 6, 3);
  // Enlarging 2 columns to 6 repeats each one three times: i * 2 / 6 gives 0, 0, 0, 1, 1, 1.
  EXPECT_EQ(std::vector<int>({0, 0, 0, 1, 1, 1}), std::vector<int>(up, up + 6));
  EXPECT_EQ(std::vector<int>({0, 0, 0}), std::vector<int>(up_rows, up_rows + 3));
}

TEST(VFrameStacks, PushPopAndLookup) {
  VFrame frame;
  EXPECT_STREQ("", frame.get_next_effect(0));
  EXPECT_STREQ("", frame.get_prev_effect(3));
  // Popping an empty stack is allowed and does nothing, so callers need not check the total first.
  frame.pop_next_effect();
  frame.pop_prev_effect();
  char name[] = "A";
  frame.push_next_effect(name);
  name[0] = 'X';  // the stack keeps its own copy
  frame.push_next_effect("B");
  EXPECT_STREQ("B", frame.get_next_effect(0));
  EXPECT_STREQ("A", frame.get_next_effect(1));
  // An index beyond the bottom of the stack returns the oldest entry instead of failing.
  EXPECT_STREQ("A", frame.get_next_effect(5));
  frame.pop_next_effect();
  EXPECT_STREQ("A", frame.get_next_effect(0));
  EXPECT_EQ(1, frame.next_effects.total);

  // A runaway chain never fails a push; the nearest entries stay.
  for (int i = 0; i < 300; i++) {
    char text[16];
    snprintf(text, sizeof(text), "E%d", i);
    frame.push_prev_effect(text);
  }
  // A push onto a full stack drops the oldest entry. Of E0 to E299 the last 256 remain, so the
  // deepest lookup finds E44: 299 - 44 + 1 = 256.
  EXPECT_EQ(VFRAME_MAX_EFFECTS, frame.prev_effects.total);
  EXPECT_STREQ("E299", frame.get_prev_effect(0));
  EXPECT_STREQ("E44", frame.get_prev_effect(1000));

  frame.clear_stacks();
  EXPECT_EQ(0, frame.next_effects.total);
  EXPECT_EQ(0, frame.prev_effects.total);
}

// Stacks are compared from the oldest entry and only over the shorter length: A matches A, B,
// although the newest entries differ. A clash at a shared position makes them unequal, and so does
// one parameter with different values, even when the stacks agree.
TEST(VFrameStacks, EqualStacksAndParams) {
  const struct {
    std::vector<const char *> prev_a, prev_b, next_a, next_b;
    const char *params_a, *params_b;
    int equal;
  } cases[] = {
      {{"A"}, {"A", "B"}, {}, {}, "", "", 1},      {{"A"}, {"B"}, {}, {}, "", "", 0},
      {{}, {"B"}, {"X"}, {"X", "Y"}, "", "", 1},   {{}, {}, {"X"}, {"Y"}, "", "", 0},
      {{"A"}, {"A"}, {}, {}, "K 1\n", "K 1\n", 1}, {{"A"}, {"A"}, {}, {}, "K 1\n", "K 2\n", 0},
      {{"A"}, {"A"}, {}, {}, "", "K 2\n", 1},
  };
  for (const auto &c : cases) {
    VFrame a, b;
    for (auto n : c.prev_a) a.push_prev_effect(n);
    for (auto n : c.prev_b) b.push_prev_effect(n);
    for (auto n : c.next_a) a.push_next_effect(n);
    for (auto n : c.next_b) b.push_next_effect(n);
    // Copied into strings because load_string is given a writable buffer.
    std::string pa = c.params_a, pb = c.params_b;
    a.get_params()->load_string(&pa[0]);
    b.get_params()->load_string(&pb[0]);
    // Prints the position of the failing case in the table.
    EXPECT_EQ(c.equal, a.equal_stacks(&b)) << &c - cases;
  }
}

TEST(VFrameStacks, CopyStacksReplacesCopyParamsMerges) {
  VFrame source, target;
  source.push_next_effect("N1");
  source.push_next_effect("N2");
  source.push_prev_effect("P1");
  char a[] = "A", b[] = "B", keep[] = "KEEP";
  source.get_params()->update(a, 1);
  target.push_next_effect("OLD");
  target.get_params()->update(keep, 9);
  // Both stacks and the parameters are replaced: OLD and KEEP are gone and one parameter is left.
  // The entries keep their order, so N2 is still the nearest.
  target.copy_stacks(&source);
  EXPECT_EQ(2, target.next_effects.total);
  EXPECT_STREQ("N1", target.get_next_effect(1));
  EXPECT_STREQ("N2", target.get_next_effect(0));
  EXPECT_STREQ("P1", target.get_prev_effect(0));
  EXPECT_EQ(1, target.get_params()->total);
  EXPECT_EQ(1, target.equal_stacks(&source));

  source.get_params()->update(b, 2);
  target.get_params()->update(keep, 9);
  // Unlike copy_stacks, this adds to what the target already has: KEEP survives with its 9 and B
  // arrives from the source.
  target.copy_params(&source);
  EXPECT_EQ(9, target.get_params()->get(keep, 0));
  EXPECT_EQ(2, target.get_params()->get(b, 0));

  testing::internal::CaptureStdout();
  target.dump_stacks();
  // The dump lists each stack from the nearest entry to the oldest, the reverse of the push order.
  EXPECT_EQ(
      "VFrame::dump_stacks\n\tnext_effects:\n\t\tN2\n\t\tN1\n"
      "\tprev_effects:\n\t\tP1\n",
      testing::internal::GetCapturedStdout());
}

// ---------------------------------------------------------------- images

std::vector<unsigned char> blob_of(const std::vector<unsigned char> &png) {
  // An image blob is a 4 byte length, highest byte first, followed by the PNG data. A length of
  // 300 is stored as 0, 0, 1, 44.
  std::vector<unsigned char> blob(4);
  uint32_t n = png.size();
  blob[0] = n >> 24;
  blob[1] = n >> 16;
  blob[2] = n >> 8;
  blob[3] = n;
  blob.insert(blob.end(), png.begin(), png.end());
  return blob;
}

// Writes RGBA pixels and has ImageMagick turn them into a PNG with OPTIONS.
std::vector<unsigned char> make_png(vztest::TempDir &dir, const std::string &name,
                                    const std::vector<unsigned char> &rgba, int w, int h,
                                    const std::string &options) {
  std::string raw = dir.file(name + ".rgba");
  // The output path is not added to the command here. OPTIONS must end with this same path,
  // prefixed by the PNG format wanted, or the read below finds no file.
  std::string png = dir.file(name + ".png");
  EXPECT_TRUE(vztest::write_file(raw, rgba.data(), rgba.size()));
  std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
      " -depth 8 rgba:" + vztest::shell_quote(raw) + " " + options + " 2>/dev/null";
  EXPECT_EQ(0, vztest::run_command(cmd)) << cmd;
  std::vector<unsigned char> data;
  EXPECT_TRUE(vztest::read_file(png, data));
  return data;
}

// ImageMagick's own decode of a PNG as 8-bit RGBA.
std::vector<unsigned char> imagemagick_rgba(vztest::TempDir &dir, const std::string &name) {
  // The string serves as a byte container: pixel data may contain zeros, so it is converted by its
  // length and not as C text.
  std::string out;
  std::string cmd = "convert " + vztest::shell_quote(dir.file(name + ".png")) + " -depth 8 rgba:-";
  EXPECT_EQ(0, vztest::run_command(cmd, &out)) << cmd;
  return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> frame_rgba(VFrame &frame) {
  std::vector<unsigned char> result;
  for (int y = 0; y < frame.get_h(); y++)
    for (int x = 0; x < frame.get_w(); x++) {
      unsigned char *p = frame.get_rows()[y] + x * frame.get_bytes_per_pixel();
      result.insert(result.end(), p, p + 3);
      // Frames without alpha report 255, which matches the opaque alpha ImageMagick writes for
      // such images and lets both be compared as RGBA.
      result.push_back(frame.get_color_model() == GX_RGBA8888 ? p[3] : 255);
    }
  return result;
}

std::vector<unsigned char> test_pixels(int w, int h, int grey) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < w * h; i++) {
    // The odd multipliers give every channel a different value for each of up to 256 pixels, so
    // swapped pixels or channels are noticed. Pixel 0 is 5, 17, 200, 3 and pixel 1 is 42, 108,
    // 213, 32.
    unsigned char r = i * 37 + 5, g = i * 91 + 17, b = i * 13 + 200;
    if (grey) g = b = r;
    rgba.insert(rgba.end(), {r, g, b, (unsigned char)(i * 29 + 3)});
  }
  return rgba;
}

TEST(VFramePng, DecodesLikeImageMagick) {
  VZ_REQUIRE_PROGRAM("convert");
  vztest::TempDir dir;
  const struct {
    const char *name;
    int w, h, grey;
    const char *options;
    int color_type, model;
  } cases[] = {
      {"rgb", 5, 3, 0, "PNG24:", 2, GX_RGB888},
      {"rgba", 7, 2, 0, "PNG32:", 6, GX_RGBA8888},
      {"grey_alpha", 6, 4, 1, "-define png:color-type=4 PNG:", 4, GX_RGBA8888},
      {"interlaced", 9, 9, 0, "-interlace PNG PNG32:", 6, GX_RGBA8888},
      {"one_pixel", 1, 1, 0, "PNG32:", 6, GX_RGBA8888},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> png = make_png(dir, c.name, test_pixels(c.w, c.h, c.grey), c.w, c.h,
                                              c.options + dir.file(std::string(c.name) + ".png"));
    // The checks in make_png do not stop the test, so the length is confirmed before bytes 24 and
    // 25 are read. In a PNG these follow the 8 byte signature, the 8 byte chunk head and the two 4
    // byte sides, and hold the bit depth and color type.
    ASSERT_GT(png.size(), 26u);
    ASSERT_EQ(8, png[24]);  // the fixture has the bit depth and type wanted
    ASSERT_EQ(c.color_type, png[25]);

    std::vector<unsigned char> blob = blob_of(png);
    // This constructor gets no buffer size and relies on the length in the blob. The read_png call
    // further down passes the size as well, and both must give the same picture.
    VFrame frame(blob.data());
    ASSERT_EQ(c.w, frame.get_w());
    ASSERT_EQ(c.h, frame.get_h());
    EXPECT_EQ(c.model, frame.get_color_model());
    EXPECT_EQ(imagemagick_rgba(dir, c.name), frame_rgba(frame));

    VFrame bounded;
    EXPECT_EQ(0, bounded.read_png(blob.data(), blob.size()));
    EXPECT_EQ(frame_rgba(frame), frame_rgba(bounded));
  }
}

TEST(VFramePng, GreyWithAlphaPixel) {
  VZ_REQUIRE_PROGRAM("convert");
  vztest::TempDir dir;
  std::vector<unsigned char> png = make_png(dir, "ga", {10, 10, 10, 20}, 1, 1,
                                            "-define png:color-type=4 PNG:" + dir.file("ga.png"));
  ASSERT_EQ(4, png[25]);
  std::vector<unsigned char> blob = blob_of(png);
  VFrame frame(blob.data());
  ASSERT_EQ(GX_RGBA8888, frame.get_color_model());
  // The single grey value is spread over red, green and blue, and the alpha of 20 is stored as it
  // is, without being multiplied into the color.
  EXPECT_EQ(std::vector<unsigned char>({10, 10, 10, 20}), row_bytes(frame, 0, 4));
}

// A frame that refused an image is empty and keeps what is not the picture.
void expect_refused(VFrame &frame) {
  // The callers start with a 2x2 picture or nothing decoded, so these zeros show that the earlier
  // picture was dropped and not left behind as if it were the image.
  EXPECT_EQ(0, frame.get_w());
  EXPECT_EQ(0, frame.get_h());
  EXPECT_EQ(nullptr, frame.get_data());
  EXPECT_EQ(nullptr, frame.get_rows());
}

TEST(VFramePng, RefusesWhatTheFrameCannotHold) {
  VZ_REQUIRE_PROGRAM("convert");
  vztest::TempDir dir;
  // Grey pixels, so that the same data can also be written as a plain greyscale image.
  std::vector<unsigned char> pixels = test_pixels(4, 4, 1);
  const struct {
    const char *name, *options;
    int bit_depth, color_type;
  } cases[] = {
      {"palette", "PNG8:", 8, 3},
      {"deep", "-depth 16 PNG64:", 16, 6},
      {"deep_rgb", "-depth 16 PNG48:", 16, 2},
      {"grey", "-define png:color-type=0 PNG:", 8, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> png =
        make_png(dir, c.name, pixels, 4, 4, c.options + dir.file(std::string(c.name) + ".png"));
    // Confirms that ImageMagick wrote the unsupported format intended; otherwise a refusal could
    // have some other cause.
    ASSERT_EQ(c.bit_depth, png[24]);
    ASSERT_EQ(c.color_type, png[25]);
    std::vector<unsigned char> blob = blob_of(png);
    VFrame frame(0, 2, 2, GX_RGBA8888, -1);
    // The effect stack is not part of the picture, so it must outlive the refused image.
    frame.push_prev_effect("Kept");
    EXPECT_EQ(1, frame.read_png(blob.data()));
    expect_refused(frame);
    EXPECT_STREQ("Kept", frame.get_prev_effect(0));
  }
}

TEST(VFramePng, DamagedBlobsFailCleanly) {
  VZ_REQUIRE_PROGRAM("convert");
  vztest::TempDir dir;
  std::vector<unsigned char> png =
      make_png(dir, "good", test_pixels(16, 16, 0), 16, 16, "PNG32:" + dir.file("good.png"));
  // Keeps the later arithmetic valid: the flipping loop runs from byte 50 to 20 before the end,
  // and an unsigned size below 20 would wrap around.
  ASSERT_GT(png.size(), 60u);

  std::vector<std::pair<std::string, std::vector<unsigned char>>> blobs;
  // Cut inside the signature, the header, and the first and last bytes of
  // the compressed pixels.
  std::string text(png.begin(), png.end());
  size_t idat = text.find("IDAT");
  ASSERT_NE(std::string::npos, idat);
  // A PNG chunk stores its length, highest byte first, in the 4 bytes ahead of its name. The pixel
  // data starts 4 bytes after the position of the name.
  uint32_t idat_size =
      (png[idat - 4] << 24) | (png[idat - 3] << 16) | (png[idat - 2] << 8) | png[idat - 1];
  ASSERT_GT(idat_size, 8u);
  // Byte 6 lies in the 8 byte signature and byte 30 in the header chunk, which ends at byte 33.
  // The other two cuts leave 4 bytes of pixel data, or all but the last 2. The blob length matches
  // the shortened data each time, so the decoder itself has to notice the early end.
  for (size_t cut : {(size_t)6, (size_t)30, idat + 8, idat + 4 + idat_size - 2})
    blobs.push_back({"cut at " + std::to_string(cut),
                     blob_of(std::vector<unsigned char>(png.begin(), png.begin() + cut))});
  std::vector<unsigned char> flipped = png;
  // Starts past the header chunk, so the size and format still read correctly and the damage falls
  // on what follows.
  for (size_t i = 50; i < flipped.size() - 20; i += 7) flipped[i] ^= 0x5a;
  blobs.push_back({"flipped bytes", blob_of(flipped)});
  std::vector<unsigned char> not_png(64, 0x42);
  blobs.push_back({"not a png", blob_of(not_png)});
  // 100000 x 100000 pixels claimed by the header.
  std::vector<unsigned char> huge = png;
  // 0x000186a0 is 100000. The width is at bytes 16 to 19 of a PNG and the height at 20 to 23.
  const unsigned char side[] = {0x00, 0x01, 0x86, 0xa0};
  memcpy(&huge[16], side, 4);
  memcpy(&huge[20], side, 4);
  blobs.push_back({"huge", blob_of(huge)});
  blobs.push_back({"empty", blob_of({})});

  for (auto &b : blobs) {
    SCOPED_TRACE(b.first);
    VFrame frame(0, 2, 2, GX_RGBA8888, -1);
    // Keeps any messages about the damage out of the test log; their text is not checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, frame.read_png(b.second.data(), b.second.size()));
    testing::internal::GetCapturedStdout();
    expect_refused(frame);
  }

  // A length field beyond the blob is refused before anything is read.
  std::vector<unsigned char> blob = blob_of(png);
  VFrame frame;
  // With one byte missing, the stored length claims more than the buffer holds. With 3 bytes not
  // even the length field is complete. The same frame then decodes the whole blob, so a refusal
  // leaves it usable.
  EXPECT_EQ(1, frame.read_png(blob.data(), blob.size() - 1));
  EXPECT_EQ(1, frame.read_png(blob.data(), 3));
  EXPECT_EQ(0, frame.read_png(blob.data(), blob.size()));
  EXPECT_EQ(16, frame.get_w());
}

// Frames of odd sizes are what damaged or unusual files decode to: every
// conversion between two frames of the models a frame can hold, same size
// and scaled, stays inside both frames' buffers (allocated to the byte, so
// the address checker sees any byte past them).
TEST(VFrameLayout, ConversionsStayInsideOddFrames) {
  // A frame keeps planes for 4:2:0, 4:1:1 and 4:2:2; the other planar
  // models have no place in a frame.
  std::vector<int> models;
  for (int m = GX_RGB8; m < GX_MODEL_COUNT; m++) {
    // A small probe frame finds out which models to test. Planar models qualify if the frame sets
    // a Y pointer, the rest if they have a pixel size. 4:4:4 is listed as planar so that its
    // missing Y pointer excludes it.
    VFrame probe(nullptr, 2, 2, m, -1);
    bool planes =
        m == GX_YUV420P || m == GX_YUV411P || m == GX_YUV422P || m == GX_YUV444P || m == GX_YUV9P;
    if (planes ? probe.get_y() != nullptr : cmodel_calculate_pixelsize(m) > 0) models.push_back(m);
  }
  // Odd sides do not divide evenly by the chroma steps of 2 and 4, and the 1 and 3 pixel frames
  // are narrower than one 4:1:1 chroma step. The last three sizes scale down, up and down again.
  const struct {
    int in_w, in_h, out_w, out_h;
  } sizes[] = {{27, 25, 27, 25}, {67, 33, 67, 33}, {3, 1, 3, 1},  {1, 3, 1, 3},
               {1, 1, 1, 1},     {27, 25, 13, 9},  {5, 3, 11, 7}, {67, 33, 35, 17}};
  for (int in_model : models)
    for (int out_model : models)
      for (const auto &z : sizes) {
        SCOPED_TRACE(std::to_string(in_model) + " to " + std::to_string(out_model) + ", " +
                     std::to_string(z.in_w) + "x" + std::to_string(z.in_h) + " to " +
                     std::to_string(z.out_w) + "x" + std::to_string(z.out_h));
        VFrame in(nullptr, z.in_w, z.in_h, in_model, -1);
        VFrame out(nullptr, z.out_w, z.out_h, out_model, -1);
        ASSERT_TRUE(in.get_data() && out.get_data());
        // Gives the converters defined input in every byte, the spare ones included.
        memset(in.get_data(), 0x5a, cmodel_calculate_datasize(z.in_w, z.in_h, -1, in_model));
        // Both row and plane pointers are passed, and the ones a model does not use are null. The
        // final two arguments are the picture widths, which match the luma stride of tightly
        // packed planar frames. The output is not compared; the test rests on the address checker.
        cmodel_transfer(out.get_rows(), in.get_rows(), out.get_y(), out.get_u(), out.get_v(),
                        in.get_y(), in.get_u(), in.get_v(), 0, 0, z.in_w, z.in_h, 0, 0, z.out_w,
                        z.out_h, in_model, out_model, 0, z.in_w, z.out_w);
      }
}

}  // namespace
