/*
 * Copies a rectangle of the X root window into a VFrame. The constructor opens the display,
 * derives a color model from the server's pixel layout and allocates one image with a table of row
 * pointers; capture_frame refills that image and converts it. The image lives in shared memory if
 * the server can attach to it and on the heap otherwise. use_shm records which, so that grabbing
 * and freeing take the matching path. init_window must come before allocate_data, which needs the
 * display, the visual and use_shm.
 */
#include "toolkit/gxcapture.h"
#include "toolkit/gxdisplayinfo.h"

#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxresources.h"

GX_Capture::GX_Capture(int w, int h, const char *display_name) {
  this->w = w > 0 ? w : 1;
  this->h = h > 0 ? h : 1;
  row_data = 0;
  color_model = 0;
  data = 0;
  ximage = 0;
  memset(&shm_info, 0, sizeof(shm_info));
  use_shm = 0;
  display = 0;
  rootwin = 0;
  vis = 0;
  depth = 0;
  screen = 0;
  bits_per_pixel = 0;
  // 1 means least significant byte first, the same meaning that init_window gives
  // server_byte_order.
  client_byte_order = 1;
  server_byte_order = 1;
  init_window(display_name);
  allocate_data();
}

GX_Capture::~GX_Capture() {
  // Detaching shared memory talks to the server, so the image has to go before the connection
  // closes.
  delete_data();
  if (display) XCloseDisplay(display);
}

int GX_Capture::init_window(const char *display_name) {
  if (display_name && !display_name[0]) display_name = 0;
  XInitThreads();
  display = gx_open_display(display_name);
  if (!display) {
    printf("%s", gettext("cannot connect to X server.\n"));
    if (!getenv("DISPLAY"))
      printf("%s", gettext("'DISPLAY' environment variable not set.\n"));
    // A failed connection ends the whole process, so callers get no error to test for.
    exit(-1);
  }
  screen = DefaultScreen(display);
  rootwin = RootWindow(display, screen);
  vis = DefaultVisual(display, screen);
  depth = DefaultDepth(display, screen);
  server_byte_order = ImageByteOrder(display) == LSBFirst;

  // A throwaway image without data reveals the real pixel size, which can differ from the depth: a
  // depth of 24 is often stored in 32 bits.
  XImage *test = XCreateImage(display, vis, depth, ZPixmap, 0, 0, 16, 16, 8, 0);
  bits_per_pixel = test->bits_per_pixel;
  XDestroyImage(test);
  switch (bits_per_pixel) {
    case 8:
      color_model = GX_RGB8;
      break;
    case 16:
      color_model =
          client_byte_order == server_byte_order ? GX_RGB565 : GX_BGR565;
      break;
    case 24:
      // With red in the high bits, a server that stores the least significant byte first puts blue
      // first in memory, hence BGR.
      color_model = server_byte_order ? GX_BGR888 : GX_RGB888;
      break;
    case 32:
      color_model = server_byte_order ? GX_BGR8888 : GX_ARGB8888;
      break;
  }
  use_shm = XShmQueryExtension(display) ? 1 : 0;
  return 0;
}

// Clearing use_shm matters when this is the fallback, since capture_frame and delete_data choose
// their calls by it. The image is created before its buffer because bytes_per_line gives the
// buffer's size.
int GX_Capture::allocate_plain() {
  use_shm = 0;
  ximage = XCreateImage(display, vis, depth, ZPixmap, 0, 0, w, h, 8, 0);
  data = (unsigned char *)calloc((long)ximage->bytes_per_line * h, 1);
  ximage->data = (char *)data;
  return 0;
}

int GX_Capture::allocate_data() {
  if (use_shm) {
    ximage = XShmCreateImage(display, vis, depth, ZPixmap, 0, &shm_info, w, h);
    // Screen contents are private to this user.
    shm_info.shmid =
        shmget(IPC_PRIVATE, (long)ximage->bytes_per_line * h, IPC_CREAT | 0600);
    if (shm_info.shmid < 0) {
      perror("GX_Capture::allocate_data shmget");
      XDestroyImage(ximage);
      allocate_plain();
    } else {
      void *address = shmat(shm_info.shmid, 0, 0);
      // Linux keeps a segment marked this way until its last detach and still lets the server
      // attach, so nothing is left behind if the process dies. After a failed shmat it is removed
      // at once.
      shmctl(shm_info.shmid, IPC_RMID, 0);
      if (address == (void *)-1) {
        XDestroyImage(ximage);
        allocate_plain();
      } else {
        data = (unsigned char *)address;
        ximage->data = shm_info.shmaddr = (char *)data;
        shm_info.readOnly = False;
        // A refused XShmAttach arrives later as an X error. The flag is therefore cleared first,
        // XSync waits until the server has handled the request, and only then is the flag read.
        __atomic_store_n(&GX_Resources::error, 0, __ATOMIC_RELAXED);
        XShmAttach(display, &shm_info);
        XSync(display, False);
        if (__atomic_load_n(&GX_Resources::error, __ATOMIC_RELAXED)) {
          __atomic_store_n(&GX_Resources::error, 0, __ATOMIC_RELAXED);
          ximage->data = 0;
          XDestroyImage(ximage);
          shmdt(data);
          data = 0;
          allocate_plain();
        }
      }
    }
  } else {
    allocate_plain();
  }
  bits_per_pixel = ximage->bits_per_pixel;
  row_data = new unsigned char *[h];
  // Rows are bytes_per_line apart, which can be more than their pixels take when lines are padded.
  for (int i = 0; i < h; i++) row_data[i] = data + i * ximage->bytes_per_line;
  return 0;
}

int GX_Capture::delete_data() {
  if (!ximage) return 0;
  // XDestroyImage would free a plain image's buffer as well, and free below would then release it
  // twice.
  ximage->data = 0;
  XDestroyImage(ximage);
  ximage = 0;
  if (use_shm) {
    XShmDetach(display, &shm_info);
    // Makes sure that the server has let go of the segment before it is unmapped here.
    XSync(display, False);
    shmdt(data);
  } else {
    free(data);
  }
  data = 0;
  delete[] row_data;
  row_data = 0;
  return 0;
}

int GX_Capture::get_w() { return w; }
int GX_Capture::get_h() { return h; }
int GX_Capture::get_top_w() {
  return display ? WidthOfScreen(ScreenOfDisplay(display, screen)) : 0;
}
int GX_Capture::get_top_h() {
  return display ? HeightOfScreen(ScreenOfDisplay(display, screen)) : 0;
}

// Returns 1 without touching the frame when there is no image to grab into, otherwise 0.
int GX_Capture::capture_frame(VFrame *frame, int &x, int &y) {
  if (!display || !ximage) return 1;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // On a screen 1920 wide, a capture 640 wide asked for at x = 1500 moves to 1920 - 640 = 1280.
  if (x > get_top_w() - w) x = get_top_w() - w;
  if (y > get_top_h() - h) y = get_top_h() - h;
  // A capture larger than the screen starts at its corner.
  if (x < 0) x = 0;
  if (y < 0) y = 0;

  // Either call fills ximage in place, and row_data already points into its buffer.
  if (use_shm)
    XShmGetImage(display, rootwin, ximage, x, y, AllPlanes);
  else
    XGetSubImage(display, rootwin, x, y, w, h, AllPlanes, ZPixmap, ximage, 0,
                 0);

  cmodel_transfer(frame->get_rows(), row_data, frame->get_y(), frame->get_u(),
                  frame->get_v(), 0, 0, 0, 0, 0, w, h, 0, 0, frame->get_w(),
                  frame->get_h(), color_model, frame->get_color_model(), 0, w,
                  frame->get_w());
  return 0;
}
