// An offscreen OpenGL drawing surface held by a frame. The OpenGL thread
// creates pbuffers and keeps them in a cache per window; the object names
// its own entry, so it may be destroyed on any thread without an OpenGL call.
#ifndef TOOLKIT_GXPBUFFER_H
#define TOOLKIT_GXPBUFFER_H

class GX_PBuffer {
 public:
  GX_PBuffer(int w, int h);
  // Gives this pbuffer's cache entry back for reuse; the GLX pbuffer stays.
  ~GX_PBuffer();

  // -1 until the OpenGL thread attaches the pbuffer to a window's cache.
  int window_id;
  int w;
  int h;
};

#endif
