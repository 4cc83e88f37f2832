// OpenGL drawing into a pixmap, on the OpenGL thread.
#include <GL/glx.h>
#include <stdio.h>

#include "toolkit/gxpixmap.h"
#include "toolkit/gxsynchronous.h"
#include "toolkit/gxwindowbase.h"

// Prints its notice on each call. The GLX pixmap and context are built while gl_pixmap_context is
// 0 and a current window exists, then kept; after that the call only makes them current. Returns 0
// if there is no context.
int GX_Pixmap::enable_opengl() {
  printf("GX_Pixmap::enable_opengl called but it doesn't work.\n");
  GX_Synchronous *synchronous = GX_WindowBase::get_synchronous();
  GX_WindowBase *current = synchronous ? synchronous->current_window : 0;
  Display *display = top_level->display;
  if (!gl_pixmap_context && current) {
    // The colour sizes are minimums, and the pixmap bit limits the choice to configurations that
    // can render into an X pixmap.
    int attributes[] = {GLX_RENDER_TYPE,
                        GLX_RGBA_BIT,
                        GLX_DRAWABLE_TYPE,
                        GLX_PIXMAP_BIT,
                        GLX_DOUBLEBUFFER,
                        False,
                        GLX_RED_SIZE,
                        1,
                        GLX_GREEN_SIZE,
                        1,
                        GLX_BLUE_SIZE,
                        1,
                        None};
    int total = 0;
    GLXFBConfig *configs = glXChooseFBConfig(
        display, current->top_level->screen, attributes, &total);
    if (configs && total) {
      gl_pixmap = glXCreatePixmap(display, configs[0], opaque_pixmap, 0);
      XVisualInfo *visual = glXGetVisualFromFBConfig(display, configs[0]);
      if (visual) {
        // No objects are shared with another context, and False asks for rendering through the X
        // server.
        gl_pixmap_context = glXCreateContext(display, visual, 0, False);
        XFree(visual);
      }
    }
    if (configs) XFree(configs);
  }
  if (!gl_pixmap_context) return 0;
  glXMakeCurrent(display, gl_pixmap, (GLXContext)gl_pixmap_context);
  return 1;
}
