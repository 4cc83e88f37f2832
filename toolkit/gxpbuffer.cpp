#include "toolkit/gxpbuffer.h"

GX_PBuffer::GX_PBuffer(int w, int h) {
  window_id = -1;
  this->w = w;
  this->h = h;
}

// The pbuffer caches live with the OpenGL thread, which does not exist yet;
// until then there is no entry to flag. No OpenGL call is ever made here.
GX_PBuffer::~GX_PBuffer() { window_id = -1; }
