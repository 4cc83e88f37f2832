// The OpenGL thread, its caches, pixel buffers, textures and the frames'
// OpenGL side, on Mesa's software renderer under Xvfb. Pixels read back
// from OpenGL are compared with the frame in memory.
#include <gtest/gtest.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <math.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "base/mutex.h"
#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/gxpbuffer.h"
#include "toolkit/gxpixmap.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxtexture.h"

using namespace vztest;

namespace {

// A command that carries a function to run on the OpenGL thread.
class TestCommand : public GX_SynchronousCommand {
 public:
  enum { RUN = LAST_COMMAND };
  void copy_from(GX_SynchronousCommand *command) override {
    body = ((TestCommand *)command)->body;
    GX_SynchronousCommand::copy_from(command);
  }
  std::function<int()> body;
};

class TestSynchronous : public GX_Synchronous {
 public:
  GX_SynchronousCommand *new_command() override { return new TestCommand; }
  void handle_command(GX_SynchronousCommand *command) override {
    handled++;
    if (!is_opengl_thread() || !pthread_equal(pthread_self(), gl_thread))
      off_thread++;
    if (command->command == TestCommand::RUN)
      command->result = ((TestCommand *)command)->body();
  }
  pthread_t gl_thread;
  std::atomic<int> handled{0};
  std::atomic<int> off_thread{0};
};

// Mesa unloads its driver when the last connection using it closes; what
// the driver keeps for the process would then be reported as leaks of an
// unknown module, which no suppression can name. Keeping it loaded lets
// the suppression of the driver's own allocations apply.
void keep_driver_loaded() {
  static void *driver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                               RTLD_NOW | RTLD_NODELETE);
  (void)driver;
}

class OpenGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keep_driver_loaded();
    VZ_START_SERVER(server);
    synchronous = new TestSynchronous;
    window = new_window();
    loop = std::thread([this] {
      synchronous->gl_thread = pthread_self();
      synchronous->start();
    });
  }
  void TearDown() override {
    if (!synchronous) return;
    delete window;
    delete other_window;
    synchronous->quit();
    loop.join();
    // Every command went through handle_command on the loop's thread.
    EXPECT_EQ(0, synchronous->off_thread);
    delete synchronous;
  }
  GX_Window *new_window() {
    return new GX_Window("Vizavuv: GL", 0, 0, 64, 64, -1, -1, 0, 0, 0, -1,
                         server.display().c_str(), 0);
  }
  // Runs BODY on the OpenGL thread after WINDOW's context is made current.
  int on_gl(GX_WindowBase *target, const std::function<int()> &body) {
    TestCommand command;
    command.command = TestCommand::RUN;
    command.body = [target, body] {
      target->enable_opengl();
      return body();
    };
    return synchronous->send_command(&command);
  }
  int on_gl(const std::function<int()> &body) { return on_gl(window, body); }

  ToolkitServer server;
  TestSynchronous *synchronous = nullptr;
  GX_Window *window = nullptr;
  GX_Window *other_window = nullptr;
  std::thread loop;
};

void fill_pattern(VFrame *frame) {
  int bytes = frame->get_w() * frame->get_bytes_per_pixel();
  for (int y = 0; y < frame->get_h(); y++)
    for (int x = 0; x < bytes; x++)
      frame->get_rows()[y][x] = (x * 7 + y * 31 + 5) & 0xff;
}

TEST_F(OpenGLTest, CommandsFromManyThreadsRunOnTheOpenGLThread) {
  std::vector<std::thread> senders;
  std::vector<int> results(8, -1);
  for (int i = 0; i < 8; i++)
    senders.emplace_back([this, i, &results] {
      TestCommand command;
      command.command = TestCommand::RUN;
      command.body = [i] { return 100 + i; };
      results[i] = synchronous->send_command(&command);
    });
  for (std::thread &sender : senders) sender.join();
  for (int i = 0; i < 8; i++) EXPECT_EQ(100 + i, results[i]);
  EXPECT_EQ(8, synchronous->handled);
  // Loop thread sees OpenGL; callers are not the OpenGL thread.
  EXPECT_FALSE(synchronous->is_opengl_thread());
  EXPECT_EQ(1, on_gl([this] { return synchronous->is_opengl_thread(); }));
}

// A request sent while or after the loop ends gets an answer instead of
// waiting for ever: a window closing at quit still sends its last commands.
TEST_F(OpenGLTest, RequestsAfterQuitAreAnsweredWithoutRunning) {
  // A request queued ahead of the quit still runs; the loop is held inside
  // it until the quit is queued behind it.
  std::atomic<bool> release{false};
  std::atomic<int> late_result{-1};
  std::thread first([&] {
    TestCommand command;
    command.command = TestCommand::RUN;
    command.body = [&] {
      while (!release) std::this_thread::yield();
      return 7;
    };
    EXPECT_EQ(7, synchronous->send_command(&command));
  });
  while (synchronous->handled == 0) std::this_thread::yield();
  synchronous->quit();
  std::thread late([&] {
    TestCommand command;
    command.command = TestCommand::RUN;
    command.body = [] { return 9; };
    late_result = synchronous->send_command(&command);
  });
  release = true;
  first.join();
  loop.join();
  // The loop has ended: the late request must not be left waiting.
  for (int i = 0; i < 2000 && late_result == -1; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(0, late_result) << "a request after the quit was left waiting";
  if (late_result == -1)
    late.detach();
  else
    late.join();
  EXPECT_EQ(1, synchronous->handled);
  // The loop is restarted for the fixture's own quit.
  loop = std::thread([this] {
    synchronous->gl_thread = pthread_self();
    synchronous->start();
  });
}

TEST_F(OpenGLTest, FrameGoesToTextureAndBackToRamUnchanged) {
  struct Case {
    int model;
    GLenum format;
    GLenum type;
  } cases[] = {
      {GX_RGB888, GL_RGB, GL_UNSIGNED_BYTE},
      {GX_RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE},
      {GX_YUV888, GL_RGB, GL_UNSIGNED_BYTE},
      {GX_YUVA8888, GL_RGBA, GL_UNSIGNED_BYTE},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.model);
    // 24 columns: the texture is 32 wide, so rows must land in its corner.
    VFrame frame(0, 24, 8, test.model, -1);
    fill_pattern(&frame);
    int same = on_gl([&] {
      frame.to_texture();
      if (frame.get_opengl_state() != VFrame::TEXTURE) return -1;
      if (frame.get_texture_w() != 32 || frame.get_texture_h() != 8) return -2;
      int components = cmodel_components(test.model);
      std::vector<unsigned char> texture(32 * 8 * components);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      frame.bind_texture(-1);
      glGetTexImage(GL_TEXTURE_2D, 0, test.format, test.type, texture.data());
      int row = 24 * components;
      for (int y = 0; y < 8; y++)
        if (memcmp(&texture[y * 32 * components], frame.get_rows()[y], row))
          return 0;
      return 1;
    });
    EXPECT_EQ(1, same);
  }
}

TEST_F(OpenGLTest, FloatFramesUploadAndOtherModelsAreRefused) {
  VFrame frame(0, 4, 2, GX_RGB_FLOAT, -1);
  float *pixels = (float *)frame.get_data();
  for (int i = 0; i < 4 * 2 * 3; i++) pixels[i] = i / 24.0f;
  int same = on_gl([&] {
    frame.to_texture();
    std::vector<float> texture(4 * 2 * 3);
    frame.bind_texture(-1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, texture.data());
    // The texture holds 8 bits per channel.
    for (int i = 0; i < 4 * 2 * 3; i++)
      if (fabsf(texture[i] - pixels[i]) > 1.0f / 255) return 0;
    return 1;
  });
  EXPECT_EQ(1, same);

  VFrame planar(0, 4, 4, GX_YUV420P, -1);
  testing::internal::CaptureStderr();
  on_gl([&] {
    planar.to_texture();
    return 0;
  });
  EXPECT_EQ("VFrame::to_texture: unsupported color model 7.\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(VFrame::TEXTURE, planar.get_opengl_state());
}

TEST_F(OpenGLTest, PixmapContextIsDeletedOnTheOpenGLThread) {
  GX_Pixmap *pixmap = new GX_Pixmap(window, 16, 16);
  testing::internal::CaptureStdout();
  on_gl([&] { return pixmap->enable_opengl(); });
  EXPECT_EQ("GX_Pixmap::enable_opengl called but it doesn't work.\n",
            testing::internal::GetCapturedStdout());
  ASSERT_NE(0u, pixmap->gl_pixmap);
  delete pixmap;
  // The deletion is queued and done by the next wake-up of the loop.
  on_gl([] { return 0; });
  EXPECT_EQ(0, synchronous->garbage.total);
}

TEST_F(OpenGLTest, DrawnIntoAPixelBufferAndReadBackToRam) {
  // flip_y 0 draws the frame upside down.
  for (int flip_y : {1, 0}) {
    SCOPED_TRACE(flip_y);
    VFrame source(0, 16, 12, GX_RGB888, -1);
    fill_pattern(&source);
    VFrame output(0, 16, 12, GX_RGB888, -1);
    memset(output.get_data(), 0, 16 * 12 * 3);
    testing::internal::CaptureStdout();
    int state = on_gl([&] {
      source.to_texture();
      output.enable_opengl();
      if (!output.get_pbuffer()) return -1;
      output.init_screen();
      output.clear_pbuffer();
      source.bind_texture(0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      source.draw_texture(flip_y);
      glFinish();
      output.set_opengl_state(VFrame::SCREEN);
      output.to_ram();
      return output.get_opengl_state();
    });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(VFrame::RAM, state);
    EXPECT_NE(std::string::npos, out.find("VFrame::to_ram 16 12\n"));
    for (int y = 0; y < 12; y++)
      EXPECT_EQ(0, memcmp(source.get_rows()[flip_y ? y : 11 - y],
                          output.get_rows()[y], 16 * 3))
          << "row " << y;
  }

  // to_ram does nothing outside SCREEN.
  VFrame textured(0, 4, 4, GX_RGB888, -1);
  memset(textured.get_data(), 9, 4 * 4 * 3);
  on_gl([&] {
    textured.to_texture();
    textured.to_ram();
    return 0;
  });
  EXPECT_EQ(VFrame::TEXTURE, textured.get_opengl_state());
  EXPECT_EQ(9, textured.get_rows()[3][11]);
}

TEST_F(OpenGLTest, TexturesComeFromTheCacheOfTheirWindow) {
  other_window = new_window();
  int first = -1, reused = -1, other = -1;
  VFrame frame(0, 720, 576, GX_RGB888, -1);
  on_gl([&] {
    frame.to_texture();
    first = frame.get_texture_id();
    return 0;
  });
  EXPECT_EQ(1024, frame.get_texture_w());
  EXPECT_EQ(1024, frame.get_texture_h());
  EXPECT_EQ(3, frame.get_texture_components());
  EXPECT_EQ(window->get_id(), frame.get_window_id());

  on_gl([&] {
    frame.set_opengl_state(VFrame::RAM);
    frame.to_texture();
    reused = frame.get_texture_id();
    return 0;
  });
  EXPECT_EQ(first, reused);
  on_gl(other_window, [&] {
    frame.to_texture();
    other = frame.get_texture_id();
    return 0;
  });
  EXPECT_EQ(other_window->get_id(), frame.get_window_id());
  // The first window's texture went back to its cache, free.
  ASSERT_EQ(2, synchronous->texture_ids.total);
  EXPECT_EQ(0, synchronous->texture_ids.values[0]->in_use);
  EXPECT_EQ(1, synchronous->texture_ids.values[1]->in_use);
  // Another frame of the same format on the first window gets it back.
  VFrame second(0, 700, 600, GX_RGB888, -1);
  int taken = on_gl([&] {
    second.to_texture();
    return second.get_texture_id();
  });
  EXPECT_EQ(first, taken);

  // get_texture hands out nothing in use or of another window.
  int none = on_gl([&] { return synchronous->get_texture(1024, 1024, 3); });
  EXPECT_EQ(-1, none);
  testing::internal::CaptureStdout();
  on_gl([&] {
    synchronous->put_texture(first, 1024, 1024, 3);
    return 0;
  });
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                   "GX_Synchronous::push_texture: texture "
                                   "exists\n"));
}

TEST(TextureSize, PowersOfTwoUpToTheMaximum) {
  struct Case {
    int size;
    int max;
    int expect;
  } cases[] = {{640, 4096, 1024}, {2, 4096, 2},       {1, 4096, 2},
               {5000, 4096, 16},  {4096, 4096, 4096}, {3, -1, 4}};
  for (const Case &test : cases) {
    int max = test.max;
    EXPECT_EQ(test.expect, GX_Texture::calculate_texture_size(
                               test.size, test.max < 0 ? nullptr : &max))
        << test.size;
  }
}

TEST_F(OpenGLTest, PixelBuffersRoundUpAndAreCachedUnderTheRequestedSize) {
  int created_w = 0, created_h = 0;
  GX_PBuffer *a = nullptr, *b = nullptr;
  on_gl([&] {
    a = new GX_PBuffer(642, 480);
    b = new GX_PBuffer(642, 480);
    if (!a->get_pbuffer()) return 0;
    unsigned int value = 0;
    Display *display = window->get_display();
    glXQueryDrawable(display, a->get_pbuffer(), GLX_WIDTH, &value);
    created_w = value;
    glXQueryDrawable(display, a->get_pbuffer(), GLX_HEIGHT, &value);
    created_h = value;
    return 0;
  });
  ASSERT_TRUE(a->get_pbuffer());
  EXPECT_EQ(644, created_w);
  EXPECT_EQ(480, created_h);
  ASSERT_EQ(2, synchronous->pbuffer_ids.total);
  EXPECT_EQ(642, synchronous->pbuffer_ids.values[0]->w);
  EXPECT_NE(a->get_pbuffer(), b->get_pbuffer());

  // Releasing one leaves the other in use; the next request takes it.
  GLXPbuffer freed = a->get_pbuffer();
  delete a;
  EXPECT_EQ(0, synchronous->pbuffer_ids.values[0]->in_use);
  EXPECT_EQ(1, synchronous->pbuffer_ids.values[1]->in_use);
  GLXPbuffer again = 0;
  on_gl([&] {
    GX_PBuffer c(642, 480);
    again = c.get_pbuffer();
    return 0;
  });
  EXPECT_EQ(freed, again);
  delete b;

  // Frames whose size is not a multiple of 4 get none.
  VFrame odd(0, 718, 576, GX_RGB888, -1);
  testing::internal::CaptureStdout();
  on_gl([&] {
    odd.create_pbuffer();
    odd.set_opengl_state(VFrame::SCREEN);
    odd.to_texture();
    return 0;
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos,
            out.find("VFrame::create_pbuffer w=718 h=576\n"));
  EXPECT_NE(std::string::npos, out.find("VFrame::to_texture w=718 h=576\n"));
  EXPECT_EQ(nullptr, odd.get_pbuffer());
  EXPECT_EQ(VFrame::SCREEN, odd.get_opengl_state());
}

const char *tint_source =
    "uniform sampler2D tex;\n"
    "void main()\n"
    "{\n"
    "\tgl_FragColor = texture2D(tex, gl_TexCoord[0].st);\n"
    "}\n";
const char *invert_source =
    "void main()\n"
    "{\n"
    "\tgl_FragColor.rgb = vec3(1.0) - gl_FragColor.rgb;\n"
    "}\n";
const char *helper_source = "float half_of(float x) { return x * 0.5; }\n";

TEST_F(OpenGLTest, ShadersAreJoinedCompiledAndCached) {
  testing::internal::CaptureStdout();
  unsigned int program = on_gl([] {
    return (int)VFrame::make_shader(0, tint_source, helper_source,
                                    invert_source, (char *)0);
  });
  std::string compile_output = testing::internal::GetCapturedStdout();
  EXPECT_EQ("", compile_output);
  ASSERT_NE(0u, program);
  ASSERT_EQ(1, synchronous->shader_ids.total);
  std::string text = synchronous->shader_ids.values[0]->source;
  std::string expect = std::string(tint_source) + helper_source + invert_source;
  expect.replace(expect.find("main()"), 6, "main000()");
  expect.replace(expect.find("main()"), 6, "main001()");
  expect += "\nvoid main()\n{\n\tmain000();\n\tmain001();\n}\n";
  EXPECT_EQ(expect, text);
  int linked = on_gl([program] {
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
  });
  EXPECT_EQ(GL_TRUE, linked);

  // The same sources come from the cache; one character more compiles anew.
  unsigned int cached = on_gl([] {
    return (int)VFrame::make_shader(0, tint_source, helper_source,
                                    invert_source, (char *)0);
  });
  EXPECT_EQ(program, cached);
  EXPECT_EQ(1, synchronous->shader_ids.total);
  std::string changed = std::string(helper_source) + " ";
  unsigned int other = on_gl([&] {
    return (int)VFrame::make_shader(0, tint_source, changed.c_str(),
                                    invert_source, (char *)0);
  });
  EXPECT_NE(program, other);
  EXPECT_EQ(2, synchronous->shader_ids.total);

  // No source at all is an empty main; a broken source prints its log.
  on_gl([] { return (int)VFrame::make_shader(0, (char *)0); });
  EXPECT_EQ("\nvoid main()\n{\n}\n",
            std::string(synchronous->shader_ids.values[2]->source));
  testing::internal::CaptureStdout();
  on_gl([] {
    return (int)VFrame::make_shader(0, "void main() { x = ; }", (char *)0);
  });
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find(
                                   "Zoririvi3D::print_error:\n"));
}

TEST_F(OpenGLTest, DeletedWindowLosesItsCachedObjectsBeforeTheNextCommand) {
  other_window = new_window();
  VFrame frame(0, 8, 8, GX_RGBA8888, -1);
  on_gl(other_window, [&] {
    frame.to_texture();
    VFrame::make_shader(0, invert_source, (char *)0);
    frame.enable_opengl();
    return 0;
  });
  int other_id = other_window->get_id();
  ASSERT_EQ(1, synchronous->texture_ids.total);
  ASSERT_EQ(1, synchronous->pbuffer_ids.total);
  // The frame gives its texture and pixel buffer back first.
  frame.clear_objects(1);
  testing::internal::CaptureStdout();
  delete other_window;
  other_window = nullptr;
  EXPECT_EQ(
      "GX_WindowBase::~GX_WindowBase window deleted but opengl deletion is "
      "not\nimplemented for GX_Pixmap.\n",
      testing::internal::GetCapturedStdout());
  // The next command's garbage step has removed everything of that window.
  on_gl([] { return 0; });
  for (int i = 0; i < synchronous->texture_ids.total; i++)
    EXPECT_NE(other_id, synchronous->texture_ids.values[i]->window_id);
  EXPECT_EQ(0, synchronous->texture_ids.total);
  EXPECT_EQ(0, synchronous->shader_ids.total);
  EXPECT_EQ(0, synchronous->pbuffer_ids.total);
}

}  // namespace

// QUIT ends the loop after the commands queued before it.
TEST(OpenGLLoop, QuitHandlesWhatWasQueuedBefore) {
  TestSynchronous *synchronous = new TestSynchronous;
  std::vector<int> results(2, -1);
  std::vector<std::thread> senders;
  for (int i = 0; i < 2; i++)
    senders.emplace_back([&, i] {
      TestCommand command;
      command.command = TestCommand::RUN;
      command.body = [i] { return 7 + i; };
      results[i] = synchronous->send_command(&command);
    });
  ASSERT_TRUE(wait_until([&] {
    synchronous->command_lock->lock("QuitHandlesWhatWasQueuedBefore");
    int total = synchronous->commands.total;
    synchronous->command_lock->unlock();
    return total == 2;
  }));
  synchronous->quit();
  synchronous->gl_thread = pthread_self();
  synchronous->start();
  for (std::thread &sender : senders) sender.join();
  EXPECT_EQ(7 + 8, results[0] + results[1]);
  EXPECT_EQ(2, synchronous->handled);
  EXPECT_EQ(0, synchronous->is_started);
  delete synchronous;
}
