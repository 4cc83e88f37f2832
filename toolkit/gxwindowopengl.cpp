// The OpenGL context of a window. Everything here runs on the OpenGL
// thread.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

#include "toolkit/gxsynchronous.h"
#include "toolkit/gxwindowbase.h"

// Creates the context on the first call and keeps it in gl_context, so later calls only make it
// current again for this window.
int GX_WindowBase::enable_opengl() {
  top_level->sync_display();
  Display *dpy = top_level->display;
  if (!gl_context) {
    XVisualInfo pattern;
    pattern.screen = top_level->screen;
    int total = 0;
    XVisualInfo *visuals =
        XGetVisualInfo(dpy, VisualScreenMask, &pattern, &total);
    if (visuals && total) gl_context = glXCreateContext(dpy, visuals, 0, True);
    // XGetVisualInfo allocates the list for its caller, and it is of no use once the context
    // exists.
    if (visuals) XFree(visuals);
  }
  GX_Synchronous *synchronous = get_synchronous();
  // VFrame::create_pbuffer compares this window's id with that of a frame's pixel buffer, so it
  // must be set before frames draw here.
  if (synchronous)
    __atomic_store_n(&synchronous->current_window, this, __ATOMIC_RELEASE);
  if (gl_context) glXMakeCurrent(dpy, win, (GLXContext)gl_context);
  return 0;
}

int GX_WindowBase::flip_opengl() {
  glXSwapBuffers(top_level->display, win);
  glFlush();
  return 0;
}

int GX_WindowBase::disable_opengl() { return 0; }

void GX_WindowBase::put_shader(unsigned int handle, char *source) {
  get_synchronous()->put_shader(handle, source);
}

unsigned int GX_WindowBase::get_shader(char *source, int *got_it) {
  return get_synchronous()->get_shader(source, got_it);
}
