// An off-screen GLX drawable with its own context, borrowed by a frame from
// the OpenGL thread's per-window cache. Deleting the object gives it back
// to the cache; the pixel buffer lives until its window is deleted.
#ifndef TOOLKIT_GXPBUFFER_H
#define TOOLKIT_GXPBUFFER_H

#include <GL/glx.h>

class GX_PBuffer {
 public:
  GX_PBuffer(int w, int h);
  ~GX_PBuffer();

  // Returns the pixel buffer, 0 when none could be made.
  GLXPbuffer new_pbuffer(int w, int h);
  void enable_opengl();
  GLXPbuffer get_pbuffer();
  void reset();

  GLXPbuffer pbuffer;
  GLXContext gl_context;
  int w;
  int h;
  int window_id;
};

#endif
