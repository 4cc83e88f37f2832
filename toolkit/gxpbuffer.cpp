/*
 * Gets an off-screen GLX buffer of a given size, first from the cache kept by the OpenGL thread's
 * GX_Synchronous object and otherwise by creating one and recording it there. The constructor does
 * this at once, enable_opengl makes the result current, and the destructor marks the cache record
 * as free. A current window must be set beforehand, since it supplies the display, the screen and
 * the context to share with.
 */
#include "toolkit/gxpbuffer.h"

#include <stdio.h>
#include <X11/Xlib.h>

#include "toolkit/gxresources.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxwindowbase.h"

GX_PBuffer::GX_PBuffer(int w, int h) {
  // Has to be 0 before new_pbuffer, which returns early when a buffer is already held.
  pbuffer = 0;
  gl_context = 0;
  window_id = -1;
  this->w = w;
  this->h = h;
  new_pbuffer(w, h);
}

// Only the cache record changes: the pixel buffer stays for the next frame
// of this size.
GX_PBuffer::~GX_PBuffer() {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  if (pbuffer && synchronous) synchronous->release_pbuffer(window_id, pbuffer);
}

// Forgets the buffer without telling the cache; the destructor then releases nothing.
void GX_PBuffer::reset() {
  pbuffer = 0;
  window_id = -1;
}

GLXPbuffer GX_PBuffer::get_pbuffer() { return pbuffer; }

GLXPbuffer GX_PBuffer::new_pbuffer(int w, int h) {
  if (pbuffer) return pbuffer;
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  GX_WindowBase *current = synchronous ? synchronous->current_window : 0;
  // Without a current window no buffer can be made, and pbuffer stays 0.
  if (!current) return 0;

  int cached_window = -1;
  GLXContext cached_context = 0;
  GLXPbuffer cached =
      synchronous->get_pbuffer(w, h, &cached_window, &cached_context);
  if (cached) {
    pbuffer = cached;
    window_id = cached_window;
    gl_context = cached_context;
    return pbuffer;
  }

  // Rounds each side up to a multiple of 4: 1921 becomes 1924 and 1920 stays. The cache is given
  // the unrounded size, so a later request for the same w and h matches.
  int pbuffer_w = (w + 3) / 4 * 4;
  int pbuffer_h = (h + 3) / 4 * 4;
  int config_attributes[] = {GLX_RENDER_TYPE,
                             GLX_RGBA_BIT,
                             GLX_DRAWABLE_TYPE,
                             GLX_WINDOW_BIT | GLX_PBUFFER_BIT,
                             GLX_DOUBLEBUFFER,
                             False,
                             GLX_DEPTH_SIZE,
                             1,
                             GLX_ACCUM_RED_SIZE,
                             1,
                             GLX_ACCUM_GREEN_SIZE,
                             1,
                             GLX_ACCUM_BLUE_SIZE,
                             1,
                             GLX_ACCUM_ALPHA_SIZE,
                             1,
                             GLX_RED_SIZE,
                             8,
                             GLX_GREEN_SIZE,
                             8,
                             GLX_BLUE_SIZE,
                             8,
                             GLX_ALPHA_SIZE,
                             8,
                             None};
  int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH,
                              pbuffer_w,
                              GLX_PBUFFER_HEIGHT,
                              pbuffer_h,
                              GLX_LARGEST_PBUFFER,
                              False,
                              GLX_PRESERVED_CONTENTS,
                              True,
                              None};

  Display *display = current->top_level->display;
  int screen = current->top_level->screen;
  int total = 0;
  GLXFBConfig *configs =
      glXChooseFBConfig(display, screen, config_attributes, &total);
  if (!configs || !total) {
    printf("GX_PBuffer::new_pbuffer: glXChooseFBConfig failed\n");
    if (configs) XFree(configs);
    return 0;
  }

  // X reports errors asynchronously. The flag is cleared before the request, and XSync makes the
  // server answer it before the flag is read.
  __atomic_store_n(&GX_Resources::error, 0, __ATOMIC_RELAXED);
  GLXPbuffer made = glXCreatePbuffer(display, configs[0], pbuffer_attributes);
  XVisualInfo *visual = glXGetVisualFromFBConfig(display, configs[0]);
  XSync(display, False);
  if (!__atomic_load_n(&GX_Resources::error, __ATOMIC_RELAXED) && visual &&
      made) {
    window_id = current->get_id();
    // Sharing with the window's context lets textures and other shareable objects made in one be
    // used in the other.
    gl_context = glXCreateContext(display, visual,
                                  (GLXContext)current->gl_context, True);
    synchronous->put_pbuffer(w, h, made, gl_context);
  }
  // Xlib allocated the list and the visual; freeing them does not touch the buffer or the context.
  XFree(configs);
  if (visual) XFree(visual);
  if (!made) printf("GX_PBuffer::new_pbuffer: failed\n");
  pbuffer = made;
  return pbuffer;
}

void GX_PBuffer::enable_opengl() {
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  GX_WindowBase *current = synchronous ? synchronous->current_window : 0;
  // Without a buffer the call does nothing and the context that was current stays so.
  if (!current || !pbuffer) return;
  glXMakeCurrent(current->top_level->display, pbuffer, gl_context);
}
