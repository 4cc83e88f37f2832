/*
 * Obtains a power-of-two texture for the current window, first from the cache in the synchronous
 * object and otherwise from OpenGL, and gives it back to that cache when it no longer fits or the
 * object is destroyed. create_texture does the matching and needs a current window; bind then
 * selects the texture for drawing, and clear_objects returns it. A texture_id of -1 means that no
 * texture is held, which all three test for.
 */
#define GL_GLEXT_PROTOTYPES
#include "toolkit/gxtexture.h"

#include <GL/gl.h>
#include <stdio.h>

#include "colormodels/colormodels.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxwindowbase.h"

GX_Texture::GX_Texture(int w, int h, int colormodel) {
  // Must be -1 before create_texture runs, which would otherwise take the field for a held texture
  // and try to release it.
  texture_id = -1;
  texture_w = 0;
  texture_h = 0;
  texture_components = 0;
  window_id = -1;
  this->colormodel = colormodel;
  this->w = w;
  this->h = h;
  create_texture(w, h, colormodel);
}

GX_Texture::~GX_Texture() { clear_objects(); }

void GX_Texture::new_texture(GX_Texture **texture, int w, int h,
                             int colormodel) {
  if (*texture)
    (*texture)->create_texture(w, h, colormodel);
  else
    *texture = new GX_Texture(w, h, colormodel);
}

int GX_Texture::calculate_texture_size(int size, int *max) {
  // With a maximum of 4096, size 720 gives 1024, while size 5000 runs out of candidates and gives
  // 16. create_texture recognises that case because the result is smaller than the request.
  for (int candidate = 2; !max || candidate <= *max; candidate *= 2)
    if (candidate >= size) return candidate;
  return 16;
}

static int current_window_id() {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  if (!synchronous || !synchronous->current_window) return -1;
  return synchronous->current_window->get_id();
}

void GX_Texture::create_texture(int w, int h, int colormodel) {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  // Textures exist only for a window whose context the OpenGL thread made
  // current; anywhere else no OpenGL call may be made.
  if (!synchronous || !synchronous->current_window) {
    this->colormodel = colormodel;
    this->w = w;
    this->h = h;
    return;
  }
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  int max_size = max;
  int new_w = calculate_texture_size(w, &max_size);
  int new_h = calculate_texture_size(h, &max_size);
  int components = cmodel_components(colormodel);
  if (new_h < h || new_w < w)
    printf(
        "GX_Texture::create_texture frame size %dx%d bigger than maximum "
        "texture %dx%d.\n",
        w, h, max_size, max_size);

  this->colormodel = colormodel;
  this->w = w;
  this->h = h;

  int window_id_now = current_window_id();
  // A texture name belongs to the context it was made in, so a change of window forces a new
  // texture even when size and components agree.
  if (texture_id >= 0 &&
      (new_w != texture_w || new_h != texture_h ||
       components != texture_components || window_id != window_id_now))
    clear_objects();

  texture_w = new_w;
  texture_h = new_h;
  texture_components = components;

  if (texture_id < 0) {
    if (synchronous)
      texture_id = synchronous->get_texture(new_w, new_h, components);
    window_id = window_id_now;
    if (texture_id < 0) {
      GLuint name = 0;
      glGenTextures(1, &name);
      texture_id = name;
      glBindTexture(GL_TEXTURE_2D, name);
      glEnable(GL_TEXTURE_2D);
      // The null pixel pointer allocates storage without filling it.
      glTexImage2D(GL_TEXTURE_2D, 0, components == 4 ? 4 : 3, new_w, new_h, 0,
                   components == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, 0);
      // Registered under the same size and components that get_texture is asked for.
      if (synchronous)
        synchronous->put_texture(texture_id, new_w, new_h, components);
      return;
    }
  }
  glBindTexture(GL_TEXTURE_2D, texture_id);
  glEnable(GL_TEXTURE_2D);
}

void GX_Texture::bind(int texture_unit) {
  if (texture_id < 0) return;
  // The unit has to be chosen first, since the bind and the settings below act on the active unit.
  if (texture_unit >= 0) glActiveTexture(GL_TEXTURE0 + texture_unit);
  glBindTexture(GL_TEXTURE_2D, texture_id);
  glEnable(GL_TEXTURE_2D);
  if (texture_unit < 0) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Edge texels, not the black border, so a scaled frame's edges keep
  // their colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Only the cache record changes, so a frame may drop its texture on any
// thread.
void GX_Texture::clear_objects() {
  if (texture_id >= 0) {
    GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
    if (synchronous) synchronous->release_texture(window_id, texture_id);
    // Makes a second call, such as the one from the destructor, do nothing.
    texture_id = -1;
  }
}

int GX_Texture::get_texture_id() { return texture_id; }
int GX_Texture::get_texture_w() { return texture_w; }
int GX_Texture::get_texture_h() { return texture_h; }
int GX_Texture::get_texture_components() { return texture_components; }
int GX_Texture::get_window_id() { return window_id; }
