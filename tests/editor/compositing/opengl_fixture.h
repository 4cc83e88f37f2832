// The OpenGL command server on Mesa's software renderer under a private
// Xvfb: its loop on a thread of its own, a canvas on a shown window whose
// context the commands use, and the pictures the commands leave read back
// as RGB for comparison with the software engines.
#ifndef TESTS_EDITOR_COMPOSITING_OPENGL_FIXTURE_H
#define TESTS_EDITOR_COMPOSITING_OPENGL_FIXTURE_H

#include <gtest/gtest.h>
// After the test framework: X11's macros (None) clash with its names.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <math.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "editor/compositing/transfermodes.h"
#include "editor/compositing/zoririvi3d.h"
#include "editor/windows/canvas.h"
#include "tests/editor/model/edl_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxwindow.h"

namespace gltest {

// Mesa unloads its driver when the last connection using it closes; what it
// keeps for the process would then be reported as leaks of an unknown
// module. Keeping it loaded lets the suppression of its allocations apply.
inline void keep_driver_loaded() {
  static void *driver =
      dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)driver;
}

// An RGB picture as displayed: three 0..255 values a pixel, row 0 at the top.
struct RgbPicture {
  int w = 0, h = 0;
  std::vector<int> rgb;
  int at(int x, int y, int c) const { return rgb[(y * w + x) * 3 + c]; }
};

inline int clamp255(double v) {
  int i = (int)lround(v);
  return i < 0 ? 0 : i > 255 ? 255 : i;
}

// What a frame in memory shows: YUV converted with the full-range formula,
// alpha composed onto black, floats clamped.
inline RgbPicture displayed(VFrame &f) {
  RgbPicture p;
  p.w = f.get_w();
  p.h = f.get_h();
  int model = f.get_color_model();
  int components = cmodel_components(model);
  bool is_float = model == GX_RGB_FLOAT || model == GX_RGBA_FLOAT;
  bool yuv = cmodel_is_yuv(model);
  for (int y = 0; y < p.h; y++) {
    for (int x = 0; x < p.w; x++) {
      double v[4] = {0, 0, 0, 1};
      for (int c = 0; c < components; c++) {
        unsigned char *row = f.get_rows()[y];
        v[c] = is_float ? ((float *)row)[x * components + c] : row[x * components + c] / 255.0;
      }
      if (is_float)
        for (int c = 0; c < 4; c++) v[c] = v[c] < 0 ? 0 : v[c] > 1 ? 1 : v[c];
      double rgb[3] = {v[0], v[1], v[2]};
      if (yuv) {
        double u = v[1] - 128 / 255.0, w = v[2] - 128 / 255.0;
        rgb[0] = v[0] + 1.402 * w;
        rgb[1] = v[0] - 0.34414 * u - 0.71414 * w;
        rgb[2] = v[0] + 1.772 * u;
      }
      for (int c = 0; c < 3; c++) p.rgb.push_back(clamp255(rgb[c] * 255 * v[3]));
    }
  }
  return p;
}

// The largest difference of two pictures of one size, with where it is.
inline int max_difference(const RgbPicture &a, const RgbPicture &b, std::string *where = nullptr) {
  int worst = 0;
  if (a.w != b.w || a.h != b.h) return 1000;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++)
      for (int c = 0; c < 3; c++) {
        int d = abs(a.at(x, y, c) - b.at(x, y, c));
        if (d > worst) {
          worst = d;
          if (where)
            *where = "x " + std::to_string(x) + " y " + std::to_string(y) + " channel " +
                     std::to_string(c) + ": " + std::to_string(a.at(x, y, c)) + " vs " +
                     std::to_string(b.at(x, y, c));
        }
      }
  return worst;
}

// The command server with one command more for the tests: reading a frame's
// pixel buffer back as 8-bit RGBA samples, its first row first.
class ReadableZoririvi3D : public Zoririvi3D {
 public:
  enum { READ_SAMPLES = Zoririvi3DCommand::COPY_FROM + 1 };
  class Command : public Zoririvi3DCommand {
   public:
    void copy_from(GX_SynchronousCommand *command) override {
      // The request operations send plain records.
      Command *that = dynamic_cast<Command *>(command);
      samples = that ? that->samples : nullptr;
      Zoririvi3DCommand::copy_from(command);
    }
    std::vector<unsigned char> *samples = nullptr;
  };
  ReadableZoririvi3D() : Zoririvi3D(nullptr) {}
  GX_SynchronousCommand *new_command() override { return new Command; }
  void handle_command(GX_SynchronousCommand *command) override {
    if (command->command != READ_SAMPLES) return Zoririvi3D::handle_command(command);
    Command *read = (Command *)command;
    read->canvas->lock_canvas("ReadableZoririvi3D");
    GX_WindowBase *window = read->canvas->get_canvas();
    window->lock_window("ReadableZoririvi3D");
    window->enable_opengl();
    read->frame->enable_opengl();
    int w = read->frame->get_w(), h = read->frame->get_h();
    read->samples->resize((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read->samples->data());
    window->unlock_window();
    read->canvas->unlock_canvas();
  }
  std::vector<unsigned char> read_samples(Canvas *canvas, VFrame *frame) {
    std::vector<unsigned char> samples;
    Command command;
    command.command = READ_SAMPLES;
    command.canvas = canvas;
    command.frame = frame;
    command.samples = &samples;
    send_command(&command);
    return samples;
  }
};

// The largest difference between the samples a frame left in its pixel
// buffer and the frame in memory, on the frame's own components and 0..255.
inline int max_sample_difference(
    const std::vector<unsigned char> &gl, VFrame &f, std::string *where = nullptr) {
  int model = f.get_color_model();
  int components = cmodel_components(model);
  bool is_float = model == GX_RGB_FLOAT || model == GX_RGBA_FLOAT;
  int worst = 0;
  for (int y = 0; y < f.get_h(); y++)
    for (int x = 0; x < f.get_w(); x++)
      for (int c = 0; c < components; c++) {
        unsigned char *row = f.get_rows()[y];
        int v =
            is_float ? clamp255(((float *)row)[x * components + c] * 255) : row[x * components + c];
        int d = abs(v - gl[((size_t)y * f.get_w() + x) * 4 + c]);
        if (d > worst) {
          worst = d;
          if (where)
            *where = "x " + std::to_string(x) + " y " + std::to_string(y) + " channel " +
                     std::to_string(c) + ": " +
                     std::to_string(gl[((size_t)y * f.get_w() + x) * 4 + c]) + " vs " +
                     std::to_string(v);
        }
      }
  return worst;
}

// A canvas that ends the OpenGL loop the first time its window is asked
// for once armed: the loop's end falls between a step's check for a running
// server and its request, as when the program quits mid-frame.
class LoopEndingCanvas : public Canvas {
 public:
  LoopEndingCanvas(GX_WindowBase *window, std::function<void()> end_loop)
      : Canvas(nullptr, window, 0, 0, 128, 96, 0, 0, 0, 0, 0, 0), end_loop(std::move(end_loop)) {}
  int get_fullscreen() override {
    if (armed) {
      armed = false;
      end_loop();
    }
    return Canvas::get_fullscreen();
  }
  std::function<void()> end_loop;
  bool armed = false;
};

class OpenGLServer : public testing::Test {
 protected:
  void SetUp() override {
    keep_driver_loaded();
    VZ_START_SERVER(server, 640, 480);
    Display *probe = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(probe);
    int error_base = 0, event_base = 0;
    bool glx = glXQueryExtension(probe, &error_base, &event_base);
    XCloseDisplay(probe);
    if (!glx) GTEST_SKIP() << "the X server offers no GLX: the OpenGL path cannot be tested";
    zoririvi3d = new ReadableZoririvi3D;
    project.edl.session->output_w = 64;
    project.edl.session->output_h = 48;
    project.edl.session->aspect_w = 4;
    project.edl.session->aspect_h = 3;
    window.reset(new GX_Window("output", 0, 0, 200, 150, -1, -1, 0, 0, 0));
    window->lock_window("OpenGLServer");
    canvas.reset(new Canvas(nullptr, window.get(), 0, 0, 128, 96, 0, 0, 0, 0, 0, 0));
    canvas->create_objects(&project.edl);
    window->flash();
    window->unlock_window();
    loop = std::thread([this] { zoririvi3d->start(); });
    // Requests wait until the loop has started.
    while (!Zoririvi3D::running()) usleep(1000);
  }
  void TearDown() override {
    if (!zoririvi3d) return;
    canvas.reset();
    window.reset();
    zoririvi3d->quit();
    loop.join();
    delete zoririvi3d;
    Zoririvi3D::reset_probe();
  }

  // Replaces the canvas with one that ends the loop once armed.
  LoopEndingCanvas *use_loop_ending_canvas() {
    window->lock_window("OpenGLServer::use_loop_ending_canvas");
    canvas.reset();
    LoopEndingCanvas *ending = new LoopEndingCanvas(window.get(), [this] {
      zoririvi3d->quit();
      while (Zoririvi3D::running()) usleep(1000);
    });
    canvas.reset(ending);
    canvas->create_objects(&project.edl);
    window->unlock_window();
    return ending;
  }

  // FRAME as the OpenGL path shows it: laid with Replace into an output
  // frame's buffer and read back.
  RgbPicture shown(VFrame *frame) {
    VFrame out(0, frame->get_w(), frame->get_h(), GX_RGBA8888, -1);
    zoririvi3d->clear_output(canvas.get(), &out);
    zoririvi3d->overlay(canvas.get(), frame, 0, 0, frame->get_w(), frame->get_h(), 0, 0,
        frame->get_w(), frame->get_h(), 1, TRANSFER_REPLACE, 0, &out);
    return read_back(&out);
  }
  RgbPicture read_back(VFrame *out) {
    VFrame rgb(0, out->get_w(), out->get_h(), GX_RGB888, -1);
    zoririvi3d->copy_from(canvas.get(), &rgb, out, 0);
    return displayed(rgb);
  }

  vztest::ToolkitServer server;
  vztest::TopEDL project;
  ReadableZoririvi3D *zoririvi3d = nullptr;
  std::unique_ptr<GX_Window> window;
  std::unique_ptr<Canvas> canvas;
  std::thread loop;
};

}  // namespace gltest

#endif
