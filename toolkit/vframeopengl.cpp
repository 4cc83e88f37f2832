// The OpenGL side of a frame: moving its picture between memory, its
// texture and the screen of its pixel buffer, drawing the texture and
// building shader programs. Runs on the OpenGL thread only.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glx.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/vframe.h"
#include "colormodels/colormodels.h"
#include "toolkit/gxpbuffer.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxtexture.h"
#include "toolkit/gxwindowbase.h"

// Frames hand their OpenGL objects back here when they are cleared.
static void release_opengl(GX_Texture *texture, GX_PBuffer *pbuffer) {
  delete texture;
  delete pbuffer;
}
// Its constructor registers release_opengl during static initialisation, so VFrame reaches the
// deletion of its texture and pixel buffer through a function pointer.
static struct InstallOpenGLRelease {
  InstallOpenGLRelease() { VFrame::set_opengl_release(release_opengl); }
} install_opengl_release;

int VFrame::get_texture_id() { return texture ? texture->texture_id : -1; }
int VFrame::get_window_id() { return texture ? texture->window_id : -1; }
// Without a texture the size is 0, which makes draw_texture return before it divides by it.
int VFrame::get_texture_w() { return texture ? texture->texture_w : 0; }
int VFrame::get_texture_h() { return texture ? texture->texture_h : 0; }
int VFrame::get_texture_components() {
  return texture ? texture->texture_components : 0;
}

void VFrame::bind_texture(int texture_unit) {
  if (texture) texture->bind(texture_unit);
}

static GX_WindowBase *opengl_window() {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  return synchronous ? synchronous->current_window : 0;
}

// A pixel buffer is kept only while its window is still the current one; otherwise it is deleted
// and made anew. Sizes that are not multiples of 4 get none, so callers must test pbuffer
// afterwards.
void VFrame::create_pbuffer() {
  GX_WindowBase *current = opengl_window();
  if (pbuffer && (!current || pbuffer->window_id != current->get_id())) {
    delete pbuffer;
    pbuffer = 0;
  }
  if (w % 4 || h % 4) {
    printf("VFrame::create_pbuffer w=%d h=%d\n", w, h);
    return;
  }
  if (!pbuffer) pbuffer = new GX_PBuffer(w, h);
}

void VFrame::enable_opengl() {
  create_pbuffer();
  if (pbuffer) pbuffer->enable_opengl();
}

void VFrame::clear_pbuffer() {
  // Black in YUV is zero luma with both chroma channels at their midpoint, 0.5; all zeros would
  // give a strong green.
  if (cmodel_is_yuv(color_model))
    glClearColor(0.0, 0.5, 0.5, 0.0);
  else
    glClearColor(0.0, 0.0, 0.0, 0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Upload format and component type of each colour model a texture takes.
struct TextureUpload {
  int color_model;
  GLenum format;
  GLenum type;
};

static const TextureUpload texture_uploads[] = {
    {GX_RGB888, GL_RGB, GL_UNSIGNED_BYTE},
    {GX_YUV888, GL_RGB, GL_UNSIGNED_BYTE},
    {GX_RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE},
    {GX_YUVA8888, GL_RGBA, GL_UNSIGNED_BYTE},
    {GX_RGB_FLOAT, GL_RGB, GL_FLOAT},
    {GX_RGBA_FLOAT, GL_RGBA, GL_FLOAT},
};

// Brings the newest picture into the texture, wherever opengl_state says it is. A picture already
// in the texture costs no copy, one on the screen is copied within OpenGL, and one in memory is
// uploaded.
void VFrame::to_texture() {
  GX_Texture::new_texture(&texture, w, h, color_model);

  switch (opengl_state) {
    case TEXTURE:
      return;
    case SCREEN:
      if (w % 4 || h % 4) {
        printf("VFrame::to_texture w=%d h=%d\n", w, h);
        return;
      }
      if (pbuffer) {
        // The pixel buffer has to be current, because the copy reads from the back buffer of
        // whatever is being drawn on.
        enable_opengl();
        screen_to_texture(-1, -1, -1, -1);
      }
      break;
    case RAM: {
      const TextureUpload *upload = 0;
      for (const TextureUpload &entry : texture_uploads)
        if (entry.color_model == color_model) upload = &entry;
      if (upload) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // OpenGL counts the row length in pixels, not bytes: 2560 bytes per line at 4 bytes per
        // pixel gives 640. This lets rows carry padding beyond w.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bytes_per_line / bytes_per_pixel);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, upload->format,
                        upload->type, rows[0]);
        // Pixel store settings outlive the call, so the row length goes back to 0, meaning "same
        // as the width", for later uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      } else {
        fprintf(stderr, "VFrame::to_texture: unsupported color model %d.\n",
                color_model);
      }
      break;
    }
  }
  opengl_state = TEXTURE;
}

void VFrame::to_ram() {
  if (opengl_state != SCREEN) return;
  if (pbuffer) {
    enable_opengl();
    printf("VFrame::to_ram %d %d\n", w, h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, bytes_per_line / bytes_per_pixel);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows[0]);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // glReadPixels delivers the bottom row first, while rows[0] is to hold the top one.
    flip_vert();
  }
  opengl_state = RAM;
}

// The parameters hide the frame's own w and h, hence this->. A negative value selects the default:
// origin 0, or the full frame size. The region lands at the texture's origin.
void VFrame::screen_to_texture(int x, int y, int w, int h) {
  GX_Texture::new_texture(&texture, this->w, this->h, color_model);
  if (!pbuffer) return;
  glEnable(GL_TEXTURE_2D);
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x >= 0 ? x : 0, y >= 0 ? y : 0,
                      w >= 0 ? w : this->w, h >= 0 ? h : this->h);
}

void VFrame::draw_texture(float in_x1, float in_y1, float in_x2, float in_y2,
                          float out_x1, float out_y1, float out_x2,
                          float out_y2, int flip_y) {
  float tw = get_texture_w();
  float th = get_texture_h();
  if (tw <= 0 || th <= 0) return;
  // Screen y is negative downward. With out_y1 = 0 and out_y2 = 480, flip_y puts the in_y1 edge at
  // 0, the top of the screen; without it that edge is at -480, the bottom.
  float top = flip_y ? -out_y1 : -out_y2;
  float bottom = flip_y ? -out_y2 : -out_y1;
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1.0);
  // Input coordinates are in pixels but OpenGL wants fractions of the whole texture, so the
  // division uses the texture's size, not the frame's: pixel 720 of a 1024 wide texture is 0.703.
  glTexCoord2f(in_x1 / tw, in_y1 / th);
  glVertex3f(out_x1, top, 0);
  glTexCoord2f(in_x2 / tw, in_y1 / th);
  glVertex3f(out_x2, top, 0);
  glTexCoord2f(in_x2 / tw, in_y2 / th);
  glVertex3f(out_x2, bottom, 0);
  glTexCoord2f(in_x1 / tw, in_y2 / th);
  glVertex3f(out_x1, bottom, 0);
  glEnd();
}

void VFrame::draw_texture(int flip_y) {
  draw_texture(0, 0, w, h, 0, 0, w, h, flip_y);
}

// One unit is one pixel at the plane drawn on, and frame y runs downward
// as negative screen y.
void VFrame::init_screen(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The near plane is at 1.0 and drawing happens at distance 50.5, where the view is 50.5 times
  // wider. For w = 720 the near plane spans 720 / 50.5 = 14.26 units, which widens to 720 again.
  // Changing the distance below means changing k too.
  float k = 1.0f / 50.5f;
  glFrustum(-w * k / 2, w * k / 2, -h * k / 2, h * k / 2, 1.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Moves the origin from the centre of the view to its top left corner.
  glTranslatef(-(w / 2), h / 2, 0.0);
  glTranslatef(0.0, 0.0, -50.5);

  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glAlphaFunc(GL_GREATER, 0);
  glDisable(GL_LIGHTING);

  const GLfloat zero[] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

void VFrame::init_screen() { init_screen(w, h); }

static void print_shader_error(const std::string &text, const char *log) {
  printf("Zoririvi3D::print_error:\n%s\n%s\n", text.c_str(), log);
}

// Joins the given sources into one fragment program and returns its handle. Each source may have
// its own main(); these are renamed and called in argument order from a generated main(). A source
// without main() just adds its declarations. The list must end with a null pointer, and dummy is
// there because va_start needs a named parameter.
unsigned int VFrame::make_shader(int dummy, ...) {
  std::string program_text;
  int total_mains = 0;
  va_list list;
  va_start(list, dummy);
  while (const char *source = va_arg(list, const char *)) {
    std::string text = source;
    size_t at = text.find("main()");
    if (at != std::string::npos) {
      char name[32];
      // The first source with a main() gets main000(), the next main001(); the loop below rebuilds
      // the same names from the count.
      snprintf(name, sizeof(name), "main%03d()", total_mains++);
      text.replace(at, strlen("main()"), name);
    }
    program_text += text;
  }
  va_end(list);

  program_text += "\nvoid main()\n{\n";
  for (int i = 0; i < total_mains; i++) {
    char call[32];
    snprintf(call, sizeof(call), "\tmain%03d();\n", i);
    program_text += call;
  }
  program_text += "}\n";

  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  std::vector<char> source_copy(program_text.begin(), program_text.end());
  source_copy.push_back(0);
  int got_it = 0;
  if (synchronous) {
    // The complete text is the key, so the lookup has to wait until all sources are joined.
    unsigned int cached = synchronous->get_shader(source_copy.data(), &got_it);
    if (got_it) return cached;
  }

  GLuint program = glCreateProgram();
  GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  const GLchar *text = source_copy.data();
  glShaderSource(shader, 1, &text, 0);
  glCompileShader(shader);

  std::vector<char> log(4096);
  GLsizei log_length = 0;
  glGetShaderInfoLog(shader, log.size() - 1, &log_length, log.data());
  log[log_length] = 0;
  int compile_failed = log_length > 0;
  if (compile_failed) print_shader_error(program_text, log.data());

  glAttachShader(program, shader);
  // An attached shader is only marked for deletion here, and lives on until the program lets go of
  // it.
  glDeleteShader(shader);
  glLinkProgram(program);
  // The link log is read only after a quiet compile, so one bad source is not reported twice.
  if (!compile_failed) {
    log_length = 0;
    glGetProgramInfoLog(program, log.size() - 1, &log_length, log.data());
    log[log_length] = 0;
    if (log_length > 0) print_shader_error(program_text, log.data());
  }

  if (synchronous) synchronous->put_shader(program, source_copy.data());
  return program;
}

void VFrame::dump_shader(int handle) {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  if (synchronous) synchronous->dump_shader(handle);
}
