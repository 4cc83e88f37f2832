// Bitmaps: frames put through shared-memory and plain images and read back
// with XGetImage against cmodel_transfer, on servers with and without
// MIT-SHM; private segments that ipcs no longer lists once the window is
// gone; the ring and its waits for the server, parameter matching, the 1-bit
// mask order, and the Xv path through a stand-in port.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <regex>
#include <vector>

#include "tests/toolkit/draw_fixture.h"
#include "toolkit/gxbitmap.h"
#include "toolkit/gxresources.h"
#include "toolkit/gxwindow.h"
#include "toolkit/gxxv.h"

using namespace vztest;

namespace {

// Builds a gradient with a different step in each channel, so swapped channels or shifted rows
// come out as wrong pixels. The lambda puts red in the top byte and an opaque alpha in the lowest:
// pixel (2,1) is 0x0a0709ff. A model other than RGBA8888 is converted from that same picture, so
// frames of one size show one image whatever their model.
std::unique_ptr<VFrame> pattern_frame(int w, int h, int model) {
  auto rgba = rgba_frame(w, h, [](int x, int y) {
    return (unsigned)(x * 5) << 24 | (unsigned)(y * 7) << 16 |
           (unsigned)((x ^ y) * 3) << 8 | 0xff;
  });
  if (model == GX_RGBA8888) return rgba;
  std::unique_ptr<VFrame> frame(new VFrame(0, w, h, model, -1));
  // The plane pointers passed are those of the output, for planar models; the RGBA input is
  // packed, so its planes are 0.
  cmodel_transfer(frame->get_rows(), rgba->get_rows(), frame->get_y(),
                  frame->get_u(), frame->get_v(), 0, 0, 0, 0, 0, w, h, 0, 0, w,
                  h, GX_RGBA8888, model, 0, w, w);
  return frame;
}

// Whether ipcs lists a shared-memory segment of this id, and its mode.
bool segment_listed(int id, std::string *perms = nullptr) {
  std::string out;
  run_command("ipcs -m", &out);
  // The leading newline and the key pin the id to the second column, so the number cannot match an
  // owner or a size, and the whitespace after it keeps id 12 from matching 123. The capture is the
  // column after the owner, the octal mode. perms keeps its old value when no row matches.
  std::regex line("\\n0x[0-9a-f]+\\s+" + std::to_string(id) +
                  "\\s+\\S+\\s+(\\d+)");
  std::smatch m;
  if (!std::regex_search(out, m, line)) return false;
  if (perms) *perms = m[1];
  return true;
}

// Screen pixels a BGR8888 frame stands for.
Image frame_pixels(VFrame *frame) {
  Image image;
  image.w = frame->get_w();
  image.h = frame->get_h();
  for (int y = 0; y < image.h; y++)
    for (int x = 0; x < image.w; x++) {
      // The bytes lie blue, green, red, and the fourth is dropped: hex 10 20 30 becomes 0x302010,
      // the form in which read_drawable() gives its pixels.
      unsigned char *p = frame->get_rows()[y] + x * 4;
      image.pixels.push_back(p[2] << 16 | p[1] << 8 | p[0]);
    }
  return image;
}

}  // namespace

TEST(BitmapTest, FramesShownThroughBitmapsEqualTheirConversion) {
  VZ_REQUIRE_PROGRAM("ipcs");
  struct Case {
    const char *name;
    const char *server_args;
    int shm;
  } cases[] = {{"shared memory", "", 1},
               {"no MIT-SHM", "-extension MIT-SHM", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitServer server;
    VZ_START_SERVER(server, 320, 240, 24, c.server_args);
    GX_Resources *resources = GX_WindowBase::get_resources();
    // The resources outlive the loop's windows, so the setting goes back to -1 before each window
    // is made; the assertion below then sees what this server led to, 1 or 0, and not the result
    // of the pass before.
    resources->use_shm = -1;
    // Held by pointer so that the test can destroy the window while the server is still up and
    // look at the segments afterwards.
    auto window =
        std::make_unique<GX_Window>("Bitmap", 0, 0, 100, 80, -1, -1, 0, 0, 0,
                                    0x000000, server.display().c_str(), 0);
    ASSERT_EQ(resources->use_shm, c.shm);

    // RGBA onto the window's black background, packed RGB and planar YUV,
    // unscaled and scaled to twice the size.
    for (int model : {GX_RGBA8888, GX_RGB888, GX_YUV420P}) {
      SCOPED_TRACE("model " + std::to_string(model));
      auto frame = pattern_frame(20, 16, model);
      // The bitmap has room for the doubled picture; at scale 1 just its top left 20x16 pixels are
      // filled and put.
      GX_Bitmap bitmap(window.get(), 40, 32, window->get_color_model(), 1);
      EXPECT_EQ(bitmap.use_shm, c.shm);
      EXPECT_EQ(bitmap.ring_buffers, c.shm ? 4 : 1);
      for (int scale : {1, 2}) {
        int w = 20 * scale, h = 16 * scale;
        // A put moves on to the next image, so the index is taken before it. With four images 3 is
        // followed by 0; with the single plain image the remainder keeps it at 0.
        int ring = bitmap.current_ringbuffer;
        bitmap.read_frame(frame.get(), 0, 0, 20, 16, 0, 0, w, h);
        Drawable target = window->pixmap->opaque_pixmap;
        bitmap.write_drawable(target, window->gc, 0, 0, 0, 0, w, h, 0);
        EXPECT_EQ(bitmap.current_ringbuffer, (ring + 1) % bitmap.ring_buffers);

        VFrame expected(0, w, h, GX_BGR8888, -1);
        // The same source rectangle is scaled and converted straight into a BGR8888 frame, without
        // a bitmap or a server, and serves as the reference for the pixels read back.
        cmodel_transfer(expected.get_rows(), frame->get_rows(), 0, 0, 0,
                        frame->get_y(), frame->get_u(), frame->get_v(), 0, 0,
                        20, 16, 0, 0, w, h, model, GX_BGR8888, 0, 20, w);
        Image shown = read_drawable(window->get_display(), target, 0, 0, w, h);
        EXPECT_EQ(shown.pixels, frame_pixels(&expected).pixels);
      }
    }

    if (c.shm) {
      // Segments are private to this user and vanish with their window.
      GX_Bitmap *own = new GX_Bitmap(window.get(), 8, 8, GX_BGR8888, 1);
      int own_id = own->get_shm_id();
      std::string perms;
      ASSERT_TRUE(segment_listed(own_id, &perms));
      EXPECT_EQ(perms, "600");
      struct shmid_ds info;
      // Asks the kernel directly as well as through ipcs. The mode field can carry flag bits such
      // as SHM_DEST above the permissions, hence the mask with 0777.
      ASSERT_EQ(shmctl(own_id, IPC_STAT, &info), 0);
      EXPECT_EQ(info.shm_perm.mode & 0777, 0600);

      auto frame = pattern_frame(20, 16, GX_RGB888);
      // Drawing a frame makes the window create a bitmap of its own and keep it in temp_bitmap.
      // Its id has to be read now, since the pointer is gone once the window is destroyed.
      window->draw_vframe(frame.get(), 0, 0);
      ASSERT_TRUE(window->temp_bitmap);
      int temp_id = window->temp_bitmap->get_shm_id();
      EXPECT_TRUE(segment_listed(temp_id));
      // This bitmap was made for the window and goes before it; its segment must disappear with
      // the delete alone, while the window still lives.
      delete own;
      EXPECT_FALSE(segment_listed(own_id));
      window.reset();
      EXPECT_FALSE(segment_listed(temp_id)) << "left behind by the window";
    }
  }
}

// A caller fills the ring's current image as soon as the put before
// returns, and after four puts the ring comes back to an image it put
// before: whether the put waits for the server after itself or before the
// next put, no image is written over while the server has yet to read it.
// Each frame goes to its own place, so a put that read an image after the
// caller wrote the next frame into it shows that frame's shade.
TEST(BitmapTest, TheRingNeverWritesOverAnImageTheServerHasNotRead) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_WindowBase::get_resources()->use_shm = -1;
  GX_Window window("Ring", 0, 0, 100, 20, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  // Six frames on four images mean that frames 4 and 5 reuse the images of frames 0 and 1, which
  // is where an early overwrite would show. With four frames or fewer no image would be used
  // twice.
  const int kFrames = 6, kSide = 8;
  for (int dont_wait : {0, 1}) {
    SCOPED_TRACE(dont_wait ? "waiting before the next put"
                           : "waiting after each put");
    GX_Bitmap bitmap(&window, kSide, kSide, window.get_color_model(), 1);
    ASSERT_EQ(bitmap.use_shm, 1);
    ASSERT_EQ(bitmap.ring_buffers, 4);
    Drawable target = window.pixmap->opaque_pixmap;
    for (int i = 0; i < kFrames; i++) {
      // Fills the whole current image with one byte value, so that blue, green and red are equal
      // and the byte order does not matter. The shades run from 0x20 to 0xc0 in steps of 0x20, all
      // different.
      memset(bitmap.get_data(), 0x20 + 0x20 * i,
             bitmap.get_bytes_per_line() * kSide);
      // Squares of 8 pixels are placed 10 apart, so they do not overlap and the last ends at 58,
      // inside the window's 100.
      bitmap.write_drawable(target, window.gc, 0, 0, kSide, kSide, i * 10, 0,
                            kSide, kSide, dont_wait);
    }
    // Reading back waits for a reply from the server, which would let it catch up between puts and
    // hide a missing wait. So all six puts are issued before the first read. Frame 2, for example,
    // must show 0x606060.
    for (int i = 0; i < kFrames; i++) {
      int shade = 0x20 + 0x20 * i;
      Image shown =
          read_drawable(window.get_display(), target, i * 10, 0, kSide, kSide);
      EXPECT_EQ(
          shown.pixels,
          std::vector<int>(kSide * kSide, shade << 16 | shade << 8 | shade))
          << "frame " << i;
    }
  }
}

TEST(BitmapTest, RingParametersAndInversion) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_WindowBase::get_resources()->use_shm = -1;
  GX_Window window("Ring", 0, 0, 64, 64, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  GX_Bitmap bitmap(&window, 32, 16, GX_BGR8888, 1);
  ASSERT_EQ(bitmap.ring_buffers, 4);
  // For this kind of bitmap the size counts one image, not the ring of four; the offsets below
  // step by the same amount.
  EXPECT_EQ(bitmap.get_shm_size(), bitmap.get_bytes_per_line() * 16);

  // Stepping back from the first image wraps to the last.
  bitmap.rewind_ring();
  EXPECT_EQ(bitmap.current_ringbuffer, 3);
  EXPECT_EQ(bitmap.get_shm_offset(), 3 * bitmap.get_bytes_per_line() * 16);
  EXPECT_EQ(bitmap.get_data(), bitmap.shm_address + bitmap.get_shm_offset());
  EXPECT_EQ(bitmap.get_row_pointers()[2],
            bitmap.get_data() + 2 * bitmap.get_bytes_per_line());

  // Smaller requests keep the bitmap; larger ones or another kind do not.
  unsigned char *data = bitmap.get_data();
  // A request that fits in 32x16 with the same model and memory kind changes nothing; the
  // unchanged data pointer shows that nothing was reallocated and that the ring still stands at
  // its last image.
  bitmap.match_params(16, 8, GX_BGR8888, 1);
  EXPECT_EQ(bitmap.get_w(), 32);
  EXPECT_EQ(bitmap.get_data(), data);
  // params_match() is stricter than match_params(): it wants the exact size, so 16x8 is refused
  // here although match_params() has just accepted it. BITMAP_ANY_SHM leaves the memory kind out
  // of the comparison.
  EXPECT_FALSE(bitmap.params_match(16, 8, GX_BGR8888, 1));
  EXPECT_TRUE(bitmap.params_match(32, 16, GX_BGR8888, BITMAP_ANY_SHM));
  EXPECT_FALSE(bitmap.params_match(32, 16, GX_BGR8888, 0));
  // Asking for plain memory replaces the shared bitmap, even at the same size, and the ring
  // shrinks to one image. Pointers taken from the bitmap earlier, such as data, must not be used
  // after this.
  bitmap.match_params(32, 16, GX_BGR8888, 0);
  EXPECT_EQ(bitmap.ring_buffers, 1);
  EXPECT_EQ(bitmap.use_shm, 0);
  bitmap.match_params(48, 16, GX_BGR8888, 0);
  EXPECT_EQ(bitmap.get_w(), 48);

  // Converting into part of a kept bitmap leaves the rest alone.
  memset(bitmap.get_data(), 0x11, bitmap.get_bytes_per_line() * 16);
  auto frame = pattern_frame(4, 4, GX_BGR8888);
  bitmap.read_frame(frame.get(), 0, 0, 4, 4, 0, 0, 4, 4);
  // The fourth byte of each pixel is left as it was.
  for (int x = 0; x < 4; x++)
    EXPECT_EQ(memcmp(bitmap.get_row_pointers()[1] + x * 4,
                     frame->get_rows()[1] + x * 4, 3),
              0);
  // Byte 16 starts the fifth pixel, the first one right of the 4x4 area, and row 5 lies below it;
  // both must still hold the filler.
  EXPECT_EQ(bitmap.get_row_pointers()[1][16], 0x11);
  EXPECT_EQ(bitmap.get_row_pointers()[5][0], 0x11);

  // Inversion covers the whole bitmap, the untouched filler as well as the converted pixels: 0x11
  // turns into 0xee.
  bitmap.invert();
  EXPECT_EQ(bitmap.get_row_pointers()[5][0], 0xee);
  EXPECT_EQ(bitmap.get_row_pointers()[1][0],
            (unsigned char)~frame->get_rows()[1][0]);
}

TEST(BitmapTest, MaskBitsFollowTheServersBitOrder) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_Window window("Mask", 0, 0, 64, 64, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  // Transparent in every third column, 13 wide so the last byte is partial.
  auto frame = rgba_frame(
      13, 3, [](int x, int y) { return 0xffffff00u | (x % 3 ? 0xff : 0x00); });
  // 13 bits need two bytes per row, so the reference mask has six bytes and its row pointers are
  // two apart.
  std::vector<unsigned char> mask(2 * 3);
  std::vector<unsigned char *> rows = {&mask[0], &mask[2], &mask[4]};
  cmodel_transfer(rows.data(), frame->get_rows(), 0, 0, 0, 0, 0, 0, 0, 0, 13, 3,
                  0, 0, 13, 3, GX_RGBA8888, GX_TRANSPARENCY, 0, 13, 13);
  // Mirrors a byte bit by bit, bit k going to bit 7-k: 0x12 becomes 0x48. The partly filled last
  // byte is mirrored over all eight bits too, so its unused bits change ends with the rest.
  auto reversed = [](unsigned char b) {
    unsigned char r = 0;
    for (int k = 0; k < 8; k++)
      if (b & (1 << k)) r |= 0x80 >> k;
    return r;
  };
  for (int lsb_first : {1, 0}) {
    SCOPED_TRACE(lsb_first ? "least significant first"
                           : "most significant first");
    // Overrides what the window learned from its server, so both orders are tested against one
    // server. It is set before the bitmap is created and filled, and the mask must come out as
    // converted for 1 and mirrored for 0.
    window.server_byte_order = lsb_first;
    GX_Bitmap bitmap(&window, 13, 3, GX_TRANSPARENCY, 0);
    EXPECT_EQ(bitmap.get_default_depth(), 1);
    bitmap.read_frame(frame.get(), 0, 0, 13, 3, 0, 0, 13, 3);
    for (int y = 0; y < 3; y++)
      for (int i = 0; i < 2; i++) {
        unsigned char want = mask[y * 2 + i];
        EXPECT_EQ(bitmap.get_row_pointers()[y][i],
                  lsb_first ? want : reversed(want))
            << "row " << y << " byte " << i;
      }
  }
  // The window outlives both bitmaps, and the last pass left the field at 0.
  window.server_byte_order = 1;
}

namespace {

// A stand-in Xv port: one adaptor with port 77 offering YV12 and YUY2, whose
// images live in memory of their own and whose puts are recorded.
struct FakeXv {
  static int grabs, ungrabs, stops, puts;
  static Drawable stopped_on;
  static int put_src[4], put_dest[4];
  static unsigned char put_first_byte;

  static int query_extension(Display *, unsigned int *, unsigned int *,
                             unsigned int *, unsigned int *, unsigned int *) {
    return Success;
  }
  static int query_adaptors(Display *, Window, unsigned int *count,
                            XvAdaptorInfo **adaptors) {
    // Zeroed memory leaves the fields not set here at 0. It is released by free_adaptor_info(),
    // which pairs with this allocation.
    XvAdaptorInfo *info = (XvAdaptorInfo *)calloc(1, sizeof(XvAdaptorInfo));
    info->type = XvInputMask | XvImageMask;
    info->base_id = 77;
    info->num_ports = 1;
    *count = 1;
    *adaptors = info;
    return Success;
  }
  static void free_adaptor_info(XvAdaptorInfo *info) { free(info); }
  static XvImageFormatValues *list_image_formats(Display *, XvPortID,
                                                 int *count) {
    XvImageFormatValues *list =
        (XvImageFormatValues *)calloc(2, sizeof(XvImageFormatValues));
    // These ids must agree with shm_create_image(), which lays out three planes for the first and
    // a packed image for the other.
    list[0].id = 0x32315659;
    list[1].id = 0x32595559;
    *count = 2;
    return list;
  }
  static int grab_port(Display *, XvPortID, Time) {
    grabs++;
    return Success;
  }
  // YV12 with its planes in the order Y, V, U; YUY2 packed. Widths are
  // rounded up to even as servers do.
  static XvImage *shm_create_image(Display *, XvPortID, int id, char *, int w,
                                   int h, XShmSegmentInfo *) {
    // The header, three pitches and three offsets share one block, so a single free releases them
    // all. calloc() also leaves offsets[0] at 0 and data null; the caller has to point data at its
    // memory before a put, because shm_put_image() reads the first byte.
    XvImage *image = (XvImage *)calloc(1, sizeof(XvImage) + 6 * sizeof(int));
    image->pitches = (int *)(image + 1);
    image->offsets = image->pitches + 3;
    w = (w + 1) & ~1;
    image->id = id;
    image->width = w;
    image->height = h;
    if (id == 0x32315659) {
      image->num_planes = 3;
      // For 16x8 the Y plane takes 128 bytes, V starts at 128 and U at 160, 32 bytes each, for a
      // total of 192.
      image->pitches[0] = w;
      image->pitches[1] = image->pitches[2] = w / 2;
      image->offsets[1] = w * h;
      image->offsets[2] = w * h + w * h / 4;
      image->data_size = w * h * 3 / 2;
    } else {
      image->num_planes = 1;
      image->pitches[0] = 2 * w;
      image->data_size = 2 * w * h;
    }
    return image;
  }
  static int shm_put_image(Display *, XvPortID, Drawable, GC, XvImage *image,
                           int sx, int sy, unsigned int sw, unsigned int sh,
                           int dx, int dy, unsigned int dw, unsigned int dh,
                           Bool) {
    // Nothing is drawn. The rectangles and the image's first byte are copied at the time of the
    // call, so later changes to the image do not alter the record.
    puts++;
    int src[4] = {sx, sy, (int)sw, (int)sh},
        dest[4] = {dx, dy, (int)dw, (int)dh};
    memcpy(put_src, src, sizeof(src));
    memcpy(put_dest, dest, sizeof(dest));
    put_first_byte = (unsigned char)image->data[0];
    return Success;
  }
  static int stop_video(Display *, XvPortID, Drawable d) {
    stops++;
    stopped_on = d;
    return Success;
  }
  static int ungrab_port(Display *, XvPortID, Time) {
    ungrabs++;
    return Success;
  }
};
int FakeXv::grabs, FakeXv::ungrabs, FakeXv::stops, FakeXv::puts;
Drawable FakeXv::stopped_on;
int FakeXv::put_src[4], FakeXv::put_dest[4];
unsigned char FakeXv::put_first_byte;

// The entries are matched to the members of GX_XvOps by position. grab_port, stop_video and
// ungrab_port have the same type to the compiler, since Time and Drawable are both unsigned long,
// so swapping them would still build.
const GX_XvOps fake_xv = {
    FakeXv::query_extension,   FakeXv::query_adaptors,
    FakeXv::free_adaptor_info, FakeXv::list_image_formats,
    FakeXv::grab_port,         FakeXv::shm_create_image,
    FakeXv::shm_put_image,     FakeXv::stop_video,
    FakeXv::ungrab_port,
};

class XvStandIn {
 public:
  XvStandIn() { gx_xv_ops = &fake_xv; }
  ~XvStandIn() { gx_xv_ops = &gx_xv_xlib; }
};

}  // namespace

TEST(BitmapTest, XvBitmapsFillTheirPortsImages) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  XvStandIn stand_in;
  GX_WindowBase::get_resources()->use_shm = -1;
  GX_Window window("Xv", 0, 0, 120, 60, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  ASSERT_EQ(GX_WindowBase::get_resources()->use_shm, 1);
  // The port lists no format for planar 4:2:2, so this is refused; the planar 4:2:0 query after it
  // succeeds and leaves the port's number in the window.
  EXPECT_FALSE(window.accel_available(GX_YUV422P, 0));
  ASSERT_TRUE(window.accel_available(GX_YUV420P, 0));
  EXPECT_EQ(window.xvideo_port_id, 77);

  {
    GX_Bitmap bitmap(&window, 16, 8, GX_YUV420P, 1);
    ASSERT_TRUE(bitmap.hardware_scaling());
    ASSERT_EQ(bitmap.ring_buffers, 4);
    EXPECT_EQ(bitmap.get_row_pointers(), nullptr);
    // Here the size covers all four images: 4 * 192 = 768 bytes.
    EXPECT_EQ(bitmap.get_shm_size(), 4 * 16 * 8 * 3 / 2);
    std::string perms;
    EXPECT_TRUE(segment_listed(bitmap.get_shm_id(), &perms));
    EXPECT_EQ(perms, "600");

    // Same model: the planes as they are, U into the image's U plane.
    auto frame = pattern_frame(16, 8, GX_YUV420P);
    bitmap.read_frame(frame.get(), 0, 0, 16, 8, 0, 0, 16, 8);
    EXPECT_EQ(memcmp(bitmap.get_y_plane(), frame->get_y(), 128), 0);
    EXPECT_EQ(memcmp(bitmap.get_u_plane(), frame->get_u(), 32), 0);
    EXPECT_EQ(memcmp(bitmap.get_v_plane(), frame->get_v(), 32), 0);
    // U is the third plane of the image, after 128 bytes of Y and 32 of V, although the frame's
    // own order is Y, U, V. Copying the planes in frame order would swap the colours.
    EXPECT_EQ(bitmap.get_u_plane(), bitmap.get_data() + 128 + 32);
    EXPECT_EQ(bitmap.get_u_shm_offset(), 128 + 32);

    // Another model goes through the conversion into the same planes.
    auto rgb = pattern_frame(16, 8, GX_RGB888);
    // Two steps back from image 0 lead through 3 to 2, so this part also checks that the plane
    // pointers follow the ring. One image is 192 bytes.
    bitmap.rewind_ring();
    bitmap.rewind_ring();
    EXPECT_EQ(bitmap.get_shm_offset(), 2 * 192);
    bitmap.read_frame(rgb.get(), 0, 0, 16, 8, 0, 0, 16, 8);
    VFrame converted(0, 16, 8, GX_YUV420P, -1);
    cmodel_transfer(converted.get_rows(), rgb->get_rows(), converted.get_y(),
                    converted.get_u(), converted.get_v(), 0, 0, 0, 0, 0, 16, 8,
                    0, 0, 16, 8, GX_RGB888, GX_YUV420P, 0, 16, 16);
    EXPECT_EQ(memcmp(bitmap.get_u_plane(), converted.get_u(), 32), 0);
    EXPECT_EQ(memcmp(bitmap.get_v_plane(), converted.get_v(), 32), 0);

    // Drawn without a size, planar video fills the window; the server
    // scales it.
    window.start_video();
    window.draw_bitmap(&bitmap, 0);
    window.stop_video();
    EXPECT_EQ(FakeXv::puts, 1);
    EXPECT_EQ(std::vector<int>(FakeXv::put_src, FakeXv::put_src + 4),
              std::vector<int>({0, 0, 16, 8}));
    EXPECT_EQ(std::vector<int>(FakeXv::put_dest, FakeXv::put_dest + 4),
              std::vector<int>({0, 0, 120, 60}));
    // The byte recorded at the put is from the converted picture in image 2, which shows that the
    // current image was the one sent; the ring then moves on to 3.
    EXPECT_EQ(FakeXv::put_first_byte, converted.get_y()[0]);
    EXPECT_EQ(bitmap.current_ringbuffer, 3);
  }
  // Deleting the bitmap stops the video where it was shown and frees the
  // port.
  EXPECT_EQ(FakeXv::stops, 1);
  // The video was put on the window itself and not on its pixmap, so the stop has to name the
  // window.
  EXPECT_EQ(FakeXv::stopped_on, window.win);
  EXPECT_EQ(FakeXv::ungrabs, 1);

  // Packed 4:2:2 copies the frame's bytes unchanged.
  ASSERT_TRUE(window.accel_available(GX_YUV422, 0));
  // An odd width of 15 comes back as 16, because the bitmap takes its width from the image the
  // port created, and a row is then 32 bytes.
  GX_Bitmap packed(&window, 15, 4, GX_YUV422, 1);
  EXPECT_EQ(packed.get_w(), 16);
  EXPECT_EQ(packed.get_bytes_per_line(), 32);
  VFrame frame(0, 16, 4, GX_YUV422, -1);
  // Multiples of 7 modulo 256 do not repeat within the 128 bytes, so a byte out of place cannot go
  // unnoticed.
  for (int i = 0; i < 16 * 4 * 2; i++)
    frame.get_data()[i] = (unsigned char)(i * 7);
  packed.read_frame(&frame, 0, 0, 16, 4, 0, 0, 16, 4);
  EXPECT_EQ(memcmp(packed.get_data(), frame.get_data(), 128), 0);
  EXPECT_EQ(packed.get_row_pointers()[1], packed.get_data() + 32);
}

TEST(BitmapTest, ReadsADrawableBackIntoTheCurrentImage) {
  for (const char *args : {"", "-extension MIT-SHM"}) {
    SCOPED_TRACE(args);
    ToolkitServer server;
    VZ_START_SERVER(server, 320, 240, 24, args);
    GX_WindowBase::get_resources()->use_shm = -1;
    GX_Window window("Read", 0, 0, 64, 48, -1, -1, 0, 0, 0, 0x000000,
                     server.display().c_str(), 0);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) {
        // Each pixel carries its own position, x in red and y in green; both stay below 64 and fit
        // their byte. Any shift in the read shows as a wrong coordinate.
        window.set_color(x << 16 | y << 8 | 0x33);
        window.draw_pixel(x, y);
      }
    GX_Bitmap bitmap(&window, 16, 8, window.get_color_model(), 1);
    Drawable source = window.pixmap->opaque_pixmap;
    // Reads 16x8 pixels starting at (10,20), well inside the 64x48 window. The bitmap's first
    // pixel must therefore be 0x0a1433.
    bitmap.read_drawable(source, 10, 20);
    window.sync_display();
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++) {
        unsigned char *p = bitmap.get_row_pointers()[y] + x * 4;
        ASSERT_EQ(hex(p[2] << 16 | p[1] << 8 | p[0]),
                  hex((10 + x) << 16 | (20 + y) << 8 | 0x33))
            << x << "," << y;
      }
  }
}

TEST(BitmapTest, SharedMemoryMaskPutsIntoABitmapPixmap) {
  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_WindowBase::get_resources()->use_shm = -1;
  GX_Window window("Mask", 0, 0, 64, 64, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  Display *display = window.get_display();
  auto frame = rgba_frame(20, 4, [](int x, int y) {
    return 0xffffff00u | ((x + y) % 4 ? 0xff : 0x00);
  });
  GX_Bitmap bitmap(&window, 20, 4, GX_TRANSPARENCY, 1);
  ASSERT_EQ(bitmap.use_shm, 1);
  bitmap.read_frame(frame.get(), 0, 0, 20, 4, 0, 0, 20, 4);
  Pixmap mask = XCreatePixmap(display, window.win, 20, 4, 1);
  XGCValues values;
  // When a one-bit image is put, its 1 bits take the foreground and its 0 bits the background. The
  // mask has 1 where the frame is transparent, so these values turn transparent pixels into 0.
  values.foreground = 0;
  values.background = 1;
  // Made on the pixmap because a GC works only with drawables of its own depth; the window's GC is
  // for 24 bits and the mask has one.
  GC gc = XCreateGC(display, mask, GCForeground | GCBackground, &values);
  Drawable target = mask;
  bitmap.write_drawable(target, gc, 0, 0, 0, 0, 20, 4, 0);
  XImage *image = XGetImage(display, mask, 0, 0, 20, 4, 1, XYPixmap);
  ASSERT_TRUE(image);
  // Transparent pixels paint the foreground 0, the others 1.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(XGetPixel(image, x, y), (x + y) % 4 ? 1u : 0u) << x << "," << y;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XFreePixmap(display, mask);
}

TEST(BitmapTest, CompiledInPngBecomesABitmapOfTheWindowsModel) {
  VZ_REQUIRE_PROGRAM("convert");
  TempDir dir;
  std::string png = dir.file("dot.png");
  // Red, green and blue over a white and two black pixels.
  ASSERT_EQ(
      run_command("convert -size 3x2 xc:black -fill red -draw 'point 0,0' "
                  "-fill lime -draw 'point 1,0' -fill blue -draw 'point 2,0' "
                  "-fill white -draw 'point 0,1' PNG24:" +
                  shell_quote(png)),
      0);
  std::string data;
  ASSERT_TRUE(read_file(png, data));
  // The constructor takes a pointer without a length, so the PNG is preceded by its size in four
  // bytes, highest first: 300 bytes would give 0, 0, 1, 44.
  std::vector<unsigned char> blob(4);
  uint32_t size = data.size();
  blob[0] = size >> 24, blob[1] = size >> 16, blob[2] = size >> 8,
  blob[3] = size;
  blob.insert(blob.end(), data.begin(), data.end());

  ToolkitServer server;
  VZ_START_SERVER(server, 320, 240, 24);
  GX_Window window("Png", 0, 0, 64, 64, -1, -1, 0, 0, 0, 0x000000,
                   server.display().c_str(), 0);
  GX_Bitmap bitmap(&window, blob.data());
  ASSERT_EQ(bitmap.get_w(), 3);
  ASSERT_EQ(bitmap.get_h(), 2);
  EXPECT_EQ(bitmap.get_color_model(), window.get_color_model());
  // Shared memory was not asked for; an image built from compiled-in data lives in plain memory.
  EXPECT_EQ(bitmap.use_shm, 0);
  // Rows from top to bottom. The colour name lime is full green, 0x00ff00.
  const int want[2][3] = {{0xff0000, 0x00ff00, 0x0000ff},
                          {0xffffff, 0x000000, 0x000000}};
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      unsigned char *p = bitmap.get_row_pointers()[y] + x * 4;
      EXPECT_EQ(hex(p[2] << 16 | p[1] << 8 | p[0]), hex(want[y][x]))
          << x << "," << y;
    }
}
